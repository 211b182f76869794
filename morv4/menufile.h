// morv4/menufile.h: the main menu definition file.
//
// At start-up the shell finds "<base>menu.mnu" ("morvmenu.mnu" with the
// default base "morv", another base with -lang) along its data search,
// reads it, checks its version, puts the key labels in place of their
// macro words, and then reads its message tables, menu length and welcome
// box. The menus and forms are built from it next; the file itself is let
// go once start-up is done.
#pragma once

#include <cstddef>
#include <string>

#include "mfile.h"

/// The version row "*Version" must hold.
inline constexpr const char* menu_file_version = "4";

/// The key-label macros: each word, as a definition file writes it, and
/// the text shown for it, in the order they are applied.
extern const mfile_word_pair key_label_macros[];
extern const std::size_t key_label_macro_count;

/// The name of the main file: the language base (or "morv") and "menu.mnu".
[[nodiscard]] std::string menu_file_name();

/// Finds and reads the main file. A file not found is shell error 12, one
/// that cannot be read error 4, a wrong or missing version error 17: each
/// fatal, ending the shell with exit code 1. Then the message tables, the
/// menu length and the welcome box.
void load_menu_definitions();
/// Reads and checks the file at `path` (the steps before the message
/// tables); the same failures.
[[nodiscard]] mfile_ptr read_menu_file(const std::string& path);

/// The main file while start-up runs; none once released.
[[nodiscard]] mfile* menu_file();
void release_menu_file();
