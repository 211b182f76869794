// morv4/pathfile.h: finding the shell's files and programs, copying files.
//
// The shell's data files (menu definition files, help files, the device
// selection files, the programmer configuration) are looked for as named,
// then along MORV4DEV, MORV4DB and PATH, and last in the installed data
// folder, so the shipped files are found without any set-up. Outside
// programs are looked for along PATH alone, as the program runner starts
// them: the current directory only when PATH names it. Copies are written
// beside the destination and moved into place, so a failed copy leaves the
// destination as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

/// True when the file's status can be read.
[[nodiscard]] bool file_exists(const std::string& name);

/// Why a file cannot be read as a text: empty when it can; else "it does
/// not exist", "it is a directory", "it is not a plain file" or the
/// system's reason ("Permission denied").
[[nodiscard]] std::string file_read_problem(const std::string& name);

/// Opens the first match of `name` for reading: the name as given; its last
/// part in the current directory; its last part in each directory of
/// MORV4DEV, MORV4DB and PATH (the variables that are set); in the
/// installed data folder. Directories never match. The full name found goes
/// into `found` when given. None when nothing opens.
[[nodiscard]] std::FILE* search_open(const std::string& name, std::string* found = nullptr);
/// The full name of the first readable match, or none.
[[nodiscard]] std::optional<std::string> find_data_file(const std::string& name);
/// The full name of the executable program `name` found along PATH (a name
/// holding a directory is taken as given), or none.
[[nodiscard]] std::optional<std::string> find_program(const std::string& name);

/// Why the last copy failed.
enum class copy_failure { none, not_found, no_memory, no_space };
/// Copies a file (text and binary copies are the same byte copy here).
/// False on failure, with the reason kept: a file that cannot be opened or
/// read is not_found, a buffer that cannot be had no_memory, a destination
/// disk that is full (no more free bytes than a block needs) or a short
/// write no_space. The destination changes only when the copy succeeds.
bool file_copy_text(const std::string& source, const std::string& destination);
bool file_copy_binary(const std::string& source, const std::string& destination);
[[nodiscard]] copy_failure file_copy_last_failure();

/// Free bytes of the disk holding a directory; none when unknown.
using free_space_probe = std::function<std::optional<std::uint64_t>(const std::string& dir)>;
/// The copy with the free space told by `probe` (tests fake a full disk).
bool file_copy_checked(const std::string& source, const std::string& destination,
                       const free_space_probe& probe);

/// True when the directory part of `path` is empty, a bare drive ("C:"),
/// or an existing directory.
[[nodiscard]] bool directory_exists(const std::string& path);

/// Kilobytes of memory still available to the shell.
[[nodiscard]] int free_memory_kb();
