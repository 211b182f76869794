// crelo1/unate.h: unate covers and their complement.
//
// When every active variable of a cube list is unate, its complement is
// computed on a small matrix: one row per cube, one column per active part
// (the one active part of each unate variable, in variable order); row k
// holds column t when cube k lacks that part. The complement is the family
// of minimal column sets that meet every row, found by a branching
// recursion that settles single-column rows together and branches on the
// column abs_select_restricted picks; mapped back, each column set is the
// cube of the opposite literals.
#pragma once

#include <cstdint>

#include "set.h"

class cube_list;

/// The unate form of T; count_parts(T) must have run on a unate list.
/// Finding more active parts than unate variables is a failed internal
/// assertion (exit code 255).
[[nodiscard]] set_family* unate_form(const cube_list& T);
/// The cubes of a family of column sets, under the counts of the last
/// count_parts.
[[nodiscard]] set_family* cover_of_unate(const set_family* A);
/// The minimal column sets meeting every row of A; A is consumed.
[[nodiscard]] set_family* unate_cover_complement(set_family* A);
/// As unate_cover_complement while the recursion touches at most `budget`
/// words of rows (and of the sets it makes); none when that runs out.
[[nodiscard]] set_family* unate_cover_complement_within(set_family* A, std::int64_t budget);
/// The containment-minimal family of the non-empty intersections of every
/// set of A with every set of B; with largest_only only those of the
/// greatest cardinality.
[[nodiscard]] set_family* pairwise_intersections(const set_family* A, const set_family* B,
                                                 bool largest_only);
