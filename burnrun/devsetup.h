// burnrun/devsetup.h: the simulation model from a device and its fuse map.
//
// The device record (support/devfile.h) describes an architecture by fuse
// numbers; the fuse map read by the JEDEC reader decides which product
// terms, clusters, polarities, enables and routes are in use. The builder
// reads every decision through fuse_get and stores only the result in the
// engine's model, so the engine never looks at the device again (only the
// product-term rows are evaluated from the fuse store).
//
// What the builder makes of each signal (pin or node, numbered from 1):
// - its AND-array columns (`sim_input`) from the pin record's kind: inputs,
//   I/O pins and feedback nodes carry a true and a complement column, used
//   until a feedback choice or the node pruning switches them off; clock
//   and enable pins that do not enter the array read -2 and -2;
// - for a driven signal (records O P D F J L M Q R): the OR list (sum of
//   product terms, FPLA OR plane, PROM word, fixed level or a copied pin),
//   the polarity, the OE list, and the register with its feedback paths and
//   control lists (regsetup.h). Terms whose every fuse is intact are always
//   false and are left out of every list.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "simmodel.h"

struct device_desc;
struct device_pin;

/// Family marks, set from the device title before anything is built.
struct sim_family {
    int prom = 0;  ///< kind 'R'
    int p16x4 = 0;
    int e1800 = 0;
    int f507 = 0;
    int f20s28 = 0;
    int f30k12 = 0;
    int p330 = 0;   ///< P330, P331
    int p448 = 0;   ///< P448, P464, P448C, P464C
    int p448z = 0;  ///< P448Z, P464Z
    int f7024 = 0;
    int p5000 = 0;  ///< P5000, P5100
};

/// The builder's state: the model it fills, the device it reads, the
/// family marks and, per signal, the room of its OR list (the most terms
/// that shared clusters may bring it).
struct sim_build {
    sim_model& m;
    const device_desc& d;
    sim_family family;
    std::vector<int> or_room;  ///< index signal number; 0 for a signal without a term list

    sim_build(sim_model& model, const device_desc& device) : m(model), d(device) {}
    /// The device record of signal `n`; an internal error outside the signals.
    [[nodiscard]] const device_pin& record(int n) const;
    /// The value of fuse `f` in the fuse map.
    [[nodiscard]] int fuse(std::int32_t f) const { return fuse_get(m.fuses, f); }
};

/// Copies the fuse count, the device pin count, the signal count (pins and
/// nodes) and the compared-signal count (pins and the third count) into
/// the model, sizes its tables, sets the vector count to 0 and takes the
/// device title as the report's part name. There is no limit on the
/// signals or terms but the device record's.
void sim_setup_counts(sim_model& m, const device_desc& d);

/// Builds the whole model from `d` and the fuse store (read before):
/// terms, arrays, inputs, signals with their lists and registers, node
/// pruning, shared clusters, switch-matrix blocks, the device patches, the
/// model dumps of --a/--b/--c and the column check. Internal Errors 6130,
/// 6131 and every inconsistency of the device record end the program
/// (exit 2).
void build_sim_model(sim_model& m, const device_desc& d);

/// Releases every table the builder made.
void free_sim_model(sim_model& m);

/// 0 (all four quadrants) or 1 to 4: the quadrant signal `n` feeds.
[[nodiscard]] int input_quadrant(const sim_build& b, int n);

/// The index in the term table of the product term whose row holds fuse
/// `f`; an internal error for a fuse in no array.
[[nodiscard]] int fuse_to_term(const sim_build& b, std::int32_t f);

/// Signal `n` after following routing multiplexers (S records) by their
/// select fuses; a negative `n` gives a negative result. A chain deeper
/// than the signals (a loop) is an internal error.
[[nodiscard]] int resolve_mux(const sim_build& b, int n);

/// The OR list of driven signal `n`, by the output's source and term code.
void sim_setup_or_sum(sim_build& b, int n);
/// The polarity of driven signal `n` and its OR list's output kind.
void sim_setup_polarity(sim_build& b, int n);
/// The OE list of driven signal `n`.
void sim_setup_enable(sim_build& b, int n);

/// A new term list in `slot` of signal `n`; one that already exists is an
/// internal error.
sim_sum& sim_new_list(sim_build& b, int n, term_slot slot);
/// A new pin list in `slot` of signal `n` from device node `node`: the
/// multiplexers followed, a negative result inverting the list, a result
/// above the signals PWR and 0 GND.
sim_sum& sim_pin_list(sim_build& b, int n, term_slot slot, int node);
/// Sets the used marks of both columns of signal `n` to `used`.
void sim_mark_columns(sim_build& b, int n, int used);
/// Empties a term list: no terms, output kind UNUSED, array kind NA.
void sim_empty_list(sim_sum& s);
