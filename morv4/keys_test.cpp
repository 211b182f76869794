#include "keys.h"

#include <gtest/gtest.h>

#include "editwin.h"
#include "kit_testing.h"
#include "kitform.h"
#include "kitkeys.h"
#include "kitmenu.h"
#include "mem.h"
#include "menuerr.h"
#include "morv4.h"

namespace {

class keys_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        kit_start();
        kit_clear_key_tables();
        editor_build_key_table();
        shell().top_menu = 0;
        shell().again = false;
    }
    void TearDown() override { kit_clear_key_tables(); }
};

TEST_F(keys_test, hot_keys_bind_alt_letters_and_leave_the_screen_for_their_menu) {
    bind_hot_key('C', hot_key_handler(3));
    bind_hot_key('1', hot_key_handler(4));  // not a letter: ignored
    kit_screen other(kit_screen_kind::other);
    EXPECT_EQ(kit_dispatch_key(other, kit_alt_letter_key('1')), kit_key_pass);
    EXPECT_EQ(kit_dispatch_key(other, kit_alt_letter_key('c')), kit_key_handled);
    EXPECT_EQ(shell().top_menu, 3);
    EXPECT_TRUE(shell().again);
    EXPECT_TRUE(kit_menus_leaving());  // every screen but a text view leaves the menus
    kit_menu_ptr m = kit_menu_open(0, 0, 1, 10, kit_menu_style::bar);
    kit_menu_bar_run(*m, 0);  // which ends the run and clears the request
    EXPECT_FALSE(kit_menus_leaving());
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            bind_hot_key('x', nullptr);
        },
        ::testing::ExitedWithCode(1), "^Internal error: line 458 in file keys\n\n$");
}

TEST_F(keys_test, forms_take_esc_f5_up_and_down_from_the_shell) {
    build_key_tables();
    for (int key : {int(key_esc), int(key_f5), int(key_up), int(key_down)}) {
        kit_form form;
        EXPECT_EQ(kit_dispatch_key(form, key), kit_key_handled) << key;
        if (key == key_esc || key == key_f5) {
            EXPECT_TRUE(form.leaving);
            EXPECT_EQ(form.result, key == key_f5 ? kit_form_accepted : 0);
        }
    }
}

}  // namespace
