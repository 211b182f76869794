// support/runfiles.h: the files of one run, so that nothing the run writes
// replaces a file it reads or another file it writes.
//
// Every program records the files it reads and the outputs it writes here,
// each as it is about to open it, and refuses a name that clashes: an input
// that is an output of the run; an output that is an input or another
// output. The flag parser records the response files it reads and the
// input word, and checks the error log against them before it is opened;
// the log is the one the message module holds. An input or output that is
// the error log ends the run here, for every program alike: the log is
// dropped, so the file it would have replaced stays as it was, and Fatal
// Error 168 says so on the console.
//
// Names of one file: equal names, one file on disk (hard and symbolic
// links included), or one path once the file system resolves it (for a
// file not yet made). An existing special file (a device such as /dev/null
// or /dev/full, a pipe) is written in place and replaces nothing, so it
// clashes with nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What a file is to the run.
enum class run_file_kind { input, output, log };

/// A file of the run.
struct run_file {
    run_file_kind kind = run_file_kind::input;
    std::string name;  ///< as it was recorded
    /// "input file", "output file" or "error log", for messages.
    [[nodiscard]] const char* what() const;
};

/// True when the two names denote one file (see above).
[[nodiscard]] bool run_files_same(const std::string& a, const std::string& b);

/// Checks `name`, about to be opened as `kind`, against every file of the
/// run: an input against the outputs; an output or a log against the
/// inputs and the outputs; an input or output also against the error log,
/// which ends the program (Fatal Error 168, the log dropped first). Returns
/// the file it clashes with, or none. An input is recorded either way (it
/// is a file the run must not remove), an output only without a clash; a
/// log is not recorded (the message module holds it).
std::optional<run_file> run_file_add(run_file_kind kind, const std::string& name);

/// True when `name` denotes a recorded file of that kind.
[[nodiscard]] bool run_file_is(run_file_kind kind, const std::string& name);

/// Forgets every recorded file: a new run starts (the flag parser calls it).
void run_files_reset();

/// An output name given on the command line with `extension` (".jed")
/// added when it has none (no '.' in its last part), except when the name
/// is that of an existing file that is not a regular file (a device, a
/// pipe, a directory): that is used as given.
[[nodiscard]] std::string run_output_name(const std::string& name, std::string_view extension);

/// True when the name's extension is one of the suite's own file kinds
/// (design sources, PLA files, vectors, catalogues, reports, load files,
/// ...), compared without regard to case.
[[nodiscard]] bool run_file_is_suite_kind(std::string_view name);
