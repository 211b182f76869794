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
/// Returns the empty string, or why it could not start (an unknown type,
/// one that cannot place the cursor).
[[nodiscard]] std::string kit_backend_start(std::FILE* out, std::FILE* in, const char* term,
                                            int rows, int cols);
void kit_backend_stop();
[[nodiscard]] bool kit_backend_running();
/// The terminal's size.
void kit_backend_size(int& rows, int& cols);
/// Asks the terminal for its size; false when it does not tell.
bool kit_backend_terminal_size(int& rows, int& cols);
/// Curses takes the terminal's new size.
void kit_backend_set_size(int rows, int cols);
/// True when characters are drawn as Unicode (a UTF-8 locale).
[[nodiscard]] bool kit_backend_utf8();
/// True when the terminal shows colours.
[[nodiscard]] bool kit_backend_colours();
/// True when the terminal was put in meta mode: it sends Alt with a
/// character as the character with its eighth bit set.
[[nodiscard]] bool kit_backend_meta();
/// Switches the terminal's mouse reports (presses and releases, no click
/// detection of curses') on or off; false when it has no mouse.
bool kit_backend_mouse(bool on);
/// The next draw paints the whole terminal.
void kit_backend_repaint();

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
/// The monochrome attributes (kit_mono) a cell shows with (tests of the
/// monochrome form).
[[nodiscard]] int kit_backend_cell_attributes(int row, int col);

/// Takes a screen on the given streams for tests: a terminal of type
/// `term`, `rows` by `cols`. Returns the empty string or why not.
[[nodiscard]] std::string kit_take_test_screen(std::FILE* out, std::FILE* in, const char* term,
                                               int rows, int cols);
