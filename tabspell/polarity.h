// tabspell/polarity.h: output polarity selection for vrx, act (mode 0) and
// plus (mode 1).
//
// Before those languages are written, each output of a PLA that carries its
// OFF-set (type fr or fdr) is written either from its ON-set or, negated,
// from its OFF-set: mode 0 takes the side with fewer distinct inputs, then
// fewer terms; mode 1 the side with fewer terms, and turns every control
// output (.OE, .C, resets, presets, ...) whose mark is 1 to its OFF-set. A
// flip swaps the column's '1' and '0' and turns the output's polarity mark,
// so the signal keeps its function. The PLA is then reduced to ON-sets
// (type f). .REG outputs become .D outputs (the mark turned on an inverted
// pin), and the inversion of an XOR pair moves onto its first half.
#pragma once

#include <string>

#include "pla.h"

/// Chooses every output's polarity in place (mode 0 or 1, see above).
void choose_polarity(pla& p, int mode);

/// Turns output j's polarity mark, swaps its two usage counts, and swaps '1'
/// and '0' in column j of every term.
void flip_output(pla& p, int j);

/// Marks in `buffer` every input that is '0' or '1' in a term whose output
/// character for j is c; returns the number of marked inputs, marks left by
/// earlier calls included.
int support_count(const pla& p, int j, std::string& buffer, char c);

/// Whether output j is a control output: .OE, .RE, .PR, .AR, .AP, .SR, .SP,
/// .C, .FC, .CE, .LE or .LH.
[[nodiscard]] bool is_control_output(const pla& p, int j);
