// crelo1/outcof.h: output cofactors and output phase.
//
// Cover operations on the output variable: the cubes that drive one output,
// a cover narrowed to one output, and the ON-set and OFF-set of a PLA with
// its outputs in the phase the PLA asks for. A phase is a cube in which every
// input part is present; an output part absent from it means that output is
// produced in negative phase (its ON-set is the function's OFF-set).
#pragma once

#include <cstdint>

#include "set.h"

/// New cover of the cubes of T holding part i, in order, each with every
/// output part raised and PRIME cleared; T unchanged.
[[nodiscard]] set_family* output_cofactor(const set_family* T, std::int32_t i);
/// In place: every cube of T holds output part i alone. Returns T (none for
/// none).
set_family* output_uncofactor(set_family* T, std::int32_t i);
/// Applies the phase to the ON-set F and OFF-set R (both released) and
/// returns the new ones in F and R: a cube's positive outputs stay in its
/// set, its negative outputs go to the other set. Cubes without any output
/// part are dropped.
void apply_phase(set_family*& F, set_family*& R, const_set phase);
