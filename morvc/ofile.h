// morvc/ofile.h: the compiler's output files.
//
// Every file the compiler writes for a module (PLA files, vector, fuse,
// state-machine, netlist and partition files) and the run's catalogue and
// batch file are written beside their final name and moved into place when
// they are complete, so a run that ends early leaves no half-written file
// that looks complete. No output may be the design file itself: the source
// is read while its outputs are written.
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

    [[nodiscard]] std::FILE* stream() const { return file.stream(); }
    [[nodiscard]] bool is_open() const { return file.is_open(); }
};

/// True when `name` denotes the design file (by name or on disk).
[[nodiscard]] bool names_design_file(const morvc_run& run, const std::string& name);

/// Opens the output for writing and returns its stream. A name that is the
/// design file reports Fatal Error 1142, one that cannot be created Fatal
/// Error 1016 with the name; both end the program (exit code 2).
std::FILE* output_open(morvc_run& run, module_output& out);
/// Completes an open output: it appears under its name (nothing when it is
/// not open). A failure reports Fatal Error 1016.
void output_close(morvc_run& run, module_output& out);
/// Drops an open output: what was written is removed and no file of that
/// name is made.
void output_drop(module_output& out);
/// Deletes the output: drops it and removes a file of its name left by an
/// earlier run.
void output_delete(module_output& out);
