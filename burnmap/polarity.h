// burnmap/polarity.h: pin, node and polarity choice.
//
// Before any equation is mapped, burnmap decides for every output signal on
// which device signal each of its equations lands and in which polarity each
// PLA output column is programmed. The result is the run's phase string, one
// character per output column: '1' programmed as written (its ON-set), '0'
// programmed complemented. Per output signal record the pin is checked,
// pal_choose assigns the pin and nodes to the record's columns (stored in
// the columns' pla_signal.pin), finds the wanted polarity from the design's
// "#$ PINS" mark or the device's default, checks it against what the pin's
// polarity record offers, sets the polarity fuses in the fuse list and marks
// the columns that must be inverted.
//
// Polarities: a PLA mark is 0 none, 1 '-', 2 '+'; a wanted polarity is
// 1 negative, 2 positive. Logical errors (5106, 5107, 5109, 5110, 5002) are
// counted and the choice goes on; fatal and internal errors end the run.
#pragma once

#include <array>
#include <string>

struct burnmap_run;
struct output_signal;
struct device_model;

/// Result codes of get_node; the mapping turns them into its messages.
enum get_node_result : int {
    node_ok = 0,
    node_no_register = 1,
    node_no_preset = 2,
    node_no_reset = 3,
    node_no_load = 4,
    node_reset_not_async = 5,
    node_reset_not_sync = 6,
    node_preset_not_async = 7,
    node_preset_not_sync = 8,
    node_output_enable = 9,
    node_no_second_input = 10,
    node_no_mode = 11,
    node_no_output = 12,
    /// The slot holds a .PIN equation: no device signal takes one. The
    /// choice reports it (Logical Error 5002); later callers only skip it.
    node_pin_equation = 13,
};

/// The polarity step: allocates the phase string (all '1') and chooses for
/// every output signal record in list order. A record whose pin lies outside
/// the signals is Fatal Error 5046.
void choose_polarities(burnmap_run& run);

/// Checks the record's pin and runs pal_choose; returns the conflict flag.
int choose_for_signal(burnmap_run& run, output_signal* record, int pin);

/// Assigns the pin and nodes of every column of the record and their phases.
void pal_choose(burnmap_run& run, output_signal& record, int pin);

/// The device signal that takes slot `slot` of the output on `pin` for an
/// equation with extension `code`, in `node`; `reg_used` is set when the
/// slot uses the pin's register. Returns a get_node_result.
int get_node(burnmap_run& run, int slot, int pin, int code, int& node, int& reg_used);

/// The default polarity (1 or 2) of column `column` on `pin`.
int default_polarity(burnmap_run& run, int column, const std::string& name, int extension, int pin);

/// 0 when `pin` can give polarity `wanted` (and its polarity fuse is set for
/// it), else 1.
int polarity_allowed(burnmap_run& run, int column, int pin, int wanted);

/// The enable of an .OE column: 0, or the enable pin for a pin enable.
int oe_choose(burnmap_run& run, int column, int pin);

/// Registered columns and slot equations on output nodes.
void dtl_choose(burnmap_run& run, output_signal* record, int column, int slot, int node);
/// Combinatorial outputs.
void comb_choose(burnmap_run& run, output_signal* record, int column, int pin, int wanted);
/// A record with an .X2 column on an XOR cell.
void xor_pair_choose(burnmap_run& run, output_signal* record, int pin, int main_column,
                     int x2_column, int wanted);
/// Programs an XOR cell for `column`: mode 2 keeps the column, mode 1
/// complements it.
void xor_choose(burnmap_run& run, int pin, int mode, int column);
/// P2500/P5000/P750 outputs; `related` holds the output records of the cell's
/// related signals (-1 none).
void peel_choose(burnmap_run& run, output_signal* record, int column, int pin, int wanted,
                 const std::array<int, 3>& related);

/// For a select mux, its first source that is a buried node; any other
/// signal unchanged.
[[nodiscard]] int mux_choice(const device_model& m, int node);

/// A column whose polarity the pin cannot give: Logical Error 5107 (pin) or
/// 5106 (node) for a design pin; for a "#$ NODES" signal the feedback is
/// inverted and the column's mark and phase turned.
void polarity_mismatch(burnmap_run& run, output_signal* record, int column, int pin);

/// 1 when `pin` cannot drive an output, else 0 (marks the signal examined).
int invalid_output_pin(burnmap_run& run, int pin);
