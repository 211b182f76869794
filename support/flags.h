// support/flags.h: the command-line flag parser and its queries.
//
// A program hands its whole command line to flags_parse once, at its start,
// and then asks for the flags it acts on by id (flagtab.h), for example
// flag_given(flag_id::silent) or flag_value(flag_id::i). The parser accepts
// any prefix of at least three letters of a flag name in any case; "-no" in
// front of a name, or '+' in place of the '-', clears a flag; a word that is
// not a flag is taken as the input file (-i); "@name" reads further
// arguments from the response file `name` (also inside a response file).
// Afterwards it applies the output options every tool shares (-silent,
// -errlog, -menu) by choosing the output mode of the message module. The
// banner and every message of the parse are held back until that mode is
// known, so they reach the chosen outputs.
//
// The compiler also translates old-style option texts of its FLAG
// statements (flags_translate_old); those settings are applied after the
// command line and never override it. Only the compiler carries the
// old-style table; it asks for it in flags_parse.
//
// This module ends the program itself where its contract says so: a
// response file that cannot be read (exit 1), an error log that cannot be
// opened or that names the input file or a response file (exit 2), a
// broken flag table (exit 2).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "flagtab.h"
#include "strutil.h"

/// Whether the program carries the table of old-style flags (the compiler
/// does; the other tools' flags_translate_old answers with Warning 171).
enum class flags_old_style { refused, translated };

/// Parses argv[1..argc-1] against the suite's flag table, applies -silent,
/// -errlog and -menu, then shows the banner (a class-0 message) and the held
/// messages. Returns 1 when the command line held an error (its message has
/// been shown), else 0. Ends the program with exit code 1 when a response
/// file cannot be read or response files nest too deeply (Command Line
/// Errors 152, 154), and with exit code 2 when the error log cannot be
/// opened or names the input file (Fatal Error 168).
int flags_parse(int argc, const char* const* argv, const char* banner = nullptr,
                flags_old_style old_style = flags_old_style::refused);

/// As flags_parse, against another table (tests). A table whose names agree
/// in their first three characters ends the program with Internal Error 167.
int flags_parse_table(std::span<const flag_def> table, int argc, const char* const* argv,
                      const char* banner = nullptr,
                      flags_old_style old_style = flags_old_style::refused);

/// 1 when the command line (or a later old-style translation) held an error.
[[nodiscard]] int flags_error();

/// True when the flag holds a setting or was decided on the command line.
/// A flag cleared on the command line ("+name", "-noname") therefore
/// answers true with no value; see flag_is_set.
[[nodiscard]] bool flag_given(flag_id id);
/// True only while the flag holds a setting: false after a clear.
[[nodiscard]] bool flag_is_set(flag_id id);
/// The first argument of the flag's value; none when it has no value.
[[nodiscard]] std::optional<std::string> flag_value(flag_id id);
/// The flag's whole value, owned by this module (valid until the flag
/// changes or flags_release); none when it has no value.
[[nodiscard]] const strlist* flag_values(flag_id id);
/// True when the flag appeared without a value (a switch, a keyword flag
/// without keywords, a free-argument flag with none).
[[nodiscard]] bool flag_bare(flag_id id);

/// Destroys the parsed flags and the old-style table. Queries afterwards
/// answer as for a flag never given.
void flags_release();

/// The response files the last parse read, in the order read (kept after
/// flags_release): inputs of the run that no output may replace.
[[nodiscard]] const strlist& flags_response_files();

/// Translates one old-style option text of a FLAG statement (-R3, -D87,
/// -Ifile ...), applies the new-style flags at once without overriding the
/// command line, and returns the new-style text. None, after Warning 169 or
/// 170, when there is no translation; without the old-style table always
/// none after Warning 171 (and flags_error becomes 1). An "@name" in the
/// text is not read as a response file (Warning 172): a design never names
/// files for the flag parser to open.
std::optional<std::string> flags_translate_old(std::string_view text);

/// The tokens of a response file's text: separated by white space and ',';
/// a token opening with a single quote runs to the next one (quotes
/// dropped, blanks and commas kept).
[[nodiscard]] strlist flags_response_tokens(std::string_view text);
