// morv4/sget.h: reading numbers and strings from the rows of menu
// definition files.
//
// Every reader of the menu, form, message and option sections takes its
// values from a row with these calls. Each takes the row and a start
// position and returns the position after what it read, so a row of
// several values is read by chaining the calls. The composite readers read
// the fixed row shapes of menu and form sections and adjust negative
// numbers to the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Numbers read from rows are kept in the 16-bit range: longer digit runs
/// saturate at these bounds instead of overflowing.
inline constexpr int sget_number_min = -32768;
inline constexpr int sget_number_max = 32767;

/// Skips to the first decimal digit and reads the digits that follow; a
/// '-' directly before the first digit makes the number negative. A row
/// without a digit from `pos` on gives -1.
std::size_t sget_number(std::string_view row, std::size_t pos, int& value);
/// Reads a double-quoted string: from the first '"' not preceded by a
/// backslash up to the next such '"', a newline or the end of the row. A
/// backslash before n, r or t is a newline, a carriage return or a tab;
/// before any other character but a backslash it is dropped and the
/// character stays; two backslashes stay two, and the second escapes the
/// character after it. A row without an opening quote gives "". At most
/// `size` characters are kept.
std::size_t sget_string(std::string_view row, std::size_t pos, std::string& out,
                        std::size_t size = std::string::npos);
/// Skips white space and reads up to the next white space.
std::size_t sget_word(std::string_view row, std::size_t pos, std::string& out);
/// Reads up to a newline or the end of the row; returns the position after
/// the newline.
std::size_t sget_rest(std::string_view row, std::size_t pos, std::string& out);

/// Origin and size read from a menu or form section's first row.
struct sget_geometry {
    int row = 0, col = 0, height = 0, width = 0;
};

/// A menu's geometry row: four numbers, a negative height or width taken
/// from the screen's edge, a negative row or column counted from the
/// screen's bottom or right, then pulled back so the menu fits on the
/// screen. A menu that cannot fit (still a negative row or column) is a
/// consistency failure, which ends the shell.
[[nodiscard]] sget_geometry sget_menu_geometry(std::string_view row, int screen_rows,
                                               int screen_cols);

/// One menu item row: row, column, hot-key index, title and status text;
/// a negative row or column is counted from the screen's bottom or right.
struct sget_menu_item {
    int row = 0, col = 0, hot = 0;
    std::string title, message;
};
[[nodiscard]] sget_menu_item sget_item(std::string_view row, int screen_rows, int screen_cols);

/// A form's first row: geometry (a negative height or width taken from the
/// screen's size, without clamping), title and help keyword.
struct sget_form_header {
    sget_geometry at;
    std::string title, help;
};
[[nodiscard]] sget_form_header sget_form(std::string_view row, int screen_rows, int screen_cols);

/// A field row: row and column (counted from 1 in the file, from 0 here),
/// length or end column, label and help keyword.
struct sget_field {
    int row = 0, col = 0, length = 0;
    std::string label, help;
};
[[nodiscard]] sget_field sget_field_row(std::string_view row);

/// A line decoration ("$HLINE", "$VLINE"): row, column (from 0) and
/// length, read from `pos` on; a text decoration ("$TEXT"): row, column
/// and the text.
struct sget_decoration {
    int row = 0, col = 0, length = 0;
    std::string text;
};
[[nodiscard]] sget_decoration sget_line(std::string_view row, std::size_t pos);
[[nodiscard]] sget_decoration sget_text(std::string_view row, std::size_t pos);
