// morv4/optfile.h: the shell's option tables.
//
// The settings made in the dialogs and the Defaults menu are held in two
// tables of option records, each record a five-letter key bound to the
// value a dialog edits: the environment table (editor, display and flow
// switches for every design, the file "morvopt.mnu") and the design table
// (how each tool runs for this design, the design's ".mop" file). The
// dialogs bind their fields to the records' values, so a form shows the
// current values each time it opens. Reading and writing the option files
// is not built yet; the values start at their defaults.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct kit_item;

/// The record types; the numbers are those of the option files.
enum class option_type : int {
    radio = 0,   ///< a radio-button byte: 7 selected, 32 not
    single = 1,  ///< a checkbox byte: 88 ('X') set, 32 clear
    string = 2,  ///< a text of at most `size` characters, blank at start
    flag = 3,    ///< the check mark of a Defaults menu item
    choice = 4,  ///< a choice list of the Select Options dialog
};

inline constexpr unsigned char option_selected = 7;
inline constexpr unsigned char option_set = 'X';
inline constexpr unsigned char option_clear = ' ';

struct option_record {
    const char* key = nullptr;
    option_type type = option_type::radio;
    unsigned char byte = option_clear;  ///< radio, single
    std::string text;                   ///< string
    std::size_t size = 0;               ///< string: its most characters
    kit_item* item = nullptr;           ///< flag: set when the menus are built
};

/// The two tables, in file order.
[[nodiscard]] std::vector<option_record>& environment_options();
[[nodiscard]] std::vector<option_record>& design_options();
/// Every record back to its default.
void option_tables_reset();

/// The record of `key` in either table; a key of neither is a consistency
/// failure (module "optfile"), which ends the shell.
[[nodiscard]] option_record& option(std::string_view key);
/// A string option's text without the blanks around it; empty when the
/// text is blank.
[[nodiscard]] std::string option_value(std::string_view key);
/// A radio button selected, a checkbox set.
[[nodiscard]] bool option_selected_or_set(std::string_view key);
