// support/pla_testing.h: helpers of the PLA tests (scrambled fixtures from
// plain text, captured messages).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "crypt.h"
#include "msg.h"
#include "pla.h"

namespace pla_testing {

struct file_closer {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using temp_file = std::unique_ptr<std::FILE, file_closer>;

/// A scrambled PLA file (fresh header) holding `plain`.
inline temp_file scrambled(const std::string& plain) {
    temp_file f(std::tmpfile());
    crypt_write_header(f.get(), 0);
    for (char c : plain) crypt_putc(static_cast<unsigned char>(c), f.get());
    std::rewind(f.get());
    return f;
}

/// The plain text of a scrambled PLA file.
inline std::string plain_of(std::FILE* f) {
    std::rewind(f);
    crypt_read_header(f, 0);
    std::string s;
    int c;
    while ((c = crypt_getc(f)) != EOF) s.push_back(static_cast<char>(c));
    return s;
}

inline std::string raw_of(std::FILE* f) {
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::getc(f)) != EOF) s.push_back(static_cast<char>(c));
    return s;
}

/// Messages and progress characters go to a temporary file for the test.
class pla_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        msg_reset_for_tests();
        screen_.reset(std::tmpfile());
        msg_state& s = msg_status();
        s.message_stream = s.plain_stream = s.char_stream = screen_.get();
    }
    void TearDown() override { msg_reset_for_tests(); }

    /// What was shown so far; clears it.
    std::string shown() {
        std::string s = raw_of(screen_.get());
        screen_.reset(std::tmpfile());
        msg_state& m = msg_status();
        m.message_stream = m.plain_stream = m.char_stream = screen_.get();
        return s;
    }

    pla_handle read_plain(const std::string& plain) {
        temp_file f = scrambled(plain);
        return pla_read(f.get(), "test.pla");
    }

    temp_file screen_;
};

/// For death tests: messages go to standard error, where the test sees them.
inline void messages_to_stderr() {
    msg_state& s = msg_status();
    s.message_stream = s.plain_stream = s.char_stream = stderr;
}

/// Reads `plain` with messages on standard error (for EXPECT_EXIT).
inline void read_to_stderr(const std::string& plain) {
    messages_to_stderr();
    temp_file f = scrambled(plain);
    pla_handle p = pla_read(f.get(), "test.pla");
}

}  // namespace pla_testing
