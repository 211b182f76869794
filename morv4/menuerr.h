// morv4/menuerr.h: showing the shell's messages.
//
// Every message of the shell goes through show_message: on the status line,
// in a message box that waits for a key, or as the fatal end of the shell.
// The message kinds are the message classes of the support library: 0 the
// status line, 8 a box, 2 a box with the "Logical Error" prefix, 6 and 7
// the fatal end ("Fatal Error", "Internal Error"). A 2048-byte memory
// reserve is held from start-up on and given back while a message is
// shown, so showing one does not fail for want of memory. With a shell
// message log open (-err), every message but the status texts is copied
// into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Shows a message of `kind`. With `number` 0 the first further argument
/// is the printf format (a const char*) and the rest its arguments; a number
/// above 0 selects that error message as the format ("( See manual )" when
/// there is none). A fatal kind ends the shell with exit code 1.
void show_message(int kind, int number, ...);

/// Writes a text on the status line (switching it on) and keeps a copy.
void set_status(std::string_view text);
/// The text last written to the status line; none once released.
[[nodiscard]] const std::string* last_status_text();
void release_last_status();
/// True when the status line holds no result: nothing was written with
/// set_status since the copy was released, or the line shows another text
/// now (a menu item's or a field's hint).
[[nodiscard]] bool status_line_empty();

/// A centred box with the text's lines and "Press any key to continue" in
/// its bottom border; waits for one key. Ctrl-C there ends the shell with
/// exit code 1. The box stays inside the screen: long lines wrap (box_lines)
/// and lines beyond the screen's height are left out.
void message_box(std::string_view text);
/// The lines of a text as a box of `width` columns shows them: a longer
/// line wraps at its blanks, and a word longer than a line (a file name)
/// keeps its start and end with "..." between.
[[nodiscard]] std::vector<std::string> box_lines(std::string_view text, std::size_t width);

/// A centred box with the text's lines and a row of buttons, the one at
/// `current` chosen first: Left, Right, Tab and Shift-Tab move between
/// them, Enter takes the chosen one, the first letter or digit of a
/// button's text takes that one. The button's index, or -1 for Esc (and
/// Ctrl-C).
[[nodiscard]] int question_box(std::string_view text, const std::vector<std::string>& buttons,
                               int current = 0);
/// The "< Yes >" and "< No >" question: true for Yes.
[[nodiscard]] bool yes_no_box(std::string_view text, bool yes_first = false);

/// What ending the shell now would lose: `unsaved` tells whether there is
/// work not saved, `rescue` writes it to a copy of its own and names that
/// (none when there was nothing to write or it could not be written; it
/// writes once). The editor installs both; Ctrl-C in a message box asks
/// first when there is unsaved work, and every end but the Exit commands
/// (the fatal end, Ctrl-C, an ending signal) rescues it.
struct ending_hooks {
    bool (*unsaved)() = nullptr;
    const char* (*rescue)() = nullptr;
};
void set_ending_hooks(ending_hooks hooks);
/// Rescues the unsaved work when there is any and says where it went on
/// standard error (the screen given back already); the exit path of the
/// ends that are not the Exit commands.
void rescue_unsaved_work();

/// "Internal error: line %d in file %s", then the fatal end.
[[noreturn]] void consistency_report(const char* module, int line);
/// Writes the text and a blank line on the screen (and where unsaved work
/// was rescued), gives the terminal back, repeats the text on standard
/// error and ends the shell with exit code 1.
/// Before the screen is taken the text goes to standard output alone.
[[noreturn]] void fatal_end(std::string_view text);

/// With debug letter `letter` on (--B traces the menu and form readers,
/// --C the form fields), writes a trace line as a class-8 message.
[[gnu::format(printf, 2, 3)]] void shell_trace(char letter, const char* format, ...);

/// Takes the memory reserve; false when it cannot be had.
[[nodiscard]] bool reserve_take();
