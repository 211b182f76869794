// morvc/transfor.h: the normalisation of an equation list before its PLA
// matrix is built.
//
// Equations of don't-care value (.X.) are dropped; targets written with an
// odd number of '!' move to the negative slot; the equations of one signal
// are joined (OR) into the node of its first equation, which also takes the
// signal's negative equation. In the ON-set matrix negative equations are
// folded into the positive ones (X = f # !g). XOR factors g turn f into
// (f $ g) $ g. For outputs of active level NEG the ON-set function is
// complemented, and in the ON/OFF-set matrix the ON and OFF equations
// change places.
#pragma once

#include "tree.h"

struct morvc_run;

/// Matrix modes: the PLA type they give.
enum matrix_mode : int {
    matrix_onset = 0,     ///< ON-set matrix, type f
    matrix_onoffset = 2,  ///< ON/OFF-set matrix, type fr
};

/// Normalises the list in place for a matrix of `mode`.
void prepare_equation_list(morvc_run& run, equation_list& list, int mode);

/// The complement of a right-hand side: a number leaf gives the complement
/// of its lowest bit, anything else NOT over it (!!x is x). Takes over the
/// caller's hold.
value_node* complement_value(morvc_run& run, value_node* value);
