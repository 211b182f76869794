// burnmap/family.h: the fix-ups of single device families.
//
// Each adapts the device model to one family that the device library's
// records cannot describe: the XOR cells of the P20XV, the regional terms
// and enable nodes of the P5000 family, the polarity fuses of the E0310,
// the select multiplexers that carry output enable and clock in the E0600,
// E0900 and E1800, a load-capable register, the enable and inverter fuses
// of the P3081 family, a clock pin that must not double as an input, the
// enable pin of the SV8 family, and feedback paths that two pins share
// (P330) or borrow from the next cell (P333).
//
// The per-output steps take the output's signal `pin` and its output signal
// record; the others run once after the last output. Logical errors (5054,
// 5092, 5094, 5123 with 5000, 5124) are counted and the run goes on; those
// of an output go to the screen and the report. A family's fixed fuse or
// signal number outside the device is Device File Error 47; a record the
// family needs that the device lacks is an internal consistency failure
// (patch1).
#pragma once

struct burnmap_run;
struct output_signal;

/// P20XV: an output with an .X2 equation (on P20XVFB devices also one whose
/// OE equation is the enable pin) becomes an XOR cell of two 2-term groups
/// from its enable term on, enabled by the device's enable pin.
void p20xv_fixup(burnmap_run& run, output_signal& record, int pin);
/// P5100 NORM groups of signals 173-196 and 761-812: the region split.
void p5000_regional_step(burnmap_run& run, output_signal& record, int pin);
/// P5000 family, outputs with pin index 68-119 or 760-811: the borrowing of
/// the parent's cell; then the term swap of the enable node.
void p5000_enable_step(burnmap_run& run, output_signal& record, int pin);
/// E0310: the polarity of an EP cell moves onto its register fuses.
void ep_fixup(burnmap_run& run, output_signal& record, int pin);
/// An enable by a pin and a term: a term enable whose OE equation may be
/// the pin (Logical Error 5054 when its sense differs).
void enable_polarity_check(burnmap_run& run, output_signal& record, int pin);
/// E1800: the enable select multiplexer by the clock equation (Logical
/// Error 5094 for a registered output without one).
void e1800_fixup(burnmap_run& run, output_signal& record, int pin);
/// E0600 and E0900: the enable select multiplexer by the clock equation.
void e0600_fixup(burnmap_run& run, output_signal& record, int pin);
/// A D register with a load node (type 40): load, clock enable or clock.
void load_node_fixup(burnmap_run& run, output_signal& record, int pin);

/// P3081 family: the inverter fuses of P3081R combinational outputs and the
/// enables of pins used only as inputs.
void p3081_fixup(burnmap_run& run);
/// F9800: pin 1 may clock registers or feed terms, not both (5124).
void f9800_clock_check(burnmap_run& run);
/// SV8 family: D-register outputs are enabled by the enable pin.
void sv8_fixup(burnmap_run& run);
/// P330: an I/O pin shares its feedback path with a buried node (5092).
void p330_feedback_check(burnmap_run& run);
/// P333: a cell that needs its pin and its register fed back borrows the
/// next cell's path (5123 and 5000 for a path wanted twice).
void p333_feedback_check(burnmap_run& run);
