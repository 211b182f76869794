// crelo1/reduce.h: REDUCE, which shrinks every cube of a cover as far as the
// rest of the cover allows.
//
// Each cube, in order, becomes the smallest cube that still holds what the
// other cubes and the don't-care set leave uncovered of it: the cube
// intersected with the smallest cube containing the complement (SCCC) of
// the rest, cofactored by the cube. The next EXPAND can then grow it in
// another direction. Successive calls alternate between two orders.
#pragma once

#include "set.h"

class cube_list;

/// F with every cube reduced against the cubes of F (as already reduced)
/// and D; empty cubes leave. Unchanged cubes are flagged PRIME, reduced ones
/// lose it. The same family is returned.
[[nodiscard]] set_family* reduce(set_family* F, set_family* D);

/// A new cube: the part of p that the other cubes of T leave uncovered,
/// as a cube (the SCCC of the cofactor of T by p, intersected with p).
[[nodiscard]] set reduce_cube(const cube_list& T, const_set p);

/// reduce_cube found part by part: a part of p stays when p narrowed to it
/// is not covered by the other cubes of T (reduce_cube's way past its
/// search budget).
[[nodiscard]] set reduce_cube_by_tests(const cube_list& T, const_set p);

/// A new cube: the smallest cube containing the complement of the function
/// of T. T is consumed.
[[nodiscard]] set sccc(cube_list T);
