// tabrun/plainit.h: the simulation model built from a PLA.
//
// Every PLA input and every PLA output becomes a signal: the inputs are
// signals 1 to I, the outputs I + 1 to I + O, in PLA order. All terms lie
// in one AND array over the inputs' true and complement columns (the fuse
// array of plafuse.h). The outputs' dot extensions decide what each output
// is:
// - a primary output (no extension, or .REG, .STATE, .D, .T, .J, .S) is a
//   signal with a sum; its extension gives its register (none: COMB; .REG,
//   .STATE, .D: DFF; .T: TFF; .J: JK; .S: RS);
// - an output of the same name with a control extension (.OE, .AR, .AP,
//   .SR, .SP, .LD, .CE, .C, .LE, .LH, .CP, .R, .K, .FC) is a control term of
//   that register: its own signal, read through a term list of kind PIN;
// - an input of the same name is a feedback path: none or .PIN carries the
//   pin's level (the output then owns the input's columns), .D, .T, .REG
//   the sum, .Q, .FB, .STATE the register's state (.FB on an inverted pin
//   its complement);
// - .X1 and .X2 outputs of one name are the two halves of an XOR sum.
// State machines (.STATE outputs) get their clock, resets and initial
// state from the outputs named like the clock and from the PLA's records.
#pragma once

#include <string>

struct pla;
struct sim_model;

/// What the state-machine scan found; names are at most 35 characters.
struct pla_state_machine {
    int bit_count = 0;        ///< outputs with extension .STATE
    std::string clock;        ///< the "#$ STATE" text, else the .C output's name
    std::string sync_reset;   ///< state set by the .SYNC output
    std::string async_reset;  ///< state set by the .ASYNC output
    std::string initial;      ///< the state the machine powers up in
};

/// The state-machine scan of `p` into `sm`; returns the state-bit count.
/// Fatal Error 6000 (exit 2) when the property names an initial state that
/// is no .STATE output.
int pla_find_states(const pla& p, pla_state_machine& sm);

/// Builds the array, terms, inputs, signals and state-machine wiring of
/// `p` into `m`, after pla_set_counts and pla_build_fuses; registers power
/// up by m.options.power_up. Prints the model dump for the debug selector
/// ('a' or 'b' arrays, 'a' or 'c' signals). Counted warnings for missing
/// XOR halves, multiple feedback, missing initial states and outputs
/// without a primary equation; Fatal Errors 6051, 6055 and 6070 and
/// Internal Errors 6066 and 6067 end the program (exit 2).
void pla_build_model(sim_model& m, const pla& p, const pla_state_machine& sm, char debug);

/// Releases every register, term list, term and table of the model.
void pla_release_model(sim_model& m);
