// morv4/optfile.h: the shell's option tables.
//
// The settings made in the dialogs and the Defaults menu are held in two
// tables of option records, each record a five-letter key bound to the
// value a dialog edits: the environment table (editor, display and flow
// switches for every design, the file "morvopt.mnu") and the design table
// (how each tool runs for this design, the design's ".mop" file). The
// dialogs bind their fields to the records' values, so a form shows the
// current values each time it opens.
//
// Both files are lines of a key, a blank and the value: a byte as a
// number, a Defaults flag as 1 or 0, a choice list as its selection, a
// text in double quotes (a backslash and a double quote in it written
// after a backslash, and read back so; older files, which doubled
// backslashes alone, read the same). A line longer than 74 characters
// wraps: its rows but the last end in a backslash, which the next row
// replaces when the file is read (a cut at a blank keeps the blank before
// the backslash, a value without blanks is cut anywhere). The reader
// takes the lines in any order, passes over unknown keys and cuts a text
// to its record's size. The environment options are read at start-up and
// written at shut-down; the design options are read when a design is
// opened (an old <design>.opt is renamed to the .mop once) and written
// whenever its text is saved. A dialog accepted with a change marks the
// design options unsaved until the next write.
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

// ---- Option files -----------------------------------------------------------

/// Lines longer than this are wrapped when a table is written.
inline constexpr std::size_t option_line_width = 74;

/// The rows a table is written as, an empty row last. With `keys`, only
/// the records of those keys, in table order.
[[nodiscard]] std::vector<std::string> options_to_rows(
    const std::vector<option_record>& table, const std::vector<std::string_view>& keys = {});
/// Applies the rows of an option file to a table.
void options_from_rows(std::vector<option_record>& table, const std::vector<std::string>& rows);
/// The lines of a text file; none when it cannot be read (a missing file,
/// a directory).
[[nodiscard]] bool option_file_read(const std::string& path, std::vector<std::string>& rows);

/// The design's option file: the source's directory and base name, ".mop".
[[nodiscard]] std::string design_option_file();
/// Renames an old option file <design>.opt that begins with the first
/// design key to the .mop name, unless that exists (message 67 in a box;
/// 68 when the rename fails); then reads the .mop into the design table.
/// A missing or unreadable file changes nothing.
void read_design_options();
/// "ed" into EEdit, then "morvopt.mnu" (found along the data search; the
/// name in the current directory when it is nowhere) into the environment
/// table.
void read_environment_options();
/// Writes the design table to the .mop; a failure is error 14 in a box and
/// keeps the changes marked unsaved. True when it was written.
bool write_design_options();
/// Writes the environment table (the Defaults flags as the user set them)
/// to the file it was read from, or "morvopt.mnu"; a failure is error 16 in
/// a box.
void write_environment_options();
/// The environment file written at shut-down.
[[nodiscard]] const std::string& environment_option_file();

/// A dialog was accepted with a change: the design options hold what the
/// .mop does not.
void design_options_changed();
[[nodiscard]] bool design_options_unsaved();
