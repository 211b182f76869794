/*
 * Runs menus on scripted keys and checks how each run ended, which titles the actions recorded and
 * what the screen showed. The actions append to one shared list, `chosen`, which the fixture
 * empties before each test. A single test may run the same menu several times, and the menu keeps
 * its current item between runs, so the order of the keys matters. The bar tests nest a
 * pull-down's run inside an item's action.
 */
#include "kitmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp437.h"
#include "kit_testing.h"
#include "kitkeys.h"

namespace {

std::vector<std::string> chosen;

int note(kit_item& item) {
    chosen.push_back(item.title);
    return 0;
}

class kitmenu_test : public ::testing::Test {
protected:
    void SetUp() override {
        kit_start();
        // With empty key tables the scripted keys reach the menus' own handling.
        kit_clear_key_tables();
        kit_clear_screen();
        chosen.clear();
        keys_.install();
    }
    // A boxed pull-down of three items, the second unavailable.
    kit_menu_ptr pulldown(int col) {
        // Five rows hold the box's two lines and three items; twelve columns hold its two sides
        // and a ten-character title. Hot index 1 skips the leading blank, which is kept for the
        // check mark.
        kit_menu_ptr m = kit_menu_open(2, col, 5, 12, kit_menu_style::pulldown);
        kit_menu_box(*m);
        for (const char* t : {" Alpha    ", " Beta     ", " Gamma    "}) {
            kit_item& it = kit_menu_add(*m, static_cast<int>(m->items.size()) + 1, 1, t, 1, "");
            it.action = note;
        }
        m->items[1]->available = false;
        return m;
    }
    scripted_keys keys_;
};

TEST_F(kitmenu_test, a_pulldown_skips_unavailable_items_and_chooses_by_key_or_letter) {
    kit_menu_ptr m = pulldown(0);
    // Down from Alpha passes over Beta, so Enter picks Gamma.
    keys_.keys = {key_down, key_enter};
    EXPECT_EQ(kit_menu_run(*m), kit_menu_end::chosen);
    EXPECT_EQ(chosen, (std::vector<std::string>{" Gamma    "}));
    // The window starts at screen row 2, so the box's top is there and Beta, on window row 2, is
    // on screen row 4.
    EXPECT_TRUE(keys_.screens[0][2].starts_with("┌──────────┐ ")) << keys_.screens[0][2];
    EXPECT_TRUE(keys_.screens[0][4].starts_with("│ Beta     │ ")) << keys_.screens[0][4];

    keys_.keys = {'b', 'A'};  // an unavailable item's letter only beeps
    EXPECT_EQ(kit_menu_run(*m), kit_menu_end::chosen);
    EXPECT_EQ(chosen.back(), " Alpha    ");
    for (int key : {int(key_esc), int(key_left), int(key_right)}) {
        keys_.keys = {key};
        EXPECT_EQ(kit_menu_run(*m), key == key_esc    ? kit_menu_end::escaped
                                    : key == key_left ? kit_menu_end::left
                                                      : kit_menu_end::right);
    }
    // Still the two picks from before: Esc, Left and Right run no action.
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(kitmenu_test,
       home_and_end_go_to_the_first_and_last_available_items_and_stay_when_there_is_none) {
    kit_menu_ptr m = pulldown(0);
    // The first run takes End and Enter. The second starts on Gamma, where Down wraps round to
    // Alpha and Home stays there.
    keys_.keys = {key_end, key_enter, key_down, key_home, key_enter};
    EXPECT_EQ(kit_menu_run(*m), kit_menu_end::chosen);
    EXPECT_EQ(kit_menu_run(*m), kit_menu_end::chosen);
    EXPECT_EQ(chosen, (std::vector<std::string>{" Gamma    ", " Alpha    "}));
    for (auto& it : m->items) it->available = false;
    // With nothing available the four moves change nothing and Enter is refused, so it takes Esc
    // to end the run.
    keys_.keys = {key_home, key_end, key_up, key_down, key_enter, key_esc};
    EXPECT_EQ(kit_menu_run(*m), kit_menu_end::escaped);
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(kitmenu_test, a_check_mark_shows_in_the_first_column_of_the_title) {
    kit_menu_ptr m = pulldown(0);
    kit_item& alpha = *m->items[0];
    alpha.action = kit_item_toggle;
    keys_.keys = {key_enter};
    kit_menu_run(*m);
    EXPECT_TRUE(alpha.checked);
    // The run hid the window when it ended, so it has to be shown again before its row can be
    // read.
    kit_window_show(*m->window);
    kit_menu_draw(*m, false);
    kit_refresh();
    EXPECT_TRUE(cp437_to_utf8(kit_screen_row(3)).starts_with("│√Alpha    │ "));
}

// The bar's items open their pull-downs, as the shell's menu-bar actions do.
kit_menu_ptr pulldowns[2];
// Drops the pull-down's result: the bar learns it from the menus' shared state, not from this
// return value.
int open_child(kit_item& item) {
    chosen.push_back("open" + item.title);
    kit_menu_run(*item.child_menu);
    return 0;
}

TEST_F(kitmenu_test, the_bar_opens_its_pulldown_at_once_and_moves_between_them) {
    kit_menu_ptr bar = kit_menu_open(1, 0, 1, 80, kit_menu_style::bar);
    for (int i = 0; i < 2; ++i) {
        pulldowns[i] = pulldown(10 * i);
        kit_item& it = kit_menu_add(*bar, 0, 10 * i, i == 0 ? " One " : " Two ", 1, "");
        it.action = open_child;
        it.child_menu = pulldowns[i].get();
    }
    // Two opens at once; Left goes to One; Esc back to the bar, whose
    // letter t opens Two again, where Gamma is chosen.
    keys_.keys = {key_left, key_esc, 't', key_down, key_enter};
    kit_menu_bar_run(*bar, 1);
    EXPECT_EQ(chosen,
              (std::vector<std::string>{"open Two ", "open One ", "open Two ", " Gamma    "}));
    // Esc in the bar leaves the menus.
    chosen.clear();
    // The first Esc closes the pull-down that opened at once, the second leaves the bar.
    keys_.keys = {key_esc, key_esc};
    kit_menu_bar_run(*bar, 0);
    EXPECT_EQ(chosen, (std::vector<std::string>{"open One "}));
    // These are globals, so without the reset their windows would outlive the test.
    for (auto& p : pulldowns) p.reset();
}

TEST_F(kitmenu_test, leaving_all_menus_from_an_action_ends_the_bar) {
    kit_menu_ptr m = pulldown(0);
    m->items[0]->action = [](kit_item&) {
        kit_menus_leave_all();
        return 0;
    };
    kit_menu_ptr bar = kit_menu_open(1, 0, 1, 80, kit_menu_style::bar);
    kit_item& it = kit_menu_add(*bar, 0, 0, " One ", 1, "");
    it.action = open_child;
    it.child_menu = m.get();
    keys_.keys = {key_enter, key_esc};  // the second Esc would have stayed unread
    kit_menu_bar_run(*bar, 0);
    // The bar clears the request on its way out.
    EXPECT_FALSE(kit_menus_leaving());
    // Enter was the only key read; the Esc is left over.
    EXPECT_EQ(keys_.keys.size(), 1u);
}

}  // namespace
