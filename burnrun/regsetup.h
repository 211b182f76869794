// burnrun/regsetup.h: the register and macrocell of a driven signal.
//
// After a driven signal's OR, polarity and OE lists are built, its output
// register record (`device_register`, the record's second connection) and the
// fuse map decide whether the macrocell is registered or bypassed, its
// register type, which feedback paths carry Q, not Q, the sum or the pin's
// level back into the AND array, how the register powers up and which
// signals clock, enable, reset, preset and load it. The results land in the
// signal's `bypass`, `fbq`, `fbqn`, `fbd`, `fbp`, its `sim_reg` and its
// control lists AR, AP, AL, SR, SP, SL, CK and CE. Feedback choices also
// switch other signals' column used marks.
//
// Register classes (letters of the device record): N none; Y and B always
// registered; P and A registered while the bypass fuse says so; E by either
// of two fuses; D always, with a twin pin's feedback; M and I by a type
// selection. Every unknown class, type, sync or load code, pin kind, a
// control list built twice and a feedback node outside the signals end the
// program with the internal-error report (exit 2).
#pragma once

struct sim_build;

/// The whole register and macrocell setup of driven signal `n`.
void sim_setup_register(sim_build& b, int n);

/// The steps of the setup, each on one signal.
void sim_setup_register_type(sim_build& b, int n);
void sim_setup_feedback(sim_build& b, int n, int registered);
void sim_setup_clock(sim_build& b, int n);
void sim_setup_set_reset(sim_build& b, int n);
void sim_setup_load(sim_build& b, int n);
void sim_setup_d_from_pin(sim_build& b, int n);
void sim_setup_twin_feedback(sim_build& b, int n, int d);
