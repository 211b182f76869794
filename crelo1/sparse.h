// crelo1/sparse.h: the sparse step, which removes output connections (and
// parts of the other sparse variables) that the cover does not need.
//
// For every part of every sparse variable the cubes not needed to cover
// the function restricted to that part lose the part; then the cubes are
// raised again in their binary inputs only. The two passes repeat while
// the literal count falls; the number of cubes never grows.
#pragma once

#include "set.h"

/// The sparse form of the ON-set F under the don't-care set D and the
/// OFF-set R.
[[nodiscard]] set_family* make_sparse(set_family* F, set_family* D, set_family* R);
