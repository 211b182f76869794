// simengine/getcmdp.h: the engine's command-line options.
//
// Both simulators parse their whole command line with the suite's flag
// parser; these routines then read the flags the engine acts on: the
// levels of unknown and floating inputs (-X, -Z), the power-up letter
// (-initial), the trace mode and level (-trace), the break range (-break),
// the hidden model-dump switches (--a, --b, --c) and the trace signals
// (-signal, read once the model's names are known).
#pragma once

struct sim_model;
struct sim_settings;

/// Reads -X, -Z, -initial, --a/--b/--c, -trace and -break into `s`. A
/// -break without a number is Command Line Error 6030 (the run goes on
/// with the mode outside the range at none). Call after the command line
/// was parsed and before the model is built.
void sim_options(sim_settings& s);

/// Reads -signal into the trace signal list of `m` (names and signal
/// numbers). Command Line Error 6031 for a bare -signal, Warnings 6032 and
/// 6033 for names that match nothing; a word of digits followed by other
/// characters is Fatal Error 6029 (exit 2). Leaves the default-signals
/// switch at 1 when the list stays empty.
void sim_signals(sim_model& m);
