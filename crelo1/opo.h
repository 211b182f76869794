// crelo1/opo.h: output phase assignment.
//
// Chooses for every output whether the device builds the output itself
// (positive phase) or its complement (negative phase), so that the
// minimised multiple-output cover needs few product terms. Every output is
// doubled into a positive and a negative copy (the negative copy's ON-set
// is the output's OFF-set), the doubled PLA is minimised, and then its
// cubes are selected so that one copy of every output stays covered while
// as many cubes as possible are dropped; the copy that stays covered fixes
// the output's phase. The phase is then applied and the PLA minimised once
// more.
//
// Doubled description: with N outputs, output part k (0 <= k < N) is output
// k in positive phase and part N + k output k in negative phase; the input
// parts keep their positions. Selections of cubes are sets over the
// positions of the cubes in the minimised doubled cover: each set names the
// cubes that may be dropped.
#pragma once

#include <cstdint>

#include "set.h"

struct minimiser_pla;

/// The -Dopo subcommand: the PLA gets a new phase and phase-applied,
/// minimised covers. Strategy bit 0 selects the selection that uses the
/// don't-care set and a covering search for each output. A PLA without an
/// output variable, and an output both of whose copies are left uncovered,
/// are fatal stops (exit code 1).
void phase_assignment(minimiser_pla& pla, int strategy);

/// The new phase of the PLA (a set of the normal cube size); the PLA is
/// not changed.
[[nodiscard]] set phase_assignment_pass(minimiser_pla& pla);

/// Rebuilds the covers of pla1 over the doubled description and makes that
/// description current.
void output_phase_setup(minimiser_pla& pla1);

/// The cubes of T (the minimised doubled ON-set, consumed) that the
/// selection keeps; clears the phase part of every output whose positive
/// copy they leave uncovered. D is the doubled DC-set.
[[nodiscard]] set_family* opo_choose_phase(set phase, set_family* T, set_family* D);

/// The selections for the outputs lo .. hi, combined in a balanced split.
[[nodiscard]] set_family* opo_product(set_family* T, set_family* D, const_set select,
                                      std::int32_t N, std::int32_t lo, std::int32_t hi);
/// The two selections of one output: keep every cube of copy a, or every
/// cube of copy b (parts counted within the output variable).
[[nodiscard]] set_family* opo_leaf(const set_family* T, const_set select, std::int32_t a,
                                   std::int32_t b);
/// The selections of one output with don't cares: those of copy a, then
/// those of copy b.
[[nodiscard]] set_family* opo_leaf_dc(set_family* T, set_family* D, const_set select,
                                      std::int32_t a, std::int32_t b);
/// The largest selections that keep output copy a covered.
[[nodiscard]] set_family* opo_cover_sets(set_family* T, set_family* D, const_set select,
                                         std::int32_t a);
/// F := heuristic minimisation of F against D and R.
void opo_minimize(minimiser_pla& pla);

/// A lower bound on the cubes of every cover of F (D don't cares) that
/// meets no cube of R: points of F outside D no two of which such a cube
/// covers. Counts up to `enough` at most, within a fixed budget of cube
/// tests; 0 when F has fewer than `enough` cubes (F is then a smaller
/// cover itself).
[[nodiscard]] std::int32_t opo_cover_lower_bound(const set_family* F, const set_family* D,
                                                 const set_family* R, std::int32_t enough);

/// Selects the leaf rule of opo_product (1: with don't cares).
void opo_set_dc_leaves(int on);
/// Words of rows the covering search of one output copy may touch before
/// it keeps every cube of the copy; a negative value restores the default.
void opo_set_cover_search_budget(std::int64_t words);
