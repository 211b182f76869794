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
//
// The OFF-set need not be a cover at hand. EXPAND reads it only through
// the cubes that meet the reach of the cube being expanded (RAISE u
// FREESET once the parts that would hit it one variable away are lowered),
// and every decision it takes depends on the points of the OFF-set there,
// not on the cubes that cover them: which parts one raised part would hit,
// which parts no OFF-set point needs lowered, whether a cube can be
// covered, and the minimal sets of parts whose raising would hit it. So the
// OFF-set may be given as the complement of the ON-set and DC-set: for
// each cube the parts it cannot raise alone are found by covering tests,
// and the OFF-set within its reach is the complement there. The result is
// the same cover either way.
#pragma once

#include "set.h"

/// The OFF-set as EXPAND reads it: the cover R, or, when R is none, the
/// complement of the cubes of F (the cover being expanded), D and extra
/// (none or a cover), which together must cover the ON-set and DC-set and
/// nothing else.
struct offset_source {
    set_family* R = nullptr;
    set_family* D = nullptr;
    set_family* extra = nullptr;
};

/// Makes every cube of the ON-set F prime against the OFF-set and drops
/// the cubes covered on the way; returns the cover (F is reused). Cubes
/// already flagged PRIME are kept as they are. With nonsparse the parts of
/// the sparse variables (every multiple-valued variable, the outputs among
/// them) are never raised. An OFF-set cover's ACTIVE flags are changed.
[[nodiscard]] set_family* expand(set_family* F, const offset_source& off, bool nonsparse);

/// The OFF-set cubes that block the expansion of the cube in RAISE when the
/// OFF-set is the complement of the cubes of FD: lowers every part of
/// FREESET whose raising alone would reach the OFF-set (a covering test
/// each), makes the active cubes of CC that then lie outside RAISE u
/// FREESET inactive, and returns the OFF-set within RAISE u FREESET as a
/// new cover, every cube ACTIVE. This is the state ESSEN_PARTS leaves with
/// the whole OFF-set as BB.
[[nodiscard]] set_family* local_offset(const class cube_list& FD, set raise, set freeset,
                                       set_family* CC);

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
