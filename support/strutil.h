// support/strutil.h: strings, file names and string lists.
//
// File names are split into directory (with drive), base name and extension
// as the DOS programs did; both '\' and '/' separate directories. A name
// with several dots splits at the last one. String lists are plain vectors:
// what the DOS code released by hand is released by RAII here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A list of strings (the suite's null-terminated string array).
using strlist = std::vector<std::string>;

/// The first n characters of `text` (fewer when it is shorter).
[[nodiscard]] std::string text_dup_n(std::string_view text, std::size_t n);

/// Everything up to and including the first ':' when the characters from the
/// second up to the one before the ':' are letters; none otherwise.
[[nodiscard]] std::optional<std::string> fname_drive(std::string_view path);
/// Everything up to and including the last directory separator; else the
/// drive prefix; else the empty string.
[[nodiscard]] std::string fname_dir(std::string_view path);
/// The name without its last '.' and what follows (a '.' inside a directory
/// part is not an extension).
[[nodiscard]] std::string fname_strip_ext(std::string_view name);

/// A path split into its three parts; base + ext is the last component.
struct fname_pieces {
    std::string dir;
    std::string base;
    std::string ext;  ///< the last '.' and what follows, or empty
};
/// Splits a path; none for an empty path.
[[nodiscard]] std::optional<fname_pieces> fname_parts(std::string_view path);

/// True for a character not allowed in a DOS file name.
[[nodiscard]] bool fname_bad_char(int c);
/// True for a valid 8.3 name (no directory part).
[[nodiscard]] bool fname_83_valid(std::string_view name);
/// True for a name the file system can hold: not empty, no control
/// character, within the platform's path and name-component limits. (The
/// 8.3 rule of fname_83_valid is not applied to file names on Linux.)
[[nodiscard]] bool fname_valid(std::string_view path);

/// Compares after folding 'A'..'Z' to lower case; the difference of the
/// first unequal characters as signed bytes, or 0.
[[nodiscard]] int strcmp_nocase(std::string_view a, std::string_view b);
/// The same over at most n characters.
[[nodiscard]] int strncmp_nocase(std::string_view a, std::string_view b, std::size_t n);

/// A growable array of strings whose capacity doubles as the DOS one did
/// (capacity counts the terminating entry, so capacity 4 holds 3 items).
struct ptr_array {
    strlist items;
    std::int64_t capacity = 0;
};
void ptr_array_init(ptr_array& array, std::int64_t capacity);
/// Adds an item, doubling the capacity when it is full; none is ignored.
void ptr_array_add(ptr_array& array, const char* item);
void ptr_array_add(ptr_array& array, std::string item);
/// A copy of the items (empty for an empty array).
[[nodiscard]] strlist ptr_array_copy(const ptr_array& array);

/// Skips white space from `pos` and copies the next word into `word`: a word
/// opening with ' or " runs to the matching quote (quotes kept), any other to
/// the next white space. Returns the position after the word and the
/// character behind it.
std::size_t text_next_word(std::string_view text, std::size_t pos, std::string& word);
/// The words of `text`, at most 64; an empty word ends the list.
[[nodiscard]] strlist strlist_split(std::string_view text);
/// The words joined by one blank; words that would pass 128 characters are
/// left out with all after them. None for an empty list.
[[nodiscard]] std::optional<std::string> strlist_join(const strlist& list);
