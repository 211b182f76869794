// simengine/simdsply.h: the simulation report, the trace displays and the
// model dump.
//
// Everything the engine shows goes to the report stream that the front end
// opened, except the progress marks and the summary, which also reach the
// console through the message module. The trace mode of each vector (none,
// pins, table, wave, macro) decides what a vector shows; the trace level
// (brief, clock, detail) decides how often: once per vector, once per
// evaluation, or once per evaluation pass that changed something.
#pragma once

#include <cstdio>

struct sim_model;
struct sim_sum;

/// The report header: banner and date, file names, the front end's header
/// text and the pins whose device names differ from their signal names.
void rep_header(sim_model& m);
/// Before the first evaluation of a vector: a new section's description
/// and column header, the vector letters in macro and pins mode.
void rep_before(sim_model& m, int vector);
/// After an evaluation pass (detail) or evaluation (clock), and once after
/// the vector's last evaluation with pass 0 (brief).
void rep_pass(sim_model& m, int pass, int changed);
/// After the vector's last evaluation.
void rep_after(sim_model& m);
/// Compares the output letters with the expected H, L and Z letters,
/// writes the mismatch lines, fails the vector on a mismatch and shows the
/// progress mark.
void rep_compare(sim_model& m);
/// "%d out of %d vectors passed." to the report and the console.
void rep_summary(sim_model& m);

/// The model dump of the hidden switches, on `out` (standard output for
/// the simulators): arrays and inputs (--b), switch-matrix blocks and
/// signals (--c).
void dump_arrays(const sim_model& m, std::FILE* out = stdout);
void dump_signals(const sim_model& m, std::FILE* out = stdout);
void dump_sum(const char* tag, const sim_sum& list, std::FILE* out = stdout);
void dump_out_kind(int code, std::FILE* out = stdout);
void dump_array_kind(int code, std::FILE* out = stdout);
void dump_reg_kind(int code, std::FILE* out = stdout);
