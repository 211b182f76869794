/*
 * Drives a small form with scripted keys and checks the result, the bound values and the drawn
 * text. The fixture binds a text field and a checkbox to its own members, so a test can compare
 * them after each run. One form serves several runs in a test, each starting from the text the
 * last one left.
 */
#include "kitform.h"

#include <gtest/gtest.h>

#include <string>

#include "cp437.h"
#include "kit_testing.h"
#include "kitkeys.h"

namespace {

// A field refusing to be left while its text holds a 'x'.
bool no_x(kit_form&, kit_field& f) { return f.text->find('x') == std::string::npos; }

class kitform_test : public ::testing::Test {
protected:
    void SetUp() override {
        kit_start();
        kit_clear_key_tables();
        kit_clear_screen();
        keys_.install();
        form_ = kit_form_open(5, 10, 8, 40, " Form ");
        kit_field& t = kit_form_add(*form_, kit_field_kind::string);
        t.row = 1;
        t.col = 1;
        t.label = "Name: ";
        t.data_col = 7;
        t.data_width = 5;
        t.text = &text_;
        t.text_size = 8;
        t.check = no_x;
        kit_field& c = kit_form_add(*form_, kit_field_kind::checkbox);
        c.row = 2;
        c.col = 1;
        c.label = "[ ] On";
        c.data_col = 2;
        c.byte = &byte_;
    }
    std::string row(int r) { return cp437_to_utf8(kit_window_row_text(*form_->window, r)); }
    scripted_keys keys_;
    kit_form_ptr form_;
    std::string text_ = "ab";
    unsigned char byte_ = ' ';
};

TEST_F(kitform_test, typing_edits_the_text_and_only_an_accepted_run_keeps_it) {
    // The text goes "abc", then "ac" as the b before the cursor is erased; Esc brings back "ab".
    keys_.keys = {'c', key_left, key_backspace, key_esc};
    EXPECT_EQ(kit_form_run(*form_), 0);
    EXPECT_EQ(text_, "ab");
    // Screen 1 is the one after 'c'; row 7 is the window's row 5, plus 1 for the border, plus
    // field row 1.
    EXPECT_NE(keys_.screens[1][7].find("│ Name: abc   "), std::string::npos) << keys_.screens[1][7];
    keys_.keys = {'c', key_left, key_backspace, key_tab, key_f5};
    EXPECT_EQ(kit_form_run(*form_), kit_form_accepted);
    EXPECT_EQ(text_, "ac");
    EXPECT_TRUE(form_->changed);
    // Longer than the field: it scrolls to keep the cursor in sight.
    keys_.keys = {'d', 'e', 'f', 'g', key_f5};
    kit_form_run(*form_);
    EXPECT_EQ(text_, "acdefg");
    EXPECT_EQ(row(1).substr(7, 5), "defg ");
}

TEST_F(kitform_test, a_field_that_refuses_to_be_left_keeps_the_cursor) {
    // The x makes both Tab and F5 fail, until Backspace removes it.
    keys_.keys = {'x', key_tab, key_f5, key_backspace, key_tab, ' ', key_f5};
    EXPECT_EQ(kit_form_run(*form_), kit_form_accepted);
    EXPECT_EQ(text_, "ab");
    EXPECT_EQ(byte_, ' ');  // the space reached the checkbox, which has no handler here
}

}  // namespace
