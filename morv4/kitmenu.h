// morv4/kitmenu.h: the kit's menus: the menu bar and its pull-downs.
//
// A menu is a window of items. Each item has a place in the window, a
// title with a hot-key character, a status-line text shown while it is
// highlighted, an action run when it is chosen, and an optional child (the
// pull-down of a menu-bar item, or the dialog form of a pull-down item).
// An item may be unavailable (greyed and never chosen) and may carry a
// check mark. The menu bar's driver opens the pull-down of its current
// item at once; Left and Right move to the neighbouring pull-down, Esc in
// a pull-down goes back to the bar and Esc in the bar leaves the menus.
// Choosing an item runs its action and then leaves the menus. Keys pass
// through the kit's key tables (the menu kind's, then the shared one)
// before the menu's own handling.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit.h"

struct kit_form;
struct kit_menu;
struct kit_item;

/// What choosing an item does; the answer is the menu result (0).
using kit_item_action = int (*)(kit_item& item);

struct kit_item {
    int code = 0;          ///< the shell's item code
    int row = 0, col = 0;  ///< inside the menu window
    std::string title;
    int hot = -1;         ///< index of the hot-key character in the title
    std::string message;  ///< status-line text; empty: none
    std::string help;     ///< help keyword
    kit_item_action action = nullptr;
    kit_menu* child_menu = nullptr;
    kit_form* child_form = nullptr;
    bool available = true;
    bool checked = false;      ///< shown in the title's first column
    kit_menu* menu = nullptr;  ///< the menu that holds the item
};

enum class kit_menu_style { bar, pulldown };

/// How the run of a pull-down ended.
enum class kit_menu_end { chosen, escaped, left, right, leave_all };

struct kit_menu : kit_screen {
    kit_menu() : kit_screen(kit_screen_kind::menu) {}
    kit_window_ptr window;
    std::vector<std::unique_ptr<kit_item>> items;
    kit_menu_style style = kit_menu_style::pulldown;
    kit_menu* parent = nullptr;
    int current = 0;
    std::string help;
};
using kit_menu_ptr = std::unique_ptr<kit_menu>;

/// A menu in a window without border at (row, col), height by width.
[[nodiscard]] kit_menu_ptr kit_menu_open(int row, int col, int height, int width,
                                         kit_menu_style style);
/// Adds an item; the menu keeps it.
kit_item& kit_menu_add(kit_menu& menu, int row, int col, std::string title, int hot,
                       std::string message);
/// A single-line box around the whole menu window; a separator line on a
/// row of it, from column 0 across `length` columns.
void kit_menu_box(kit_menu& menu);
void kit_menu_line(kit_menu& menu, int row, int length);
/// Draws the items; the current one highlighted when `active`.
void kit_menu_draw(kit_menu& menu, bool active);

/// The kit's check-mark action: turns the item's check mark over.
int kit_item_toggle(kit_item& item);

/// Runs a pull-down until an item is chosen or the pull-down is left.
kit_menu_end kit_menu_run(kit_menu& menu);
/// Runs the menu bar from the item at `position`, whose pull-down opens at
/// once, until an item is chosen or the menus are left.
void kit_menu_bar_run(kit_menu& bar, int position);
/// Leaves every running menu, and a form run from one, at once.
void kit_menus_leave_all();
[[nodiscard]] bool kit_menus_leaving();
/// Leaves a pull-down without a choice (the kit's leave event).
void kit_menu_leave(kit_menu& menu);
