// morv4/mfile.h: memory files, text files held as rows.
//
// A memory file holds a text file in memory, one row per line, each row a
// string of PC code page 437 bytes. It is made with a capacity: a row count
// and a row width. Reading a file with more lines than the row count fails
// with kit error 9, so the caller can make a larger one and read again; the
// width is what the rows are made for, not a limit: a longer line is kept
// whole, so writing the file back never loses text. Rows and the row table
// come from the kit's allocator, so running out of memory is kit error 1,
// which the caller reports, and not the end of the shell.
//
// The shell addresses a memory file through its current section: a run of
// rows with a name (a keyword section of a menu file), or, until one is
// selected, the whole file. A keyword file (a menu definition or help file)
// is read with its on-demand sections left in the file: a section whose
// header line ends in ",A" keeps only its header in memory until it is
// selected, and its lines go again when another section is selected.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct mfile;
void mfile_free(mfile* file);
struct mfile_deleter {
    void operator()(mfile* f) const { mfile_free(f); }
};
/// Owns a memory file; frees it and its rows when it goes out of scope.
using mfile_ptr = std::unique_ptr<mfile, mfile_deleter>;

/// The current section: its name (empty for the whole file), first row,
/// row count and the length of its longest row.
struct mfile_section {
    std::string name;
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t longest = 0;
    bool whole = true;
};

/// Tab stops of the kit's text windows.
inline constexpr int mfile_default_tab_width = 8;

/// An empty memory file for up to `rows` rows made for `width` columns;
/// none, with kit error 1, when memory runs out.
[[nodiscard]] mfile_ptr mfile_create(std::size_t rows, std::size_t width);

/// Appends the lines of a stream (LF or CR LF line ends; tabs expanded to
/// stops of `tab_width`, none when it is 0; NUL bytes read as blanks).
/// Returns 0, or the kit error that stopped it (1 memory, 3 a read error,
/// 9 more lines than rows); the rows read so far stay.
int mfile_read(mfile& file, std::FILE* in, int tab_width = mfile_default_tab_width);
/// The same for a file by name; kit error 2 when it cannot be opened.
int mfile_read_file(mfile& file, const std::string& path, int tab_width = mfile_default_tab_width);
/// Reads a keyword file by name: as mfile_read_file, but the lines of each
/// on-demand section (header ending in ",A") stay in the file, their place
/// recorded, until mf_kwdset selects the section.
int mfile_read_keyword_file(mfile& file, const std::string& path,
                            int tab_width = mfile_default_tab_width);
/// Writes every row of the file as a line with LF, blanks that reach a tab
/// stop of `tab_width` written as tabs (none when 0).
void mfile_write(const mfile& file, std::FILE* out, int tab_width);
/// Writes the whole file under `path`, beside it first and then moved into
/// place, so a failed write leaves the file as it was; a symbolic link is
/// followed, so the file it names is replaced and the link stays. A file
/// that exists and may not be written is refused. False on any failure.
bool mfile_write_file(const mfile& file, const std::string& path, int tab_width);

/// Rows of the current section.
[[nodiscard]] std::size_t mfile_rows(const mfile& file);
/// Row `i` of the current section; the empty string beyond its end.
[[nodiscard]] const char* mfile_row(const mfile& file, std::size_t i);
/// Replaces, inserts (before row i; i = rows appends) or deletes a row of
/// the current section. False with kit error 1 (memory) or 9 (full).
bool mfile_set_row(mfile& file, std::size_t i, std::string_view text);
bool mfile_insert_row(mfile& file, std::size_t i, std::string_view text);
void mfile_delete_row(mfile& file, std::size_t i);
/// Makes room for at least `rows` rows in all (a file that holds fewer
/// grows its row table); false, with kit error 1, when memory runs out
/// (the file stays as it was).
bool mfile_reserve(mfile& file, std::size_t rows);
/// Removes every row and selects the whole file.
void mfile_clear(mfile& file);

/// The whole file becomes current.
void mfile_select_all(mfile& file);
/// Rows [first, first + count) of the whole file become the current
/// section named `name`.
void mfile_select(mfile& file, std::string_view name, std::size_t first, std::size_t count);
[[nodiscard]] const mfile_section& mfile_current(const mfile& file);
/// Rows of the whole file, and row i of the whole file.
[[nodiscard]] std::size_t mfile_total_rows(const mfile& file);
[[nodiscard]] const char* mfile_file_row(const mfile& file, std::size_t i);

/// Selects the section whose header line is `name` exactly ("*" included;
/// a header ending in a comma and a letter is named without those two),
/// or the whole file for none; true when it exists. An on-demand section
/// is read from its file when selected, and the one held before is let
/// go. Failures set the kit error: 10 no such section, 9 no room for the
/// section's rows, 1 or 3 its lines could not be read.
bool mf_kwdset(mfile& file, const char* name);
/// The path a keyword file was read from; empty for other files.
[[nodiscard]] const std::string& mfile_source(const mfile& file);
/// True while an on-demand section's lines are in memory (tests).
[[nodiscard]] bool mfile_section_held(const mfile& file, std::string_view name);

/// One word of a substitution and the text it becomes.
struct mfile_word_pair {
    std::string_view word, text;
};
/// Replaces the words of `pairs`, in order, in every row of the file. Only
/// whole words are replaced: an occurrence with a letter, a digit or '_'
/// just before or after it is part of another word and stays.
void mfile_substitute_words(mfile& file, const mfile_word_pair* pairs, std::size_t count);

/// Capacity and the read-only mark (a read-only file is shown, not edited).
[[nodiscard]] std::size_t mfile_capacity(const mfile& file);
[[nodiscard]] std::size_t mfile_width(const mfile& file);
[[nodiscard]] bool mfile_read_only(const mfile& file);
void mfile_set_read_only(mfile& file, bool on);
