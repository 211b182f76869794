// crelo1/essen.h: ESSENTIAL, which sets the essential primes aside.
//
// A prime q of the cover is essential when some minterm of q lies in no
// other prime: q is then in every cover, and the heuristic loop no longer
// needs to work on it. The test looks only at the cubes that the last
// IRREDUNDANT flagged relatively essential and that EXPAND did not flag
// non-essential. q is essential exactly when it is not covered by the
// don't-care set together with the consensus of q with every other cube
// (the cubes that can cover points of q from outside it).
#pragma once

#include "set.h"

/// The essential primes of F: they leave F (the caller's F is replaced by
/// the rest) and join the don't-care set (the caller's D is replaced by a
/// new cover D u E, the old one released). Returns the cover E.
[[nodiscard]] set_family* essential(set_family*& F, set_family*& D);

/// Whether the cube q of F is essential in F under the don't-care set D.
[[nodiscard]] bool essential_test(const set_family* F, const set_family* D, const_set q);
