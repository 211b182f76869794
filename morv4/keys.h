// morv4/keys.h: the shell's entries in the key tables of the kit.
//
// At start-up the shell builds the editor's table and adds its own keys to
// the tables of the other screen kinds: F1 everywhere gives help on what
// the screen shows (the word at a text view's cursor, the current field of
// a form or entry of a list, the current menu item); in forms Esc leaves
// without accepting, F5 accepts, Up and Down move between fields, F2 pops
// up a field's list of choices and F6 clears its marks; in such a list Tab
// and Shift-Tab leave it for the next or previous field and F6 clears the
// marks; in help pages Enter and a left click follow a link; in pull-downs
// Esc goes back to the menu bar. From every screen Ctrl-B shows the free
// memory, F4 simulates the fuse map and Alt-F1 starts the programmer
// terminal; Ctrl-L repaints the whole screen (and leaves a form or the
// menus); F10 in the editor opens the menus. The mouse's codes: a left
// click presses the current button, switches the current check box or
// radio button or pops up the field's list, the middle button gives help,
// the right one leaves (in a form it clears the field's list); double
// clicks accept or cancel a form.
// The menu reader binds the menu bar's hot letters as Alt-letter keys that
// open the pull-downs from any screen.
#pragma once

#include "kit.h"

/// Builds the editor's table and the shell's entries in the others.
void build_key_tables();
/// Ctrl-L and Edit Redraw Screen: the header, the menu bar and the status
/// text again, and the whole terminal painted afresh.
void redraw_whole_screen();
/// Binds Alt+`letter` (folded to lower case; characters other than a to z
/// are ignored) to `handler` in the editor's table and the shared table.
/// A missing handler is a consistency failure (module "keys").
void bind_hot_key(int letter, kit_key_handler handler);
/// The handler of the hot key of pull-down `n` (0 to 9): it asks for that
/// pull-down and leaves the current screen (the editor, or the menus and
/// any form in them); the main loop then opens it.
[[nodiscard]] kit_key_handler hot_key_handler(int n);
