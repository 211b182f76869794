// simengine/siminit.h: initialisation, the run loop and the release of the
// run state.
//
// A front end opens the report and the vector source, reads the engine's
// options (sim_options) before it builds the model, prepares the vector
// reader (tmv_read with start 1) or fills the stored table, builds the
// model, sets the report identification and calls sim_run. Afterwards
// the model's run-failed flag is the front end's exit code 1.
#pragma once

struct sim_model;

/// Completes a freshly built model for a run: the run state, the live term
/// lists, the constant product terms, the trace signals (from -signal, or
/// for stored vectors from the pins the vectors use) and the registers'
/// power-up states. A model whose registers lack the term lists their type
/// needs, or that breaks the engine's invariants, is an internal error
/// (exit 2).
void sim_init(sim_model& m);

/// Initialises, runs every vector through evaluation, display and
/// comparison, writes the summary and releases the run state. A failed
/// vector, a register conflict or a failed convergence sets
/// m.run_failed. Fatal Error 6002 (exit 2) when the report cannot be
/// written.
void sim_run(sim_model& m);

/// Releases the run state (the model itself stays).
void sim_release(sim_model& m);

/// Ends the program with Fatal Error 6002 when the report stream has an
/// error.
void sim_check_write(sim_model& m);
