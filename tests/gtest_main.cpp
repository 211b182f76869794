// Main of every unit-test binary: a fixed clock and time zone, as the
// end-to-end runner gives the programs.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);
    ::setenv("TZ", "UTC", 1);
    ::unsetenv("MORV4DEV");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
