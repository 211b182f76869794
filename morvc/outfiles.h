// morvc/outfiles.h: the per-module output step and its PLA files.
//
// After a module has been parsed without errors, the implied clock and
// output-enable equations are added, the module's three equation lists
// become up to three matrices (ON-set, ON/OFF-set, state transitions) and
// the matrices are written through the PLA writer: base.tt1 (the matrix the
// optimiser reads), base.tt0 (the ON/OFF-set matrix when both exist, named
// by "#$ AUXPLA" in base.tt1) and base.ttx (the transition matrix, named
// by "#$ ONEHOTPLA"). A module without equations still gets an empty
// base.tt1, with Warning 1095. When the generation itself reports an
// error, no PLA file of the module is written.
//
// Beside them, as plain text: the transitions as a KISS state table,
// base.fsm (a multiple-valued PLA, or with -blif a BLIF model), and with
// -blif the netlist base.xsm, a BLIF model that joins the module's pins to
// the minimiser's BLIF models of base.tt1 and base.tt0 and to the state
// table (sections.h declares both writers).
#pragma once

#include <vector>

#include "declar.h"

struct morvc_run;
struct pla;

/// The whole output step of the module being compiled.
void write_module_outputs(morvc_run& run);

/// Logical Error 1097 for every output .REG (a ':=' equation) that also
/// has a .D output of the same name.
void check_mixed_register_equations(morvc_run& run, const pla& p);

// Counts for the partition file. An output is an entry not named by PLACE
// or PLACE_INPUT whose signal has an equation.

/// Number of partition records.
[[nodiscard]] int count_partitions(const partition_list& partitions);
/// Number of entries of a placement list.
[[nodiscard]] int count_entries(const std::vector<place_record>& list);
/// Number of unplaced entries whose signal is an output.
[[nodiscard]] int count_unplaced_outputs(const std::vector<place_record>& list);
[[nodiscard]] int count_unplaced_outputs(const std::vector<signal_cell>& list);
/// Number of unplaced entries.
[[nodiscard]] int count_unplaced(const std::vector<place_record>& list);
