// morvc/ofile.h: the compiler's output files, and the rule that no output
// is a file the run reads.
//
// Every file the compiler writes for a module (PLA files, vector, fuse,
// state-machine, netlist and partition files) and the run's catalogue and
// batch file are written beside their final name and moved into place when
// they are complete, so a run that ends early leaves no half-written file
// that looks complete. A module's files are complete at the module's end
// and moved into place at the run's end (or on its early end by a message
// of its own, but not when it runs out of memory or is ended by a signal).
// The listing is written the same way but is moved into place on every end
// of the run, a failed one included.
//
// The run records the names of the files it reads (the design, its
// response files, include files and library files) and of the files it
// writes with the support library (runfiles.h). An output naming an input
// is refused before it is opened (Fatal Error 1142); an input naming an
// output is refused before it is read (Fatal Error 1146), and one naming
// the error log ends the run there (Fatal Error 168). As every output
// reaches its name only when it is complete, no refusal has truncated
// anything.
#pragma once

#include <cstdio>
#include <string>

#include "platform.h"

struct morvc_run;

/// One output file: its name and, while it is written, the file.
struct module_output {
    std::string name;
    output_file file;
    /// Set when the file was opened; it stays set after the file is
    /// closed, so it also tells that the file was written.
    bool written = false;
    /// Set when the output may not be written (a vector file that an
    /// earlier module of the run wrote already); nothing is opened.
    bool refused = false;

    [[nodiscard]] std::FILE* stream() const { return file.stream(); }
    [[nodiscard]] bool is_open() const { return file.is_open(); }
};

/// Notes a file the run reads (the support library's record of the run's
/// files; an error log of that name ends the run with Fatal Error 168).
void note_input(const std::string& name);
/// True when `name` denotes an input of the run.
[[nodiscard]] bool is_input(const std::string& name);
/// Refuses to read `name` when it is an output of the run (Fatal Error
/// 1146, which ends the program with exit code 2; a listing of that name is
/// dropped first so the file stays as it is). Otherwise the name is noted
/// as an input.
void check_input(morvc_run& run, const std::string& name);
/// Refuses to write `name` when it is an input of the run (Fatal Error
/// 1142) or, when either is the catalogue, the batch file or the listing,
/// another output (Fatal Error 1155); otherwise notes it as an output.
void check_output(morvc_run& run, const std::string& name);

/// Opens the output for writing and returns its stream. A name that is an
/// input of the run reports Fatal Error 1142, one that cannot be created
/// Fatal Error 1016 with the name; both end the program (exit code 2).
std::FILE* output_open(morvc_run& run, module_output& out);
/// Completes an open output: it appears under its name (nothing when it is
/// not open). A failure reports Fatal Error 1016.
void output_close(morvc_run& run, module_output& out);
/// Finishes a module's open output (nothing when it is not open): it is
/// put in place with the others by outputs_commit_finished at the end of
/// the run, or, once its module is complete (outputs_keep_finished), on
/// any other end of the program but running out of memory
/// (outputs_drop_finished). Until then an end of the run removes it. A
/// failure reports Fatal Error 1016.
void output_finish(morvc_run& run, module_output& out);
/// The module's finished outputs are complete: any later end of the run by
/// its own messages (a fatal message, @EXIT, the error limit) leaves them;
/// an ending signal does not.
void outputs_keep_finished(morvc_run& run);
/// Puts every finished output in place, in the order finished; a failure
/// reports Fatal Error 1016 with its name.
void outputs_commit_finished(morvc_run& run);
/// Removes every finished output.
void outputs_drop_finished(morvc_run& run);
/// Drops an open output: what was written is removed and no file of that
/// name is made.
void output_drop(module_output& out);
/// Deletes the output: drops it and removes a file of its name left by an
/// earlier run.
void output_delete(module_output& out);
/// Removes a regular file of that name (a file an earlier run left that
/// this run will not make true); special files and directories stay.
void remove_stale_file(const std::string& name);
/// The module's generated files (PLA, auxiliary and transition PLAs,
/// state-machine and netlist files) when it ends without them, after an
/// error: each open one is dropped, and a file of its name that an earlier
/// run left is removed, unless the run reads it or an earlier module of
/// this run finished it.
void remove_stale_module_outputs(morvc_run& run);
