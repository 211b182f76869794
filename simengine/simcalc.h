// simengine/simcalc.h: evaluation of the model to convergence.
//
// One evaluation applies the levels of the current vector and then repeats
// passes over the whole model (product terms, sums, registers, output
// drivers, outputs and feedback) until a pass changes nothing. There is no
// event scheduling: every pass evaluates everything in table order, and one
// changed mask decides whether another pass follows. A model that has not
// settled when the pass counter reaches the limit (128) fails the vector
// with the convergence line in the report.
#pragma once

struct sim_model;

/// Bits of the changed mask: what a stage changed in the last pass.
enum sim_change : int {
    change_output_letter = 0x2,
    change_applied = 0x4,
    change_first_vector = 0x8,
    change_register_feedback = 0x10,
    change_sum_feedback = 0x20,
    change_pin_level = 0x40,
    change_forced_level = 0x100,
};

/// One evaluation to convergence of the current vector. Register conflicts
/// and a failed convergence write their line to the report and fail the
/// vector and the run; a model that breaks the engine's invariants ends the
/// program with the internal-error report (exit 2).
void sim_evaluate(sim_model& m);

/// The evaluations of the current vector: with its levels, and when it
/// clocks, after the clock's edge and (for a pulse) after its return. A
/// vector whose starting state was seen before, at level brief, takes the
/// state those evaluations settled in then, when they wrote nothing to the
/// report.
void sim_evaluate_vector(sim_model& m);

/// Writes level `v` of signal index `index` (number - 1) into its AND-array
/// columns. An index outside the signals is an internal error.
void sim_set_input(sim_model& m, int index, int v);
