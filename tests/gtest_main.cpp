// Main of every unit-test binary: a fixed clock and time zone, as the
// end-to-end runner gives the programs, and a temporary folder of the
// process's own (ctest runs every test in a process of its own, many at
// once, and other test runs may share the machine's temporary folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);
    ::setenv("TZ", "UTC", 1);
    ::unsetenv("MORV4DEV");
    const char* base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/morv4-test.XXXXXX";
    std::string scratch;
    if (::mkdtemp(templ.data()) != nullptr) {
        scratch = templ;
        ::setenv("TEST_TMPDIR", (scratch + "/").c_str(), 1);
        ::setenv("TMPDIR", scratch.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return result;
}
