// crelo1/split.h: equation splitting.
//
// -Dsplit maxpt minpt breaks every output equation of more than maxpt
// product terms into intermediate nodes: a group (window) of the
// equation's terms becomes a new signal that is both a new output, driven
// by the group's terms, and a new input, which replaces the group by one
// term in the equation it came from. No equation then needs more product
// terms than a device offers.
//
// Layout after a split that made q nodes (from n binary inputs and m
// outputs): the n inputs, the q node inputs, then the output variable with
// the q node outputs first and the m old outputs after them; old output
// part k moves up by 3q. A window only ever takes terms that are left, so
// a plan asking for more terms than an equation has makes fewer nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "set.h"

struct minimiser_pla;

/// One node: the part (before the split) of the output it came from, and
/// the cover of its terms.
struct split_node {
    std::int32_t output_part = 0;
    set_family* cover = nullptr;
};

/// Splits the PLA in place; false (with "Can only split on a Boolean
/// PLA." on standard output) when it has multiple-valued inputs.
[[nodiscard]] bool split_equations(minimiser_pla& pla, int maxpt, int minpt);

/// The window size for an equation of n terms; `nodes` receives the number
/// of nodes the plan makes.
[[nodiscard]] std::int32_t choose_split_size(std::int32_t n, int maxpt, int minpt,
                                             std::int32_t& nodes);
/// Takes up to `nodes` windows of `size` terms out of the cover (which
/// keeps the rest), each with output part p cleared; a window never takes
/// more terms than are left, and no window of fewer than two is made.
[[nodiscard]] std::vector<set_family*> eqi_split(set_family*& cover, std::int32_t size,
                                                 std::int32_t nodes, std::int32_t p);
/// The window of `size` consecutive cubes that shares the fewest inputs
/// with the other cubes, removed from the cover (output part p cleared).
[[nodiscard]] set_family* best_term_window(set_family* cover, std::int32_t size, std::int32_t p);
/// New cover of the cubes start .. start + size - 1 with output part p
/// cleared; they leave the cover, the others keep their order.
[[nodiscard]] set_family* extract_terms(set_family* cover, std::int32_t start, std::int32_t size,
                                        std::int32_t p);
/// "<base>__<number>": the signal name cut at its first '.', '+', ':' or
/// '-', two underscores and the number.
[[nodiscard]] std::string node_name(const std::string& signal, std::int32_t number);
/// The name up to its first '.', '+', ':' or '-'.
[[nodiscard]] std::string signal_base_name(const std::string& name);
/// Every cube as a PLA cube line with map "01", on standard output.
void trace_cover(const set_family* cover);
