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
#include <initializer_list>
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

/// True when a file exists at `path` and is not a regular file (a device,
/// a pipe, a directory); links are followed.
[[nodiscard]] bool platform_exists_not_regular(const std::string& path);

/// True when `path` is a directory (links are followed).
[[nodiscard]] bool platform_is_directory(const std::string& path);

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
/// temporary outputs (moves those marked keep_at_exit into place).
[[noreturn]] void platform_exit(int code);

/// Immediate exit: nothing is flushed and no exit handler runs; uncommitted
/// temporary outputs are still unlinked so no stray files remain.
[[noreturn]] void platform_exit_now(int code);

/// Called first by platform_exit (immediate false) and platform_exit_now
/// (immediate true). A hook may leave by an exception, so a driver that runs
/// a program's code in its own process gets control back; when it returns
/// the program ends as usual.
using platform_exit_hook = void (*)(int code, bool immediate);
/// Installs the hook (none: no hook). Returns the one it replaces.
platform_exit_hook platform_set_exit_hook(platform_exit_hook hook);

// ---- Outputs written safely ----------------------------------------------

/// An output file written beside its final name and moved into place by
/// commit(). Destroyed (or the program ended, by any exit or by any signal
/// that ends it and can be caught) without commit, the partial file is
/// removed, so a failed run leaves no output that looks complete.
/// A name that denotes an existing special file (a device such as
/// /dev/null, a pipe) is written in place instead, since a rename would
/// replace that file.
class output_file {
public:
    output_file() = default;
    explicit output_file(std::string path) { open(std::move(path)); }
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    /// The output moves on, written or finished; the one left is empty.
    output_file(output_file&& other) noexcept;
    output_file& operator=(output_file&& other) noexcept;

    /// Creates the temporary file; false (errno set) when it cannot be made.
    bool open(std::string path);
    [[nodiscard]] bool is_open() const { return file_ != nullptr; }
    [[nodiscard]] std::FILE* stream() const { return file_; }
    [[nodiscard]] const std::string& path() const { return path_; }

    /// Flushes, syncs and renames into place; false when any step failed
    /// (the temporary file is then removed).
    bool commit();
    /// Flushes, syncs and closes the file, which waits beside its final name
    /// for commit() (the rename alone); false when a step failed (the
    /// temporary file is then removed). Not committed, it goes at the end
    /// as an open one does.
    bool finish();
    /// Finished and waiting for commit().
    [[nodiscard]] bool is_finished() const { return finished_; }
    /// Drops the output: the temporary file is closed and removed.
    void discard();
    /// Marks the open output as one a failed run must leave (an error log,
    /// a listing): when the program ends without commit, by any exit path
    /// or (with `on_signal`) an ending signal, what was written (and
    /// flushed) is moved into place instead of removed.
    void keep_at_exit(bool on_signal = true);

private:
    std::string path_;
    std::string native_;  ///< path_ as it is opened, so commit() takes no memory
    std::string temp_path_;
    std::FILE* file_ = nullptr;
    bool direct_ = false;    ///< a special file, written in place
    bool finished_ = false;  ///< closed, waiting for the rename
};

/// Puts a run's outputs in place together: every one is finished first
/// (flushed, synced and closed), and only when all are finished are they
/// renamed into place, one after the other with the ending signals held
/// back, so neither a failed write nor a signal leaves some of them in
/// place and others not. Outputs that are not open (or not finished) are
/// passed over. Returns the first that failed (when one fails to finish,
/// all the others are dropped too), or none. Takes no memory.
output_file* output_files_commit(std::initializer_list<output_file*> outputs);

// ---- Child programs ------------------------------------------------------

/// How a child program ended.
struct platform_child_result {
    enum class how { exited, signalled, not_found, not_executable, start_failed };
    how ended = how::start_failed;
    int code = 0;   ///< exit code (exited) or signal number (signalled)
    int error = 0;  ///< errno of a failed start
};

/// Starts `argv[0]` looked up along PATH with the argument vector (no shell)
/// and waits for it.
platform_child_result platform_run(const std::vector<std::string>& argv);

/// Starts `argv[0]` looked up along PATH with `input` on its standard input
/// and its standard output and error going to /dev/null (a printer command
/// behind a full-screen program), and waits for it. A child that stops
/// reading early ends the writing, not this program.
platform_child_result platform_run_piped(const std::vector<std::string>& argv,
                                         std::string_view input);

/// Starts the program file `program` (a path; no search) with the argument
/// vector, in the directory `dir` (the current one when empty), and waits
/// for it. While it runs, an ending signal that reaches this program is
/// handed on to it and awaited before this program's own clean-up.
platform_child_result platform_run_in(const std::string& program,
                                      const std::vector<std::string>& argv, const std::string& dir);

/// The absolute path of the executable program `name`: first in `first_dir`
/// (when not empty), then along PATH. A name holding a '/' is taken as it
/// is. Empty when no executable file is found.
[[nodiscard]] std::string platform_find_program(const std::string& name,
                                                const std::string& first_dir);

// ---- Private working directories -----------------------------------------

/// A private directory (mode 0700) for the working files of one run, made
/// under $TMPDIR, or /tmp when that is unset or empty. The directory and
/// the files in it are removed by remove(), by the destructor, at every
/// exit of the program (the immediate one included) and on every signal
/// that ends it and can be caught. Only plain entries directly in it are
/// removed.
class work_dir {
public:
    work_dir() = default;
    ~work_dir() { remove(); }
    work_dir(const work_dir&) = delete;
    work_dir& operator=(const work_dir&) = delete;

    /// Makes "<tmp>/<prefix>.XXXXXX"; false (errno set) when it cannot be made.
    bool create(std::string_view prefix);
    [[nodiscard]] bool exists() const { return !path_.empty(); }
    [[nodiscard]] const std::string& path() const { return path_; }
    /// The path of the file `name` in the directory.
    [[nodiscard]] std::string file(std::string_view name) const {
        return platform_join(path_, name);
    }
    /// Removes the directory with its files; nothing when none was made.
    void remove();

private:
    std::string path_;
};
