/*
 * Checks the range parser on its own and then the whole path from a section text to a working
 * form. The fixture turns a small section into a keyword file, and formread builds a form from it
 * through keep_builder, which notes the form's address so the tests can look at its fields. Keys
 * are then sent either straight to the checkbox and radio handlers or through kit_form_run. The
 * fields edit buffers shared by all the tests, so the fixture resets the bytes before each test
 * and frees the forms after it.
 */
#include "formread.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "checkbox.h"
#include "cp437.h"
#include "kit_testing.h"
#include "kitkeys.h"
#include "mem.h"
#include "menuerr.h"
#include "msgtab.h"
#include "radio.h"
#include "shell_testing.h"

namespace {

TEST(parse_range, takes_the_four_forms_and_refuses_the_rest) {
    // The limits are taken on both sides: 32767 and -32768 pass, 32768 does not. "1 - 40000" shows
    // that a bad second number spoils the text instead of leaving an exact 1.
    const struct {
        std::string_view text;
        bool ok;
        int kind = 0, low = 0, high = 0;
    } cases[] = {
        {"> 5", true, range_spec::greater, 5, 0},
        {"<3", true, range_spec::less, 3, 0},
        {"2-8", true, range_spec::range, 2, 8},
        {"2 - 8", true, range_spec::range, 2, 8},
        {"7", true, range_spec::exact, 7, 0},
        {"  -4 - -1", true, range_spec::range, -4, -1},
        {"32767", true, range_spec::exact, 32767, 0},
        {"-32768", true, range_spec::exact, -32768, 0},
        {"abc", false},
        {"=5", false},
        {">", false},
        {"32768", false},
        {"< 99999", false},
        {"1 - 40000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parse_range(c.text);
        ASSERT_EQ(r.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r->kind, c.kind);
        EXPECT_EQ(r->low, c.low);
        // `high` has a meaning only for a range, so it is compared only there.
        if (c.kind == range_spec::range) {
            EXPECT_EQ(r->high, c.high);
        }
    }
}

// Kept outside the tests because the fields hold pointers to them, so they must outlive the forms.
std::string text_field, range_field;
unsigned char check_byte = ' ', radio_a = 7, radio_b = ' ';

int test_builder(kit_form& form, mfile& file, int height, int width) {
    add_string(1, text_field, 40, form, file, height, width);
    add_range(2, range_field, 15, form, file, height, width);
    add_checkbox(3, check_byte, form, file, height, width);
    // Both radio buttons join one group, which lets selecting one clear the other.
    radio_group& g = new_radio_group();
    add_radio(4, g, radio_a, 'a', form, file, height, width);
    add_radio(5, g, radio_b, 'b', form, file, height, width);
    // The fields take rows 1 to 5, so the decorations start at row 6.
    return 6;
}

// The form of the test section, as formread built it.
kit_form* built = nullptr;
int keep_builder(kit_form& form, mfile& file, int height, int width) {
    built = &form;
    return test_builder(form, file, height, width);
}

// The row after the name is the form header: row 2, column 5, height 12, width 60. Then come five
// field rows, two decorations, and "short", whose five characters are too few for a decoration, so
// it is skipped.
const char* test_section =
    "*Test form\n"
    "2 5 12 60 \" Test \" \"*Test\"\n"
    "2 5 40 \"Name:\" \"*Name\"\n"
    "3 5 -1 \"Range: \" \"\"\n"
    "4 5 2 \"[ ] On\" \"*On\"\n"
    "5 5 2 \"( ) A\" \"\"\n"
    "6 5 2 \"( ) B\" \"\"\n"
    "$HLINE 7 1 58\n"
    "$TEXT 8 3 \"A hint\"\n"
    "short\n";

class formread_test : public shell_screen_test {
protected:
    void SetUp() override {
        shell_screen_test::SetUp();
        file_ = keyword_text(test_section);
        ASSERT_NE(file_, nullptr);
        // The bytes are put back for each test; a 7 marks the selected radio button, so the first
        // one starts selected.
        check_byte = ' ';
        radio_a = 7;
        radio_b = ' ';
        built = nullptr;
    }
    void TearDown() override {
        // The forms go while the screen set up by the base fixture is still there.
        free_forms();
        shell_screen_test::TearDown();
    }
    std::string row(int r) { return cp437_to_utf8(kit_window_row_text(*built->window, r)); }
    mfile_ptr file_;
};

TEST_F(formread_test, builds_the_fields_from_their_rows_and_draws_the_decorations) {
    formread(dialog_entry{"*Test", keep_builder, 0}, *file_);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->help, "*Test");
    kit_field& name = *built->fields[0];
    // Column 5, end column 40 and a label of five: columns 10 to 40.
    EXPECT_EQ(name.data_col, 9);
    EXPECT_EQ(name.data_width, 31);
    EXPECT_EQ(name.help, "*Name");
    EXPECT_EQ(name.status, generic_message(gm_type_in_data));
    // Length -1 in a form 60 wide: the end column is 57.
    kit_field& range = *built->fields[1];
    // 60 - 2 - 1 = 57: start column and width must add up to the end column, whatever the label's
    // length.
    EXPECT_EQ(range.data_col + range.data_width, 57);
    EXPECT_EQ(range.status, generic_message(gm_range_data));
    EXPECT_EQ(built->fields[2]->data_col, 5);  // column + length - 1, from 0
    kit_form_draw(*built);
    EXPECT_EQ(row(3).substr(0, 12), "    [ ] On  ");
    // The selected button's byte 7 shows as a bullet in code page 437.
    EXPECT_EQ(row(4).substr(4, 7), "(•) A");
    // Row 7 of the section is row 6 from 0, and 58 is the form's width without its two borders.
    EXPECT_EQ(row(6), repeat("─", 58));
    EXPECT_EQ(row(7).substr(0, 8), "  A hint");
    EXPECT_EQ(row(9).substr(0, 18), " Press F1 for Help");
}

TEST_F(formread_test, checkboxes_toggle_and_radio_buttons_select_within_their_group) {
    formread(dialog_entry{"*Test", keep_builder, 0}, *file_);
    ASSERT_NE(built, nullptr);
    kit_field& on = *built->fields[2];
    kit_field& a = *built->fields[3];
    kit_field& b = *built->fields[4];
    checkbox_key(*built, on, ' ');
    EXPECT_EQ(check_byte, 'X');
    EXPECT_EQ(checkbox_key(*built, on, 'q'), kit_key_handled);  // changes nothing
    EXPECT_EQ(check_byte, 'X');
    checkbox_key(*built, on, ' ');
    EXPECT_EQ(check_byte, ' ');
    EXPECT_EQ(checkbox_key(*built, on, key_down), kit_key_pass);

    radio_key(*built, b, 'z');  // another key leaves an unselected button alone
    EXPECT_EQ(radio_b, ' ');
    radio_key(*built, b, ' ');
    // The second press shows that a selected button stays selected, where a checkbox would toggle
    // back.
    radio_key(*built, b, ' ');
    EXPECT_EQ(radio_a, ' ');
    EXPECT_EQ(radio_b, 7);
    radio_key(*built, a, key_enter);
    EXPECT_EQ(radio_a, 7);
    EXPECT_EQ(radio_b, ' ');
    EXPECT_EQ(radio_key(*built, a, key_tab), kit_key_pass);
}

TEST_F(formread_test, a_range_field_is_left_only_with_a_range_text) {
    formread(dialog_entry{"*Test", keep_builder, 0}, *file_);
    ASSERT_NE(built, nullptr);
    range_field.clear();
    // In the range field: "=5" keeps the cursor with message 8; "5" lets it go.
    keys_.keys = {key_tab, '=', '5', key_tab, key_f5, key_esc};
    kit_form_run(*built);
    EXPECT_EQ(keys_.screens[4][24].substr(0, 50), generic_message(gm_incorrect_range));
    // Fields count from 0, so 1 is the Range field: the refused text kept the cursor there.
    EXPECT_EQ(built->current, 1u);
    keys_.keys = {key_tab, '5', key_tab, key_f5};
    EXPECT_EQ(kit_form_run(*built), kit_form_accepted);
    EXPECT_EQ(range_field, "5");
}

TEST_F(formread_test, a_shared_form_entry_reads_no_section_and_a_missing_one_is_fatal) {
    // The section doesn't exist, yet nothing fails, because the shared entry returns before the
    // lookup.
    formread(dialog_entry{"*Nowhere", shared_form, 0}, *file_);
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            formread(dialog_entry{"*Nowhere", test_builder, 0}, *file_);
        },
        ::testing::ExitedWithCode(1),
        "^Fatal Error 0001: Can't find \"\\*Nowhere form\" section in menu definition file\n\n$");
}

}  // namespace
