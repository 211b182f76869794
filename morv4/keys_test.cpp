#include "keys.h"

#include <gtest/gtest.h>

#include "editwin.h"
#include "kit_testing.h"
#include "kitform.h"
#include "kitkeys.h"
#include "kitlist.h"
#include "kitmenu.h"
#include "mem.h"
#include "menuerr.h"
#include "mfile.h"
#include "morv4.h"
#include "shell_testing.h"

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

class form_keys_test : public shell_screen_test {
protected:
    void SetUp() override {
        shell_screen_test::SetUp();
        build_key_tables();
        form_ = kit_form_open(3, 5, 8, 50, " F ");
        for (std::string* text : {&first_, &second_}) {
            kit_field& f = kit_form_add(*form_, kit_field_kind::string);
            f.row = static_cast<int>(form_->fields.size());
            f.data_col = 10;
            f.data_width = 10;
            f.text = text;
            f.text_size = 10;
        }
        rows_ = mfile_create(10, 20);
        mfile_insert_row(*rows_, 0, "p22v10");
        list_.file = rows_.get();
        list_.take = [](kit_form&, kit_field& f, const char* row) {
            *f.text = row;
            return true;
        };
        form_->fields[0]->choices = &list_;
    }
    kit_form_ptr form_;
    mfile_ptr rows_;
    kit_choice_list list_;
    std::string first_ = "typed", second_;
};

TEST_F(form_keys_test, tab_in_a_list_moves_on_unchanged_and_f2_without_a_list_says_so) {
    keys_.keys = {key_f2, key_tab, key_f2, key_f5};
    EXPECT_EQ(kit_form_run(*form_), kit_form_accepted);
    EXPECT_EQ(first_, "typed");
    EXPECT_EQ(form_->current, 1u);  // the cursor stayed in the second field
    EXPECT_EQ(kit_status_text(), "No choice list found - enter data directly");
    EXPECT_NE(keys_.screens.at(1)[7].find("p22v10"), std::string::npos);  // below the field
    // A pick goes into the field; F6 clears it again.
    keys_.keys = {key_f2, key_enter, key_f5};
    kit_form_run(*form_);
    EXPECT_EQ(first_, "p22v10");
    keys_.keys = {key_f6, key_f5};
    kit_form_run(*form_);
    EXPECT_EQ(first_, "");
}

}  // namespace
