// tabspell/eqnwrite.h: the equation text: one equation per PLA output, in
// the run's output order, in the syntax of the run's language.
//
// An equation is a left-hand side with its assignment operator and the sum
// of products of the output's terms, with the language's operators,
// dot-extension spellings, comment form and line wrapping. For the
// PDS-like languages (pds, vrx, act, plus) T, SR and JK flip-flops are
// written as D-register forms, .D and .STATE outputs as registered (":=")
// equations and latches as "*=" equations. The two halves of an XOR pair
// (.X1, .X2) become one equation "first $ second" (plus and miseqn write
// each half as an equation of its own).
//
// Polarity: an output whose polarity mark is 1 ('-') holds the complement of
// its signal, so its equation is written negated; the OFF-set (phase '0') is
// the complement again; a .D or .STATE output of a pin declared inverted is
// negated once more in the PDS-like languages, whose ":=" is pin-to-pin.
//
// A dot extension the language cannot express stops the run: the Logical
// Error is reported and the functions return false; the text written so far
// stays in the run's buffer.
#pragma once

#include <optional>
#include <string_view>

#include "spellrun.h"

/// Operator kinds of write_operator.
enum class spell_op { equals, assign, and_op, or_op, xor_op, not_op };

/// Writes the equation of every output in the run's order: phase '1' the
/// ON-set, '0' the OFF-set. False after a stop (Logical Error 8006 or 8007).
[[nodiscard]] bool write_equations(spell_run& run, pla& p, char phase);

/// Writes "(", the terms whose output character for j is `phase`, and ")".
/// False after a stop.
[[nodiscard]] bool write_sop(spell_run& run, const pla& p, char phase, int j, bool pds_like);

/// Adds n to the column; above 75 the text breaks to a new line of six
/// blanks and the column becomes 6.
void advance_column(spell_run& run, int n);

/// The language's spelling of a dot-extension code. None after a code the
/// language cannot express (Logical Error 8006 for PDS-like languages, 8007
/// for snap, both counted). act first warns (8006) for .OE and .CE.
[[nodiscard]] std::optional<std::string_view> ext_text(spell_run& run, int code);

/// Advances the column and writes the operator in the language's spelling.
void write_operator(spell_run& run, spell_op kind);

/// Writes `text` as a comment line of the language.
void write_comment(spell_run& run, std::string_view text);

/// Whether output j's signal has a latch enable: the first output of the
/// same name with code .LE or .LH. A .LE output found becomes .LH with its
/// polarity mark turned.
[[nodiscard]] bool has_latch_enable(pla& p, int j);

/// Whether output j is driven by exactly one term that has '-' in every
/// input (a T flip-flop that toggles on every clock).
[[nodiscard]] bool t_always_toggles(const pla& p, int j);
