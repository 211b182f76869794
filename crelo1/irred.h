// crelo1/irred.h: the irredundant cover.
//
// IRREDUNDANT removes cubes from an ON-set cover until none can be dropped
// without uncovering a minterm. Every cube is relatively essential (not
// covered by the other cubes and the don't-care set), totally redundant
// (covered by the relatively essential cubes and the don't-care set) or
// partially redundant. The relatively essential cubes stay, the totally
// redundant ones go, and a minimum cover chooses among the partially
// redundant ones: for each of them the covering-row search (taut.h) gives
// the rows "this cube or one of the cubes that cover this piece of it".
//
// A covering table whose search would compare more row pairs than a budget
// is left unbuilt: the partially redundant cubes, smallest first, then
// leave the cover while the other cubes still cover them (not in exact
// mode, where the table is always built).
//
// The flag REL_ESSENTIAL stays on the cubes for the essential-prime step.
// With the option word pi, every call writes the three classes to
// "<input>.primes" and the covering table to "<input>.pi" (both on standard
// output when the input is standard input).
#pragma once

#include <cstdint>

#include "set.h"

class cube_list;

/// F without its redundant cubes (the same family, compacted); D is the
/// don't-care set and stays unchanged.
set_family* irredundant(set_family* F, set_family* D);

/// The row pairs one covering table's search may compare (tests lower it).
std::int64_t& irredundant_table_budget();

/// Classifies the cubes of the list F against the list D and leaves exactly
/// the cubes to keep flagged ACTIVE (and the relatively essential ones
/// REL_ESSENTIAL). Writes no report. The lists may be cofactors.
void test_redundant(const cube_list& F, const cube_list& D);
