// crelo1/compl.h: complement and simplify by the unate recursive method.
//
// complement(T) returns a cover of the complement of the function T stands
// for; simplify(T) a cover of the same function, in general smaller. Both
// settle the easy cases (no cube, one cube, a full row, a cover that spans
// less than the whole space, one active variable, a unate cover) and
// otherwise split on the most binate variable, recurse on both cofactors and
// merge the two results: cubes equal outside the split variable are joined,
// and cubes are lifted into the other half where that stays correct. Both
// consume the list they are given. No minterm is ever enumerated.
#pragma once

#include <cstdint>

#include "set.h"

class cube_list;

/// A new cover of the complement of T.
[[nodiscard]] set_family* complement(cube_list T);
/// The complement of T when no partial result of the recursion has more
/// than `limit` cubes (the search stops at the first that has), else none.
[[nodiscard]] set_family* complement_within(cube_list T, std::int64_t limit);
/// A new cover of the function of T, never with more cubes than T.
[[nodiscard]] set_family* simplify(cube_list T);
/// A new cover of the complement of one cube: one cube per variable in
/// which p is not full.
[[nodiscard]] set_family* cube_complement(const_set p);
/// Merges the results L and R of the two halves of T split on `var` by the
/// cubes cl and cr. lifting 0 lifts each half against the other, 1 against
/// the function T itself, any other value not at all. L and R are released.
[[nodiscard]] set_family* compl_merge(const cube_list& T, set_family* L, set_family* R,
                                      const_set cl, const_set cr, std::int32_t var, int lifting);
