// morv4/invoke.h: running programs (the run primitive, the response file
// and the journal are not built yet).
#pragma once

#include <string>

/// The error log every run-window tool writes.
inline constexpr const char* error_log_name = "err.err";
/// The response file of long run-window commands.
inline constexpr const char* response_file_name = "response.rsp";

/// Starts journalling into <name>.bat; false: not built yet.
[[nodiscard]] bool journal_open(const std::string& name);
/// Deletes the error log and the response file when they exist.
void remove_temp_files();
