#include "kitlist.h"

#include <gtest/gtest.h>

#include <string>

#include "cp437.h"
#include "keys.h"
#include "kitform.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "mfile.h"
#include "shell_testing.h"

namespace {

mfile_ptr rows_of(std::initializer_list<const char*> rows) {
    mfile_ptr f = mfile_create(50, 40);
    for (const char* r : rows) mfile_insert_row(*f, mfile_rows(*f), r);
    return f;
}

TEST(kit_list_place, opens_below_or_above_the_field_inside_the_screen) {
    const struct {
        const char* name;
        kit_list_place_request q;
        kit_list_geometry g;
    } cases[] = {
        // Upper half: below the field, as high as the choices and a border,
        // as wide as the field or the longest choice.
        {"below", {3, 10, 20, 4, 12, false, 24}, {4, 10, 6, 22}},
        {"wider_than_the_field", {3, 10, 8, 4, 30, false, 24}, {4, 10, 6, 32}},
        // Row 20 of 25 is in the lower half: above, its last row just
        // above the field.
        {"row_20_above", {20, 10, 20, 4, 12, false, 24}, {14, 10, 6, 22}},
        {"row_12_of_25_above", {12, 2, 10, 3, 5, false, 24}, {7, 2, 5, 12}},
        // Cut to the rows above, and to the rows before the prompt.
        {"cut_above", {13, 0, 10, 30, 5, false, 24}, {0, 0, 13, 12}},
        {"cut_below_clear_of_the_prompt", {5, 0, 10, 30, 5, false, 24}, {6, 0, 18, 12}},
        {"no_prompt_to_keep", {5, 0, 10, 30, 5, false, -1}, {6, 0, 19, 12}},
        // Moved left so that it ends inside the screen.
        {"moved_left", {3, 70, 20, 2, 12, false, 24}, {4, 58, 4, 22}},
        {"fixed_at_the_field", {8, 30, 15, 9, 40, true, 24}, {8, 30, 1, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit_list_place(c.q, 25, 80), c.g);
    }
}

TEST(kit_list_marks, are_the_first_character_of_a_row) {
    mfile_ptr f = rows_of({" AMD",
                           "\xaf"
                           "Lattice",
                           ""});
    EXPECT_FALSE(kit_list_row_marked(*f, 0));
    EXPECT_TRUE(kit_list_row_marked(*f, 1));
    EXPECT_TRUE(kit_list_set_mark(*f, 2, true));
    EXPECT_EQ(std::string(mfile_row(*f, 2)), "\xaf");
    kit_list_clear_marks(*f);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(kit_list_row_marked(*f, i));
    EXPECT_EQ(std::string(mfile_row(*f, 1)), " Lattice");
    EXPECT_FALSE(kit_list_set_mark(*f, 3, true));
}

class kit_list_test : public shell_screen_test {
protected:
    void SetUp() override {
        shell_screen_test::SetUp();
        build_key_tables();
        window_ = kit_window_open(2, 2, 5, 20, kit_border::single);
    }
    kit_window_ptr window_;
};

TEST_F(kit_list_test, moves_picks_marks_and_leaves_for_a_field) {
    mfile_ptr f = rows_of({" a", " b", " c", " d", " e"});
    kit_list single(*window_, *f, false);
    keys_.keys = {key_down, key_down, key_up, key_right, key_space};
    EXPECT_EQ(kit_list_run(single), kit_list_end::picked);
    EXPECT_EQ(single.current, 2);
    // The window shows three rows and scrolls with the current one.
    keys_.keys = {key_end, key_enter};
    EXPECT_EQ(kit_list_run(single), kit_list_end::picked);
    EXPECT_EQ(single.current, 4);
    EXPECT_EQ(single.top, 2);
    EXPECT_NE(keys_.last_screen().find("│ e"), std::string::npos);

    kit_list marks(*window_, *f, true);
    keys_.keys = {key_space, key_down, key_down, key_space, key_space, key_space, key_enter};
    EXPECT_EQ(kit_list_run(marks), kit_list_end::picked);
    EXPECT_TRUE(kit_list_row_marked(*f, 0));
    EXPECT_TRUE(kit_list_row_marked(*f, 2));
    EXPECT_FALSE(kit_list_row_marked(*f, 1));
    // F6 clears the marks; Tab and Shift-Tab leave for the fields.
    keys_.keys = {key_f6, key_tab};
    EXPECT_EQ(kit_list_run(marks), kit_list_end::next_field);
    EXPECT_FALSE(kit_list_row_marked(*f, 0));
    keys_.keys = {key_shift_tab};
    EXPECT_EQ(kit_list_run(marks), kit_list_end::previous_field);
    keys_.keys = {key_esc};
    EXPECT_EQ(kit_list_run(marks), kit_list_end::left);
}

TEST_F(kit_list_test, copy_window_copies_place_border_and_cells) {
    kit_window_title(*window_, " T ");
    kit_window_put(*window_, 0, 0, "inside");
    kit_window_ptr copy;
    ASSERT_TRUE(copy_window(copy, *window_));
    EXPECT_FALSE(kit_window_shown(*copy));
    EXPECT_EQ(kit_window_screen_row(*copy), kit_window_screen_row(*window_));
    EXPECT_EQ(kit_window_cols(*copy), kit_window_cols(*window_));
    EXPECT_EQ(kit_window_row_text(*copy, 0), kit_window_row_text(*window_, 0));
    kit_window_show(*copy);
    kit_refresh();
    EXPECT_NE(cp437_to_utf8(kit_screen_row(2)).find("─ T ─"), std::string::npos);
    // The copy is its own: writing into it leaves the original alone.
    kit_window_put(*copy, 0, 0, "copy  ");
    EXPECT_EQ(kit_window_row_text(*window_, 0).substr(0, 6), "inside");
}

// A form with one text field whose list is `rows`.
struct list_form {
    explicit list_form(mfile& rows, bool multi) {
        form = kit_form_open(15, 10, 6, 40, " F ");
        kit_field& f = kit_form_add(*form, kit_field_kind::string);
        f.row = 1;
        f.col = 1;
        f.data_col = 8;
        f.data_width = 10;
        f.text = &text;
        f.text_size = 10;
        kit_form_add(*form, kit_field_kind::string).text = &other;
        list.file = &rows;
        list.multi = multi;
        list.take = [this](kit_form&, kit_field& field, const char* row) {
            ++takes;
            std::string t = row != nullptr ? row : "marks";
            bool changed = *field.text != t;
            *field.text = t;
            return changed;
        };
        f.choices = &list;
    }
    kit_form_ptr form;
    kit_choice_list list;
    std::string text, other;
    int takes = 0;
};

TEST_F(kit_list_test, a_fields_list_opens_above_a_low_field_and_writes_the_pick) {
    mfile_ptr f = rows_of({"p22v10", "g22v10"});
    list_form lf(*f, false);
    kit_field& field = *lf.form->fields[0];
    kit_window_show(*lf.form->window);
    kit_set_list_prompt("Choose from list.  Press Enter when done");
    kit_message_line_open(24, 0, 80);
    keys_.keys = {key_down, key_enter};
    EXPECT_EQ(show_choice_list(*lf.form, field), choice_list_result::picked);
    EXPECT_EQ(lf.text, "g22v10");
    EXPECT_TRUE(field.changed && lf.form->changed);
    // The field is on screen row 17, in the lower half: the list (2 rows
    // and its border) ends on row 16, and the prompt shows on the bottom
    // row.
    const auto& screen = keys_.screens.at(0);
    EXPECT_NE(screen[13].find("┌"), std::string::npos);
    EXPECT_NE(screen[14].find("p22v10"), std::string::npos);
    EXPECT_NE(screen[16].find("└"), std::string::npos);
    EXPECT_NE(screen[24].find("Choose from list."), std::string::npos);
    // Esc leaves it without a pick; Tab hands the move to the caller.
    keys_.keys = {key_esc};
    EXPECT_EQ(show_choice_list(*lf.form, field), choice_list_result::left);
    keys_.keys = {key_tab};
    EXPECT_EQ(show_choice_list(*lf.form, field), choice_list_result::next_field);
    EXPECT_EQ(lf.takes, 1);
    // A field without a list, and a list without rows, show nothing.
    kit_field& other = *lf.form->fields[1];
    EXPECT_EQ(show_choice_list(*lf.form, other), choice_list_result::none);
    EXPECT_EQ(kit_error(), kit_err_not_found);
    mfile_ptr empty = rows_of({});
    lf.list.file = empty.get();
    EXPECT_EQ(show_choice_list(*lf.form, field), choice_list_result::none);
}

TEST_F(kit_list_test, a_list_of_marks_hands_the_field_its_marks_however_it_is_left) {
    mfile_ptr f = rows_of({" a", " b"});
    list_form lf(*f, true);
    kit_field& field = *lf.form->fields[0];
    keys_.keys = {key_space, key_esc};
    EXPECT_EQ(show_choice_list(*lf.form, field), choice_list_result::left);
    EXPECT_EQ(lf.text, "marks");
    EXPECT_TRUE(kit_list_row_marked(*f, 0));
    EXPECT_TRUE(field.changed);
}

}  // namespace
