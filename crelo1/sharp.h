// crelo1/sharp.h: the sharp product of a cube and a cover.
//
// cube_sharp(q, T) covers the points of q outside the cover T. Applied to
// the universal cube and an OFF-set it gives every prime implicant of the
// complement of the OFF-set. The cover is halved recursively and the
// partial results intersected; intersections are reduced by containment
// every 500 cubes to bound memory.
#pragma once

#include "set.h"

/// New cover of the points of q not covered by T.
[[nodiscard]] set_family* cube_sharp(const_set q, const set_family* T);
/// New cover of a minus b: a itself when they are disjoint, else one cube
/// per variable in which a has parts outside b.
[[nodiscard]] set_family* sharp_pair(const_set a, const_set b);
/// The containment-minimal set of the intersections of every cube of A with
/// every cube of B.
[[nodiscard]] set_family* cover_intersect(const set_family* A, const set_family* B);
