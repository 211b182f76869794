// morv4/dialogs.h: the shell's sixteen dialogs and their tables.
//
// One dialog table per pull-down that has dialogs (File, Edit, View,
// Compile, Optimize, ChipSage, PinFold, Xfer: menu ids 0 to 7), each entry
// a form section, its builder and the item code of the menu row the form
// hangs on. The builders create the fields in their fixed order, bound to
// the dialog name buffers (globals.h) or the option records (optfile.h),
// set the entry and exit actions and hang the form on its item. The one
// Simulate Options form hangs on four menus.
#pragma once

#include <string>

#include "formread.h"

struct kit_form;
struct mfile;

/// Dialog tables exist for menu ids 0 to 7.
inline constexpr int dialog_menu_count = 8;
/// The table of menu `menu_id`, ended by an entry without name; none for
/// another id.
[[nodiscard]] const dialog_entry* dialog_table(int menu_id);

// The file and view dialogs (filedlg.cpp).
int file_open_form(kit_form& form, mfile& file, int height, int width);
int file_merge_form(kit_form& form, mfile& file, int height, int width);
int save_as_form(kit_form& form, mfile& file, int height, int width);
int print_form(kit_form& form, mfile& file, int height, int width);
int exit_form(kit_form& form, mfile& file, int height, int width);
int search_editor_form(kit_form& form, mfile& file, int height, int width);
int select_editor_form(kit_form& form, mfile& file, int height, int width);
int your_choice_form(kit_form& form, mfile& file, int height, int width);

// The option dialogs (optdlg.cpp).
int compile_options_form(kit_form& form, mfile& file, int height, int width);
int simulate_options_form(kit_form& form, mfile& file, int height, int width);
int optimize_options_form(kit_form& form, mfile& file, int height, int width);
int select_options_form(kit_form& form, mfile& file, int height, int width);
int fit_options_form(kit_form& form, mfile& file, int height, int width);
int burnmap_options_form(kit_form& form, mfile& file, int height, int width);
int fault_options_form(kit_form& form, mfile& file, int height, int width);
int xlate_options_form(kit_form& form, mfile& file, int height, int width);

/// Sends a file to the print command (the setting "print_command", started
/// with the file's lines on its input): message 7 on the status line when
/// it succeeds, message 55 in a box for a missing file, a box naming the
/// command when it fails.
void print_file(const std::string& name);
