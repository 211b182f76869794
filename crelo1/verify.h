// crelo1/verify.h: the minimiser's check of its own results and of the
// covers of a PLA.
//
// verify proves that a minimised ON-set describes the same function as the
// ON-set it came from, outside the don't-care set: every cube of each
// cover must be covered by the other cover and the don't-care set (a
// tautology test per cube, no minterm is enumerated). PLA_verify compares
// two PLAs after matching their columns by name. check_pla_sets reports
// overlaps of the ON-set, DC-set and OFF-set and the minterms none of them
// holds; find_equivalent_outputs lists the outputs that are equal or
// complementary.
//
// The second PLA of a comparison is read under the first one's cube
// description; what its own size lines declared must match the first one,
// or its cube lines were not read as written.
#pragma once

#include "set.h"

struct minimiser_pla;

/// 0 when F and Fold agree outside Dold, 1 otherwise; every cube that is
/// not covered is reported on standard error.
[[nodiscard]] int verify(set_family* F, set_family* Fold, set_family* Dold);

/// 1 when two of the covers of the PLA overlap or the three leave a
/// minterm unspecified, else 0; the findings are reported on standard error.
int check_pla_sets(const minimiser_pla& pla);

/// True when the sizes the second PLA declared match the first PLA's;
/// otherwise reports "PLA_verify: PLA's are not the same size" on
/// standard error.
[[nodiscard]] bool verify_sizes_match(const minimiser_pla& first, const minimiser_pla& second);

/// 0 when the second PLA's ON-set equals the first one's outside the first
/// one's DC-set, after the first PLA's columns are put in the second one's
/// order by name; 1 otherwise, also when the sizes differ or the names do
/// not match one to one (each reported on standard error).
[[nodiscard]] int PLA_verify(minimiser_pla& first, minimiser_pla& second);

/// Reorders the parts of the first PLA's covers and names to the order of
/// the second PLA's names. False (nothing changed) when a name of the
/// second PLA is missing from the first or two of them match one column.
[[nodiscard]] bool permute_columns_by_name(minimiser_pla& first, const minimiser_pla& second);

/// Reports on standard output the pairs of outputs that are equal or
/// complementary (or that none is). Needs the OFF-set.
void find_equivalent_outputs(const minimiser_pla& pla);

/// True when every cube of g is covered by f and every cube of f by g.
[[nodiscard]] bool covers_equal(set_family* f, set_family* g);
