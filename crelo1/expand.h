// crelo1/expand.h: EXPAND, which makes every cube of an ON-set cover prime.
//
// Each cube that is not yet prime grows part by part while it stays
// disjoint from every cube of the OFF-set (the blocking set BB), towards the
// other ON-set cubes (the covering set CC) that it can still swallow; the
// cubes it comes to contain are dropped. The order of choice: first what is
// forced (ESSEN_PARTS lowers the parts that would hit an OFF-set cube one
// variable away, ESSEN_RAISING raises the parts no OFF-set cube needs
// lowered), then the feasible ON-set cubes that the most others agree with
// (SELECT_FEASIBLE), then the part most ON-set cubes hold, and at last a
// minimum set of parts to keep lowered against the remaining OFF-set cubes.
//
// The working sets of one expansion: RAISE, the parts raised so far (at
// first the cube), and FREESET, the parts not yet decided. Routines here
// keep each family's active_count equal to its number of ACTIVE sets.
#pragma once

#include "set.h"

/// Makes every cube of the ON-set F prime against the OFF-set R and drops
/// the cubes covered on the way; returns the cover (F is reused). Cubes
/// already flagged PRIME are kept as they are. With nonsparse the parts of
/// the sparse variables (every multiple-valued variable, the outputs among
/// them) are never raised. R's ACTIVE flags are changed.
[[nodiscard]] set_family* expand(set_family* F, set_family* R, bool nonsparse);

/// Lowers the parts that would bring RAISE to distance 0 of an active cube
/// of BB one variable away; those BB cubes become inactive, and active
/// cubes of BB and CC (CC may be none) outside RAISE u FREESET become
/// inactive. An active BB cube meeting RAISE is a fatal error ("ON-set and
/// OFF-set are not orthogonal").
void essen_parts(set_family* BB, set_family* CC, set raise, set freeset);
/// Raises every part of FREESET that no active cube of BB holds.
void essen_raising(const set_family* BB, set raise, set freeset);
/// True when RAISE u q stays disjoint from every active cube of BB;
/// `lower` receives the parts that then have to stay lowered.
[[nodiscard]] bool feasible_test(const set_family* BB, const_set q, const_set raise, set lower);
