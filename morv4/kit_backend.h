// morv4/kit_backend.h: the terminal back end of the window kit (private).
//
// kit.cpp composes the screen image; these calls put it on a terminal and
// read its keys. kit_curses.cpp implements them with ncurses; no other file
// includes curses.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

/// One character cell: a code page 437 byte and a colour-table entry.
struct kit_cell {
    unsigned char ch = ' ';
    unsigned char colour = 0;
    bool operator==(const kit_cell&) const = default;
};

/// A colour-table entry as the back end needs it.
struct kit_colour_entry {
    int mono = 0;
    int foreground = 7;
    int background = 0;
};

/// Starts curses on the given streams and terminal type (none: $TERM),
/// `rows` by `cols` when both are above 0, else the terminal's size.
/// Returns the empty string, or why it could not start.
[[nodiscard]] std::string kit_backend_start(std::FILE* out, std::FILE* in, const char* term,
                                            int rows, int cols);
void kit_backend_stop();
[[nodiscard]] bool kit_backend_running();
/// The terminal's size.
void kit_backend_size(int& rows, int& cols);
/// True when characters are drawn as Unicode (a UTF-8 locale).
[[nodiscard]] bool kit_backend_utf8();

/// Draws the whole image (rows * cols cells, row by row) with the colour
/// table, the cursor placed (row < 0: hidden; `insert`: the block shape).
void kit_backend_draw(const std::vector<kit_cell>& cells, int rows, int cols,
                      const kit_colour_entry* colours, int colour_count, bool mono, int cursor_row,
                      int cursor_col, bool insert);
/// The next input byte, or -1 when none came within `timeout_ms`.
[[nodiscard]] int kit_backend_read_byte(int timeout_ms);
/// The file descriptor the input is read from; -1 when not running.
[[nodiscard]] int kit_backend_input_fd();
void kit_backend_beep();
void kit_backend_suspend();
void kit_backend_resume();

/// Row `row` of curses' image of the terminal, as UTF-8 (tests).
[[nodiscard]] std::string kit_backend_screen_row(int row);
/// True when the cell shows in reverse video (tests of the monochrome form).
[[nodiscard]] bool kit_backend_cell_reverse(int row, int col);

/// Takes a screen on the given streams for tests: a terminal of type
/// `term`, `rows` by `cols`. Returns the empty string or why not.
[[nodiscard]] std::string kit_take_test_screen(std::FILE* out, std::FILE* in, const char* term,
                                               int rows, int cols);
