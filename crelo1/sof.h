// crelo1/sof.h: per-output minimisation.
//
// The subcommands sof and sofr minimise every output of the PLA by itself
// instead of the multiple-output cover as a whole, so the result shares no
// product term between outputs. sofr also minimises each output's OFF-set,
// so that the writer can emit both and the optimiser can choose each
// output's polarity. The ".sof" and ".sor" masks of the PLA select the
// outputs (all of them when the PLA has neither).
//
// Strategies (-S): 0 heuristic, 1 exact (the minimum cover inside it stays
// greedy), 2 simplify for an output without don't cares, else heuristic.
// The per-output results are never made sparse.
#pragma once

#include <cstdint>

struct minimiser_pla;

/// Replaces the ON-set by the union of the per-output minimised ON-sets.
void sof_minimize(minimiser_pla& pla, int strategy);
/// Replaces ON-set and OFF-set by the per-output minimised ones; every
/// output's phase becomes positive.
void sofr_minimize(minimiser_pla& pla, int strategy);

/// Whether output part i takes part (with `for_sofr` either mask selects).
[[nodiscard]] bool output_selected(const minimiser_pla& pla, std::int32_t i, bool for_sofr);

/// One minimisation step on the single-output PLA pla1 of output k (part
/// i); false ends the loop.
using per_output_step = bool (*)(minimiser_pla& pla, minimiser_pla& pla1, bool simplify,
                                 std::int32_t k, std::int32_t i);
/// Takes pla1's results for output k; false ends the loop.
using per_output_collect = bool (*)(minimiser_pla& pla1, std::int32_t k);

/// The loop of both subcommands: one progress dot per output; every
/// selected output is cut out of the PLA (its cubes with all outputs
/// raised), minimised by `step`, narrowed back to that output and handed to
/// `collect`.
void per_output_minimize(minimiser_pla& pla, per_output_step step, bool simplify,
                         per_output_collect collect, bool for_sofr);
