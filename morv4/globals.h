// morv4/globals.h: the shell's globals that hang on the menus and dialogs.
//
// The names typed into the file dialogs, the fitter program the flow
// starts, the name of the last program run (the error viewer's title), and
// the start of the Defaults check marks.
#pragma once

#include <cstddef>
#include <string>

/// The names the file and view dialogs edit, one per dialog.
struct dialog_names {
    std::string open, merge, save_as, print, search, your_choice;
};
[[nodiscard]] dialog_names& dialog_name_buffers();
/// Most characters of a typed name (a path).
inline constexpr std::size_t dialog_name_size = 255;

/// The fitter the flow runs: "tessera", or "ovalrun" when only that one is
/// installed (set while the menus are built).
[[nodiscard]] std::string& fitter_program();
/// The upper-cased name of the last program run, for the error viewer.
[[nodiscard]] std::string& last_program_name();

/// Empties the last program's name and sets the Defaults check marks:
/// automatic update on, the others off. A Defaults item that the menus did
/// not bind is a consistency failure (module "globals").
void init_shell_globals();
