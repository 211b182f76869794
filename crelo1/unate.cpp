// crelo1/unate.cpp: unate covers and their complement.
#include "unate.h"

#include "contain.h"
#include "cube.h"
#include "cubelist.h"
#include "mincov.h"
#include "runstat.h"

namespace {

// Number of intersections pairwise_intersections collects before it reduces them to a minimal
// family and starts a new block.
constexpr std::int32_t block_size = 500;

// budget: words of rows the recursion may still touch, or none for no
// limit. Once it runs out every step returns no sets.
set_family* complement_step(set_family* A, std::int64_t* budget) {
    const std::int32_t n = A->sf_size;
    if (budget != nullptr) {
        *budget -= static_cast<std::int64_t>(A->count + 1) * A->word_stride;
        // The caller recognises a run-out by the negative budget, not by the empty family, because
        // an empty family is also the proper answer when some row is empty.
        if (*budget < 0) {
            A->count = 0;
            return A;
        }
    }
    // With no rows left there is nothing to meet, so the empty set is the one minimal answer.
    // Returning no sets here would instead mean that no cover exists, and the callers up the
    // recursion would have nothing to add their columns to.
    if (A->count == 0) {
        sf_release(A);
        set_family* R = sf_create(1, n);
        set empty = set_create(n);
        sf_add(R, empty);
        set_free(empty);
        return R;
    }
    // One row is met by any one of its columns, so row {0, 2, 5} gives {0}, {2} and {5}. The sets
    // about to be made are charged to the budget as well.
    if (A->count == 1) {
        if (budget != nullptr)
            *budget -= static_cast<std::int64_t>(set_cardinality(sf_set(A, 0))) * A->word_stride;
        set_family* R = sf_create(set_cardinality(sf_set(A, 0)), n);
        set single = set_create(n);
        set_for_each(sf_set(A, 0), [&](std::int32_t i) {
            set_zero(single, n);
            set_insert(single, i);
            sf_add(R, single);
        });
        set_free(single);
        sf_release(A);
        return R;
    }
    // The size word of each row must equal its cardinality on entry; the recursion reads it here
    // instead of counting again.
    set_word smallest = set_size_word(sf_set(A, 0));
    for (set p : sf_sets(A))
        if (set_size_word(p) < smallest) smallest = set_size_word(p);
    set restrict_to = set_create(n);
    for (set p : sf_sets(A))
        if (set_size_word(p) == smallest) set_unite(restrict_to, restrict_to, p);
    set_family* result;
    if (smallest == 0) {
        A->count = 0;  // an empty row admits no cover
        result = A;
    } else if (smallest == 1) {
        // Each single-column row forces its column, so restrict_to belongs to every answer and the
        // rows it meets drop out. For {0}, {1, 2} the recursion sees only {1, 2}, returns {1} and
        // {2}, and the union gives {0, 1} and {0, 2}.
        result = complement_step(rows_disjoint_from(A, restrict_to), budget);
        sf_release(A);
        for (set p : sf_sets(result)) set_unite(p, p, restrict_to);
    } else {
        // Branch on column j. The first half takes j, which settles every row holding it, and
        // solves the other rows; the second half does without j. The first family must be built
        // before the loop below edits the rows of A.
        const std::int32_t j = abs_select_restricted(A, restrict_to);
        result = complement_step(rows_without_column(A, j), budget);
        for (set p : sf_sets(result)) set_insert(p, j);
        for (set p : sf_sets(A)) {
            if (!set_contains(p, j)) continue;
            set_remove(p, j);
            // Keeps the size word in step with the removed column. A row that drops to one column
            // then forces that column in the next step.
            --set_size_word(p);
        }
        // The recursion consumes A, so this branch has no release of its own.
        result = sf_append(result, complement_step(A, budget));
    }
    set_free(restrict_to);
    return result;
}

}  // namespace

set_family* unate_form(const cube_list& T) {
    const cube_desc& cd = cube_desc_state();
    const cube_counts& cc = cube_counts_state();
    const std::int32_t n = T.count();
    set_family* A = sf_create(n, cc.unate_var_count);
    // The count is set directly rather than through sf_add, so each row has to be cleared before
    // columns are inserted.
    A->count = n;
    for (std::int32_t k = 0; k < n; ++k) set_zero(sf_set(A, k), cc.unate_var_count);
    std::int32_t t = 0;
    for (std::int32_t i = 0; i < cd.size; ++i) {
        // A part that no cube lacks would give an empty column, so it gets none. The remaining
        // parts are numbered in part order, which is the order cover_of_unate relies on to map a
        // column back.
        if (cc.part_zero_count[static_cast<std::size_t>(i)] == 0) continue;
        if (t >= cc.unate_var_count) minimiser_assert_fail("c");
        for (std::int32_t k = 0; k < n; ++k)
            if (!set_contains(T[k], i) && !set_contains(T.cof(), i)) set_insert(sf_set(A, k), t);
        ++t;
    }
    return A;
}

set_family* cover_of_unate(const set_family* A) {
    const cube_desc& cd = cube_desc_state();
    const cube_counts& cc = cube_counts_state();
    std::vector<std::int32_t> map;
    for (std::int32_t v = 0; v < cd.num_vars; ++v)
        if (cc.var_is_unate[static_cast<std::size_t>(v)]) map.push_back(v);
    set_family* R = sf_create(A->count, cd.size);
    R->count = A->count;
    for (std::int32_t k = 0; k < A->count; ++k) {
        set q = set_ones(sf_set(R, k), cd.size);
        set_for_each(sf_set(A, k), [&](std::int32_t t) {
            const auto v = static_cast<std::size_t>(map[static_cast<std::size_t>(t)]);
            // Starting from the full cube, this strips the inactive parts of the variable and
            // leaves its active one. With the cubes 11- and 1-1, column 0 stands for value 0 of
            // the first input, so {0} becomes 0--.
            for (std::int32_t i = cd.var_first[v]; i <= cd.var_last[v]; ++i)
                if (cc.part_zero_count[static_cast<std::size_t>(i)] == 0) set_remove(q, i);
        });
    }
    return R;
}

set_family* unate_cover_complement(set_family* A) {
    for (set p : sf_sets(A)) set_size_word(p) = static_cast<set_word>(set_cardinality(p));
    // The two branches may overlap: for rows {0, 1} and {1, 2}, branching on column 0 gives {0,
    // 1}, {0, 2} and {1}. Dropping sets that contain another one removes {0, 1}.
    return sf_remove_containing(complement_step(A, nullptr));
}

set_family* unate_cover_complement_within(set_family* A, std::int64_t budget) {
    for (set p : sf_sets(A)) set_size_word(p) = static_cast<set_word>(set_cardinality(p));
    set_family* R = complement_step(A, &budget);
    if (budget < 0) {
        sf_release(R);
        return nullptr;
    }
    return sf_remove_containing(R);
}

set_family* pairwise_intersections(const set_family* A, const set_family* B, bool largest_only) {
    const std::int32_t n = A->sf_size;
    set_family* T = sf_create(block_size, n);
    set_family* saved = nullptr;
    std::int32_t best = 0;
    for (set a : sf_sets(A)) {
        for (set b : sf_sets(B)) {
            // The intersection is built in the first unused row and counted only when kept, so the
            // next pair overwrites a rejected one. A free row always exists because a full block
            // is replaced at once.
            set slot = set_zero(sf_set(T, T->count), n);
            if (!set_intersect_test(slot, a, b)) continue;
            if (largest_only) {
                const std::int32_t card = set_cardinality(slot);
                // A larger intersection makes everything gathered so far obsolete, both in the
                // block and in saved. It moves to row 0 and is counted below; one of equal size is
                // simply added.
                if (card > best) {
                    if (T->count != 0) set_assign(sf_set(T, 0), slot);
                    T->count = 0;
                    sf_release(saved);
                    saved = nullptr;
                    best = card;
                } else if (card < best) {
                    continue;
                }
            }
            ++T->count;
            if (T->count == T->capacity) {
                T = sf_remove_contained(T);
                saved = saved == nullptr ? T : sf_union_contain(saved, T);
                T = sf_create(block_size, n);
            }
        }
    }
    T = sf_remove_contained(T);
    return saved == nullptr ? T : sf_union_contain(saved, T);
}
