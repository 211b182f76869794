// morv4/shell_testing.h: the fixture of the tests that show the shell's
// screens: memory started, the kit with empty key tables and a clear
// screen, the status line, the memory reserve that messages need, and the
// scripted key source.
#pragma once

#include <gtest/gtest.h>

#include "kit.h"
#include "kit_testing.h"
#include "mem.h"
#include "menuerr.h"
#include "msg.h"

class shell_screen_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        kit_start();
        kit_clear_key_tables();
        kit_clear_screen();
        kit_status_open(24, 0, 63);
        ASSERT_TRUE(reserve_take());
        keys_.install();
    }
    void TearDown() override {
        kit_clear_key_tables();
        msg_reset_for_tests();
    }
    scripted_keys keys_;
};
