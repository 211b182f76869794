// crelo1/taut.cpp: tautology and the covering tests.
#include "taut.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "contain.h"
#include "cube.h"
#include "cubelist.h"
#include "options.h"
#include "plawrite.h"

namespace {

// The working store of the tautology search, kept from one search to the
// next so that a search allocates nothing once it has grown.
struct taut_buffers {
    std::vector<set_word> store;
    std::vector<std::int32_t> zeros;
    std::vector<set_word> sigs;
    std::vector<std::int32_t> roots;
    std::vector<std::int32_t> row_vars;
    std::vector<char> taken;
};

struct taut_module {
    covering_candidates candidates;
    taut_buffers buffers;
    int tautology_depth = 0;
    int find_depth = 0;
};

taut_module& module() {
    static taut_module m;
    return m;
}

// Results of the easy cases of tautology.
enum taut_result : int { taut_no = 0, taut_yes = 1, taut_split = 2, taut_unit = 3 };

const char* truth_text(int r) { return r == taut_no ? "FALSE" : r == taut_yes ? "TRUE" : "MAYBE"; }

// The union of the parts of the unate variables of the last count_parts.
void unate_parts(set ceil) {
    const cube_desc& cd = cube_desc_state();
    const cube_counts& cc = cube_counts_state();
    set_zero(ceil, cd.size);
    for (std::int32_t v = 0; v < cd.num_vars; ++v)
        if (cc.var_is_unate[static_cast<std::size_t>(v)])
            set_unite(ceil, ceil, cd.var_part_sets[static_cast<std::size_t>(v)]);
}

void trace_unate_reduction(std::int32_t kept) {
    if (debug_on(debug_taut))
        std::printf("UNATE_REDUCTION: %d unate variables, reduced to %d\n",
                    cube_counts_state().unate_var_count, kept);
}

// Keeps only the cubes that are full in every unate variable (the others
// cannot take part in a full row). Reads the counts of the last count_parts.
void unate_reduction(cube_list& T) {
    scoped_cube ceil;
    unate_parts(ceil);
    const_set cof = T.cof();
    const std::int32_t words = set_word_count(cof);
    std::vector<cube_ref>& refs = T.refs();
    std::size_t kept = 0;
    for (const cube_ref& r : refs) {
        const_set p = cube_at(r);
        bool full = true;
        for (std::int32_t w = words; w > 0 && full; --w)
            if ((static_cast<const_set>(ceil)[w] & ~(p[w] | cof[w])) != 0) full = false;
        if (full) refs[kept++] = r;
    }
    refs.resize(kept);
    trace_unate_reduction(T.count());
}

// The tautology search. It runs the recursion of the cube lists on copies
// of the cubes: each level keeps its cofactor cube (a whole set) and then
// its cubes as rows of data words, every row already united with the
// cofactor cube, which is what the list stands for. A child level is built
// in the same store right behind its parent and dropped when it returns, so
// a level costs one row copy per kept cube (as much as a reference would)
// and no allocation, and every test reads one contiguous row.
//
// The pass that builds a level also finds what its first easy cases ask:
// whether a row is full, whether the rows and the cofactor cube hold every
// part, and the counts of missing parts. A cofactor's counts are its
// parent's less those of the rows it drops, whichever side is smaller is
// counted. Each level keeps its counts in a slot of its own and hands
// them to count_parts' variable pass (cube_counts) at the point where the
// list would be counted, so the counters read the same at every step.
//
// W is the number of data words of a cube when it is small, 0 otherwise;
// words() is the number in both cases.
template <int W>
class taut_search {
public:
    explicit taut_search(const cube_list& T);
    bool run() { return level(0, first_count_, 0, first_full_row_, first_ceiling_full_); }
    /// run() within a budget of rows visited (-1: none): 1 or 0, or -1
    /// when the budget ran out first.
    int run_within(std::int64_t budget) {
        budget_ = budget;
        limited_ = budget >= 0;
        const bool r = run();
        if (budget_ < 0 && budget >= 0) return -1;
        return r ? 1 : 0;
    }

private:
    std::int32_t words() const { return W > 0 ? W : words_; }
    // Offsets into store_: a level at `at` has its cofactor cube at `at`
    // and its rows from `at` + set_words_.
    set cof_at(std::size_t at) { return store_.data() + at; }
    set_word* rows_at(std::size_t at) { return store_.data() + at + set_words_; }
    std::size_t level_end(std::size_t at, std::int32_t n) const {
        return at + static_cast<std::size_t>(set_words_) +
               static_cast<std::size_t>(n) * static_cast<std::size_t>(words());
    }
    void reserve(std::size_t end) {
        if (store_.size() < end) store_.resize(std::max(end, 2 * store_.size()));
    }
    // The missing-part counts of the level at depth d.
    std::int32_t* zero_at(std::int32_t d) {
        const std::size_t need = static_cast<std::size_t>(d + 1) * static_cast<std::size_t>(parts_);
        if (zeros_.size() < need) zeros_.resize(std::max(need, 2 * zeros_.size()));
        return zeros_.data() + static_cast<std::size_t>(d) * static_cast<std::size_t>(parts_);
    }

    bool level(std::size_t at, std::int32_t n, std::int32_t d, bool full_row, bool ceiling_full);
    int easy_cases(std::size_t at, std::int32_t& n, std::int32_t d, bool full_row,
                   bool ceiling_full);
    bool ceiling_of_counts(const std::int32_t* zero, std::int32_t n, const_set cof) const;
    void add_missing(const set_word* row, std::int32_t* zero) const;
    void sub_missing(const set_word* row, std::int32_t* zero) const;
    std::int32_t unate_reduce_rows(std::size_t at, std::int32_t n, std::int32_t* zero,
                                   bool& ceiling_full);
    int try_partition(std::size_t at, std::int32_t n, std::int32_t d);
    std::int32_t find_unit_row(std::size_t at, std::int32_t n, std::int32_t& var) const;
    std::int32_t split_var_of_largest_rows(std::size_t at, std::int32_t n);
    std::int32_t row_signature(const set_word* row, set_word* sig) const;
    std::int32_t rows_meeting(std::size_t at, std::int32_t n, std::int32_t d, const_set k,
                              std::int32_t var);
    std::int32_t cofactor_rows(std::size_t at, std::int32_t n, std::int32_t d, std::size_t k_at,
                               std::int32_t var, std::size_t child, bool& full_row,
                               bool& ceiling_full);

    const cube_desc& cd_;
    std::int32_t words_;      // data words of a cube
    std::int32_t set_words_;  // words of a whole set: header, data, size word
    std::int32_t parts_;      // parts of a cube
    std::int32_t sig_words_;  // words of a row's signature (see try_partition)
    std::int32_t first_count_;
    bool first_full_row_ = false;
    bool first_ceiling_full_ = false;
    // The unit row easy_cases found (taut_unit), and its variable.
    std::int32_t unit_row_ = -1;
    std::int32_t unit_var_ = 0;
    // The buffers of taut_buffers:
    std::vector<set_word>& store_;
    std::vector<std::int32_t>& zeros_;
    std::vector<set_word>& sigs_;          // signatures of the rows of one level
    std::vector<std::int32_t>& roots_;     // try_partition: union-find of the variables
    std::vector<std::int32_t>& row_vars_;  // try_partition: a variable of each row
    std::vector<char>& taken_;
    // run_within: rows that may still be visited; below 0 the search stops.
    std::int64_t budget_ = -1;
    bool limited_ = false;
};

template <int W>
taut_search<W>::taut_search(const cube_list& T)
    : cd_(cube_desc_state()),
      words_(set_word_count(cd_.full_cube)),
      set_words_(words_ + 2),
      parts_(cd_.size),
      first_count_(T.count()),
      store_(module().buffers.store),
      zeros_(module().buffers.zeros),
      sigs_(module().buffers.sigs),
      roots_(module().buffers.roots),
      row_vars_(module().buffers.row_vars),
      taken_(module().buffers.taken) {
    sig_words_ = (cd_.input_word > 0 ? cd_.input_word : 0) + (cd_.mv_var_count + 63) / 64;
    reserve(level_end(0, T.count()));
    set cof = cof_at(0);
    set_zero(cof, cd_.size);
    set_assign(cof, T.cof());
    set_word* rows = rows_at(0);
    std::int32_t* zero = zero_at(0);
    std::fill(zero, zero + parts_, 0);
    const_set full = cd_.full_cube;
    for (std::int32_t i = 0; i < T.count(); ++i) {
        const_set p = T[i];
        bool is_full = true;
        for (std::int32_t w = 0; w < words(); ++w) {
            rows[w] = p[w + 1] | cof[w + 1];
            is_full = is_full && rows[w] == full[w + 1];
        }
        first_full_row_ = first_full_row_ || is_full;
        add_missing(rows, zero);
        rows += words();
    }
    first_ceiling_full_ = ceiling_of_counts(zero, T.count(), cof);
}

// True when the cofactor cube and the n rows counted in zero hold every
// part: no part outside cof is missing from all n rows.
template <int W>
bool taut_search<W>::ceiling_of_counts(const std::int32_t* zero, std::int32_t n,
                                       const_set cof) const {
    for (std::int32_t i = 0; i < parts_; ++i)
        if (zero[i] == n && !set_contains(cof, i)) return false;
    return true;
}

// zero[i] += 1 for every part i the row lacks.
template <int W>
void taut_search<W>::add_missing(const set_word* row, std::int32_t* zero) const {
    const_set full = cd_.full_cube;
    for (std::int32_t w = 0; w < words(); ++w) {
        for (set_word bits = full[w + 1] & ~row[w]; bits != 0; bits &= bits - 1)
            ++zero[w * set_word_bits + std::countr_zero(bits)];
    }
}

template <int W>
void taut_search<W>::sub_missing(const set_word* row, std::int32_t* zero) const {
    const_set full = cd_.full_cube;
    for (std::int32_t w = 0; w < words(); ++w) {
        for (set_word bits = full[w + 1] & ~row[w]; bits != 0; bits &= bits - 1)
            --zero[w * set_word_bits + std::countr_zero(bits)];
    }
}

template <int W>
bool taut_search<W>::level(std::size_t at, std::int32_t n, std::int32_t d, bool full_row,
                           bool ceiling_full) {
    if (limited_) {
        budget_ -= n;
        if (budget_ < 0) return false;
    }
    taut_module& m = module();
    const bool tracing = debug_on(debug_taut);
    if (tracing) trace_cofactor_rows("TAUTOLOGY", m.tautology_depth++, cof_at(at), rows_at(at), n);
    int r = easy_cases(at, n, d, full_row, ceiling_full);
    if (r == taut_unit) {
        // The unit row covers the parts it holds of its one variable: only
        // the cofactor by the others is left.
        const std::int32_t var = unit_var_;
        const std::int32_t which = unit_row_;
        const std::size_t top = level_end(at, n);
        const std::size_t child = top + static_cast<std::size_t>(set_words_);
        reserve(level_end(child, n));
        set k = set_assign(set_zero(store_.data() + top, cd_.size), cd_.full_cube);
        const_set mask = cd_.var_part_sets[static_cast<std::size_t>(var)];
        const set_word* row = rows_at(at) + static_cast<std::size_t>(which) * words();
        for (std::int32_t w = cd_.var_first_word[static_cast<std::size_t>(var)];
             w <= cd_.var_last_word[static_cast<std::size_t>(var)]; ++w)
            k[w] &= ~(mask[w] & row[w - 1]);
        const std::int32_t kept = cofactor_rows(at, n, d, top, var, child, full_row, ceiling_full);
        r = level(child, kept, d + 1, full_row, ceiling_full) ? taut_yes : taut_no;
    } else if (r == taut_split) {
        const std::size_t top = level_end(at, n);
        const std::size_t child = top + 2 * static_cast<std::size_t>(set_words_);
        reserve(level_end(child, n));
        set cl = set_zero(store_.data() + top, cd_.size);
        set cr = set_zero(store_.data() + top + set_words_, cd_.size);
        const std::int32_t best = binate_split_select(cof_at(at), cl, cr, debug_taut);
        // The half with fewer rows first: where fewer cubes are left, a
        // point they miss is found sooner. Both halves are searched when
        // the first is covered, so the answer is the same.
        std::size_t first = top;
        std::size_t second = top + set_words_;
        if (rows_meeting(at, n, d, cr, best) < rows_meeting(at, n, d, cl, best))
            std::swap(first, second);
        std::int32_t k = cofactor_rows(at, n, d, first, best, child, full_row, ceiling_full);
        r = level(child, k, d + 1, full_row, ceiling_full) ? taut_yes : taut_no;
        if (r == taut_yes) {
            k = cofactor_rows(at, n, d, second, best, child, full_row, ceiling_full);
            r = level(child, k, d + 1, full_row, ceiling_full) ? taut_yes : taut_no;
        }
    }
    if (tracing) std::printf("exit TAUTOLOGY[%d]: %s\n", --m.tautology_depth, truth_text(r));
    return r == taut_yes;
}

// The easy cases, in their order; a unate reduction drops rows and starts
// again at the ceiling test.
template <int W>
int taut_search<W>::easy_cases(std::size_t at, std::int32_t& n, std::int32_t d, bool full_row,
                               bool ceiling_full) {
    if (full_row) return taut_yes;
    std::int32_t* zero = zero_at(d);
    cube_counts& cc = cube_counts_state();
    for (;;) {
        if (!ceiling_full) return taut_no;
        std::copy(zero, zero + parts_, cc.part_zero_count.begin());
        count_vars_of_parts();
        if (cc.unate_var_count == cc.active_var_count) return taut_no;
        if (cc.active_var_count == 1) return taut_yes;
        if (cc.unate_var_count > 0) {
            n = unate_reduce_rows(at, n, zero, ceiling_full);
            continue;
        }
        unit_row_ = find_unit_row(at, n, unit_var_);
        if (unit_row_ >= 0) return taut_unit;
        if (cc.var_zero_count[static_cast<std::size_t>(cc.split_var)] < n / 2) {
            const int r = try_partition(at, n, d);
            if (r != taut_split) return r;
        }
        cc.split_var = split_var_of_largest_rows(at, n);
        return taut_split;
    }
}

// The first row that is full in every variable but one (none is full in
// all of them here); -1 when there is none. `var` receives the variable.
template <int W>
std::int32_t taut_search<W>::find_unit_row(std::size_t at, std::int32_t n,
                                           std::int32_t& var) const {
    constexpr set_word lower_bits = 0x5555555555555555ULL;
    const std::int32_t binary_words = cd_.input_word > 0 ? cd_.input_word : 0;
    const set_word* row = store_.data() + at + set_words_;
    for (std::int32_t i = 0; i < n; ++i, row += words()) {
        std::int32_t active = 0;
        std::int32_t found = -1;
        for (std::int32_t w = 0; w < binary_words && active < 2; ++w) {
            const set_word m = w + 1 == cd_.input_word ? cd_.input_word_mask : lower_bits;
            const set_word x = row[w];
            const set_word not_full = ~(x & (x >> 1)) & m;
            if (not_full == 0) continue;
            active += std::popcount(not_full);
            found = (w * set_word_bits + std::countr_zero(not_full)) / 2;
        }
        for (std::int32_t v = cd_.num_binary_vars; v < cd_.num_vars && active < 2; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            const_set mask = cd_.var_part_sets[vi];
            for (std::int32_t w = cd_.var_first_word[vi]; w <= cd_.var_last_word[vi]; ++w) {
                if ((row[w - 1] & mask[w]) != mask[w]) {
                    ++active;
                    found = v;
                    break;
                }
            }
        }
        if (active == 1) {
            var = found;
            return i;
        }
    }
    return -1;
}

// The variables in which a row is not full, as bits of sig (sig_words_
// words): for a binary variable the lower bit of its two, for a
// multiple-valued one a bit after the binary words. Returns their number.
template <int W>
std::int32_t taut_search<W>::row_signature(const set_word* row, set_word* sig) const {
    constexpr set_word lower_bits = 0x5555555555555555ULL;
    const std::int32_t binary_words = cd_.input_word > 0 ? cd_.input_word : 0;
    std::int32_t count = 0;
    for (std::int32_t w = 0; w < binary_words; ++w) {
        const set_word m = w + 1 == cd_.input_word ? cd_.input_word_mask : lower_bits;
        sig[w] = ~(row[w] & (row[w] >> 1)) & m;
        count += std::popcount(sig[w]);
    }
    for (std::int32_t w = binary_words; w < sig_words_; ++w) sig[w] = 0;
    for (std::int32_t v = cd_.num_binary_vars; v < cd_.num_vars; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        const_set mask = cd_.var_part_sets[vi];
        bool full = true;
        for (std::int32_t w = cd_.var_first_word[vi]; w <= cd_.var_last_word[vi]; ++w)
            if ((row[w - 1] & mask[w]) != mask[w]) full = false;
        if (!full) {
            const std::int32_t bit = binary_words * set_word_bits + (v - cd_.num_binary_vars);
            sig[bit / set_word_bits] |= set_word{1} << (bit % set_word_bits);
            ++count;
        }
    }
    return count;
}

// The splitting variable: among the variables that are not full in the
// rows with the fewest such variables (the largest cubes, which cover the
// most), the one with the most active parts, then the most missing parts;
// the first on a tie. Splitting there soon turns those rows into unit rows.
// The answer does not depend on the choice; a split on the most binate
// variable of all rows can go deep through variables that only small cubes
// use before it meets the ones that decide.
template <int W>
std::int32_t taut_search<W>::split_var_of_largest_rows(std::size_t at, std::int32_t n) {
    const cube_counts& cc = cube_counts_state();
    const std::int32_t binary_words = cd_.input_word > 0 ? cd_.input_word : 0;
    const std::int32_t sw = sig_words_;
    sigs_.assign(static_cast<std::size_t>(2 * sw), 0);
    set_word* sig = sigs_.data();
    set_word* chosen = sigs_.data() + sw;
    std::int32_t fewest = 0x7fffffff;
    const set_word* row = rows_at(at);
    for (std::int32_t i = 0; i < n; ++i, row += words()) {
        const std::int32_t count = row_signature(row, sig);
        if (count > fewest) continue;
        if (count < fewest) {
            fewest = count;
            for (std::int32_t w = 0; w < sw; ++w) chosen[w] = 0;
        }
        for (std::int32_t w = 0; w < sw; ++w) chosen[w] |= sig[w];
    }
    std::int32_t best = cc.split_var;
    std::int32_t best_active = -1;
    std::int32_t best_zero = -1;
    for (std::int32_t w = 0; w < sw; ++w) {
        for (set_word bits = chosen[w]; bits != 0; bits &= bits - 1) {
            const std::int32_t bit = w * set_word_bits + std::countr_zero(bits);
            const std::int32_t v = bit < binary_words * set_word_bits
                                       ? bit / 2
                                       : cd_.num_binary_vars + bit - binary_words * set_word_bits;
            const auto vi = static_cast<std::size_t>(v);
            const std::int32_t active = cc.var_parts_active[vi];
            const std::int32_t zero = cc.var_zero_count[vi];
            if (active < 2) continue;
            if (active > best_active || (active == best_active && zero > best_zero)) {
                best = v;
                best_active = active;
                best_zero = zero;
            }
        }
    }
    return best;
}

// The number of rows of a level that hold a part of k in variable var.
template <int W>
std::int32_t taut_search<W>::rows_meeting(std::size_t at, std::int32_t n, std::int32_t d,
                                          const_set k, std::int32_t var) {
    const auto vi = static_cast<std::size_t>(var);
    const_set mask = cd_.var_part_sets[vi];
    if (var < cd_.num_binary_vars) {
        const std::int32_t* zero = zero_at(d);
        const std::int32_t p = cd_.var_first[vi];
        if (set_contains(k, p) && set_contains(k, p + 1)) return n;
        return n - zero[set_contains(k, p) ? p : p + 1];
    }
    std::int32_t count = 0;
    const set_word* row = rows_at(at);
    for (std::int32_t i = 0; i < n; ++i, row += words()) {
        for (std::int32_t w = cd_.var_first_word[vi]; w <= cd_.var_last_word[vi]; ++w) {
            if ((row[w - 1] & mask[w] & k[w]) != 0) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// unate_reduction on the rows of a level; returns the rows kept and updates
// the level's counts and ceiling.
template <int W>
std::int32_t taut_search<W>::unate_reduce_rows(std::size_t at, std::int32_t n, std::int32_t* zero,
                                               bool& ceiling_full) {
    scoped_cube ceil;
    unate_parts(ceil);
    const set_word* need = static_cast<const_set>(ceil) + 1;
    set_word* rows = rows_at(at);
    taken_.assign(static_cast<std::size_t>(n), 0);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const set_word* row = rows + static_cast<std::size_t>(i) * words();
        bool full = true;
        for (std::int32_t w = 0; w < words(); ++w)
            if ((need[w] & ~row[w]) != 0) full = false;
        taken_[static_cast<std::size_t>(i)] = full ? 1 : 0;
        kept += full ? 1 : 0;
    }
    if (kept < n - kept) std::fill(zero, zero + parts_, 0);
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const set_word* row = rows + static_cast<std::size_t>(i) * words();
        if (!taken_[static_cast<std::size_t>(i)]) {
            if (kept >= n - kept) sub_missing(row, zero);
            continue;
        }
        if (kept < n - kept) add_missing(row, zero);
        if (j != i)
            for (std::int32_t w = 0; w < words(); ++w)
                rows[static_cast<std::size_t>(j) * words() + w] = row[w];
        ++j;
    }
    ceiling_full = ceiling_of_counts(zero, kept, cof_at(at));
    trace_unate_reduction(kept);
    return kept;
}

// The split into independent components. A row's signature holds one bit
// per variable that is not full in it: for the binary variables of data
// word w the lower bit of the variable's pair in signature word w - 1, for
// the multiple-valued ones one bit each after them. Rows meet when their
// signatures do, so the components are those of the variables joined by
// the rows: the variables of each row are united (union-find). Once the
// active variables of the level form a single set there is no split
// (every later row, none being full, joins it). Otherwise the first row's
// component and the rest are built behind the level and searched, the
// first one first.
template <int W>
int taut_search<W>::try_partition(std::size_t at, std::int32_t n, std::int32_t d) {
    const cube_counts& cc = cube_counts_state();
    const std::int32_t sw = sig_words_;
    const std::int32_t binary_words = cd_.input_word > 0 ? cd_.input_word : 0;
    std::vector<std::int32_t>& root = roots_;
    root.resize(static_cast<std::size_t>(cd_.num_vars));
    for (std::int32_t v = 0; v < cd_.num_vars; ++v) root[static_cast<std::size_t>(v)] = v;
    auto find = [&root](std::int32_t v) {
        while (root[static_cast<std::size_t>(v)] != v) {
            const std::int32_t up =
                root[static_cast<std::size_t>(root[static_cast<std::size_t>(v)])];
            root[static_cast<std::size_t>(v)] = up;
            v = up;
        }
        return v;
    };
    sigs_.resize(static_cast<std::size_t>(sw));
    set_word* sig = sigs_.data();
    row_vars_.resize(static_cast<std::size_t>(n));
    std::int32_t sets = cc.active_var_count;
    const set_word* rows = rows_at(at);
    for (std::int32_t i = 0; i < n; ++i) {
        const set_word* row = rows + static_cast<std::size_t>(i) * words();
        row_signature(row, sig);
        // a: the set of the row's first variable, which takes in the
        // sets of the others.
        std::int32_t a = -1;
        for (std::int32_t w = 0; w < sw; ++w) {
            for (set_word bits = sig[w]; bits != 0; bits &= bits - 1) {
                const std::int32_t bit = w * set_word_bits + std::countr_zero(bits);
                const std::int32_t v =
                    bit < binary_words * set_word_bits
                        ? bit / 2
                        : cd_.num_binary_vars + bit - binary_words * set_word_bits;
                const std::int32_t b = find(v);
                if (a < 0) {
                    a = b;
                    row_vars_[static_cast<std::size_t>(i)] = v;
                } else if (a != b) {
                    root[static_cast<std::size_t>(b)] = a;
                    --sets;
                }
            }
        }
        if (sets <= 1) return taut_split;
    }

    // The first row's component: the rows whose variables join its one.
    const std::int32_t first_set = find(row_vars_[0]);
    taken_.resize(static_cast<std::size_t>(n));
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const bool in_a = find(row_vars_[static_cast<std::size_t>(i)]) == first_set;
        taken_[static_cast<std::size_t>(i)] = in_a ? 1 : 0;
        count += in_a ? 1 : 0;
    }
    if (count == n) return taut_split;
    // Component A (the first row's) and B, each with a copy of the
    // cofactor cube; B goes first, so that the search of A (behind it)
    // builds its levels behind A and the search of B may overwrite A.
    // Neither holds a full row, as the level holds none.
    const std::size_t b_at = level_end(at, n);
    const std::size_t a_at = level_end(b_at, n - count);
    reserve(level_end(a_at, count));
    set_assign(set_zero(cof_at(a_at), cd_.size), cof_at(at));
    set_assign(set_zero(cof_at(b_at), cd_.size), cof_at(at));
    set_word* a_row = rows_at(a_at);
    set_word* b_row = rows_at(b_at);
    const set_word* row = rows_at(at);
    std::int32_t* zero_a = zero_at(d + 1);
    std::fill(zero_a, zero_a + parts_, 0);
    for (std::int32_t i = 0; i < n; ++i, row += words()) {
        set_word*& to = taken_[static_cast<std::size_t>(i)] ? a_row : b_row;
        if (taken_[static_cast<std::size_t>(i)]) add_missing(row, zero_a);
        for (std::int32_t w = 0; w < words(); ++w) to[w] = row[w];
        to += words();
    }
    if (level(a_at, count, d + 1, false, ceiling_of_counts(zero_a, count, cof_at(a_at))))
        return taut_yes;
    std::int32_t* zero_b = zero_at(d + 1);
    std::fill(zero_b, zero_b + parts_, 0);
    row = rows_at(b_at);
    for (std::int32_t i = 0; i < n - count; ++i, row += words()) add_missing(row, zero_b);
    return level(b_at, n - count, d + 1, false, ceiling_of_counts(zero_b, n - count, cof_at(b_at)))
               ? taut_yes
               : taut_no;
}

// The rows of the cofactor of a level by the splitting cube k (at k_at):
// the rows that hold a part of k in variable var, each united with the
// parts of var outside k, behind a child cofactor cube cof OR NOT k. k is
// full outside var, and its parts in var are not in cof, so testing the
// rows is the same as testing the cubes. Fills the child's counts, and
// full_row and ceiling_full for it.
template <int W>
std::int32_t taut_search<W>::cofactor_rows(std::size_t at, std::int32_t n, std::int32_t d,
                                           std::size_t k_at, std::int32_t var, std::size_t child,
                                           bool& full_row, bool& ceiling_full) {
    const auto vi = static_cast<std::size_t>(var);
    const_set full = cd_.full_cube;
    const_set k = store_.data() + k_at;
    const_set cof = cof_at(at);
    set child_cof = set_zero(cof_at(child), cd_.size);
    set_assign(child_cof, cof);
    for (std::int32_t w = 1; w <= words(); ++w) child_cof[w] = cof[w] | (full[w] & ~k[w]);
    const_set var_mask = cd_.var_part_sets[vi];
    const std::int32_t first = cd_.var_first_word[vi] - 1;
    const std::int32_t last = cd_.var_last_word[vi] - 1;
    const set_word* row = rows_at(at);
    set_word* out = rows_at(child);
    const std::int32_t* zero = zero_at(d);
    std::int32_t* child_zero = zero_at(d + 1);
    zero = zero_at(d);  // zero_at(d + 1) may have moved the counts
    std::int32_t kept = 0;
    bool any_full = false;
    // The full cube's words, in registers for the small sizes.
    set_word full_words[W > 0 ? W : 1];
    if constexpr (W > 0) std::copy(full + 1, full + 1 + W, full_words);
    auto full_word = [&](std::int32_t w) {
        if constexpr (W > 0) return full_words[w];
        return full[w + 1];
    };
    const set_word keep = var_mask[first + 1] & k[first + 1];
    const set_word raise = var_mask[first + 1] & ~k[first + 1];
    if (var < cd_.num_binary_vars && keep != 0 && (keep & (keep - 1)) == 0) {
        // A binary variable of which k holds one part: the rows lacking it
        // (its missing count) are dropped.
        const std::int32_t kept_part = first * set_word_bits + std::countr_zero(keep);
        const bool count_dropped = zero[kept_part] < n - zero[kept_part];
        if (count_dropped) {
            std::copy(zero, zero + parts_, child_zero);
        } else {
            std::fill(child_zero, child_zero + parts_, 0);
        }
        for (std::int32_t i = 0; i < n; ++i, row += words()) {
            if ((row[first] & keep) == 0) {
                if (count_dropped) sub_missing(row, child_zero);
                continue;
            }
            bool is_full = true;
            for (std::int32_t w = 0; w < words(); ++w) {
                const set_word x = row[w] | (w == first ? raise : 0);
                out[w] = x;
                is_full = is_full && x == full_word(w);
            }
            any_full = any_full || is_full;
            if (!count_dropped) add_missing(out, child_zero);
            out += words();
            ++kept;
        }
        child_zero[2 * var] = 0;
        child_zero[2 * var + 1] = 0;
    } else {
        std::fill(child_zero, child_zero + parts_, 0);
        for (std::int32_t i = 0; i < n; ++i, row += words()) {
            bool holds = false;
            for (std::int32_t w = first; w <= last && !holds; ++w)
                holds = (row[w] & var_mask[w + 1] & k[w + 1]) != 0;
            if (!holds) continue;
            bool is_full = true;
            for (std::int32_t w = 0; w < words(); ++w) {
                const set_word x =
                    row[w] | (first <= w && w <= last ? var_mask[w + 1] & ~k[w + 1] : 0);
                out[w] = x;
                is_full = is_full && x == full_word(w);
            }
            any_full = any_full || is_full;
            add_missing(out, child_zero);
            out += words();
            ++kept;
        }
    }
    full_row = any_full;
    ceiling_full = ceiling_of_counts(child_zero, kept, child_cof);
    return kept;
}

int run_search(const cube_list& T, std::int64_t budget) {
    switch (set_word_count(cube_desc_state().full_cube)) {
    case 1: return taut_search<1>(T).run_within(budget);
    case 2: return taut_search<2>(T).run_within(budget);
    case 3: return taut_search<3>(T).run_within(budget);
    case 4: return taut_search<4>(T).run_within(budget);
    default: return taut_search<0>(T).run_within(budget);
    }
}

// The cases find_tautology settles without a split; false when it must
// split.
bool find_tautology_easy_cases(cube_list& T, set_family*& result) {
    const covering_candidates& cand = module().candidates;
    for (std::int32_t i = 0; i < T.count(); ++i) {
        const_set p = T[i];
        if (!set_has_flag(p, REDUNDANT) && row_is_full(p, T.cof())) {
            result = sf_create(0, cand.redundant_set_size);
            return true;
        }
    }
    for (;;) {
        count_parts(T);
        const cube_counts& cc = cube_counts_state();
        if (cc.unate_var_count == cc.active_var_count) {
            result = sf_create(1, cand.redundant_set_size);
            set row = sf_set(result, 0);
            set_assign(row, cand.redundant_set_current);
            result->count = 1;
            std::int32_t k = cand.redundant_set_size;
            for (std::int32_t i = 0; i < T.count(); ++i) {
                const_set p = T[i];
                if (set_has_flag(p, REDUNDANT) && row_is_full(p, T.cof())) {
                    --k;
                    set_remove(row, static_cast<std::int32_t>(set_size_word(p)));
                }
            }
            set_size_word(row) = static_cast<set_word>(k);
            return true;
        }
        if (cc.unate_var_count > 0) {
            unate_reduction(T);
            continue;
        }
        return false;
    }
}

}  // namespace

covering_candidates& covering_candidates_state() { return module().candidates; }

bool tautology(cube_list T) { return run_search(T, -1) == 1; }

bool cube_covered_by(const cube_list& T, const_set k) { return tautology(cofactor(T, k)); }

int cube_covered_within(const cube_list& T, const_set k, std::int64_t budget) {
    return run_search(cofactor(T, k), budget);
}

set_family* find_tautology(cube_list T) {
    taut_module& m = module();
    const bool tracing = debug_on(debug_ftaut);
    if (tracing) trace_cofactor_list(T, "FIND_TAUTOLOGY", m.find_depth++);
    covering_candidates& cand = m.candidates;
    set_family* result = nullptr;
    if (cand.exhausted) {
        result = sf_create(0, cand.redundant_set_size);
    } else if (!find_tautology_easy_cases(T, result)) {
        scoped_cube cl;
        scoped_cube cr;
        const std::int32_t best = binate_split_select(T, cl, cr, debug_ftaut);
        set_family* Rr = find_tautology(cofactor_var(T, cr, best));
        set_family* Rl = find_tautology(cofactor_var(T, cl, best));
        const std::int64_t pairs = std::int64_t{Rl->count} * Rr->count;
        if (cand.pair_budget >= 0 && (cand.exhausted || pairs > cand.pair_budget)) {
            cand.exhausted = true;
            sf_release(Rl);
            sf_release(Rr);
            result = sf_create(0, cand.redundant_set_size);
        } else {
            if (cand.pair_budget >= 0) cand.pair_budget -= pairs;
            result = sf_union_contain(Rl, Rr);
        }
    }
    if (tracing) trace_family(result, "exit FIND_TAUTOLOGY", --m.find_depth);
    return result;
}

set_family* covering_sets(const cube_list& T, const_set k) {
    return find_tautology(cofactor(T, k));
}
