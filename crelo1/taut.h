// crelo1/taut.h: tautology and the covering tests.
//
// tautology(T) decides whether a cube list covers the whole space by the
// unate recursive method: easy cases first (a full row, a part no cube
// holds, a unate list, one active variable), then unate reduction and the
// split into independent components, otherwise a split on the most binate
// variable; the first half that is not a tautology settles the answer.
//
// find_tautology(T) is the covering-row search of the irredundant step and
// of the phase assignment. The cubes of T flagged REDUNDANT are candidates
// and carry their candidate index in their size word; the other cubes are
// fixed. For every leaf of its splitting that no fixed cube covers it
// returns one row: a copy of the current set without the candidates that
// cover the leaf. Both consume the list they are given.
#pragma once

#include <cstdint>

#include "set.h"

class cube_list;

/// The candidates of the covering-row search, set by its caller before the
/// search and read by it.
struct covering_candidates {
    /// Number of candidate cubes: the rows of the result have this many
    /// elements.
    std::int32_t redundant_set_size = 0;
    /// The starting row; every leaf row is a copy of it without the
    /// candidates that cover the leaf. Owned by the caller.
    set redundant_set_current = nullptr;
    /// Row pairs the unions of the search may still compare; negative: no
    /// limit. A union beyond it sets `exhausted` and the rows found are lost.
    std::int64_t pair_budget = -1;
    bool exhausted = false;
};

/// The candidates of this run.
[[nodiscard]] covering_candidates& covering_candidates_state();

/// True when the function of T is the whole space.
[[nodiscard]] bool tautology(cube_list T);
/// True when the cube k is covered by the cubes of T (k itself, when it is a
/// member of T, does not count).
[[nodiscard]] bool cube_covered_by(const cube_list& T, const_set k);
/// cube_covered_by within a budget of rows visited by the search: 1 when
/// covered, 0 when not, -1 when the budget ran out before the answer.
[[nodiscard]] int cube_covered_within(const cube_list& T, const_set k, std::int64_t budget);
/// The rows of the covering-row search over T (see above). Each row carries
/// in its size word redundant_set_size minus the number of candidates
/// removed from it; the family is containment-minimal.
[[nodiscard]] set_family* find_tautology(cube_list T);
/// find_tautology of the cofactor of T by k.
[[nodiscard]] set_family* covering_sets(const cube_list& T, const_set k);
