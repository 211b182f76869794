// morvc/file.h: source files and the listing.
//
// A source_file reads one text source line by line for the input-source
// stack: the design file, an include file, or a member of the library file,
// which ends at its length. Lines hold at most 150 characters. Each line is
// written into the listing when it is read ("%04d |" and the text); with
// -list expand the listing holds instead the text after macro and argument
// substitution ("%04de|" lines). Before every compiler message the offending
// line is echoed with a caret under the current position.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct morvc_run;

/// Longest source line; a longer one is reported (1002) and read on as a
/// line of its own.
inline constexpr std::size_t source_line_max = 150;

struct source_file {
    std::FILE* stream = nullptr;    ///< owned; closed at the end of the source
    std::string line;               ///< the current line, with its line end when it had one
    std::size_t pos = 0;            ///< next character of `line` to hand out
    std::uint16_t line_number = 0;  ///< 1 for the first line
    /// Bytes still belonging to this source; -1 for a whole file.
    std::int64_t remaining = -1;
    bool overlong = false;  ///< the current line was cut at 150 characters

    source_file() = default;
    source_file(const source_file&) = delete;
    source_file& operator=(const source_file&) = delete;
    ~source_file();
};

/// Listing and expanded-listing state.
struct listing_state {
    std::FILE* stream = nullptr;      ///< the open listing, or none (owned by the driver)
    bool expand = false;              ///< -list expand
    std::string expanded;             ///< the expanded line being collected
    std::uint16_t expanded_line = 1;  ///< number of the next "%04de|" line, for the whole run
    std::int32_t echo_depth = 0;      ///< 0: delivered characters are echoed
};

/// Opens `name` for reading; without a name the record takes `stream`
/// (already open) instead. A source that cannot be had reports 1003, which
/// ends the program (exit 2).
void source_file_open(morvc_run& run, source_file& file, std::string_view name,
                      std::FILE* stream = nullptr);
/// Takes an open stream of which `length` bytes belong to the source (-1:
/// up to the end of the file).
void source_file_take(source_file& file, std::FILE* stream, std::int64_t length);
/// Reads the next line into the buffer: true, or false at the end of the
/// source (the stream is then closed).
bool source_read_line(source_file& file);
/// The next character, 0 at the end of the source and for none. A new line
/// is blanked, listed, and an over-long one reported (1002).
int source_next_char(morvc_run& run, source_file* file);
/// Control characters 1 to 31 but tab, line end and carriage return become
/// blanks (so do NUL bytes, which no text may hold).
void blank_control_chars(source_file& file);

/// Echoes the current line and the caret line (before every message).
void echo_error_line(morvc_run& run);
/// A text of `count` blanks.
[[nodiscard]] std::string blank_string(std::size_t count);

/// Expanded listing: echo a delivered character, append one, take back the
/// last one.
void expanded_echo(morvc_run& run, int c);
void expanded_append(morvc_run& run, int c);
void expanded_unecho(morvc_run& run);
