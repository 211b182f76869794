// crelo1/verify.h: the minimiser's check of its own results and of the
// covers of a PLA.
//
// verify proves that a minimised ON-set describes the same function as the
// ON-set it came from, outside the don't-care set: every cube of each
// cover must be covered by the other cover and the don't-care set (a
// tautology test per cube, no minterm is enumerated). check_pla_sets
// reports overlaps of the ON-set, DC-set and OFF-set and the minterms none
// of them holds.
#pragma once

#include "set.h"

struct minimiser_pla;

/// 0 when F and Fold agree outside Dold, 1 otherwise; every cube that is
/// not covered is reported on standard error.
[[nodiscard]] int verify(set_family* F, set_family* Fold, set_family* Dold);

/// 1 when two of the covers of the PLA overlap or the three leave a
/// minterm unspecified, else 0; the findings are reported on standard error.
int check_pla_sets(const minimiser_pla& pla);
