// crelo1/mincov.cpp: the minimum cover of a covering table.
//
// Greedy mode repeats: remove dominance (rows containing other rows,
// columns contained in other columns, essential columns), then take the
// column that the rows of an independent set weigh highest. Exact mode is a
// branch and bound: each node removes dominance, bounds the solution below
// by the size of an independent set of rows (no two share a column, so each
// needs a column of its own), splits the table into independent parts when
// it can, and otherwise branches on one column: with it (its rows gone) and
// without it (the column deleted). The search ends because every branch
// removes a column or rows.
#include "mincov.h"

#include <cstdio>
#include <numeric>

#include "contain.h"
#include "options.h"
#include "runstat.h"

namespace {

struct exact_search {
    std::int32_t nodes = 0;
    std::int32_t deepest = 0;
    std::int64_t start = 0;
    std::int32_t columns = 0;
};

exact_search& search() {
    static exact_search s;
    return s;
}

column_map identity_map(std::int32_t n) {
    column_map map(static_cast<std::size_t>(n));
    std::iota(map.begin(), map.end(), 0);
    return map;
}

// Rows of A holding no column of `columns`, or every row meeting it.
set_family* rows_by_meeting(const set_family* A, const_set columns, bool meeting) {
    set_family* R = sf_create(A->count, A->sf_size);
    for (set p : sf_sets(A))
        if (sets_disjoint(p, columns) != meeting) sf_add(R, p);
    return R;
}

void trace_new_best(const_set best, int level) {
    std::printf("# new best solution of %d at level %d\n# %s\n# ", set_cardinality(best), level,
                set_text(best).c_str());
    set_dump(stdout, best);
}

}  // namespace

mincov_search_stats mincov_last_search() { return {search().nodes, search().deepest}; }

set_family* rows_disjoint_from(const set_family* table, const_set columns) {
    return rows_by_meeting(table, columns, false);
}

set_family* rows_without_column(const set_family* table, std::int32_t k) {
    set_family* R = sf_create(table->count, table->sf_size);
    for (set p : sf_sets(table))
        if (!set_contains(p, k)) sf_add(R, p);
    return R;
}

set_family* delete_column(set_family* table, std::int32_t k) {
    for (set p : sf_sets(table)) set_remove(p, k);
    return table;
}

std::int32_t abs_select_restricted(const set_family* table, const_set restriction) {
    std::vector<std::int32_t> weight = sf_weighted_counts(table, restriction);
    std::int32_t best = -1;
    std::int32_t best_weight = 0;
    for (std::int32_t i = 0; i < table->sf_size; ++i) {
        if (weight[static_cast<std::size_t>(i)] > best_weight) {
            best = i;
            best_weight = weight[static_cast<std::size_t>(i)];
        }
    }
    if (best == -1) minimiser_fatal("abs_select_restricted: should not have best_var == -1");
    return best;
}

std::int32_t select_branch_column(const set_family* table, const_set rows) {
    set restriction = set_create(table->sf_size);
    set_for_each(rows,
                 [&](std::int32_t i) { set_unite(restriction, restriction, sf_set(table, i)); });
    std::int32_t column = abs_select_restricted(table, restriction);
    set_free(restriction);
    return column;
}

set_family* mc_remove_dominance(set_family* A, set select, column_map& map) {
    for (;;) {
        if (debug_on(debug_mincov1))
            std::printf("MC_REMOVE_DOMINANCE: size is %d by %d\n", A->count, A->sf_size);
        if (A->count == 0) return A;
        A = sf_remove_containing(A);
        A = sf_flip(A);
        A = sf_remove_contained_indexed(A, map);
        map.resize(static_cast<std::size_t>(A->count));
        A = sf_flip(A);
        set essential = set_create(A->sf_size);
        std::int32_t essentials = 0;
        for (set p : sf_sets(A)) {
            if (set_cardinality(p) == 1) {
                if (!set_implies(p, essential)) ++essentials;
                set_unite(essential, essential, p);
            }
        }
        if (debug_on(debug_mincov1))
            std::printf("MC_REMOVE_DOMINANCE: size is %d by %d with %d essentials\n", A->count,
                        A->sf_size, essentials);
        if (essentials == 0) {
            set_free(essential);
            return A;
        }
        set_family* rest = rows_disjoint_from(A, essential);
        set_for_each(essential,
                     [&](std::int32_t c) { set_insert(select, map[static_cast<std::size_t>(c)]); });
        set_free(essential);
        sf_release(A);
        A = rest;
    }
}

set mc_independent_set(const set_family* A, bool trace) {
    const std::int32_t m = A->count;
    // Compatibility: row i lists the rows sharing no column with row i.
    set_family* compatible = sf_create(m, m);
    compatible->count = m;
    for (std::int32_t i = 0; i < m; ++i) {
        set row = set_ones(sf_set(compatible, i), m);
        for (std::int32_t j = 0; j < m; ++j)
            if (!sets_disjoint(sf_set(A, i), sf_set(A, j))) set_remove(row, j);
    }
    set result = set_create(m);
    set active = set_ones(set_create(m), m);
    set candidates = set_create(m);
    while (!set_is_empty(active)) {
        std::int32_t most = -1;
        set_zero(candidates, m);
        set_for_each(active, [&](std::int32_t i) {
            std::int32_t c = set_common_count(sf_set(compatible, i), active);
            if (c > most) {
                most = c;
                set_zero(candidates, m);
            }
            if (c == most) set_insert(candidates, i);
        });
        std::int32_t chosen = -1;
        std::int32_t best = -1;
        set_for_each(candidates, [&](std::int32_t i) {
            std::int32_t c = set_common_count(sf_set(compatible, i), candidates);
            if (c > best) {
                best = c;
                chosen = i;
            }
        });
        set_insert(result, chosen);
        set_remove(active, chosen);
        set_intersect(active, active, sf_set(compatible, chosen));
    }
    if (trace)
        std::printf("MC_INDEPENDENT_SET: %d sets of size %d; %d are independent\n", A->count,
                    A->sf_size, set_cardinality(result));
    set_free(active);
    set_free(candidates);
    sf_release(compatible);
    return result;
}

set_family* mc_partition(set_family* A) {
    if (A->count == 0) return nullptr;
    set columns = set_clone(sf_set(A, 0), A->sf_size);
    std::vector<bool> absorbed(static_cast<std::size_t>(A->count), false);
    absorbed[0] = true;
    std::int32_t count = 1;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t i = 0; i < A->count; ++i) {
            if (absorbed[static_cast<std::size_t>(i)] || sets_disjoint(sf_set(A, i), columns))
                continue;
            set_unite(columns, columns, sf_set(A, i));
            absorbed[static_cast<std::size_t>(i)] = true;
            ++count;
            changed = true;
        }
    }
    set_free(columns);
    if (count == A->count) return nullptr;
    set_family* B = sf_create(A->count - count, A->sf_size);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < A->count; ++i) {
        set p = sf_set(A, i);
        if (absorbed[static_cast<std::size_t>(i)]) {
            if (kept != i) set_assign(sf_set(A, kept), p);
            ++kept;
        } else {
            sf_add(B, p);
        }
    }
    A->count = kept;
    if (debug_on(debug_mincov1)) std::printf("MC_PARTITION: Partition has %d sets\n", B->count);
    return B;
}

void absmin(set_family* A, set select, set best, column_map map, int level) {
    exact_search& s = search();
    const minimiser_options& o = crelo1_options();
    if (level < 99 && level > s.deepest) s.deepest = level;
    ++s.nodes;
    const bool trace = debug_on(debug_mincov) && level < o.mincov_trace_depth;
    if (trace)
        std::printf("# ABSMIN[%2d]: %3dx%3d %3d", level, A->count, A->sf_size,
                    set_cardinality(select));
    A = mc_remove_dominance(A, select, map);
    set independent = mc_independent_set(A, debug_on(debug_mincov1));
    const std::int32_t bound = set_cardinality(select) + set_cardinality(independent);
    if (trace)
        std::printf(" %3dx%3d %3d best=%3d bnd=%3d %12s ", A->count, A->sf_size,
                    set_cardinality(select), set_cardinality(best), bound,
                    seconds_text(clock_ms() - s.start).c_str());
    if (set_cardinality(best) <= bound) {
        if (trace) std::printf(" bounded\n");
    } else if (A->count == 0) {
        set_assign(best, select);
        if (trace) std::printf(" NEW BEST\n");
        if (debug_on(debug_mincov) && level < 100) trace_new_best(best, level);
    } else {
        set_family* B = o.mincov_split ? mc_partition(A) : nullptr;
        if (B != nullptr) {
            if (trace) std::printf("comp %d %d\n", A->count, B->count);
            set best1 = set_ones(set_create(s.columns), s.columns);
            set best2 = set_ones(set_create(s.columns), s.columns);
            absmin(B, set_create(s.columns), best1, map, 100);
            absmin(A, set_create(s.columns), best2, map, 100);
            A = nullptr;
            set_unite(select, select, best1);
            set_unite(select, select, best2);
            set_free(best1);
            set_free(best2);
            if (set_cardinality(select) < set_cardinality(best)) {
                set_assign(best, select);
                if (debug_on(debug_mincov) && level < 100) trace_new_best(best, level);
            }
        } else {
            const std::int32_t k = select_branch_column(A, independent);
            const std::int32_t column = map[static_cast<std::size_t>(k)];
            if (trace) std::printf("pick=%d\n", column);
            set with = set_clone(select, s.columns);
            set_insert(with, column);
            absmin(rows_without_column(A, k), with, best, map, level + 1);
            absmin(delete_column(A, k), set_clone(select, s.columns), best, std::move(map),
                   level + 1);
            A = nullptr;
        }
    }
    sf_release(A);
    set_free(independent);
    set_free(select);
}

set minimum_cover(const set_family* table, std::int32_t& bound) {
    const minimiser_options& o = crelo1_options();
    const std::int64_t start = o.pi ? clock_ms() : 0;
    const std::int32_t n = table->sf_size;
    bound = 0;
    if (table->count == 0) return set_create(n);
    for (set p : sf_sets(table))
        if (set_is_empty(p)) minimiser_fatal("mincov/minimum_cover: no set covering possible");
    set_family* A = sf_clone(table);
    set solution = set_create(n);
    column_map map = identity_map(n);
    if (o.exact_mode) {
        exact_search& s = search();
        s.start = clock_ms();
        s.columns = n;
        s.nodes = 0;
        s.deepest = 0;
        set best = set_ones(set_create(n), n);
        absmin(A, solution, best, std::move(map), 0);
        solution = best;
        bound = set_cardinality(best);
    } else {
        for (bool first = true; A->count > 0; first = false) {
            if (debug_on(debug_mincov))
                std::printf("# MINCOV: %dx%d %d", A->count, A->sf_size, set_cardinality(solution));
            A = mc_remove_dominance(A, solution, map);
            if (first) bound = set_cardinality(solution);
            if (debug_on(debug_mincov))
                std::printf(" %dx%d %d\n", A->count, A->sf_size, set_cardinality(solution));
            if (A->count == 0) break;
            set independent = mc_independent_set(A, debug_on(debug_mincov1));
            if (first) bound += set_cardinality(independent);
            const std::int32_t k = select_branch_column(A, independent);
            set_free(independent);
            set_insert(solution, map[static_cast<std::size_t>(k)]);
            set_family* rest = sf_create(A->count, A->sf_size);
            for (set p : sf_sets(A))
                if (!set_contains(p, k)) sf_add(rest, p);
            sf_release(A);
            A = rest;
        }
        sf_release(A);
    }
    if (debug_on(debug_mincov))
        std::printf("# MINCOV: sophisticated strategy yields %d with bound of %d\n",
                    set_cardinality(solution), bound);
    for (set p : sf_sets(table))
        if (sets_disjoint(p, solution))
            minimiser_fatal("mincov/minimum_cover: some set not covered!");
    if (o.pi) statistics_slot(stat_mincov).time_ms += clock_ms() - start;
    return solution;
}
