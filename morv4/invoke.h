// morv4/invoke.h: running programs: the three run modes, the run window,
// the response file and the journal.
//
// Every child program the shell starts goes through run_program, as an
// argument vector (a file name is one word whatever it holds): full screen
// (the child has the terminal: the user's editor, the programmer, a
// command shell), in the run window (every tool of the suite and the
// outside fitter, selector, linker and FPGA simulator: the child runs on a
// pseudo-terminal whose output fills the window's inner area, and what is
// typed reaches it), or quietly (output discarded). A run-window command
// gets the error-log option, goes into a response file when it is long,
// and is written to the journal when journalling is on. Where a command is
// shown as text (the window title, the journal line, the response file)
// each word is written as it is, or between single quotes when it holds a
// blank, a comma or a quote.
#pragma once

#include <string>
#include <vector>

#include "strutil.h"

/// The error log every run-window tool writes.
inline constexpr const char* error_log_name = "err.err";
/// The response file of long run-window commands.
inline constexpr const char* response_file_name = "response.rsp";

/// Run modes; the numbers are the shell's.
enum run_mode : int { run_full_screen = 0, run_window = 1, run_quiet = 2 };

/// Runs `argv` (program name first) in `mode`; 0 when the child ran and
/// returned 0, else 1 (an exit code not 0, a signal, a start that failed,
/// which the run window and full screen report with message 50). An empty
/// vector in full screen starts the user's command shell. Another mode is
/// a consistency failure (module "invoke").
int run_program(int mode, const strlist& argv);

/// A word as the command text shows it, and the whole command.
[[nodiscard]] std::string command_word(const std::string& word);
[[nodiscard]] std::string command_text(const strlist& argv);
/// Commands this long or longer (as text) go through the response file.
inline constexpr std::size_t response_threshold = 79;
/// The lines of the response file for the words after the program name:
/// words joined by a blank in lines of at most 79 characters; a word is
/// never cut, and one longer than a line has a line of its own.
[[nodiscard]] std::vector<std::string> response_lines(const strlist& words);
/// When `argv` (error-log option included) is long, writes the words after
/// the program to "response.rsp" and makes `argv` the program name and
/// "@response.rsp"; true when it did. A command that the response file
/// cannot hold (a word with a single quote) or a file that cannot be
/// written leaves `argv` as it is.
bool write_response_file(strlist& argv);

/// Starts journalling into <dir><base>.bat (any extension replaced),
/// opened for appending, with ": Start of MORV4 Session" and an empty
/// line. False when it cannot be opened (journalling stays off).
bool journal_open(const std::string& name);
/// Records one run-window command. When this command wrote the response
/// file, the file is first copied to <base>.<n> in the current directory
/// (the smallest n from the counter on that is not taken, at most 999) and
/// the command names the copy instead; a copy that cannot be made is shown
/// in a box and the command keeps naming "response.rsp".
void journal_add(strlist& argv, bool wrote_response);
/// True while journalling.
[[nodiscard]] bool journal_on();
/// Ends journalling (shut-down, tests).
void journal_close();

/// Deletes the error log and the response file when this run of the shell
/// made them; a user's own files of those names stay. Runs at every exit.
void remove_temp_files();
