// crelo1/gasp.h: LAST_GASP, the heuristic loop's way out of a local
// minimum.
//
// Every cube is reduced maximally against the unchanged cover; each reduced
// cube is then grown so that it also covers other reduced cubes, where
// that stays clear of the OFF-set; the new primes and the old cover go to
// IRREDUNDANT, which keeps what is best of both.
#pragma once

#include "set.h"

struct cover_cost;

/// The new cover of F (under the don't-care set D and the OFF-set R);
/// `cost` is recomputed by the timed steps.
[[nodiscard]] set_family* last_gasp(set_family* F, set_family* D, set_family* R, cover_cost& cost);
