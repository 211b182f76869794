// crelo1/contain.h: containment, merging and ordering of covers.
//
// The cover-level utilities every minimisation step uses. They build a
// pointer list of a family's sets, sort it with record_sort and an ordering
// of cube.h, prune it, and copy the survivors into a new family. The size
// word of each set carries the sort key (the cardinality, a weight, or what
// the caller stored). Unless stated, an operation that takes a family and
// returns a new one releases the family it was given; the caller owns the
// result. Containment is tested only against sets with a larger size word:
// after sorting by cardinality a set can only lie inside a larger one.
#pragma once

#include <cstdint>
#include <vector>

#include "rsort.h"
#include "set.h"

/// Pointers to sets of one family, in a chosen order (no closing null).
using pointer_list = std::vector<set>;

// ---- Building blocks -------------------------------------------------------

/// The family's sets in their order.
[[nodiscard]] pointer_list sf_pointer_list(const set_family* A);
/// Size words := cardinalities; the pointer list sorted by `compare`.
[[nodiscard]] pointer_list sf_sort_list(const set_family* A, record_compare compare);
/// New family of `size`-element sets: copies of the first n listed sets.
[[nodiscard]] set_family* list_to_family(const pointer_list& L, std::int32_t n, std::int32_t size);
/// As list_to_family; row_indices follows: entry k becomes the entry of the
/// k-th listed set's old position in the family whose data block is `first`.
[[nodiscard]] set_family* list_to_family_indexed(const pointer_list& L, std::int32_t n,
                                                 std::int32_t size,
                                                 std::vector<std::int32_t>& row_indices,
                                                 const set_word* first, std::int32_t stride);
/// In each run of sets equal to their predecessor under `compare`, only the
/// last stays. Returns the new length.
std::int32_t list_remove_equal(pointer_list& L, record_compare compare);
/// In each such run the first set becomes the union of the run; the others
/// leave. Returns the new length.
std::int32_t list_merge_equal(pointer_list& L, record_compare compare);
/// L in order_size_descending: a set leaves when it lies inside a kept set
/// with a different size word. Returns the new length.
std::int32_t list_remove_contained(pointer_list& L);
/// L in order_size_ascending: a set leaves when a kept set with a different
/// size word lies inside it. Returns the new length.
std::int32_t list_remove_containing(pointer_list& L);
/// Merge walk over two sorted lists: sets found in both move from A1 to E
/// (B1's copy is dropped). Returns the length of E.
std::int32_t lists_split_equal(pointer_list& A1, pointer_list& B1, pointer_list& E,
                               record_compare compare);
/// B1 in order_size_descending: a set of A1 leaves when it lies inside a set
/// of B1 with a larger size word. Returns the new length of A1.
std::int32_t list_remove_contained_in(pointer_list& A1, const pointer_list& B1);
/// New family of n sets: a three-way merge of the lists, each in
/// order_size_descending.
[[nodiscard]] set_family* lists_merge3(const pointer_list& A1, const pointer_list& B1,
                                       const pointer_list& E, std::int32_t n, std::int32_t size);

// ---- Cover operations ------------------------------------------------------

/// Without duplicates and sets inside others; in order_size_descending with
/// cardinality size words. A is released.
[[nodiscard]] set_family* sf_remove_contained(set_family* A);
/// Without duplicates and sets containing others (the smallest stay).
[[nodiscard]] set_family* sf_remove_containing(set_family* A);
/// As sf_remove_contained; row_indices follows the surviving rows.
[[nodiscard]] set_family* sf_remove_contained_indexed(set_family* A,
                                                      std::vector<std::int32_t>& row_indices);
/// Without duplicates.
[[nodiscard]] set_family* sf_unique(set_family* A);
/// Sorted by `compare`.
[[nodiscard]] set_family* sf_sorted(set_family* A, record_compare compare);
/// The containment-minimal union of A and B, both as sf_remove_contained
/// leaves them; A and B are released.
[[nodiscard]] set_family* sf_union_contain(set_family* A, set_family* B);
/// Sets equal outside `mask` become one set holding the union of their
/// parts inside it.
[[nodiscard]] set_family* merge_masked(set_family* A, const_set mask);
/// merge_masked on the parts of variable var.
[[nodiscard]] set_family* merge_var(set_family* A, std::int32_t var);
/// unravel_span(B, start, last variable).
[[nodiscard]] set_family* unravel(set_family* B, std::int32_t start);
/// Every cube split into cubes holding exactly one part of each
/// multiple-valued variable start .. end (the first varies slowest). A cube
/// that would give more than 1,000,000 cubes is a fatal error
/// ("unreasonable expansion in unravel").
[[nodiscard]] set_family* unravel_span(set_family* B, std::int32_t start, std::int32_t end);
/// Sorted by order_words_descending.
[[nodiscard]] set_family* sort_lexical(set_family* A);
/// Size word := the sum over its parts of the number of sets holding each
/// part, then sorted by `compare`.
[[nodiscard]] set_family* sort_by_part_weight(set_family* A, record_compare compare);
/// The reduce order: keyed by closeness to the largest cube, then size.
/// An empty family is returned as it is.
[[nodiscard]] set_family* sort_for_reduce(set_family* A);
/// A fixed reordering in place; returns F.
set_family* shuffle_cover(set_family* F);
