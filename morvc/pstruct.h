// morvc/pstruct.h: one PLA matrix from an equation list.
//
// The list is normalised (transfor.h) and converted to covers (sop.h);
// every signal the covers read becomes an input column, in the order of
// the signals' serial numbers; every signal written becomes an output
// column (two, its .X1 and .X2 halves, for a signal split into the inputs
// of an XOR gate). Each cube is one term; cubes with equal input parts
// share a term. Positive equations give '1' in their output column,
// negative ones (the OFF-set of an ON/OFF-set matrix) '0'.
#pragma once

#include "pla.h"
#include "tree.h"

struct morvc_run;

/// The matrix of `list` for mode 0 (ON-set, type f) or 2 (ON/OFF-set, type
/// fr), or none when the list yields no equation. The list's trees are
/// changed; the caller releases the list afterwards. Needs the serial
/// index (build_serial_index) for the pin and node records.
[[nodiscard]] pla_handle build_pla_matrix(morvc_run& run, equation_list& list, int mode);
