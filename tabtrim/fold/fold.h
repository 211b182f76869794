// tabtrim/fold/fold.h: the feedback fold of a PLA.
//
// A compiled PLA can test a registered signal twice: through its register
// output (an input column with the extension .Q) and through its pin
// feedback (.FB). The fold rewrites each such pair into the .FB column and
// removes the input columns no term uses any more. The optimiser driver
// folds every PLA before it minimises it; the PLA simulator folds the PLA
// it loads. The functions work in place on a PLA record (support/pla.h) and
// report through the message module; none of them ends the program.
#pragma once

#include <string_view>

struct pla;

/// The polarity mark (pla_pol_minus, read as INVERT; pla_pol_plus, read as
/// BUFFER) of the first "#$ PINS" record whose name equals `name` exactly;
/// 0 when there is none.
[[nodiscard]] int pin_polarity(const pla& p, std::string_view name);

/// Removes every input column that is '-' in every term, with its input
/// record; the later columns move down.
void drop_blank_inputs(pla& p);

/// Folds every .Q/.FB pair of the same name: the .Q literals move into the
/// .FB column, inverted when the pin inverts, then blank input columns are
/// dropped, equal terms joined and the usage recounted. A pair whose pin
/// declares no polarity (Warning 90) or whose terms contradict it (Warning
/// 91) is left as it is. Returns 1 when a pair was folded, else 0 with the
/// record untouched.
int pla_merge_feedback(pla& p);
