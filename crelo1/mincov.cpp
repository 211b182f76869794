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
#include <bit>
#include <cstdio>
#include <numeric>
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

// Keeps the rows for which keep(row) holds, in their order.
template <class Keep>
void keep_rows(sparse_table& T, Keep keep) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < T.rows.size(); ++i) {
        if (!keep(T.rows[i])) continue;
        if (n != i) {
            T.rows[n] = std::move(T.rows[i]);
            T.changed[n] = T.changed[i];
        }
        ++n;
    }
    T.rows.resize(n);
    T.changed.resize(n);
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
