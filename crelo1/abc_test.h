// crelo1/abc_test.h: running the programs and Berkeley ABC from the
// minimiser's end-to-end checks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace abc_test {

/// Everything a shell command writes, standard error included.
inline std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
        ::pclose(p);
    }
    return out;
}

/// True when the berkeley-abc command is installed.
inline bool have_abc() { return std::system("command -v berkeley-abc >/dev/null 2>&1") == 0; }

}  // namespace abc_test
