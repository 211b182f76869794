// support/platform.h: the one seam between the suite and the operating system.
//
// The programs were written against DOS services: drive-and-backslash file
// names, CR LF text, the system clock, environment search lists, program
// execution and "commit file to disk". Everything the suite needs of the
// machine goes through this header; platform_posix.cpp implements it for
// Linux. docs/platform.md records each decision.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- File names ----------------------------------------------------------

/// True for a character that separates directories: '\' (DOS) and '/'.
[[nodiscard]] constexpr bool platform_is_dir_sep(char c) { return c == '\\' || c == '/'; }

/// The position just past the last directory separator of `path` (0 if none).
[[nodiscard]] std::size_t platform_name_start(std::string_view path);

/// `path` with every '\' turned into '/', for opening on this machine.
[[nodiscard]] std::string platform_native_path(std::string_view path);

/// Joins a directory and a name with one '/' between them (no separator is
/// added after an empty directory or one already ending in a separator).
[[nodiscard]] std::string platform_join(std::string_view dir, std::string_view name);

/// True when both names denote the same existing file (same device and
/// inode). False when either does not exist.
[[nodiscard]] bool platform_same_file(const std::string& a, const std::string& b);

/// True when a file (of any kind) exists at `path`.
[[nodiscard]] bool platform_file_exists(const std::string& path);

/// Opens `path` with `mode` when it names a regular file; none for a
/// directory, a device or anything else (and when it cannot be opened).
[[nodiscard]] std::FILE* platform_open_regular(const std::string& path, const char* mode);

/// Directory of the running executable (from /proc/self/exe), without a
/// trailing separator; empty when it cannot be found.
[[nodiscard]] std::string platform_exe_dir();

/// Installation data directory: $MORV4DATA when set, else
/// <exe dir>/../share/morv4. The device library, the settings file and the
/// shell's data live there.
[[nodiscard]] std::string platform_data_dir();

// ---- Text files ----------------------------------------------------------

/// Reads one line without its line end; accepts LF and CR LF. Returns false
/// at end of file when nothing was read.
bool platform_read_line(std::FILE* f, std::string& line);

/// The same for a stream.
bool platform_getline(std::istream& in, std::string& line);

/// Flushes a stream and commits it to disk (fflush + fsync); false on failure.
bool platform_commit(std::FILE* f);

// ---- Time ----------------------------------------------------------------

/// The suite's clock in calendar seconds: SOURCE_DATE_EPOCH when it is set
/// to a number, else the system time.
[[nodiscard]] std::int64_t platform_now();

/// Broken-down time for time stamps: UTC when SOURCE_DATE_EPOCH is set (so
/// stamps are reproducible), else local time.
[[nodiscard]] std::tm platform_broken_time(std::int64_t seconds);

/// A monotonic clock of the run in milliseconds (step timings only).
[[nodiscard]] std::int64_t platform_clock_ms();

// ---- Environment ---------------------------------------------------------

/// The value of an environment variable, or none.
[[nodiscard]] std::optional<std::string> platform_getenv(const char* name);

/// Splits a search list at ';' and ':' (DOS and Unix separators); empty
/// entries are dropped.
[[nodiscard]] std::vector<std::string> platform_split_search_list(std::string_view list);

// ---- Ending the program --------------------------------------------------

/// Normal exit: flushes and closes open streams, removes uncommitted
/// temporary outputs.
[[noreturn]] void platform_exit(int code);

/// Immediate exit: nothing is flushed and no exit handler runs; uncommitted
/// temporary outputs are still unlinked so no stray files remain.
[[noreturn]] void platform_exit_now(int code);

// ---- Outputs written safely ----------------------------------------------

/// An output file written beside its final name and moved into place by
/// commit(). Destroyed (or the program ended) without commit, the partial
/// file is removed, so a failed run leaves no output that looks complete.
class output_file {
public:
    output_file() = default;
    explicit output_file(std::string path) { open(std::move(path)); }
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    /// Creates the temporary file; false (errno set) when it cannot be made.
    bool open(std::string path);
    [[nodiscard]] bool is_open() const { return file_ != nullptr; }
    [[nodiscard]] std::FILE* stream() const { return file_; }
    [[nodiscard]] const std::string& path() const { return path_; }

    /// Flushes, syncs and renames into place; false when any step failed
    /// (the temporary file is then removed).
    bool commit();
    /// Drops the output: the temporary file is closed and removed.
    void discard();

private:
    std::string path_;
    std::string temp_path_;
    std::FILE* file_ = nullptr;
};

// ---- Child programs ------------------------------------------------------

/// How a child program ended.
struct platform_child_result {
    enum class how { exited, signalled, not_found, not_executable, start_failed };
    how ended = how::start_failed;
    int code = 0;          ///< exit code (exited) or signal number (signalled)
    int error = 0;         ///< errno of a failed start
};

/// Starts `argv[0]` looked up along PATH with the argument vector (no shell)
/// and waits for it.
platform_child_result platform_run(const std::vector<std::string>& argv);
