/*
 * Checks the shell's key bindings and what their handlers do to forms, lists, menus and the
 * shell's state. Tests on the first fixture mostly hand single keys to kit_dispatch_key and look
 * at the result, the leaving flags and the key queue. Tests on the second run a real form with
 * keys scripted in keys_ and look at the field texts and the collected screens. Bindings live in
 * tables shared by the whole process, so a test has to call build_key_tables or bind_hot_key
 * before it sends the keys concerned.
 */
#include "keys.h"

#include <gtest/gtest.h>

#include "editwin.h"
#include "kit_testing.h"
#include "kitform.h"
#include "kitkeys.h"
#include "kitlist.h"
#include "keyque.h"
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
        // A binding left by an earlier test could otherwise answer a key that this test expects to
        // pass.
        kit_clear_key_tables();
        editor_build_key_table();
        // Start values that differ from what a hot key sets, so that the test can see the change.
        shell().top_menu = 0;
        shell().again = false;
    }
    void TearDown() override { kit_clear_key_tables(); }
};

TEST_F(keys_test, hot_keys_bind_alt_letters_and_leave_the_screen_for_their_menu) {
    // The capital is folded to lower case, so the key to send is that of 'c'.
    bind_hot_key('C', hot_key_handler(3));
    bind_hot_key('1', hot_key_handler(4));  // not a letter: ignored
    // This kind gets no bindings of its own here, so a key that is handled must have been found in
    // the shared table.
    kit_screen other(kit_screen_kind::other);
    EXPECT_EQ(kit_dispatch_key(other, kit_alt_letter_key('1')), kit_key_pass);
    EXPECT_EQ(kit_dispatch_key(other, kit_alt_letter_key('c')), kit_key_handled);
    EXPECT_EQ(shell().top_menu, 3);
    EXPECT_TRUE(shell().again);
    EXPECT_TRUE(kit_menus_leaving());  // every screen but a text view leaves the menus
    kit_menu_ptr m = kit_menu_open(0, 0, 1, 10, kit_menu_style::bar);
    kit_menu_bar_run(*m, 0);  // which ends the run and clears the request
    EXPECT_FALSE(kit_menus_leaving());
    // A null handler ends the program through consistency_report. Standard output goes to standard
    // error in the child process, since the death test matches only that stream.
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
        // A fresh form for each key, because leaving and result keep their values. It has no
        // fields, so Up and Down also have to cope with an empty form.
        kit_form form;
        EXPECT_EQ(kit_dispatch_key(form, key), kit_key_handled) << key;
        if (key == key_esc || key == key_f5) {
            EXPECT_TRUE(form.leaving);
            // Only F5 reports acceptance; Esc leaves with result 0.
            EXPECT_EQ(form.result, key == key_f5 ? kit_form_accepted : 0);
        }
    }
}

TEST_F(keys_test, a_left_click_in_a_form_queues_the_key_of_its_field) {
    build_key_tables();
    // It stays empty, as click_in_form only asks whether the field has a list and leaves opening
    // it to the queued F2.
    kit_choice_list list;
    const struct {
        const char* name;
        kit_field_kind kind;
        bool choices;
        int queued;
    } cases[] = {
        {"button", kit_field_kind::button, false, key_enter},
        {"check_box", kit_field_kind::checkbox, false, key_space},
        {"radio", kit_field_kind::radio, false, key_space},
        {"field_with_a_list", kit_field_kind::string, true, key_f2},
        {"plain_field", kit_field_kind::string, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit_form form;
        kit_field& f = kit_form_add(form, c.kind);
        if (c.choices) f.choices = &list;
        // A plain field passes the click on, so that the kit's own handling gets it.
        EXPECT_EQ(kit_dispatch_key(form, key_mouse_left),
                  c.queued != 0 ? kit_key_handled : kit_key_pass);
        // key_next gives 0 for an empty queue, which is also what the table holds for the plain
        // field. The second call shows that no more than one key was queued.
        EXPECT_EQ(key_next(), c.queued);
        EXPECT_EQ(key_next(), 0);
    }
}

TEST_F(keys_test, mouse_keys_leave_lists_and_menus_and_markers_do_nothing) {
    build_key_tables();
    kit_screen other(kit_screen_kind::other);
    EXPECT_EQ(kit_dispatch_key(other, key_marker), kit_key_handled);
    EXPECT_FALSE(kit_menus_leaving());
    kit_menu_ptr pulldown = kit_menu_open(0, 0, 3, 10, kit_menu_style::pulldown);
    // The menu's own binding for the right button only asks all menus to leave; the request stays
    // set until a menu bar run clears it.
    EXPECT_EQ(kit_dispatch_key(*pulldown, key_mouse_right), kit_key_handled);
    EXPECT_TRUE(kit_menus_leaving());
    kit_menu_ptr bar = kit_menu_open(0, 0, 1, 10, kit_menu_style::bar);
    kit_menu_bar_run(*bar, 0);  // clears the request
    mfile_ptr rows = mfile_create(4, 10);
    mfile_insert_row(*rows, 0, "one");
    kit_window_ptr w = kit_window_open(2, 2, 4, 12, kit_border::single);
    for (int key : {int(key_mouse_left), int(key_mouse_right), int(key_mouse_left_double),
                    int(key_mouse_right_double)}) {
        // The way a list ended stays in it, so each key gets a new one. The shell binds none of
        // these four codes for choice lists, so the list's own key handling has to answer them.
        kit_list list(*w, *rows, false);
        EXPECT_TRUE(kit_list_key(list, key)) << key;
        EXPECT_EQ(list.end, key == key_mouse_left ? kit_list_end::picked : kit_list_end::left);
    }
}

// A form with two text fields, of which only the first has a choice list. The fields point at the
// strings and the list held here, so the tests read the results directly from those members.
class form_keys_test : public shell_screen_test {
protected:
    void SetUp() override {
        shell_screen_test::SetUp();
        build_key_tables();
        form_ = kit_form_open(3, 5, 8, 50, " F ");
        for (std::string* text : {&first_, &second_}) {
            kit_field& f = kit_form_add(*form_, kit_field_kind::string);
            // The field was added just before, so the size gives rows 1 and 2.
            f.row = static_cast<int>(form_->fields.size());
            f.data_col = 10;
            f.data_width = 10;
            f.text = text;
            f.text_size = 10;
        }
        rows_ = mfile_create(10, 20);
        mfile_insert_row(*rows_, 0, "p22v10");
        list_.file = rows_.get();
        // Returning true reports a changed field. The row given is a real one here;
        // clear_field_list passes null to take only for a list with several picks.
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
    // F2 opens the first field's list and Tab leaves it for the next field without picking. That
    // field has no list, so the second F2 only shows the message, and F5 accepts the form.
    keys_.keys = {key_f2, key_tab, key_f2, key_f5};
    EXPECT_EQ(kit_form_run(*form_), kit_form_accepted);
    EXPECT_EQ(first_, "typed");
    EXPECT_EQ(form_->current, 1u);  // the cursor stayed in the second field
    EXPECT_EQ(kit_status_text(), "No choice list found - enter data directly");
    EXPECT_NE(keys_.screens.at(1)[7].find("p22v10"), std::string::npos);  // below the field
    // A pick goes into the field; F6 clears it again.
    keys_.keys = {key_f2, key_enter, key_f5};
    // The run starts at the first field again although the last one ended in the second: the pick
    // lands in first_.
    kit_form_run(*form_);
    EXPECT_EQ(first_, "p22v10");
    keys_.keys = {key_f6, key_f5};
    // The list has single picks, so clear_field_list empties the text itself.
    kit_form_run(*form_);
    EXPECT_EQ(first_, "");
}

TEST_F(form_keys_test, ctrl_l_leaves_the_form_and_double_clicks_accept_or_cancel) {
    const struct {
        const char* name;
        int key;
        int result;
    } cases[] = {
        {"ctrl_l", key_ctrl_l, 0},
        {"left_double", key_mouse_left_double, kit_form_accepted},
        {"right_double", key_mouse_right_double, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys_.keys = {'x', c.key};
        keys_.screens.clear();
        EXPECT_EQ(kit_form_run(*form_), c.result);
        EXPECT_TRUE(keys_.keys.empty());  // the key itself left the form
    }
}

TEST_F(form_keys_test, ctrl_b_shows_the_free_memory) {
    // Enter answers the box that Ctrl-B opens, and Esc then leaves the form.
    keys_.keys = {key_ctrl_b, key_enter, key_esc};
    (void)kit_form_run(*form_);
    bool shown = false;
    // The box is gone by the end of the run, so its text has to be looked for in all screens
    // collected on the way.
    for (const auto& screen : keys_.screens) {
        for (const auto& row : screen)
            shown |= row.find("Available Memory = ") != std::string::npos;
    }
    EXPECT_TRUE(shown);
}

}  // namespace
