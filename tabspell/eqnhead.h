// tabspell/eqnhead.h: the sections written ahead of the equations.
//
// The product-term usage table of the neutral notation, the MORV-HDL module
// header with its pin and node declarations, the miseqn signal order, the
// PDS header (pds, vrx, act, plus) with its pin list, the plus flip-flop
// emulation nodes and passed-through properties, and the SNAP header with
// its pin file. Names have passed the name fix-up where the language asks
// for it (tabspell.h); the PDS header fixes its own texts.
#pragma once

#include "spellrun.h"

/// The usage table: per output the terms of its ON-set and, for a PLA of
/// type fr or fdr, of its OFF-set, with the totals.
void write_usage_table(spell_run& run, const pla& p);

/// MODULE, TITLE, the DEVICE declaration and the pins and nodes with their
/// pin numbers and 'invert' or 'buffer' types.
void write_morv_header(spell_run& run, const pla& p);

/// The INORDER and OUTORDER lists.
void write_miseqn_header(spell_run& run, const pla& p);

/// TITLE, CHIP, the pin list (by pin number, padded to 20, 24 or 28, or
/// unordered) and the title lines as comments.
void write_pds_header(spell_run& run, const pla& p);

/// The flip-flop emulation nodes, the external pins and the PROPERTY lines
/// meant for the PLUS compiler. True when a passed line starts the
/// equations itself.
[[nodiscard]] bool write_plus_extras(spell_run& run, const pla& p);

/// The pin file, the title lines as comments and the @PINLIST with each
/// signal's direction.
void write_snap_header(spell_run& run, const pla& p);
