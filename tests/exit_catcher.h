// tests/exit_catcher.h: runs code that may end the program (a fatal
// message, platform_exit) inside the test's own process, so a test can try
// many inputs quickly: the exit becomes an exception that is caught here.
#pragma once

#include <cstdio>
#include <functional>

#include "msg.h"
#include "platform.h"

namespace exit_catcher {

struct program_exit {
    int code;
    bool immediate;  ///< the internal-error report's exit
};

inline void throw_exit(int code, bool immediate) { throw program_exit{code, immediate}; }

/// Runs `body` with its messages dropped and the message module reset
/// before and after; -1 when it returns, else the exit code it ended with
/// (an internal error's exit gives 1000 plus the code, which no test
/// expects).
inline int exit_code_of(const std::function<void()>& body) {
    msg_reset_for_tests();
    static std::FILE* const nowhere = std::fopen("/dev/null", "w");
    msg_state& s = msg_status();
    s.message_stream = s.plain_stream = s.char_stream = nowhere;
    const platform_exit_hook old = platform_set_exit_hook(throw_exit);
    int code = -1;
    try {
        body();
    } catch (const program_exit& e) {
        code = e.immediate ? 1000 + e.code : e.code;
    }
    platform_set_exit_hook(old);
    msg_reset_for_tests();
    return code;
}

}  // namespace exit_catcher
