// crelo1/dcs.h: don't cares from state bits.
//
// A "#$ STATEBITS" record names the signals that hold one group of state
// bits. A bit is read at its register feedback, as a compiled state
// diagram reads it: the input "<name>.FB", else "<name>.Q", else the input
// of the name itself. The state codes the design's product terms use are
// the literals that the ON-set cubes, and the OFF-set cubes a file holds,
// have in those inputs (a literal at the bit's pin beside its register
// output counts too, inverted when "#$ PINS" marks the pin '-'); every
// other combination of the group's inputs never occurs, so later
// minimisation may use it freely.
// Output i of the derived cover belongs to the i-th kept group (the list
// holds the group read last first) and holds the input combinations whose
// state bits match none of the codes of the ON-set cubes that constrain
// that group; the other outputs get nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "set.h"

struct minimiser_pla;

/// The don't-care cover of the PLA's state bits, or none when the PLA has
/// no state-bit group. Consumes the ON-set (the PLA is left without one).
/// More kept groups than outputs is a fatal stop (exit code 1): a group
/// needs an output of its own.
[[nodiscard]] set_family* derive_state_dont_cares(minimiser_pla& pla);

/// The first binary input whose name is `name` (exact compare), or -1.
[[nodiscard]] std::int32_t find_input_by_name(const minimiser_pla& pla, std::string_view name);
/// One cube per group whose names are all inputs, in list order: the full
/// set without both parts of each of the group's inputs.
[[nodiscard]] set_family* statebit_group_cubes(const minimiser_pla& pla);
/// A new set: the intersection of the full set with every set of G.
[[nodiscard]] set statebit_mask(const set_family* G);
