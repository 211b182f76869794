// morv4/lineedit.h: the line editor's commands on the design text.
//
// The editor edits a memory file, one row per line of the design source,
// through a cursor (line and column from 0; the column may stand beyond
// the end of its line's text, as on a screen). Each command takes the
// cursor as the window last left it, changes the rows and moves the
// cursor; the window redraws and shows the message the command names.
// Typing inserts or overwrites; Enter splits a line, Backspace at column 0
// joins it to the line above; tabs move to stops and insert or delete
// blanks in insert mode; whole lines are deleted and replicated; a search
// runs from the cursor to the end and wraps round from the top. In
// read-only mode every command that would change the text says so
// (message 60) and changes nothing. Nothing here needs a screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct mfile;

/// Typing, tabs and joining hold a line below this many characters: a key
/// that would make it longer gives message 3 and changes nothing. Longer
/// lines that a file brings are kept whole (they are only not lengthened),
/// and the cursor does not move right past this column.
inline constexpr long edit_line_limit = 151;

/// The editor's state beside the text.
struct line_editor {
    mfile* text = nullptr;
    long line = 0;             ///< cursor line
    long column = 0;           ///< cursor column
    bool insert_mode = false;  ///< typed characters are inserted (else they overwrite)
    bool modified = false;     ///< set by every change of the rows
    bool read_only = false;    ///< the "ERdOn" option
    int tab_width = 8;
};

/// What a command leaves for the window beside the rows and the cursor.
struct edit_result {
    int message = -1;      ///< a generic message for the status line; -1 for none
    bool pass = false;     ///< the key's own handling by the window follows
    bool changed = false;  ///< the rows changed
};

/// A character key (printable ASCII, or a code page character from 128
/// up): inserted or overwritten at the cursor, the line padded with blanks
/// up to it. Any other key passes.
edit_result edit_character(line_editor& ed, int c);
/// Enter: the text from the cursor on becomes a new line after the cursor
/// line; the cursor goes to its start. Read-only: to the next line's start.
edit_result edit_enter(line_editor& ed);
/// Del: the character at the cursor; at the end of an empty line other than
/// the first, that line. Otherwise the key passes.
edit_result edit_delete(line_editor& ed);
/// Backspace: the character before the cursor (the line padded up to the
/// cursor first); at column 0 the line joins the one above, the cursor at
/// the join, unless the two would reach the limit. Read-only: the cursor
/// moves left.
edit_result edit_backspace(line_editor& ed);
/// Tab and Shift-Tab: to the next or previous tab stop; in insert mode the
/// blanks are inserted (inside the text) or the characters passed over
/// deleted.
edit_result edit_tab(line_editor& ed);
edit_result edit_shift_tab(line_editor& ed);
/// Right: one column, unless the cursor stands at the limit (the key then
/// passes).
edit_result edit_right(line_editor& ed);
/// End: behind the last character of the cursor line. Ctrl-End: the same
/// on the last line. Ctrl-Home: the first line, column 0.
void edit_end(line_editor& ed);
void edit_last_line(line_editor& ed);
void edit_first_line(line_editor& ed);
/// Ctrl-D: deletes the cursor line (message 4); the cursor goes to column
/// 0 of the line now on its number, or of the last line.
edit_result edit_delete_line(line_editor& ed);
/// Ctrl-R: a copy of the cursor line after it (message 5); the cursor
/// stays.
edit_result edit_replicate_line(line_editor& ed);
/// Ctrl-N: looks for `text` after the cursor on its line, on the lines
/// after it, then from the first line round to the cursor; with
/// `fold_case` letters compare without case. The cursor goes to the first
/// character of the match; without one (or for an empty text) message 6.
edit_result edit_find(line_editor& ed, std::string_view text, bool fold_case);
/// Inserts lines before the cursor line (a merged file), the cursor on the
/// first of them. False when memory runs out (the lines inserted so far
/// stay).
bool edit_insert_lines(line_editor& ed, const std::vector<std::string>& lines);

/// The cursor line's text.
[[nodiscard]] std::string edit_line_text(const line_editor& ed, long line);
/// The number of lines (at least 1: an empty text is one empty line).
[[nodiscard]] long edit_line_count(const line_editor& ed);
