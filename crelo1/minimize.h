// crelo1/minimize.h: the heuristic minimisation loop and the exact
// minimisation.
//
// Both take the ON-set F, the don't-care set D and the OFF-set R of the
// current cube description and return a new cover of the ON-set. R may be
// none: the OFF-set is then the complement of F and D, which EXPAND makes
// for each cube within its reach (expand.h); the result is the same.
//
// heuristic_minimize: EXPAND, IRREDUNDANT and ESSENTIAL once, then REDUCE,
// EXPAND, IRREDUNDANT while the number of cubes falls, then LAST_GASP, all
// repeated while the number of cubes or of literals falls; the essential
// primes join again at the end, and the sparse step tidies the outputs.
// When splitting the cubes by output first (SETUP) made the result larger
// than the input, the input is minimised once more without that split; the
// result never has more cubes than the input.
//
// exact_minimize: every prime implicant of the complement of the OFF-set
// (the universal cube sharp R), then an irredundant cover of them, which is
// a minimum cover while the option word exact_mode is set.
#pragma once

#include "set.h"

/// Takes over F; D and R stay unchanged.
[[nodiscard]] set_family* heuristic_minimize(set_family* F, set_family* D, set_family* R);
/// Releases F (the result depends only on D and R, or on F and D when R is
/// none); D and R stay unchanged.
[[nodiscard]] set_family* exact_minimize(set_family* F, set_family* D, set_family* R);
