// burnmap/fusemap.h: burnmap's main routine, its options and files, and the
// hand-off of a device to the outside program its library entry names.
//
// A run parses the command line against the suite's flag table, reads the
// optimised PLA, selects the device, and then either hands the whole job to
// an outside program or runs the assembly steps in their fixed order:
// signal lists, device model, pin check, polarity choice, family fix-ups,
// equation mapping, fuse array, load file, report. Exit codes: 0, 1 when
// errors were counted (or the outside program counted some), 2 after the
// usage text and after any fatal or internal error.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct burnmap_run;
class output_file;

/// The program: arguments in, exit code out.
int burnmap_main(int argc, char** argv);

/// Fills the run options, reads the PLA, selects the device and opens the
/// report, load and vector files; leaves the help or usage request set when
/// the run must stop there. Fatal errors end the run.
void parse_options(burnmap_run& run, int argc, const char* const* argv, const char* banner);

/// Chooses the device from the PLA's DEVICE record and the -device name,
/// opens it (Fatal Error 34 when it is not found, 5045 when none is named,
/// 5116 when burnmap does not support it) and counts its terms.
void select_device(burnmap_run& run, const std::optional<std::string>& option_name,
                   const char* lib_path);

/// `name` with `extension` added when its last component has none.
[[nodiscard]] std::string with_default_extension(const std::string& name,
                                                 std::string_view extension);

/// Opens an input file (the default extension added when the name has
/// none) and stores the full name; Fatal Error 5047 when it cannot be opened.
std::FILE* open_file(const std::string& name, std::string& full_name, std::string_view extension,
                     const char* mode);

/// Opens the output file `name` (complete with its extension) beside its
/// final name and stores the name; Fatal Error 5047 when it cannot be made.
void open_output(output_file& out, const std::string& name, std::string& full_name);

/// Closes and clears an input stream; Fatal Error 5048 when that fails.
void close_file(std::FILE*& stream, const std::string& name);

/// Closes the open input streams and commits the open outputs; the load
/// file is dropped instead when errors were counted.
void close_all(burnmap_run& run);

/// True for a name an outside program may have: letters, digits and
/// "_-.+", not starting with '-' or '.', no directory part.
[[nodiscard]] bool is_plain_program_name(std::string_view name);

/// Runs the device's outside program with burnmap's arguments (the error-log
/// name replaced by "adhoc.err", or "temp.err" when the log is that file),
/// then appends the child's log to burnmap's. Returns the child's exit code;
/// a code other than 0 and 1, or a failed start, is Fatal Error 205.
int hand_off(burnmap_run& run, std::string program, const std::vector<std::string>& arguments);

/// Releases the model, the lists and the PLA of the run.
void release_all(burnmap_run& run);
