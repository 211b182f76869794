// morv4/menucmd.h: the menu commands: what each menu item does.
//
// One table per menu (the menu bar and the ten pull-downs), each row an
// item code, its action and its child: the pull-down a menu-bar item opens,
// the dialog form a pull-down item shows (hung there while the forms are
// built), or, for a Defaults item, the option record's slot that receives
// the item. The menu reader binds the items of a menu section to the rows
// in order; items past the last row are user items. Every action answers 0,
// after which the menus are left.
#pragma once

#include "kitmenu.h"

struct kit_form;

/// One row of a menu's table.
struct menu_row {
    int code = 0;
    kit_item_action action = nullptr;
    kit_menu* menu = nullptr;    ///< the pull-down of a menu-bar row
    kit_form* form = nullptr;    ///< the dialog of a pull-down row
    kit_item** check = nullptr;  ///< a check-mark row: receives the item
};
/// The code of the row that ends a table.
inline constexpr int menu_table_end = 96;
/// Pull-downs: File, Edit, View, Compile, Optimize, ChipSage, PinFold,
/// Xfer, Defaults, Help (menu ids 0 to 9).
inline constexpr int pulldown_count = 10;

/// The menu bar's table (codes 0 to 9) and a pull-down's; none for an id
/// outside 0 to 9.
[[nodiscard]] menu_row* top_menu_rows();
[[nodiscard]] menu_row* menu_rows(int menu_id);

/// The action of an item that the program has no row for: message 31 on
/// the status line and a beep.
int user_item(kit_item& item);
/// The buttons' actions: leave the form accepted, or not.
int close_form_accepted(kit_form& form);
int close_form_cancelled(kit_form& form);
/// PinFold Programmer Terminal (and Alt-F1): burnport with the
/// programmer's configuration file, bare when none is found.
void run_programmer_terminal();
/// File Exit: the shell shuts down with exit code 0.
[[noreturn]] void file_exit();
