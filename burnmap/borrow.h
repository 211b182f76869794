// burnmap/borrow.h: product-term borrowing and term splitting.
//
// Several device families let an output use more product terms than its own
// macrocell holds: two neighbours share one array of rows split by steering
// fuses (SHARE), a cell switches in a second group or makes it an XOR operand
// (PXOR, POR, ELECT), adds its neighbour's terms or whole sum (JOIN), takes
// the primary and region groups of two neighbours (type 12), or 4-term
// groups travel round a ring of macrocells (ALLOC). The device library marks
// such cells by their term type and names the neighbours (altpin0 ...).
//
// Each step runs from the fix-up driver on one output (its signal `pin`, its
// output signal record), looks at the terms the output needs, rewrites the
// output's PT and its neighbours' (term counts, groups, first-term fuses,
// term type) and sets the steering fuses in the fuse list. An output that
// needs more terms than the cell can give is left as it is: the mapping
// reports the overflow. A neighbour outside the signal table, or without an
// output part or a product-term group, is an internal consistency failure
// (patch1).
#pragma once

struct burnmap_run;
struct output_signal;
struct PT;

/// SHARE: the output takes as many rows of the shared array as it needs,
/// each row steered to it by its pair of fuses; a SHARE neighbour keeps the
/// rows after them.
void share_fixup(burnmap_run& run, output_signal& record, int pin);
/// PXOR: one group, two groups joined, or the second group as the .X2
/// operand of an XOR; the second group is the neighbour's, or the cell's own.
void pxor_fixup(burnmap_run& run, output_signal& record, int pin);
/// POR: the neighbour's group joined as a second group, or (even pin index)
/// as the XOR operand.
void por_fixup(burnmap_run& run, output_signal& record, int pin);
/// JOIN on every device but the P2500: the neighbour's terms, or its whole
/// sum, added through one steering fuse.
void join_fixup(burnmap_run& run, output_signal& record, int pin);
/// JOIN on P2500 devices: a cell between two neighbours.
void join_p2500_fixup(burnmap_run& run, output_signal& record, int pin);
/// ALLOC: the output's main column is stored in its ring node; the ring
/// distribution gives the groups.
void alloc_fixup(burnmap_run& run, output_signal& record, int pin);
/// ELECT: the cell's second group, and the neighbour's second one.
void elect_fixup(burnmap_run& run, output_signal& record, int pin);

/// Type 12 (P5000 family): the output's terms in the primary and region
/// groups of `current` and of its two neighbours. `pin` is the signal of
/// `current`; `partner`, when given, receives the same group copies;
/// `skip_own` keeps the record of the output being fixed from being taken as
/// a neighbour's; `no_partner_split` keeps the partner's region groups whole.
void region_borrow(burnmap_run& run, output_signal& record, int pin, PT& current, PT* partner,
                   bool skip_own, bool no_partner_split);
/// P5100 devices: the first region group of `pt` (none: nothing) split in
/// two, the second one term of `step` fuses on.
void region_split(burnmap_run& run, PT* pt, int step);

/// 5AC312 and 5AC324: the 4-term groups handed round each ring of
/// macrocells, once after every output; the rings are released.
void ring_distribution(burnmap_run& run);
