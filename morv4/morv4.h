// morv4/morv4.h: the shell's spine: start-up, command line, main loop and
// shut-down (the module the consistency reports call "main").
//
// morv4 brings up memory, the window kit, the design names, its command
// line, the screen, the colours, the menu definition texts, the key tables,
// the menus, the options, the editor and the key journal, in that order;
// then it alternates the editor with one pass of the menus until an Exit
// command shuts it down. The screen is taken only after the command line:
// usage, the version text and a bad option leave the terminal untouched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

/// What the shell holds for its whole run.
struct shell_state {
    /// Set while the screen keeps the line count it had at start; a
    /// terminal never changes it (the -43 and -50 switches need an EGA or
    /// a VGA).
    bool line_mode_unchanged = true;
    /// -bw: the colour table's monochrome forms.
    bool monochrome = false;
    /// Bit (L - 'A') for --L, letters A to P only. A traces the dependency
    /// update, B the menu and form readers, C the form fields, M selects a
    /// second colour variant.
    std::uint32_t debug_letters = 0;
    std::optional<std::string> language_base;  ///< -lang
    std::optional<std::string> key_input;      ///< -ki
    std::optional<std::string> key_output;     ///< -ko
    std::FILE* message_log = nullptr;          ///< -err
    /// Set by a key handler: the menus run once more before the editor.
    bool again = false;
    /// The top-bar menu to open next.
    int top_menu = 0;
};

/// The one shell state of the run.
[[nodiscard]] shell_state& shell();
/// True when debug letter `letter` was set.
[[nodiscard]] bool shell_debug(char letter);

/// The command line as read, before anything is done with it.
struct command_line {
    enum class outcome { run, usage, version, unknown_flag };
    outcome result = outcome::run;
    std::string unknown;                ///< the argument of an unknown flag
    std::optional<std::string> design;  ///< the last plain argument
    bool monochrome = false;
    std::uint32_t debug_letters = 0;
    std::optional<std::string> error_log;
    std::optional<std::string> journal;
    std::optional<std::string> language;
    std::optional<std::string> key_input;
    std::optional<std::string> key_output;
};

/// Reads the arguments after the program name, in order, stopping at the
/// first that asks for the usage or the version or is an unknown flag.
[[nodiscard]] command_line parse_command_line(const std::vector<std::string>& args);
/// The usage lines and the version line, as printed.
[[nodiscard]] std::string usage_text();
[[nodiscard]] std::string version_text();

/// Runs the shell; never returns.
[[noreturn]] void morv4_main(int argc, char** argv);
/// Saves the environment options, removes the shell's temporary files,
/// gives the terminal back and ends the program with `exit_code`.
[[noreturn]] void shut_down(int exit_code = 0);
/// Around full-screen child programs: to 25 lines and back. Both do nothing
/// while the line mode is unchanged.
void line_mode_to_25();
void line_mode_back();
