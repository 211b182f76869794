// morv4/menuread.h: the menu reader and the header bar.
//
// At start-up the shell builds its menu tree from the menu definition
// file: the header line across the top row, the dialog forms, the ten
// pull-downs and the menu bar that opens them. Each item of a menu section
// is bound, in order, to a row of the menu's table (menucmd.h); items of
// outside programs that are not installed are marked unavailable.
#pragma once

#include "kitmenu.h"

struct mfile;
struct menu_row;

/// Reads the header, builds the forms, the pull-downs and the menu bar.
/// A missing section is shell error 1, a wrong height error 2, a title too
/// wide for its menu error 3: each fatal.
void build_menus(mfile& file);
/// Reads the menu section "<name> Menu" into a menu whose items are bound
/// to `rows`; the bar (`bar` true) binds its hot letters as the Alt-letter
/// keys of the pull-downs. Menus are placed `row_offset` rows lower than
/// the section says.
[[nodiscard]] kit_menu_ptr menuread(menu_row* rows, bool bar, kit_menu_style style,
                                    const char* name, mfile& file, int row_offset);
/// The pull-down of the menu-bar row with `code`; an unknown code is shell
/// error 6 (fatal).
[[nodiscard]] kit_menu& find_submenu(int code);
/// The menu bar; none before the menus are built.
[[nodiscard]] kit_menu* menu_bar();
/// Frees the menus, the forms and the header (shut-down).
void free_menus();

/// Marks the item unavailable when the outside program its code needs is
/// not installed (the fitter, the device selector, the FPGA simulator, the
/// programming utility); the item of code 48 is renamed instead. A program
/// once missing stays missing.
void item_available(int code, kit_item& item);
/// Forgets what the availability tests found (tests).
void reset_availability();
/// True when neither fitter (tessera, ovalrun) was found.
[[nodiscard]] bool fitter_unavailable();

/// Runs the menu bar from the pull-down at `position`.
void run_top_menu(int position);
/// Shows the header line and the menu bar.
void draw_header_and_menu_bar();
/// The first screen row below the header and the menu bar.
[[nodiscard]] int menu_bar_bottom();
