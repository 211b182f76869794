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

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <span>
#include <unordered_map>

#include "contain.h"
#include "options.h"
#include "rsort.h"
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

// ---- The greedy search on a sparse table ---------------------------------
//
// The greedy mode runs the same steps as on set families (dominance,
// essential columns, the independent set, the weighted column), on rows
// held as sorted column lists, with the rows meeting each column listed
// beside them. Every step gives the table, the order of its rows and
// columns and the choices that the steps on families give: the orders are
// total except between equal sets, and where equal columns meet the same
// record sort decides which one stays.

using column_list = std::vector<std::int32_t>;

struct sparse_table {
    std::int32_t columns = 0;
    std::vector<column_list> rows;
    // Per row: whether it changed since the last pass of
    // remove_containing_rows. Rows that did not contain none of each other:
    // they only lost rows beside them or had their columns renumbered.
    std::vector<char> changed;
};

// Keeps the rows i for which keep(i) holds, in their order, with the entry
// of each beside them in a parallel vector.
template <class Side, class Keep>
void keep_rows_with(std::vector<column_list>& rows, std::vector<Side>& side, Keep keep) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!keep(i)) continue;
        if (n != i) {
            rows[n] = std::move(rows[i]);
            side[n] = side[i];
        }
        ++n;
    }
    rows.resize(n);
    side.resize(n);
}

// Keeps the rows for which keep(row) holds, in their order.
template <class Keep>
void keep_rows(sparse_table& T, Keep keep) {
    keep_rows_with(T.rows, T.changed, [&](std::size_t i) { return keep(T.rows[i]); });
}

sparse_table sparse_of(const set_family* A) {
    sparse_table T;
    T.columns = A->sf_size;
    T.rows.resize(static_cast<std::size_t>(A->count));
    T.changed.assign(static_cast<std::size_t>(A->count), 1);
    for (std::int32_t i = 0; i < A->count; ++i)
        set_for_each(sf_set(A, i),
                     [&](std::int32_t c) { T.rows[static_cast<std::size_t>(i)].push_back(c); });
    return T;
}

// The order of two sets given as ascending lists when read as numbers
// (element i worth 2^i): -1 when a is larger, 1 when smaller, 0 when equal.
int value_descending(const column_list& a, const column_list& b) {
    auto ia = a.rbegin();
    auto ib = b.rbegin();
    for (; ia != a.rend() && ib != b.rend(); ++ia, ++ib)
        if (*ia != *ib) return *ia > *ib ? -1 : 1;
    if (ia != a.rend()) return -1;
    if (ib != b.rend()) return 1;
    return 0;
}

// True when the sorted list a is a subset of the sorted list b.
bool list_within(const column_list& a, const column_list& b) {
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// The rows meeting each column, in row order.
std::vector<column_list> rows_of_columns(const sparse_table& T) {
    std::vector<column_list> by_column(static_cast<std::size_t>(T.columns));
    for (std::size_t i = 0; i < T.rows.size(); ++i)
        for (std::int32_t c : T.rows[i])
            by_column[static_cast<std::size_t>(c)].push_back(static_cast<std::int32_t>(i));
    return by_column;
}

// The kept rows of remove_containing_rows, found again by their columns: a
// row with one column under that column, a larger one under its two rarest
// columns. A row inside row r is then listed under a column or a pair of
// columns of r, whichever of the two ways reads fewer lists.
class subset_index {
public:
    subset_index(std::int32_t columns, const std::vector<std::int32_t>& frequency)
        : columns_(columns),
          frequency_(frequency),
          singles_(static_cast<std::size_t>(columns)),
          by_rarest_(static_cast<std::size_t>(columns)) {}

    void add(const column_list& r, std::int32_t k) {
        if (r.empty()) return;
        std::int32_t a = r.front();
        std::int32_t b = -1;
        for (std::int32_t c : r) {
            if (c == a) continue;
            if (rarer(c, a)) {
                b = a;
                a = c;
            } else if (b < 0 || rarer(c, b)) {
                b = c;
            }
        }
        by_rarest_[static_cast<std::size_t>(a)].push_back(k);
        if (b < 0) {
            singles_[static_cast<std::size_t>(a)].push_back(k);
        } else {
            pairs_[key(a, b)].push_back(k);
        }
    }

    // Calls test(k) for the rows listed that may lie inside r, until it
    // returns true; returns whether it did.
    template <class Test>
    bool any_inside(const column_list& r, Test test) const {
        std::size_t by_column = 0;
        for (std::int32_t c : r) by_column += by_rarest_[static_cast<std::size_t>(c)].size();
        const std::size_t by_pair = r.size() * (r.size() - 1) / 2 + r.size();
        auto scan = [&](const column_list& list) {
            for (std::int32_t k : list)
                if (test(k)) return true;
            return false;
        };
        if (by_column <= by_pair || pairs_.empty()) {
            for (std::int32_t c : r)
                if (scan(by_rarest_[static_cast<std::size_t>(c)])) return true;
            return false;
        }
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (scan(singles_[static_cast<std::size_t>(r[i])])) return true;
            for (std::size_t j = i + 1; j < r.size(); ++j) {
                const auto it = pairs_.find(key(r[i], r[j]));
                if (it != pairs_.end() && scan(it->second)) return true;
            }
        }
        return false;
    }

private:
    bool rarer(std::int32_t x, std::int32_t y) const {
        const std::int32_t fx = frequency_[static_cast<std::size_t>(x)];
        const std::int32_t fy = frequency_[static_cast<std::size_t>(y)];
        return fx < fy || (fx == fy && x < y);
    }
    std::uint64_t key(std::int32_t x, std::int32_t y) const {
        if (x > y) std::swap(x, y);
        return static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(columns_) +
               static_cast<std::uint64_t>(y);
    }

    std::int32_t columns_;
    const std::vector<std::int32_t>& frequency_;
    std::vector<column_list> singles_;
    std::vector<column_list> by_rarest_;
    std::unordered_map<std::uint64_t, column_list> pairs_;
};

// sf_remove_containing: the distinct rows that contain no other row, the
// smaller first, equal sizes by increasing value. Two rows that have not
// changed contain none of each other, so an unchanged row is tested only
// against the changed ones.
void remove_containing_rows(sparse_table& T) {
    std::vector<std::int32_t> order(T.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::int32_t x, std::int32_t y) {
        const column_list& a = T.rows[static_cast<std::size_t>(x)];
        const column_list& b = T.rows[static_cast<std::size_t>(y)];
        if (a.size() != b.size()) return a.size() < b.size();
        return value_descending(a, b) > 0;
    });
    std::vector<column_list> rows;
    std::vector<char> changed;
    rows.reserve(order.size());
    changed.reserve(order.size());
    for (std::int32_t i : order) {
        column_list& r = T.rows[static_cast<std::size_t>(i)];
        const char c = T.changed[static_cast<std::size_t>(i)];
        if (!rows.empty() && rows.back() == r) {
            changed.back() = static_cast<char>(changed.back() | c);
            continue;
        }
        rows.push_back(std::move(r));
        changed.push_back(c);
    }
    // The subset tests run on bit masks of the kept rows.
    const std::size_t words = (static_cast<std::size_t>(T.columns) + 63) / 64;
    std::vector<std::int32_t> frequency(static_cast<std::size_t>(T.columns), 0);
    for (const column_list& r : rows)
        for (std::int32_t c : r) ++frequency[static_cast<std::size_t>(c)];
    subset_index all(T.columns, frequency);
    subset_index all_changed(T.columns, frequency);
    std::vector<std::uint64_t> masks;
    std::vector<std::uint64_t> mask(words);
    std::vector<std::size_t> sizes;
    T.rows.clear();
    T.changed.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        column_list& r = rows[i];
        std::fill(mask.begin(), mask.end(), 0);
        for (std::int32_t c : r)
            mask[static_cast<std::size_t>(c) / 64] |= std::uint64_t{1} << (c % 64);
        const bool contains = (changed[i] ? all : all_changed).any_inside(r, [&](std::int32_t k) {
            if (sizes[static_cast<std::size_t>(k)] >= r.size()) return false;
            const std::uint64_t* s = masks.data() + static_cast<std::size_t>(k) * words;
            for (std::size_t w = 0; w < words; ++w)
                if ((s[w] & ~mask[w]) != 0) return false;
            return true;
        });
        if (contains) continue;
        const auto k = static_cast<std::int32_t>(T.rows.size());
        all.add(r, k);
        if (changed[i]) all_changed.add(r, k);
        masks.insert(masks.end(), mask.begin(), mask.end());
        sizes.push_back(r.size());
        T.rows.push_back(std::move(r));
        T.changed.push_back(0);
    }
}

// The columns step of mc_remove_dominance: columns (as sets of rows)
// contained in a larger column go, equal columns leave the one the sort
// puts last; the others are renumbered in the order of the sort (larger
// first, equal sizes by decreasing value) and the map follows.
void remove_contained_columns(sparse_table& T, column_map& map) {
    const std::vector<column_list> by_column = rows_of_columns(T);
    std::vector<std::int32_t> order(static_cast<std::size_t>(T.columns));
    std::iota(order.begin(), order.end(), 0);
    auto compare = [&](const std::int32_t* a, const std::int32_t* b) {
        const column_list& x = by_column[static_cast<std::size_t>(*a)];
        const column_list& y = by_column[static_cast<std::size_t>(*b)];
        if (x.size() != y.size()) return x.size() > y.size() ? -1 : 1;
        return value_descending(x, y);
    };
    record_sort_typed(order.data(), order.size(), compare);
    std::vector<std::int32_t> kept;
    kept.reserve(order.size());
    for (std::int32_t c : order) {
        if (!kept.empty() && compare(&kept.back(), &c) == 0) {
            kept.back() = c;  // the later one of the run stays
            continue;
        }
        kept.push_back(c);
    }
    // A column inside a larger one holds every row of it; the larger one is
    // a column of each of those rows, so the shortest row names the
    // candidates.
    std::vector<std::int32_t> survivors;
    survivors.reserve(kept.size());
    for (std::int32_t x : kept) {
        const column_list& rx = by_column[static_cast<std::size_t>(x)];
        bool inside = false;
        if (rx.empty()) {
            for (std::int32_t y : kept)
                if (!by_column[static_cast<std::size_t>(y)].empty()) inside = true;
        } else {
            const column_list* shortest = &T.rows[static_cast<std::size_t>(rx.front())];
            for (std::int32_t r : rx)
                if (T.rows[static_cast<std::size_t>(r)].size() < shortest->size())
                    shortest = &T.rows[static_cast<std::size_t>(r)];
            for (std::int32_t y : *shortest) {
                const column_list& ry = by_column[static_cast<std::size_t>(y)];
                if (y != x && ry.size() > rx.size() && list_within(rx, ry)) {
                    inside = true;
                    break;
                }
            }
        }
        if (!inside) survivors.push_back(x);
    }
    column_map moved(survivors.size());
    for (std::size_t t = 0; t < survivors.size(); ++t)
        moved[t] = map[static_cast<std::size_t>(survivors[t])];
    map.swap(moved);
    std::vector<std::size_t> before(T.rows.size());
    for (std::size_t r = 0; r < T.rows.size(); ++r) {
        before[r] = T.rows[r].size();
        T.rows[r].clear();
    }
    for (std::size_t t = 0; t < survivors.size(); ++t)
        for (std::int32_t r : by_column[static_cast<std::size_t>(survivors[t])])
            T.rows[static_cast<std::size_t>(r)].push_back(static_cast<std::int32_t>(t));
    for (std::size_t r = 0; r < T.rows.size(); ++r)
        if (T.rows[r].size() < before[r]) T.changed[r] = 1;
    T.columns = static_cast<std::int32_t>(survivors.size());
}

// mc_remove_dominance on a sparse table.
void remove_dominance(sparse_table& T, set select, column_map& map) {
    for (;;) {
        if (debug_on(debug_mincov1))
            std::printf("MC_REMOVE_DOMINANCE: size is %d by %d\n", static_cast<int>(T.rows.size()),
                        T.columns);
        if (T.rows.empty()) return;
        remove_containing_rows(T);
        remove_contained_columns(T, map);
        std::vector<char> essential(static_cast<std::size_t>(T.columns), 0);
        std::int32_t essentials = 0;
        for (const column_list& r : T.rows) {
            if (r.size() != 1) continue;
            char& e = essential[static_cast<std::size_t>(r.front())];
            if (!e) ++essentials;
            e = 1;
        }
        if (debug_on(debug_mincov1))
            std::printf("MC_REMOVE_DOMINANCE: size is %d by %d with %d essentials\n",
                        static_cast<int>(T.rows.size()), T.columns, essentials);
        if (essentials == 0) return;
        keep_rows(T, [&](const column_list& r) {
            for (std::int32_t c : r)
                if (essential[static_cast<std::size_t>(c)]) return false;
            return true;
        });
        for (std::int32_t c = 0; c < T.columns; ++c)
            if (essential[static_cast<std::size_t>(c)])
                set_insert(select, map[static_cast<std::size_t>(c)]);
    }
}

// mc_independent_set on a sparse table, as row numbers. Row i's neighbours
// are the rows sharing a column with it (itself among them); the rows
// compatible with i are the others. The greedy choice takes the active rows
// with the fewest active neighbours (the most compatible ones), then among
// them the one with the fewest neighbours among these candidates, the
// first on ties; it and its neighbours leave the active rows.
std::vector<std::int32_t> independent_rows(const sparse_table& T, bool trace) {
    const auto m = static_cast<std::int32_t>(T.rows.size());
    const std::vector<column_list> by_column = rows_of_columns(T);
    std::vector<std::int32_t> stamp(static_cast<std::size_t>(m), -1);
    std::int32_t clock = 0;
    // Calls f(j) for every neighbour j of row i, once each.
    auto for_neighbours = [&](std::int32_t i, auto&& f) {
        const std::int32_t now = clock++;
        for (std::int32_t c : T.rows[static_cast<std::size_t>(i)]) {
            for (std::int32_t j : by_column[static_cast<std::size_t>(c)]) {
                std::int32_t& st = stamp[static_cast<std::size_t>(j)];
                if (st == now) continue;
                st = now;
                f(j);
            }
        }
    };
    // Each row's neighbours counted within a set of rows, by whichever way
    // reads less: the rows of its columns one by one, or the union of bit
    // masks of the rows meeting each of its columns.
    const std::size_t words = (static_cast<std::size_t>(m) + 63) / 64;
    std::vector<std::uint64_t> meeting(static_cast<std::size_t>(T.columns) * words, 0);
    for (std::int32_t c = 0; c < T.columns; ++c)
        for (std::int32_t j : by_column[static_cast<std::size_t>(c)])
            meeting[static_cast<std::size_t>(c) * words + static_cast<std::size_t>(j) / 64] |=
                std::uint64_t{1} << (j % 64);
    std::vector<std::size_t> listed(static_cast<std::size_t>(m), 0);
    for (std::int32_t i = 0; i < m; ++i)
        for (std::int32_t c : T.rows[static_cast<std::size_t>(i)])
            listed[static_cast<std::size_t>(i)] += by_column[static_cast<std::size_t>(c)].size();
    auto masked_cost = [&](std::int32_t i) {
        return T.rows[static_cast<std::size_t>(i)].size() * words;
    };
    std::vector<std::uint64_t> neighbours(words);
    auto count_within = [&](std::int32_t i, const std::vector<char>& in,
                            const std::vector<std::uint64_t>& in_bits) {
        std::int32_t count = 0;
        if (listed[static_cast<std::size_t>(i)] <= masked_cost(i)) {
            for_neighbours(i, [&](std::int32_t j) { count += in[static_cast<std::size_t>(j)]; });
            return count;
        }
        std::fill(neighbours.begin(), neighbours.end(), 0);
        for (std::int32_t c : T.rows[static_cast<std::size_t>(i)]) {
            const std::uint64_t* col = meeting.data() + static_cast<std::size_t>(c) * words;
            for (std::size_t w = 0; w < words; ++w) neighbours[w] |= col[w];
        }
        for (std::size_t w = 0; w < words; ++w) count += std::popcount(neighbours[w] & in_bits[w]);
        return count;
    };
    auto set_bit = [](std::vector<std::uint64_t>& bits, std::int32_t j, bool on) {
        const std::uint64_t b = std::uint64_t{1} << (j % 64);
        std::uint64_t& w = bits[static_cast<std::size_t>(j) / 64];
        w = on ? (w | b) : (w & ~b);
    };
    std::vector<char> active(static_cast<std::size_t>(m), 1);
    std::vector<std::uint64_t> active_bits(words, 0);
    for (std::int32_t i = 0; i < m; ++i) set_bit(active_bits, i, true);
    std::vector<std::int32_t> degree(static_cast<std::size_t>(m), 0);
    for (std::int32_t i = 0; i < m; ++i)
        degree[static_cast<std::size_t>(i)] = count_within(i, active, active_bits);
    std::int32_t active_count = m;
    std::vector<std::int32_t> result;
    std::vector<std::int32_t> candidates;
    std::vector<char> is_candidate(static_cast<std::size_t>(m), 0);
    std::vector<std::uint64_t> candidate_bits(words, 0);
    while (active_count > 0) {
        std::int32_t fewest = 0x7fffffff;
        candidates.clear();
        for (std::int32_t i = 0; i < m; ++i) {
            if (!active[static_cast<std::size_t>(i)]) continue;
            const std::int32_t d = degree[static_cast<std::size_t>(i)];
            if (d < fewest) {
                fewest = d;
                candidates.clear();
            }
            if (d == fewest) candidates.push_back(i);
        }
        for (std::int32_t i : candidates) {
            is_candidate[static_cast<std::size_t>(i)] = 1;
            set_bit(candidate_bits, i, true);
        }
        std::int32_t chosen = -1;
        std::int32_t chosen_meets = 0x7fffffff;
        for (std::int32_t i : candidates) {
            const std::int32_t meets = count_within(i, is_candidate, candidate_bits);
            if (meets < chosen_meets) {
                chosen = i;
                chosen_meets = meets;
            }
        }
        for (std::int32_t i : candidates) {
            is_candidate[static_cast<std::size_t>(i)] = 0;
            set_bit(candidate_bits, i, false);
        }
        result.push_back(chosen);
        std::vector<std::int32_t> leaving;
        for_neighbours(chosen, [&](std::int32_t j) {
            if (active[static_cast<std::size_t>(j)]) leaving.push_back(j);
        });
        std::size_t by_leaving = 0;
        for (std::int32_t x : leaving) {
            active[static_cast<std::size_t>(x)] = 0;
            set_bit(active_bits, x, false);
            --active_count;
            by_leaving += listed[static_cast<std::size_t>(x)];
        }
        // The degrees of the active rows: less the leaving neighbours, or
        // counted again among the active rows.
        std::size_t by_counting = 0;
        for (std::int32_t i = 0; i < m; ++i)
            if (active[static_cast<std::size_t>(i)])
                by_counting += std::min(listed[static_cast<std::size_t>(i)], masked_cost(i));
        if (by_leaving <= by_counting) {
            for (std::int32_t x : leaving)
                for_neighbours(x, [&](std::int32_t j) { --degree[static_cast<std::size_t>(j)]; });
        } else {
            for (std::int32_t i = 0; i < m; ++i)
                if (active[static_cast<std::size_t>(i)])
                    degree[static_cast<std::size_t>(i)] = count_within(i, active, active_bits);
        }
    }
    std::sort(result.begin(), result.end());
    if (trace)
        std::printf("MC_INDEPENDENT_SET: %d sets of size %d; %d are independent\n", m, T.columns,
                    static_cast<int>(result.size()));
    return result;
}

// select_branch_column on a sparse table: the column of the rows listed
// with the largest weight, each row giving its columns 1024 / (columns -
// 1); the lowest on ties.
std::int32_t branch_column(const sparse_table& T, const std::vector<std::int32_t>& listed) {
    std::vector<char> inside(static_cast<std::size_t>(T.columns), 0);
    for (std::int32_t i : listed)
        for (std::int32_t c : T.rows[static_cast<std::size_t>(i)])
            inside[static_cast<std::size_t>(c)] = 1;
    std::vector<std::int32_t> weight(static_cast<std::size_t>(T.columns), 0);
    for (const column_list& r : T.rows) {
        const std::int32_t w = 1024 / (static_cast<std::int32_t>(r.size()) - 1);
        for (std::int32_t c : r)
            if (inside[static_cast<std::size_t>(c)]) weight[static_cast<std::size_t>(c)] += w;
    }
    std::int32_t best = -1;
    std::int32_t best_weight = 0;
    for (std::int32_t c = 0; c < T.columns; ++c) {
        if (weight[static_cast<std::size_t>(c)] > best_weight) {
            best = c;
            best_weight = weight[static_cast<std::size_t>(c)];
        }
    }
    if (best == -1) minimiser_fatal("abs_select_restricted: should not have best_var == -1");
    return best;
}

// The greedy mode of minimum_cover.
void greedy_cover(const set_family* table, set solution, std::int32_t& bound) {
    sparse_table A = sparse_of(table);
    column_map map = identity_map(table->sf_size);
    for (bool first = true; !A.rows.empty(); first = false) {
        if (debug_on(debug_mincov))
            std::printf("# MINCOV: %dx%d %d", static_cast<int>(A.rows.size()), A.columns,
                        set_cardinality(solution));
        remove_dominance(A, solution, map);
        if (first) bound = set_cardinality(solution);
        if (debug_on(debug_mincov))
            std::printf(" %dx%d %d\n", static_cast<int>(A.rows.size()), A.columns,
                        set_cardinality(solution));
        if (A.rows.empty()) break;
        const std::vector<std::int32_t> independent = independent_rows(A, debug_on(debug_mincov1));
        if (first) bound += static_cast<std::int32_t>(independent.size());
        const std::int32_t k = branch_column(A, independent);
        set_insert(solution, map[static_cast<std::size_t>(k)]);
        keep_rows(A,
                  [&](const column_list& r) { return !std::binary_search(r.begin(), r.end(), k); });
    }
}

// ---- The exact search ---------------------------------------------------
//
// A node reduces its table (essential columns, rows containing other rows,
// columns inside other columns), bounds the solution below by a Lagrangian
// relaxation (row multipliers improved by subgradient steps and handed on
// to the children), removes or takes the columns whose reduced cost alone
// decides them, solves independent parts one by one, tries a greedy cover
// guided by the reduced costs, and otherwise branches on the column of
// least reduced cost: with it, then without it. A node looks only for
// covers smaller than its limit, so every bound prunes against the best
// cover known. Bounds are rounded up with a margin that is larger than the
// rounding error of the sums, so a rounding error can only weaken them.

// Below the limit minus this margin, a bound counts as below the limit.
constexpr double bound_margin = 1e-7;

std::int32_t bound_of(double lagrangian) {
    return static_cast<std::int32_t>(std::ceil(lagrangian - bound_margin));
}

// Rows over the columns of the initial table, each with its multiplier.
struct exact_table {
    std::vector<column_list> rows;
    std::vector<double> weight;
};

// Keeps the rows i of T for which keep(i) holds, in their order.
template <class Keep>
void keep_exact_rows(exact_table& T, Keep keep) {
    keep_rows_with(T.rows, T.weight, keep);
}

// The table with its columns numbered 0 .. columns - 1, its rows and the
// rows of each column in one array each.
struct local_table {
    std::vector<std::int32_t> initial;  // local column -> initial column
    std::vector<std::int32_t> row_start;
    std::vector<std::int32_t> row_columns;
    std::vector<std::int32_t> column_start;
    std::vector<std::int32_t> column_rows;

    [[nodiscard]] std::size_t row_count() const { return row_start.size() - 1; }
    [[nodiscard]] std::span<const std::int32_t> row(std::size_t i) const {
        return {row_columns.data() + row_start[i], row_columns.data() + row_start[i + 1]};
    }
    [[nodiscard]] std::span<const std::int32_t> column(std::size_t c) const {
        return {column_rows.data() + column_start[c], column_rows.data() + column_start[c + 1]};
    }
};

// Steps, the steps without progress before the step halves, the first
// step's scale.
struct subgradient_plan {
    int iterations;
    int patience;
    double scale;
};

constexpr subgradient_plan root_plan{2000, 50, 1.0};
constexpr subgradient_plan node_plan{60, 10, 0.5};

class exact_cover_search {
public:
    explicit exact_cover_search(std::int32_t columns)
        : local_of_(static_cast<std::size_t>(columns), -1) {}

    // A smallest cover of T with fewer than `limit` columns, into `out`
    // (initial column numbers); false when there is none.
    bool solve(exact_table T, std::int32_t limit, std::int32_t level, std::int32_t selected,
               column_list& out, bool root = false);
    // A cover found by the greedy rule (initial column numbers).
    column_list first_cover(const exact_table& T);
    // A lower bound on the size of a cover of T, from multipliers improved
    // towards `target` and left in T.
    std::int32_t lower_bound(exact_table& T, std::int32_t target);

private:
    local_table localise(const exact_table& T);
    bool reduce(exact_table& T, column_list& forced);
    static bool remove_containing(exact_table& T, const local_table& V);
    static bool remove_contained_columns(exact_table& T, const local_table& V);
    static double lagrangian(const local_table& V, std::vector<double>& u, std::vector<double>& rc,
                             std::int32_t& target, const subgradient_plan& plan,
                             const std::function<void(const std::vector<double>&)>* costs);
    static column_list greedy(const local_table& V, const std::vector<double>& rc,
                              const std::vector<double>* weight);
    bool split(const exact_table& T, const local_table& V, const std::vector<double>& rc,
               std::int32_t limit, std::int32_t level, std::int32_t selected, column_list& out,
               bool& found);

    std::vector<std::int32_t> local_of_;
};

local_table exact_cover_search::localise(const exact_table& T) {
    local_table V;
    const std::size_t m = T.rows.size();
    V.row_start.resize(m + 1);
    std::vector<std::int32_t> counts;
    for (std::size_t i = 0; i < m; ++i) {
        V.row_start[i] = static_cast<std::int32_t>(V.row_columns.size());
        for (std::int32_t c : T.rows[i]) {
            std::int32_t& l = local_of_[static_cast<std::size_t>(c)];
            if (l < 0) {
                l = static_cast<std::int32_t>(V.initial.size());
                V.initial.push_back(c);
                counts.push_back(0);
            }
            V.row_columns.push_back(l);
            ++counts[static_cast<std::size_t>(l)];
        }
    }
    V.row_start[m] = static_cast<std::int32_t>(V.row_columns.size());
    for (std::int32_t c : V.initial) local_of_[static_cast<std::size_t>(c)] = -1;
    const std::size_t n = V.initial.size();
    V.column_start.resize(n + 1);
    V.column_start[0] = 0;
    for (std::size_t c = 0; c < n; ++c) V.column_start[c + 1] = V.column_start[c] + counts[c];
    V.column_rows.resize(V.row_columns.size());
    std::copy(V.column_start.begin(), V.column_start.end() - 1, counts.begin());
    for (std::size_t i = 0; i < m; ++i)
        for (std::int32_t l : V.row(i))
            V.column_rows[static_cast<std::size_t>(counts[static_cast<std::size_t>(l)]++)] =
                static_cast<std::int32_t>(i);
    return V;
}

column_list exact_cover_search::first_cover(const exact_table& T) {
    const local_table V = localise(T);
    std::vector<double> rc(V.initial.size(), 1.0);
    for (std::size_t i = 0; i < V.row_count(); ++i)
        for (std::int32_t c : V.row(i)) rc[static_cast<std::size_t>(c)] -= T.weight[i];
    column_list cover;
    for (std::int32_t c : greedy(V, rc, nullptr))
        cover.push_back(V.initial[static_cast<std::size_t>(c)]);
    return cover;
}

std::int32_t exact_cover_search::lower_bound(exact_table& T, std::int32_t target) {
    ++search().nodes;
    const local_table V = localise(T);
    std::vector<double> rc;
    return bound_of(lagrangian(V, T.weight, rc, target, root_plan, nullptr));
}

// Rows containing another row go (one of equal rows stays).
bool exact_cover_search::remove_containing(exact_table& T, const local_table& V) {
    const std::size_t m = T.rows.size();
    const std::size_t words = (m + 63) / 64;
    std::vector<std::uint64_t> meeting(V.initial.size() * words, 0);
    for (std::size_t c = 0; c < V.initial.size(); ++c)
        for (std::int32_t i : V.column(c))
            meeting[c * words + static_cast<std::size_t>(i) / 64] |= std::uint64_t{1} << (i % 64);
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return T.rows[a].size() < T.rows[b].size();
    });
    std::vector<char> gone(m, 0);
    std::vector<std::uint64_t> within(words);
    bool removed = false;
    for (std::size_t i : order) {
        if (gone[i]) continue;
        const std::span<const std::int32_t> r = V.row(i);
        const std::uint64_t* first = meeting.data() + static_cast<std::size_t>(r.front()) * words;
        std::copy(first, first + words, within.begin());
        within[i / 64] &= ~(std::uint64_t{1} << (i % 64));
        for (std::size_t k = 1; k < r.size(); ++k) {
            const std::uint64_t* bits = meeting.data() + static_cast<std::size_t>(r[k]) * words;
            for (std::size_t w = 0; w < words; ++w) within[w] &= bits[w];
        }
        for (std::size_t w = 0; w < words; ++w)
            for (std::uint64_t b = within[w]; b != 0; b &= b - 1) {
                const std::size_t k = w * 64 + static_cast<std::size_t>(std::countr_zero(b));
                if (!gone[k]) {
                    gone[k] = 1;
                    removed = true;
                }
            }
    }
    if (!removed) return false;
    keep_exact_rows(T, [&](std::size_t i) { return !gone[i]; });
    return true;
}

// Columns whose rows all hold another column go (one of equal columns
// stays): a cover keeps its size with the other column in their place.
bool exact_cover_search::remove_contained_columns(exact_table& T, const local_table& V) {
    const std::size_t n = V.initial.size();
    const std::size_t words = (n + 63) / 64;
    std::vector<std::uint64_t> row_bits(T.rows.size() * words, 0);
    for (std::size_t i = 0; i < V.row_count(); ++i)
        for (std::int32_t c : V.row(i))
            row_bits[i * words + static_cast<std::size_t>(c) / 64] |= std::uint64_t{1} << (c % 64);
    std::vector<std::uint64_t> alive(words, 0);
    for (std::size_t c = 0; c < n; ++c) alive[c / 64] |= std::uint64_t{1} << (c % 64);
    std::vector<std::uint64_t> beside(words);
    bool removed = false;
    for (std::size_t c = 0; c < n; ++c) {
        std::copy(alive.begin(), alive.end(), beside.begin());
        beside[c / 64] &= ~(std::uint64_t{1} << (c % 64));
        bool any = true;
        for (std::int32_t i : V.column(c)) {
            const std::uint64_t* r = row_bits.data() + static_cast<std::size_t>(i) * words;
            any = false;
            for (std::size_t w = 0; w < words; ++w) {
                beside[w] &= r[w];
                any = any || beside[w] != 0;
            }
            if (!any) break;
        }
        if (!any) continue;
        alive[c / 64] &= ~(std::uint64_t{1} << (c % 64));
        removed = true;
    }
    if (!removed) return false;
    for (std::size_t i = 0; i < T.rows.size(); ++i) {
        column_list kept;
        for (std::int32_t c : V.row(i))
            if ((alive[static_cast<std::size_t>(c) / 64] >> (c % 64)) & 1)
                kept.push_back(V.initial[static_cast<std::size_t>(c)]);
        T.rows[i] = std::move(kept);
    }
    return true;
}

// Reduces T; the essential columns found are added to `forced`. Returns
// false when a row has no column left.
bool exact_cover_search::reduce(exact_table& T, column_list& forced) {
    for (;;) {
        column_list essential;
        for (const column_list& r : T.rows) {
            if (r.empty()) return false;
            if (r.size() == 1) essential.push_back(r.front());
        }
        if (!essential.empty()) {
            std::sort(essential.begin(), essential.end());
            essential.erase(std::unique(essential.begin(), essential.end()), essential.end());
            forced.insert(forced.end(), essential.begin(), essential.end());
            keep_exact_rows(T, [&](std::size_t i) {
                for (std::int32_t c : T.rows[i])
                    if (std::binary_search(essential.begin(), essential.end(), c)) return false;
                return true;
            });
            continue;
        }
        if (remove_containing(T, localise(T))) continue;
        if (!remove_contained_columns(T, localise(T))) return true;
    }
}

// Improves the multipliers u by subgradient steps towards `target` (the
// size to beat); returns the best Lagrangian value, leaves its multipliers
// in u and its reduced costs in rc. The step halves after `patience` steps
// without a better value; the search stops once the bound reaches the
// target. Every tenth step `costs` (when given) sees the reduced costs and
// may lower the target.
double exact_cover_search::lagrangian(
    const local_table& V, std::vector<double>& u, std::vector<double>& rc, std::int32_t& target,
    const subgradient_plan& plan, const std::function<void(const std::vector<double>&)>* costs) {
    const std::size_t m = V.row_count();
    const std::size_t n = V.initial.size();
    auto evaluate = [&](const std::vector<double>& w) {
        rc.assign(n, 1.0);
        double value = 0;
        for (std::size_t i = 0; i < m; ++i) {
            value += w[i];
            for (std::int32_t c : V.row(i)) rc[static_cast<std::size_t>(c)] -= w[i];
        }
        for (double r : rc) value += std::min(0.0, r);
        return value;
    };
    std::vector<double> best_u = u;
    double best = evaluate(u);
    double step_scale = plan.scale;
    int stalled = 0;
    std::vector<double> g(m);
    double value = best;
    for (int it = 0; it < plan.iterations && bound_of(best) < target; ++it) {
        if (costs != nullptr && it % 10 == 0) (*costs)(rc);
        double norm = 0;
        for (std::size_t i = 0; i < m; ++i) {
            double gi = 1;
            for (std::int32_t c : V.row(i))
                if (rc[static_cast<std::size_t>(c)] < 0) gi -= 1;
            if (u[i] <= 0 && gi < 0) gi = 0;
            g[i] = gi;
            norm += gi * gi;
        }
        if (norm == 0) break;
        const double step = step_scale * (static_cast<double>(target) - value) / norm;
        for (std::size_t i = 0; i < m; ++i) u[i] = std::max(0.0, u[i] + step * g[i]);
        value = evaluate(u);
        if (value > best + 1e-9) {
            best = value;
            best_u = u;
            stalled = 0;
        } else if (++stalled >= plan.patience) {
            step_scale /= 2;
            stalled = 0;
            if (step_scale < 1e-3) break;
        }
    }
    u = best_u;
    return evaluate(u);
}

// A cover by the greedy rule: the column meeting most uncovered rows (the
// smaller reduced cost on ties) or, given row weights, the largest weight
// of uncovered rows; then without its redundant columns (the largest
// reduced cost leaving first). Local column numbers.
constexpr double weight_floor = 1e-3;

column_list exact_cover_search::greedy(const local_table& V, const std::vector<double>& rc,
                                       const std::vector<double>* weight) {
    const std::size_t m = V.row_count();
    const std::size_t n = V.initial.size();
    std::vector<std::int32_t> covers(m, 0);
    // Per column: the uncovered rows it meets, and their weights.
    std::vector<std::int32_t> uncovered_in(n, 0);
    std::vector<double> weight_in(n, 0);
    for (std::size_t c = 0; c < n; ++c) {
        uncovered_in[c] = static_cast<std::int32_t>(V.column(c).size());
        if (weight != nullptr)
            for (std::int32_t i : V.column(c))
                weight_in[c] += (*weight)[static_cast<std::size_t>(i)] + weight_floor;
    }
    std::vector<char> in(n, 0);
    column_list chosen;
    std::size_t left = m;
    auto take = [&](std::size_t c) {
        in[c] = 1;
        chosen.push_back(static_cast<std::int32_t>(c));
        for (std::int32_t i : V.column(c)) {
            if (covers[static_cast<std::size_t>(i)]++ != 0) continue;
            --left;
            const double w =
                weight != nullptr ? (*weight)[static_cast<std::size_t>(i)] + weight_floor : 0;
            for (std::int32_t d : V.row(static_cast<std::size_t>(i))) {
                --uncovered_in[static_cast<std::size_t>(d)];
                weight_in[static_cast<std::size_t>(d)] -= w;
            }
        }
    };
    while (left > 0) {
        std::size_t pick = n;
        for (std::size_t c = 0; c < n; ++c) {
            if (in[c] || uncovered_in[c] == 0) continue;
            if (pick == n) {
                pick = c;
            } else if (weight != nullptr) {
                if (weight_in[c] > weight_in[pick] + 1e-12) pick = c;
            } else if (uncovered_in[c] > uncovered_in[pick] ||
                       (uncovered_in[c] == uncovered_in[pick] && rc[c] < rc[pick])) {
                pick = c;
            }
        }
        take(pick);
    }
    std::vector<std::int32_t> order = chosen;
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return rc[static_cast<std::size_t>(a)] > rc[static_cast<std::size_t>(b)];
    });
    column_list kept;
    for (std::int32_t c : order) {
        bool needed = false;
        for (std::int32_t i : V.column(static_cast<std::size_t>(c)))
            if (covers[static_cast<std::size_t>(i)] == 1) needed = true;
        if (needed) {
            kept.push_back(c);
            continue;
        }
        for (std::int32_t i : V.column(static_cast<std::size_t>(c)))
            --covers[static_cast<std::size_t>(i)];
    }
    return kept;
}

// When T falls into parts that share no column, solves each part on its
// own and returns true (`found` tells whether a cover below the limit
// came out); false when T is connected.
bool exact_cover_search::split(const exact_table& T, const local_table& V,
                               const std::vector<double>& rc, std::int32_t limit,
                               std::int32_t level, std::int32_t selected, column_list& out,
                               bool& found) {
    const std::size_t n = V.initial.size();
    std::vector<std::int32_t> part(n, -1);
    std::int32_t parts = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (part[start] >= 0) continue;
        std::vector<std::int32_t> stack{static_cast<std::int32_t>(start)};
        part[start] = parts;
        while (!stack.empty()) {
            const std::int32_t c = stack.back();
            stack.pop_back();
            for (std::int32_t i : V.column(static_cast<std::size_t>(c)))
                for (std::int32_t d : V.row(static_cast<std::size_t>(i)))
                    if (part[static_cast<std::size_t>(d)] < 0) {
                        part[static_cast<std::size_t>(d)] = parts;
                        stack.push_back(d);
                    }
        }
        ++parts;
    }
    if (parts < 2) return false;
    std::vector<exact_table> tables(static_cast<std::size_t>(parts));
    std::vector<double> value(static_cast<std::size_t>(parts), 0);
    for (std::size_t i = 0; i < T.rows.size(); ++i) {
        const auto p = static_cast<std::size_t>(part[static_cast<std::size_t>(V.row(i).front())]);
        tables[p].rows.push_back(T.rows[i]);
        tables[p].weight.push_back(T.weight[i]);
        value[p] += T.weight[i];
    }
    for (std::size_t c = 0; c < n; ++c)
        value[static_cast<std::size_t>(part[c])] += std::min(0.0, rc[c]);
    std::vector<std::int32_t> lower(static_cast<std::size_t>(parts));
    std::int32_t total = 0;
    for (std::size_t p = 0; p < lower.size(); ++p) {
        lower[p] = std::max<std::int32_t>(1, bound_of(value[p]));
        total += lower[p];
    }
    found = false;
    if (total >= limit) return true;
    std::vector<std::size_t> order(lower.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return tables[a].rows.size() < tables[b].rows.size();
    });
    column_list all;
    for (std::size_t p : order) {
        total -= lower[p];
        column_list cover;
        if (!solve(std::move(tables[p]), limit - total - static_cast<std::int32_t>(all.size()),
                   level, selected + static_cast<std::int32_t>(all.size()), cover, true))
            return true;
        all.insert(all.end(), cover.begin(), cover.end());
    }
    out = std::move(all);
    found = true;
    return true;
}

bool exact_cover_search::solve(exact_table T, std::int32_t limit, std::int32_t level,
                               std::int32_t selected, column_list& out, bool root) {
    exact_search& s = search();
    const minimiser_options& o = crelo1_options();
    if (level < 99 && level > s.deepest) s.deepest = level;
    ++s.nodes;
    const bool trace = debug_on(debug_mincov) && level < o.mincov_trace_depth;
    if (trace) {
        const local_table V = localise(T);
        std::printf("# ABSMIN[%2d]: %3dx%3d %3d", level, static_cast<int>(V.row_count()),
                    static_cast<int>(V.initial.size()), selected);
    }
    column_list forced;
    local_table V;
    std::vector<double> rc;
    std::int32_t bound = 0;
    // A cover below the limit found by the first node's greedy covers,
    // with the columns forced before it.
    column_list heuristic;
    column_list heuristic_forced;
    auto fallback = [&]() {
        if (heuristic.empty()) return false;
        out = std::move(heuristic_forced);
        out.insert(out.end(), heuristic.begin(), heuristic.end());
        return true;
    };
    for (;;) {
        if (!reduce(T, forced) || static_cast<std::int32_t>(forced.size()) >= limit) {
            if (trace) std::printf(" bounded\n");
            return fallback();
        }
        if (T.rows.empty()) {
            if (trace) std::printf(" NEW BEST\n");
            out = std::move(forced);
            return true;
        }
        std::int32_t room = limit - static_cast<std::int32_t>(forced.size());
        V = localise(T);
        // The first node tries a greedy cover on the reduced costs as the
        // multipliers improve.
        const std::function<void(const std::vector<double>&)> costs =
            [&](const std::vector<double>& r) {
                for (const std::vector<double>* w :
                     std::array<const std::vector<double>*, 2>{&T.weight, nullptr}) {
                    const column_list g = greedy(V, r, w);
                    if (static_cast<std::int32_t>(g.size()) >= room) continue;
                    room = static_cast<std::int32_t>(g.size());
                    heuristic.clear();
                    for (std::int32_t c : g)
                        heuristic.push_back(V.initial[static_cast<std::size_t>(c)]);
                    heuristic_forced = forced;
                }
            };
        const double value = lagrangian(V, T.weight, rc, room, root ? root_plan : node_plan,
                                        root ? &costs : nullptr);
        if (!heuristic.empty()) limit = room + static_cast<std::int32_t>(forced.size());
        bound = bound_of(value);
        if (bound >= room) break;
        // A column whose reduced cost alone lifts the bound to the room is
        // in no smaller cover; one whose absence does so is in every one.
        // 1: in no smaller cover, 2: in every one.
        std::vector<char> fix(V.initial.size(), 0);
        bool fixed = false;
        for (std::size_t c = 0; c < V.initial.size(); ++c) {
            if (bound_of(value + std::abs(rc[c])) < room) continue;
            fixed = true;
            if (rc[c] >= 0) {
                fix[c] = 1;
            } else {
                fix[c] = 2;
                forced.push_back(V.initial[c]);
            }
        }
        if (!fixed) break;
        std::size_t n = 0;
        for (std::size_t i = 0; i < T.rows.size(); ++i) {
            bool met = false;
            column_list kept;
            for (std::int32_t c : V.row(i)) {
                const char f = fix[static_cast<std::size_t>(c)];
                if (f == 2) met = true;
                if (f == 0) kept.push_back(V.initial[static_cast<std::size_t>(c)]);
            }
            if (met) continue;
            T.rows[n] = std::move(kept);
            T.weight[n] = T.weight[i];
            ++n;
        }
        T.rows.resize(n);
        T.weight.resize(n);
        std::sort(forced.begin(), forced.end());
    }
    std::int32_t room = limit - static_cast<std::int32_t>(forced.size());
    if (trace)
        std::printf(" %3dx%3d %3d best=%3d bnd=%3d %12s ", static_cast<int>(T.rows.size()),
                    static_cast<int>(V.initial.size()), selected + static_cast<int>(forced.size()),
                    selected + limit - 1, selected + static_cast<int>(forced.size()) + bound,
                    seconds_text(clock_ms() - s.start).c_str());
    if (bound >= room) {
        if (trace) std::printf(" bounded\n");
        return fallback();
    }
    const std::int32_t chosen = selected + static_cast<std::int32_t>(forced.size());
    column_list best;
    bool found = false;
    if (o.mincov_split) {
        column_list parts;
        bool parts_found = false;
        if (split(T, V, rc, room, std::max(level, 100), chosen, parts, parts_found)) {
            if (trace) std::printf("comp\n");
            if (!parts_found) return fallback();
            forced.insert(forced.end(), parts.begin(), parts.end());
            out = std::move(forced);
            return true;
        }
    }
    for (const std::vector<double>* w :
         std::array<const std::vector<double>*, 2>{&T.weight, nullptr}) {
        column_list g = greedy(V, rc, w);
        if (static_cast<std::int32_t>(g.size()) < room) {
            room = static_cast<std::int32_t>(g.size());
            best.clear();
            for (std::int32_t c : g) best.push_back(V.initial[static_cast<std::size_t>(c)]);
            found = true;
        }
    }
    if (found && bound >= room) {
        if (trace) std::printf(" NEW BEST\n");
        forced.insert(forced.end(), best.begin(), best.end());
        out = std::move(forced);
        return true;
    }
    // The column of least reduced cost; among equal ones the one in most rows.
    std::size_t pick = 0;
    for (std::size_t c = 1; c < V.initial.size(); ++c)
        if (rc[c] < rc[pick] || (rc[c] == rc[pick] && V.column(c).size() > V.column(pick).size()))
            pick = c;
    const std::int32_t column = V.initial[pick];
    if (trace) std::printf("pick=%d\n", column);
    {
        exact_table with;
        for (std::size_t i = 0; i < T.rows.size(); ++i) {
            if (std::binary_search(T.rows[i].begin(), T.rows[i].end(), column)) continue;
            with.rows.push_back(T.rows[i]);
            with.weight.push_back(T.weight[i]);
        }
        column_list cover;
        if (solve(std::move(with), room - 1, level + 1, chosen + 1, cover)) {
            cover.push_back(column);
            best = std::move(cover);
            room = static_cast<std::int32_t>(best.size());
            found = true;
        }
    }
    for (column_list& r : T.rows) {
        const auto it = std::lower_bound(r.begin(), r.end(), column);
        if (it != r.end() && *it == column) r.erase(it);
    }
    column_list cover;
    if (solve(std::move(T), room, level + 1, chosen, cover)) {
        best = std::move(cover);
        found = true;
    }
    if (!found) return fallback();
    forced.insert(forced.end(), best.begin(), best.end());
    out = std::move(forced);
    return true;
}

// Multipliers to start from: one on each row of a set of rows that share
// no column, which bounds the cover by the size of that set.
std::vector<double> starting_weights(const sparse_table& A) {
    std::vector<double> w(A.rows.size(), 0.0);
    for (std::int32_t i : independent_rows(A, debug_on(debug_mincov1)))
        w[static_cast<std::size_t>(i)] = 1.0;
    return w;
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
    const sparse_table T = sparse_of(A);
    sf_release(A);
    exact_table E{T.rows, starting_weights(T)};
    std::int32_t room = set_cardinality(best) - set_cardinality(select);
    exact_cover_search searcher(T.columns);
    auto improve = [&](const column_list& cover) {
        set_assign(best, select);
        for (std::int32_t c : cover) set_insert(best, map[static_cast<std::size_t>(c)]);
        room = static_cast<std::int32_t>(cover.size());
        if (debug_on(debug_mincov) && level < 100) trace_new_best(best, level);
    };
    column_list cover = searcher.first_cover(E);
    if (static_cast<std::int32_t>(cover.size()) < room) improve(cover);
    // Covers of the lower bound's size are sought first, then of one more
    // column, and so on: a tight limit lets the reduced costs remove most
    // columns.
    for (std::int32_t limit = searcher.lower_bound(E, room) + 1; limit <= room; ++limit) {
        if (searcher.solve(E, limit, level, set_cardinality(select), cover, true)) {
            improve(cover);
            break;
        }
    }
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
        sf_release(A);
        greedy_cover(table, solution, bound);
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
