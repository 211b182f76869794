// crelo1/dcs.h: don't cares from state bits.
//
// A "#$ STATEBITS" record names the inputs that hold one group of state
// bits. The state codes the design's product terms use are the literals
// the ON-set cubes have in those inputs; every other combination of the
// group's inputs never occurs, so later minimisation may use it freely.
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
