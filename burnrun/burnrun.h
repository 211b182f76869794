// burnrun/burnrun.h: the fuse-map simulator's main routine.
//
// burnrun reads a JEDEC fuse map, finds the device named in it (or with
// -device) in the device library, builds the simulation model from the
// device and the fuse map, runs the vectors stored in the file (or those of
// a vector file named with -ivector) through the simulation engine and
// writes the report (<input>.sim). A device whose library entry names an
// outside simulator is handed to that program with burnrun's own arguments.
#pragma once

#include <string>

/// The whole run; the exit code: 0, or 1 after usage or a failed run
/// (failed vectors, JEDEC warnings, the outside simulator's 1). Fatal
/// errors end the program with exit code 2.
int burnrun_main(int argc, char** argv);

/// Prints the usage text.
void burnrun_usage();

/// Runs the outside simulator `name` (lower-cased in place; it must be a
/// plain program name, else Fatal Error 6009) with the caller's arguments
/// argv[1..argc-1], the values of its -err options replaced by "adhoc.err"
/// (or "temp.err" where the value already is that file), and appends the
/// child's log to the caller's log `log_name` (empty: none). Returns the
/// child's exit code; any code but 0 and 1, or a failed start, is Fatal
/// Error 205 (exit 2).
int run_adhoc_simulator(std::string& name, int argc, const char* const* argv,
                        const std::string& log_name);
