// morv4/update.h: the dependency table and the make-like update.
//
// Every step of the flow is one row of a fixed table: the file the step
// makes (an extension on one of the three base names: the design source,
// the current module, the module's fuse-map base), the row whose file it is
// made from, the step that makes it and the step's name for the status
// line. A menu command names a row by its id; the shell brings the
// predecessors up to date first, recursively, and runs the step when it is
// forced or out of date: its file or its predecessor's is missing, or its
// file is older than the predecessor's. Time stamps are compared at full
// resolution; equal stamps are current. The table's ids, extensions and
// titles are the shell's and fixed.
#pragma once

#include <ctime>
#include <functional>
#include <string>

/// Row ids the shell names.
enum depend_id : int {
    target_source = 0,
    target_compile = 1,
    target_listing = 2,
    target_catalogue = 3,
    target_vectors = 4,
    target_syntax = 5,
    target_optimise = 8,
    target_simulate_tt1 = 9,
    target_equations_1 = 10,
    target_simulate_vectors = 11,
    target_fit = 12,
    target_simulate_tt2 = 13,
    target_equations_2 = 14,
    target_selector = 15,
    target_selector_query = 17,
    target_fit_log = 18,
    target_fit_list = 19,
    target_simulate_tt3 = 22,
    target_equations_3 = 23,
    target_fuse_map = 24,
    target_report = 26,
    target_fuse_map_vectors = 27,
    target_simulate_fuse_map = 28,
    target_fpga_simulation = 30,
    target_simulate_from_vectors = 32,
    target_translate = 35,
    target_fuse_map_only = 36,
    depend_none = 45,  ///< "no predecessor"
};

/// The base name a row's file is built on.
enum class depend_base { source, module, fusemap };

/// One row of the table.
struct depend_entry {
    int predecessor;
    int id;
    const char* extension;  ///< with its dot; none in the end row
    bool has_run;           ///< a step makes the file (the run functions are toolcmd's)
    const char* title;
    depend_base base;
};

/// Update results beside the failing step's id.
inline constexpr int update_current = '*';  ///< up to date, nothing run
inline constexpr int update_rebuilt = '+';  ///< rebuilt or saved

/// The row of `id`; an id not in the table is internal error 10, which
/// ends the shell.
[[nodiscard]] const depend_entry& depend_lookup(int id);
/// The row's file: for id 24 the "MDirJ" directory (with '/' added) when
/// set; for rows on the source but id 2 the source's directory; then the
/// base name alone and the extension.
[[nodiscard]] std::string depend_file_name(int id);

/// -1 when either file is missing, else the sign of (target time -
/// predecessor time).
[[nodiscard]] int ext_needs_update(const std::string& target, const std::string& predecessor);
/// True when the row's file is out of date against its predecessor's.
[[nodiscard]] bool target_needs_update(int id);
/// Brings `id` up to date: '*', '+', or the id of the step that failed.
[[nodiscard]] int update_target(int id);
/// Brings the predecessors up to date ("DAUpd" on) and runs the step when
/// forced or out of date, with the status messages; true when it (and what
/// it needed) succeeded or had nothing to do.
bool run_target(int id, bool force);
inline bool run_target_forced(int id) { return run_target(id, true); }
inline bool run_target_if_needed(int id) { return run_target(id, false); }

/// The step of a row, run with the run flag (1 for the target asked for,
/// 0 within an update of its successor); 0 is success.
using depend_step_fn = std::function<int(int id, int run_flag)>;
/// The source row's step: '*' when nothing had to be saved, '+' after a
/// save, the source row's id (0) when the text could not be saved; and the
/// save a step made from the source needs first while automatic update is
/// off (the same answers).
using depend_source_fn = std::function<int()>;
/// Replaces the steps (tests); none puts the shell's back.
void depend_set_steps(depend_step_fn steps, depend_source_fn source_step,
                      depend_source_fn save_if_modified);
