// support/settings.h: the suite's installed settings file.
//
// Values that every program of the suite must share but that are not part of
// the code (the scrambler's keys) live in one configuration file installed
// with the programs: <platform_data_dir()>/morv4.cfg. The file holds
// "name = value" lines; blank lines and lines whose first non-blank
// character is '#' are comments. Blanks around the name and the value are
// dropped; the value runs to the end of the line and may hold any other
// character. A later line for the same name replaces an earlier one.
//
// The file is read once per run, on the first settings_get. Values of the
// scrambler's keys are never printed: messages name the setting only.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <string_view>

/// The settings of one file, by name.
using settings_table = std::map<std::string, std::string, std::less<>>;

/// Parses settings text into `table`. Returns false with `error` set
/// ("line N: ...") at the first line that is not a comment and not of the
/// form "name = value"; `table` then holds the lines before it.
bool settings_parse(std::istream& in, settings_table& table, std::string& error);

/// The name of the installed settings file.
[[nodiscard]] std::string settings_path();

/// The value of setting `name` from the installed file. When the file cannot
/// be read or parsed, or the setting is missing, a message naming the file
/// (and the setting) goes to the standard error stream and the program ends
/// with exit code 1.
[[nodiscard]] const std::string& settings_get(std::string_view name);

/// Reports a setting whose value has the wrong shape ("Setting 'name' in
/// 'file' " followed by `problem`) on the standard error stream and ends the
/// program with exit code 1. The value itself is not shown.
[[noreturn]] void settings_invalid(std::string_view name, std::string_view problem);

/// Forgets the file read so far, so the next settings_get reads it again
/// (tests only).
void settings_reset_for_tests();
