// crelo1/contain.cpp: containment, merging and ordering of covers.
#include "contain.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "cube.h"
#include "runstat.h"

namespace {

// Largest number of cubes one cube may expand into. unravel_span compares after each factor, so
// the running product is at most this value before the next multiplication and cannot overflow 64
// bits.
constexpr std::int64_t unravel_limit = 1000000;

template <class C>
void sort_inline(pointer_list& L, C order) {
    // The sort passes addresses of list entries, which are themselves pointers to cubes, so one
    // level is removed before the order sees them.
    record_sort_typed(L.data(), L.size(),
                      [&](const set* a, const set* b) { return order(*a, *b); });
}

// The common orders are sorted inline; the result is the same as through
// the compare function.
void sort_list(pointer_list& L, record_compare compare) {
    if (compare == order_size_descending) {
        sort_inline(L, cube_order::size_descending);
    } else if (compare == order_size_ascending) {
        sort_inline(L, cube_order::size_ascending);
    } else if (compare == order_words_descending) {
        sort_inline(L, cube_order::words_descending);
    } else if (compare == order_masked_descending) {
        // The compare functions take two records and nothing else, so the mask travels through
        // scratch cube 0. merge_masked fills it just before sorting; other use of that cube in
        // between would change the order.
        const_set mask = cube_desc_state().scratch_cubes[0];
        sort_inline(L, [mask](const_set a, const_set b) {
            return cube_order::masked_descending(a, b, mask);
        });
    } else {
        record_sort(L.data(), L.size(), sizeof(set), compare);
    }
}

// Part counts of a cube in each multiple-valued variable start .. end.
std::int32_t var_common_count(const_set c, std::int32_t v) {
    return set_common_count(c, cube_desc_state().var_part_sets[static_cast<std::size_t>(v)]);
}

// Appends to R the cubes that c expands into, one for each choice of a single part in every
// variable of start .. end where c has two or more. Rows are written straight behind R->count with
// no check for room, so the caller must have created R large enough; unravel_span counts the total
// first.
void unravel_cube(const_set c, std::int32_t start, std::int32_t end, const_set base,
                  set_family* R) {
    const cube_desc& cd = cube_desc_state();
    // base lives in scratch cube 1, so building t in scratch cube 0 leaves it intact for the next
    // cube.
    set t = set_assign(cd.scratch_cubes[0], base);
    std::int64_t e = 1;
    for (std::int32_t v = start; v <= end; ++v) {
        std::int32_t m = var_common_count(c, v);
        if (m < 2) {
            set_unite(t, t, cd.var_part_sets[static_cast<std::size_t>(v)]);
        } else {
            e *= m;
        }
    }
    // t now holds what all rows share: the parts of c outside the span and in variables with fewer
    // than two parts. The variables to be expanded are still empty and get one part per row below.
    set_intersect(t, t, c);
    const std::int32_t offset = R->count;
    const auto count = static_cast<std::int32_t>(e);
    R->count += count;
    for (std::int32_t j = 0; j < count; ++j) set_assign(sf_set(R, offset + j), t);
    // Rows are numbered like a mixed-radix counter with the first variable slowest. With 2 and 3
    // parts there are 6 rows: the first variable has skip 6 and place 3, so rows 0-2 take its
    // first part and 3-5 its second; the next has skip 3 and place 1, so its parts go to rows 0
    // and 3, 1 and 4, 2 and 5.
    std::int32_t place = count;
    for (std::int32_t v = start; v <= end; ++v) {
        std::int32_t m = var_common_count(c, v);
        if (m <= 1) continue;
        const std::int32_t skip = place;
        place /= m;
        std::int32_t n = 0;
        const auto vi = static_cast<std::size_t>(v);
        for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
            if (!set_contains(c, i)) continue;
            for (std::int32_t j = n; j < count; j += skip)
                for (std::int32_t k = 0; k < place; ++k) set_insert(sf_set(R, offset + j + k), i);
            n += place;
        }
    }
}

}  // namespace

// The list points into A's own storage: it is valid only until A is released, and changes made
// through it change A.
pointer_list sf_pointer_list(const set_family* A) {
    pointer_list L;
    L.reserve(static_cast<std::size_t>(A->count));
    for (set p : sf_sets(A)) L.push_back(p);
    return L;
}

pointer_list sf_sort_list(const set_family* A, record_compare compare) {
    // The size orders and the containment passes read the size word rather than count again, so it
    // is refreshed for every set first. This writes into the sets of A although A is const.
    for (set p : sf_sets(A)) set_size_word(p) = static_cast<set_word>(set_cardinality(p));
    pointer_list L = sf_pointer_list(A);
    sort_list(L, compare);
    return L;
}

// Takes the first n sets in list order. Callers run it before they release the family the pointers
// lead into.
set_family* list_to_family(const pointer_list& L, std::int32_t n, std::int32_t size) {
    set_family* R = sf_create(n, size);
    for (std::int32_t k = 0; k < n; ++k) sf_add(R, L[static_cast<std::size_t>(k)]);
    return R;
}

// Like list_to_family, but also carries row_indices along. A set's old row is its distance from
// `first` divided by the stride, so the pointers must still lead into that family's storage.
set_family* list_to_family_indexed(const pointer_list& L, std::int32_t n, std::int32_t size,
                                   std::vector<std::int32_t>& row_indices, const set_word* first,
                                   std::int32_t stride) {
    // The new order follows the sort, not the old rows, so writing in place could destroy entries
    // still to be read: if old row 2 comes first and old row 0 second, storing the first would
    // overwrite the index of row 0. Entries from n on keep their old values.
    std::vector<std::int32_t> moved(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) {
        auto pos = static_cast<std::size_t>((L[static_cast<std::size_t>(k)] - first) / stride);
        moved[static_cast<std::size_t>(k)] = row_indices[pos];
    }
    std::copy(moved.begin(), moved.end(), row_indices.begin());
    return list_to_family(L, n, size);
}

// Compares neighbours only, so L must already be sorted by the same compare function; equal sets
// that are apart would both stay.
std::int32_t list_remove_equal(pointer_list& L, record_compare compare) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < L.size(); ++i) {
        if (kept > 0 && compare(&L[kept - 1], &L[i]) == 0) {
            L[kept - 1] = L[i];  // the later one of the run stays
        } else {
            L[kept++] = L[i];
        }
    }
    L.resize(kept);
    return static_cast<std::int32_t>(kept);
}

// Joins each run of equal neighbours into the first set of the run by union, which changes the
// sets in place. L must be sorted by the same compare function.
std::int32_t list_merge_equal(pointer_list& L, record_compare compare) {
    std::size_t kept = 0;
    set previous = nullptr;
    for (std::size_t i = 0; i < L.size(); ++i) {
        if (previous != nullptr && compare(&previous, &L[i]) == 0) {
            set_unite(L[kept - 1], L[kept - 1], L[i]);
        } else {
            L[kept++] = L[i];
        }
        // The comparison uses the last set read, not L[kept - 1], because that one grows with each
        // union and might no longer compare equal to the rest of its run.
        previous = L[i];
    }
    L.resize(kept);
    return static_cast<std::int32_t>(kept);
}

// Needs L sorted by descending size word and free of duplicates. A proper superset has more
// elements, so each set is tested only against kept sets of earlier size groups. With sizes 5, 4,
// 4, 3, all kept, the third is tested against the first alone and the fourth against all three.
// Dropped sets need no test: whatever held them holds their subsets too.
std::int32_t list_remove_contained(pointer_list& L) {
    std::size_t kept = 0;
    std::size_t larger = 0;  // kept sets whose size word differs from the current one
    set_word group_key = 0;
    for (std::size_t i = 0; i < L.size(); ++i) {
        set p = L[i];
        set_word key = set_size_word(p);
        if (i == 0 || key != group_key) {
            group_key = key;
            larger = kept;
        }
        bool inside = false;
        for (std::size_t j = 0; j < larger; ++j) {
            if (set_implies(p, L[j])) {
                inside = true;
                break;
            }
        }
        if (!inside) L[kept++] = p;
    }
    L.resize(kept);
    return static_cast<std::int32_t>(kept);
}

// The mirror image of list_remove_contained: L must be ascending and free of duplicates, and a set
// is dropped when a smaller kept one lies inside it, so the minimal sets remain.
std::int32_t list_remove_containing(pointer_list& L) {
    std::size_t kept = 0;
    std::size_t smaller = 0;
    set_word group_key = 0;
    for (std::size_t i = 0; i < L.size(); ++i) {
        set p = L[i];
        set_word key = set_size_word(p);
        if (i == 0 || key != group_key) {
            group_key = key;
            smaller = kept;
        }
        bool contains = false;
        for (std::size_t j = 0; j < smaller; ++j) {
            if (set_implies(L[j], p)) {
                contains = true;
                break;
            }
        }
        if (!contains) L[kept++] = p;
    }
    L.resize(kept);
    return static_cast<std::int32_t>(kept);
}

// Walks two lists sorted by the same compare function in step. A set found in both goes to E once,
// as A1's pointer, and leaves both lists. Neither list may hold duplicates: a second copy in A1
// would find its partner in B1 already used up and stay in A1 beside the one in E.
std::int32_t lists_split_equal(pointer_list& A1, pointer_list& B1, pointer_list& E,
                               record_compare compare) {
    pointer_list a_out;
    pointer_list b_out;
    E.clear();
    std::size_t ia = 0;
    std::size_t ib = 0;
    while (ia < A1.size() && ib < B1.size()) {
        int c = compare(&A1[ia], &B1[ib]);
        if (c < 0) {
            a_out.push_back(A1[ia++]);
        } else if (c > 0) {
            b_out.push_back(B1[ib++]);
        } else {
            E.push_back(A1[ia++]);
            ++ib;
        }
    }
    a_out.insert(a_out.end(), A1.begin() + static_cast<std::ptrdiff_t>(ia), A1.end());
    b_out.insert(b_out.end(), B1.begin() + static_cast<std::ptrdiff_t>(ib), B1.end());
    A1.swap(a_out);
    B1.swap(b_out);
    return static_cast<std::int32_t>(E.size());
}

namespace {

// The words of NOT s folded into one by OR: when p is a subset of q, the
// fold of q's holds no bit that p's lacks.
set_word missing_fold(const_set s) {
    set_word fold = 0;
    // Element words start at index 1, so word 0 is left out. The fold can only rule a pair out;
    // different words may set the same bit, so a match still needs the full test.
    for (std::int32_t i = set_word_count(s); i > 0; --i) fold |= ~s[i];
    return fold;
}

// Sets lacking more elements than this (of those some set holds) are
// tested against every set of the other list.
constexpr std::int32_t bucket_scan_limit = 48;
// Below this many pairs the sets are compared directly.
constexpr std::size_t bucket_pairs_least = std::size_t{1} << 16;

}  // namespace

// Drops from A1 the sets that lie inside a larger set of B1. Both lists must be in descending
// order of size word. Sets of equal size are not compared, so equal sets have to be taken out
// beforehand, as lists_split_equal does.
std::int32_t list_remove_contained_in(pointer_list& A1, const pointer_list& B1) {
    // An empty list makes the product 0 and ends in this branch, so B1[0] further down exists. Two
    // lists of 256 sets give 65536 pairs and are the smallest equal-length pair to take the
    // indexed way.
    if (A1.size() * B1.size() < bucket_pairs_least) {
        std::size_t kept = 0;
        for (set p : A1) {
            const set_word key = set_size_word(p);
            bool inside = false;
            for (set q : B1) {
                // Sizes fall along B1, so from here on no set is large enough to hold p properly.
                if (set_size_word(q) <= key) break;
                if (set_implies(p, q)) {
                    inside = true;
                    break;
                }
            }
            if (!inside) A1[kept++] = p;
        }
        A1.resize(kept);
        return static_cast<std::int32_t>(kept);
    }
    // A set q can hold p only when every element q lacks is one p lacks
    // too. The sets of B1 are filed under the first element they lack
    // (leaving out those every set lacks), so a set p that lacks few
    // elements looks at the sets filed under them alone. Keys and folds
    // side by side reject most candidates without reading their sets.
    const std::int32_t words = set_word_count(B1[0]);
    // Starts with all bits and strikes out each one that some set of either list holds. What
    // remains is lacked by all sets; filing under such an element would put every set of B1 into
    // the same slot.
    std::vector<set_word> never(static_cast<std::size_t>(words), ~set_word{0});
    // The const reference gives both entries of the braced list below the same pointer type, which
    // the loop needs to deduce it.
    const pointer_list& A1c = A1;
    for (const pointer_list* L : {&A1c, &B1})
        for (set q : *L)
            for (std::int32_t w = 0; w < words; ++w)
                never[static_cast<std::size_t>(w)] &= ~q[w + 1];
    // One slot per bit of the element words, plus a last one for sets that lack nothing. start has
    // one entry more, so that start[slot + 1] exists for the last slot as well.
    const std::size_t slots = static_cast<std::size_t>(words) * set_word_bits + 1;
    std::vector<std::int32_t> start(slots + 1, 0);
    std::vector<std::int32_t> slot_of(B1.size());
    std::vector<set_word> keys(B1.size());
    std::vector<set_word> folds(B1.size());
    for (std::size_t j = 0; j < B1.size(); ++j) {
        const_set q = B1[j];
        keys[j] = set_size_word(q);
        folds[j] = missing_fold(q);
        std::size_t slot = slots - 1;  // lacks nothing: holds every p
        for (std::int32_t w = 0; w < words; ++w) {
            const set_word lack = ~q[w + 1] & ~never[static_cast<std::size_t>(w)];
            if (lack != 0) {
                slot = static_cast<std::size_t>(w) * set_word_bits +
                       static_cast<std::size_t>(std::countr_zero(lack));
                break;
            }
        }
        slot_of[j] = static_cast<std::int32_t>(slot);
        // Counts are stored one place further on, so the running sum turns them into start
        // positions: slots with 2, 0 and 1 sets give start = 0, 2, 2, 3, and slot s covers
        // start[s] up to but not including start[s + 1].
        ++start[slot + 1];
    }
    for (std::size_t i = 1; i <= slots; ++i) start[i] += start[i - 1];
    std::vector<std::int32_t> filed(B1.size());
    {
        // The fill advances a copy of the start positions, because start itself is still needed as
        // the bounds for the scans.
        std::vector<std::int32_t> next(start.begin(), start.end() - 1);
        for (std::size_t j = 0; j < B1.size(); ++j)
            filed[static_cast<std::size_t>(next[static_cast<std::size_t>(slot_of[j])]++)] =
                static_cast<std::int32_t>(j);
    }
    std::size_t kept = 0;
    for (set p : A1) {
        const set_word key = set_size_word(p);
        const set_word fold = missing_fold(p);
        // The cheap tests come first. A larger key and a fitting fold are necessary for q to hold
        // p but do not prove it; set_implies decides.
        auto holds_p = [&](std::size_t j) {
            return keys[j] > key && (folds[j] & ~fold) == 0 && set_implies(p, B1[j]);
        };
        std::int32_t lacking = 0;
        for (std::int32_t w = 0; w < words; ++w)
            lacking += bit_count(~p[w + 1] & ~never[static_cast<std::size_t>(w)]);
        bool inside = false;
        // A set that lacks many elements would have to visit many slots, so the plain walk over B1
        // is used, which can also stop at the first key that is not larger.
        if (lacking > bucket_scan_limit) {
            for (std::size_t j = 0; j < B1.size() && !inside; ++j) {
                if (keys[j] <= key) break;
                inside = holds_p(j);
            }
        } else {
            auto scan = [&](std::size_t slot) {
                for (std::int32_t i = start[slot]; i < start[slot + 1] && !inside; ++i)
                    inside = holds_p(static_cast<std::size_t>(filed[static_cast<std::size_t>(i)]));
            };
            // Sets in the last slot are filed under no missing element, so the loop over what p
            // lacks would not reach them.
            scan(slots - 1);
            for (std::int32_t w = 0; w < words && !inside; ++w) {
                // Any q that holds p has its first missing element among those p lacks, so
                // visiting these slots finds it. lack &= lack - 1 clears the lowest bit, which
                // moves on to the next missing element.
                for (set_word lack = ~p[w + 1] & ~never[static_cast<std::size_t>(w)];
                     lack != 0 && !inside; lack &= lack - 1)
                    scan(static_cast<std::size_t>(w) * set_word_bits +
                         static_cast<std::size_t>(std::countr_zero(lack)));
            }
        }
        if (!inside) A1[kept++] = p;
    }
    A1.resize(kept);
    return static_cast<std::int32_t>(kept);
}

// Three-way merge of lists sorted by descending size into a new family with room for n sets. The
// cursors are kept in the order of their heads, so c[0] has the next set; a used-up list yields a
// null head, which sorts last, and the loop ends when c[0] itself has run out.
set_family* lists_merge3(const pointer_list& A1, const pointer_list& B1, const pointer_list& E,
                         std::int32_t n, std::int32_t size) {
    struct cursor {
        const pointer_list* list;
        std::size_t pos;
        set head() const { return pos < list->size() ? (*list)[pos] : nullptr; }
    };
    cursor c[3] = {{&A1, 0}, {&B1, 0}, {&E, 0}};
    auto order = [&](int i, int j) {
        if (order_size_descending_nulls_last(c[i].head(), c[j].head()) > 0) std::swap(c[i], c[j]);
    };
    order(0, 1);
    order(0, 2);
    order(1, 2);
    set_family* R = sf_create(n, size);
    while (set head = c[0].head()) {
        sf_add(R, head);
        ++c[0].pos;
        // Only c[0] has moved, so c[1] and c[2] are still in order. If the new head belongs after
        // c[2], the cursors rotate; if it belongs just after c[1], the first two swap.
        if (order_size_descending_nulls_last(c[0].head(), c[2].head()) > 0) {
            cursor first = c[0];
            c[0] = c[1];
            c[1] = c[2];
            c[2] = first;
        } else if (order_size_descending_nulls_last(c[0].head(), c[1].head()) > 0) {
            std::swap(c[0], c[1]);
        }
    }
    return R;
}

set_family* sf_remove_contained(set_family* A) {
    pointer_list L = sf_sort_list(A, order_size_descending);
    // Duplicates go first, since list_remove_contained skips sets of the same size and would keep
    // both copies.
    list_remove_equal(L, order_size_descending);
    std::int32_t n = list_remove_contained(L);
    set_family* R = list_to_family(L, n, A->sf_size);
    sf_release(A);
    return R;
}

set_family* sf_remove_containing(set_family* A) {
    pointer_list L = sf_sort_list(A, order_size_ascending);
    list_remove_equal(L, order_size_ascending);
    std::int32_t n = list_remove_containing(L);
    set_family* R = list_to_family(L, n, A->sf_size);
    sf_release(A);
    return R;
}

set_family* sf_remove_contained_indexed(set_family* A, std::vector<std::int32_t>& row_indices) {
    pointer_list L = sf_sort_list(A, order_size_descending);
    list_remove_equal(L, order_size_descending);
    std::int32_t n = list_remove_contained(L);
    // On return row_indices[k] belongs to row k of the result. The vector is not shortened, so
    // entries past the result's count mean nothing. Where equal rows existed, the index of the
    // last one in sorted order survives.
    set_family* R = list_to_family_indexed(L, n, A->sf_size, row_indices, A->data, A->word_stride);
    sf_release(A);
    return R;
}

set_family* sf_unique(set_family* A) {
    pointer_list L = sf_sort_list(A, order_size_descending);
    std::int32_t n = list_remove_equal(L, order_size_descending);
    set_family* R = list_to_family(L, n, A->sf_size);
    sf_release(A);
    return R;
}

set_family* sf_sorted(set_family* A, record_compare compare) {
    pointer_list L = sf_sort_list(A, compare);
    set_family* R = list_to_family(L, static_cast<std::int32_t>(L.size()), A->sf_size);
    sf_release(A);
    return R;
}

// Sizes are not recomputed and nothing is sorted here, so A and B must each arrive in descending
// size order with size words set, without duplicates and without containment inside themselves.
set_family* sf_union_contain(set_family* A, set_family* B) {
    pointer_list A1 = sf_pointer_list(A);
    pointer_list B1 = sf_pointer_list(B);
    pointer_list E;
    std::int32_t n = lists_split_equal(A1, B1, E, order_size_descending);
    n += list_remove_contained_in(A1, B1);
    // A1 has already been thinned, which loses nothing: if p in B1 lay inside a dropped set of A1,
    // it would also lie inside the B1 set that held it, which the precondition rules out. For the
    // same reason the sets in E need no test.
    n += list_remove_contained_in(B1, A1);
    set_family* R = lists_merge3(A1, B1, E, n, A->sf_size);
    sf_release(A);
    sf_release(B);
    return R;
}

set_family* merge_masked(set_family* A, const_set mask) {
    set_assign(cube_desc_state().scratch_cubes[0], mask);
    pointer_list L = sf_sort_list(A, order_masked_descending);
    // Sorting and merging must use the same order, because the merge sees only neighbours.
    std::int32_t n = list_merge_equal(L, order_masked_descending);
    set_family* R = list_to_family(L, n, A->sf_size);
    sf_release(A);
    return R;
}

set_family* merge_var(set_family* A, std::int32_t var) {
    return merge_masked(A, cube_desc_state().var_part_sets[static_cast<std::size_t>(var)]);
}

set_family* unravel(set_family* B, std::int32_t start) {
    return unravel_span(B, start, cube_desc_state().num_vars - 1);
}

// Works in two passes: the first counts the cubes to come so that R can be created at its final
// capacity, the second lets unravel_cube fill them in. Consumes B.
set_family* unravel_span(set_family* B, std::int32_t start, std::int32_t end) {
    const cube_desc& cd = cube_desc_state();
    set base = set_assign(cd.scratch_cubes[1], cd.empty_cube);
    for (std::int32_t v = 0; v < cd.num_vars; ++v)
        if (v < start || v > end)
            set_unite(base, base, cd.var_part_sets[static_cast<std::size_t>(v)]);
    std::int64_t total = 0;
    for (set p : sf_sets(B)) {
        std::int64_t e = 1;
        for (std::int32_t v = start; v <= end; ++v) {
            std::int32_t m = var_common_count(p, v);
            // Variables with no part or one part do not multiply, matching the rule in
            // unravel_cube. Part counts 2, 1 and 3 give 6 cubes, and a cube with nothing to expand
            // still gives one.
            if (m >= 2) e *= m;
            if (e > unravel_limit) minimiser_fatal("unreasonable expansion in unravel");
        }
        total += e;
    }
    // Each cube may pass its own limit while the sum still exceeds the 32-bit row count of a
    // family; 3000 cubes of 1000000 each would.
    if (total > INT32_MAX) minimiser_fatal("unreasonable expansion in unravel");
    set_family* R = sf_create(static_cast<std::int32_t>(total), cd.size);
    for (set p : sf_sets(B)) unravel_cube(p, start, end, base, R);
    sf_release(B);
    return R;
}

set_family* sort_lexical(set_family* A) { return sf_sorted(A, order_words_descending); }

// Orders cubes by how common their parts are in A: the weight is the sum, over the parts of a
// cube, of the number of cubes holding that part. For {a,b}, {a,c}, {a} the counts are a 3, b 1, c
// 1 and the weights 4, 4, 3.
set_family* sort_by_part_weight(set_family* A, record_compare compare) {
    std::vector<std::int32_t> counts = sf_element_counts(A);
    const std::int32_t size = cube_desc_state().size;
    for (set p : sf_sets(A)) {
        std::int64_t weight = 0;
        set_for_each(p, [&](std::int32_t i) {
            if (i < size) weight += counts[static_cast<std::size_t>(i)];
        });
        // The weight takes the place of the size so that the size orders sort by it. sf_sort_list
        // cannot be used after this, as it would write the cardinalities back.
        set_size_word(p) = static_cast<set_word>(weight);
    }
    pointer_list L = sf_pointer_list(A);
    sort_list(L, compare);
    set_family* R = list_to_family(L, static_cast<std::int32_t>(L.size()), A->sf_size);
    sf_release(A);
    return R;
}

// Puts cubes near the largest cube first and, at equal distance, larger cubes before smaller ones.
// The first cube of greatest cardinality is the reference. An empty cover is returned as it is;
// otherwise A is replaced by a new family.
set_family* sort_for_reduce(set_family* A) {
    if (A->count == 0) return A;
    set largest = nullptr;
    std::int32_t largest_card = -1;
    for (set p : sf_sets(A)) {
        std::int32_t card = set_cardinality(p);
        if (card > largest_card) {
            largest = p;
            largest_card = card;
        }
    }
    const std::int32_t num_vars = cube_desc_state().num_vars;
    for (set p : sf_sets(A)) {
        // Capping at 127 keeps the cardinality below the factor 128, so it cannot outweigh a step
        // in distance. With 5 variables, distance 1 and 9 parts give 4 * 128 + 9 = 521, while
        // distance 2 and 200 parts give 3 * 128 + 127 = 511.
        std::int32_t card = std::min<std::int32_t>(set_cardinality(p), 127);
        std::int64_t key =
            static_cast<std::int64_t>(num_vars - cube_distance(largest, p)) * 128 + card;
        set_size_word(p) = static_cast<set_word>(key);
    }
    pointer_list L = sf_pointer_list(A);
    sort_list(L, order_size_descending);
    set_family* R = list_to_family(L, static_cast<std::int32_t>(L.size()), A->sf_size);
    sf_release(A);
    return R;
}

// Reorders the rows in place by a fixed rule, so covers with the same count are permuted alike.
// Since k is less than i, each step swaps two different rows. Rows a b c d become a d c b, then a
// c d b, then c a d b.
set_family* shuffle_cover(set_family* F) {
    std::vector<set_word> temp(static_cast<std::size_t>(F->word_stride));
    for (std::int32_t i = F->count - 1; i >= 1; --i) {
        std::int32_t k = 997 % i;
        set a = sf_set(F, i);
        set b = sf_set(F, k);
        // The whole stride is exchanged, so word 0 of each row moves along with its elements.
        std::copy(a, a + F->word_stride, temp.begin());
        std::copy(b, b + F->word_stride, a);
        std::copy(temp.begin(), temp.end(), b);
    }
    return F;
}
