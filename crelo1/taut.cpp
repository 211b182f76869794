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

struct taut_module {
    covering_candidates candidates;
    int tautology_depth = 0;
    int find_depth = 0;
};

taut_module& module() {
    static taut_module m;
    return m;
}

// Results of the easy cases of tautology.
enum taut_result : int { taut_no = 0, taut_yes = 1, taut_split = 2 };

// Frees a cube when the scope ends.
class scoped_cube {
public:
    scoped_cube() : s_(new_cube()) {}
    ~scoped_cube() { set_free(s_); }
    scoped_cube(const scoped_cube&) = delete;
    scoped_cube& operator=(const scoped_cube&) = delete;
    operator set() const { return s_; }

private:
    set s_;
};

const char* truth_text(int r) {
    return r == taut_no ? "FALSE" : r == taut_yes ? "TRUE" : "MAYBE";
}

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
// and no allocation, and every test reads one contiguous row. The search
// only reads the cubes it was given; the component split computes the
// components directly instead of flagging cubes.
class taut_search {
public:
    explicit taut_search(const cube_list& T);
    bool run() { return level(0, first_count_); }

private:
    // Offsets into store_: a level at `at` has its cofactor cube at `at`
    // and its rows from `at` + set_words_.
    set cof_at(std::size_t at) { return store_.data() + at; }
    set_word* rows_at(std::size_t at) { return store_.data() + at + set_words_; }
    std::size_t level_end(std::size_t at, std::int32_t n) const {
        return at + static_cast<std::size_t>(set_words_) +
               static_cast<std::size_t>(n) * static_cast<std::size_t>(words_);
    }
    void reserve(std::size_t end) {
        if (store_.size() < end) store_.resize(std::max(end, 2 * store_.size()));
    }

    bool level(std::size_t at, std::int32_t n);
    int easy_cases(std::size_t at, std::int32_t& n);
    bool full_row_or_ceiling(std::size_t at, std::int32_t n, bool& ceiling_full);
    void count_parts_of_rows(std::size_t at, std::int32_t n);
    std::int32_t unate_reduce_rows(std::size_t at, std::int32_t n);
    int try_partition(std::size_t at, std::int32_t n);
    std::int32_t cofactor_rows(std::size_t at, std::int32_t n, std::size_t k_at,
                               std::int32_t var, std::size_t child);

    const cube_desc& cd_;
    std::int32_t words_;      // data words of a cube
    std::int32_t set_words_;  // words of a whole set: header, data, size word
    std::int32_t sig_words_;  // words of a row's signature (see try_partition)
    std::int32_t first_count_;
    std::vector<set_word> store_;
    std::vector<set_word> sigs_;  // signatures of the rows of one level
    std::vector<char> taken_;
};

taut_search::taut_search(const cube_list& T)
    : cd_(cube_desc_state()), words_(set_word_count(cd_.full_cube)), set_words_(words_ + 2),
      first_count_(T.count()) {
    sig_words_ = (cd_.input_word > 0 ? cd_.input_word : 0) + (cd_.mv_var_count + 63) / 64;
    store_.resize(8 * level_end(0, T.count()));
    set cof = cof_at(0);
    set_zero(cof, cd_.size);
    set_assign(cof, T.cof());
    set_word* rows = rows_at(0);
    for (std::int32_t i = 0; i < T.count(); ++i) {
        const_set p = T[i];
        for (std::int32_t w = 1; w <= words_; ++w) *rows++ = p[w] | cof[w];
    }
}

bool taut_search::level(std::size_t at, std::int32_t n) {
    taut_module& m = module();
    const bool tracing = debug_on(debug_taut);
    if (tracing) trace_cofactor_rows("TAUTOLOGY", m.tautology_depth++, cof_at(at), rows_at(at), n);
    int r = easy_cases(at, n);
    if (r == taut_split) {
        const std::size_t top = level_end(at, n);
        const std::size_t child = top + 2 * static_cast<std::size_t>(set_words_);
        reserve(level_end(child, n));
        set cl = set_zero(store_.data() + top, cd_.size);
        set cr = set_zero(store_.data() + top + set_words_, cd_.size);
        const std::int32_t best = binate_split_select(cof_at(at), cl, cr, debug_taut);
        std::int32_t k = cofactor_rows(at, n, top, best, child);
        r = level(child, k) ? taut_yes : taut_no;
        if (r == taut_yes) {
            k = cofactor_rows(at, n, top + set_words_, best, child);
            r = level(child, k) ? taut_yes : taut_no;
        }
    }
    if (tracing) std::printf("exit TAUTOLOGY[%d]: %s\n", --m.tautology_depth, truth_text(r));
    return r == taut_yes;
}

// The easy cases, in their order; a unate reduction drops rows and starts
// again at the ceiling test.
int taut_search::easy_cases(std::size_t at, std::int32_t& n) {
    bool ceiling_full = false;
    if (full_row_or_ceiling(at, n, ceiling_full)) return taut_yes;
    for (;;) {
        if (!ceiling_full) return taut_no;
        count_parts_of_rows(at, n);
        const cube_counts& cc = cube_counts_state();
        if (cc.unate_var_count == cc.active_var_count) return taut_no;
        if (cc.active_var_count == 1) return taut_yes;
        if (cc.unate_var_count > 0) {
            n = unate_reduce_rows(at, n);
            full_row_or_ceiling(at, n, ceiling_full);
            continue;
        }
        if (cc.var_zero_count[static_cast<std::size_t>(cc.split_var)] < n / 2)
            return try_partition(at, n);
        return taut_split;
    }
}

// True when some row is the universal cube; ceiling_full tells whether the
// cofactor cube and the rows together hold every part.
bool taut_search::full_row_or_ceiling(std::size_t at, std::int32_t n, bool& ceiling_full) {
    const_set full = cd_.full_cube;
    const_set cof = cof_at(at);
    const set_word* row = rows_at(at);
    set_word ceil[4] = {0, 0, 0, 0};
    if (words_ <= 4) {
        // The common case: the ceiling in registers.
        for (std::int32_t i = 0; i < n; ++i, row += words_) {
            bool is_full = true;
            for (std::int32_t w = 0; w < words_; ++w) {
                ceil[w] |= row[w];
                is_full = is_full && row[w] == full[w + 1];
            }
            if (is_full) return true;
        }
        ceiling_full = true;
        for (std::int32_t w = 0; w < words_; ++w)
            if ((ceil[w] | cof[w + 1]) != full[w + 1]) ceiling_full = false;
        return false;
    }
    std::vector<set_word> wide(cof + 1, cof + 1 + words_);
    for (std::int32_t i = 0; i < n; ++i, row += words_) {
        bool is_full = true;
        for (std::int32_t w = 0; w < words_; ++w) {
            wide[static_cast<std::size_t>(w)] |= row[w];
            is_full = is_full && row[w] == full[w + 1];
        }
        if (is_full) return true;
    }
    ceiling_full = true;
    for (std::int32_t w = 0; w < words_; ++w)
        if (wide[static_cast<std::size_t>(w)] != full[w + 1]) ceiling_full = false;
    return false;
}

// count_parts over the rows of a level.
void taut_search::count_parts_of_rows(std::size_t at, std::int32_t n) {
    cube_counts& cc = cube_counts_state();
    std::fill(cc.part_zero_count.begin(), cc.part_zero_count.end(), 0);
    std::int32_t* zero = cc.part_zero_count.data();
    const_set full = cd_.full_cube;
    const set_word* row = rows_at(at);
    for (std::int32_t i = 0; i < n; ++i, row += words_) {
        for (std::int32_t w = 0; w < words_; ++w) {
            for (set_word bits = full[w + 1] & ~row[w]; bits != 0; bits &= bits - 1)
                ++zero[w * set_word_bits + std::countr_zero(bits)];
        }
    }
    count_vars_of_parts();
}

// unate_reduction on the rows of a level; returns the rows kept.
std::int32_t taut_search::unate_reduce_rows(std::size_t at, std::int32_t n) {
    scoped_cube ceil;
    unate_parts(ceil);
    const set_word* need = static_cast<const_set>(ceil) + 1;
    set_word* rows = rows_at(at);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const set_word* row = rows + static_cast<std::size_t>(i) * words_;
        bool full = true;
        for (std::int32_t w = 0; w < words_ && full; ++w)
            if ((need[w] & ~row[w]) != 0) full = false;
        if (!full) continue;
        if (kept != i)
            std::copy(row, row + words_, rows + static_cast<std::size_t>(kept) * words_);
        ++kept;
    }
    trace_unate_reduction(kept);
    return kept;
}

// The split into independent components. A row's signature holds one bit
// per variable that is not full in it: for the binary variables of data
// word w the lower bit of the variable's pair in signature word w - 1, for
// the multiple-valued ones one bit each after them. The component of the
// first row is the closure of the rows whose signatures meet; once it spans
// every active variable of the level, every other row (none is full) joins
// it and there is no split. Otherwise both components are built behind the
// level and searched, the first one first.
int taut_search::try_partition(std::size_t at, std::int32_t n) {
    const cube_counts& cc = cube_counts_state();
    const std::int32_t sw = sig_words_;
    const std::int32_t binary_words = cd_.input_word > 0 ? cd_.input_word : 0;
    constexpr set_word lower_bits = 0x5555555555555555ULL;
    std::vector<set_word> span(static_cast<std::size_t>(sw), 0);
    for (std::int32_t v = 0; v < cd_.num_vars; ++v) {
        if (cc.var_parts_active[static_cast<std::size_t>(v)] == 0) continue;
        const std::int32_t bit = v < cd_.num_binary_vars ? 2 * v : binary_words * set_word_bits + (v - cd_.num_binary_vars);
        span[static_cast<std::size_t>(bit / set_word_bits)] |= set_word{1} << (bit % set_word_bits);
    }
    sigs_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(sw), 0);
    taken_.assign(static_cast<std::size_t>(n), 0);
    const set_word* rows = rows_at(at);
    auto signature = [&](std::int32_t i) {
        const set_word* row = rows + static_cast<std::size_t>(i) * words_;
        set_word* sig = sigs_.data() + static_cast<std::size_t>(i) * sw;
        for (std::int32_t w = 1; w <= binary_words; ++w) {
            const set_word m = w == cd_.input_word ? cd_.input_word_mask : lower_bits;
            const set_word x = row[w - 1];
            sig[w - 1] = ~(x & (x >> 1)) & m;
        }
        for (std::int32_t v = cd_.num_binary_vars; v < cd_.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            const_set mask = cd_.var_part_sets[vi];
            bool full = true;
            for (std::int32_t w = cd_.var_first_word[vi]; w <= cd_.var_last_word[vi]; ++w)
                if ((row[w - 1] & mask[w]) != mask[w]) full = false;
            if (!full) {
                const std::int32_t bit = binary_words * set_word_bits + (v - cd_.num_binary_vars);
                sig[bit / set_word_bits] |= set_word{1} << (bit % set_word_bits);
            }
        }
    };
    std::vector<set_word> seed(static_cast<std::size_t>(sw), 0);
    std::int32_t count = 0;
    auto take = [&](std::int32_t i) {
        const set_word* sig = sigs_.data() + static_cast<std::size_t>(i) * sw;
        bool spans = true;
        for (std::int32_t w = 0; w < sw; ++w) {
            seed[static_cast<std::size_t>(w)] |= sig[w];
            if (seed[static_cast<std::size_t>(w)] != span[static_cast<std::size_t>(w)]) spans = false;
        }
        taken_[static_cast<std::size_t>(i)] = 1;
        ++count;
        return spans;
    };
    auto meets = [&](std::int32_t i) {
        const set_word* sig = sigs_.data() + static_cast<std::size_t>(i) * sw;
        for (std::int32_t w = 0; w < sw; ++w)
            if ((sig[w] & seed[static_cast<std::size_t>(w)]) != 0) return true;
        return false;
    };
    signature(0);
    bool spans = take(0);
    for (std::int32_t i = 1; i < n && !spans; ++i) {
        signature(i);
        if (meets(i)) spans = take(i);
    }
    for (bool changed = !spans; changed && !spans;) {
        changed = false;
        for (std::int32_t i = 1; i < n && !spans; ++i) {
            if (taken_[static_cast<std::size_t>(i)] || !meets(i)) continue;
            spans = take(i);
            changed = true;
        }
    }
    if (spans || count == n) return taut_split;

    // Component A (the first row's) and B, each with a copy of the
    // cofactor cube; B goes first, so that the search of A (behind it)
    // builds its levels behind A and the search of B may overwrite A.
    const std::size_t b_at = level_end(at, n);
    const std::size_t a_at = level_end(b_at, n - count);
    reserve(level_end(a_at, count));
    set_assign(set_zero(cof_at(a_at), cd_.size), cof_at(at));
    set_assign(set_zero(cof_at(b_at), cd_.size), cof_at(at));
    set_word* a_row = rows_at(a_at);
    set_word* b_row = rows_at(b_at);
    const set_word* row = rows_at(at);
    for (std::int32_t i = 0; i < n; ++i, row += words_) {
        set_word*& to = taken_[static_cast<std::size_t>(i)] ? a_row : b_row;
        to = std::copy(row, row + words_, to);
    }
    if (level(a_at, count)) return taut_yes;
    return level(b_at, n - count) ? taut_yes : taut_no;
}

// The rows of the cofactor of a level by the splitting cube k (at k_at):
// the rows that hold a part of k in variable var, each united with the
// parts of var outside k, behind a child cofactor cube cof OR NOT k. k is
// full outside var, and its parts in var are not in cof, so testing the
// rows is the same as testing the cubes.
std::int32_t taut_search::cofactor_rows(std::size_t at, std::int32_t n, std::size_t k_at,
                                        std::int32_t var, std::size_t child) {
    const auto vi = static_cast<std::size_t>(var);
    const_set full = cd_.full_cube;
    const_set k = store_.data() + k_at;
    const_set cof = cof_at(at);
    set child_cof = set_zero(cof_at(child), cd_.size);
    set_assign(child_cof, cof);
    for (std::int32_t w = 1; w <= words_; ++w) child_cof[w] = cof[w] | (full[w] & ~k[w]);
    const_set var_mask = cd_.var_part_sets[vi];
    const std::int32_t first = cd_.var_first_word[vi] - 1;
    const std::int32_t last = cd_.var_last_word[vi] - 1;
    const set_word* row = rows_at(at);
    set_word* out = rows_at(child);
    std::int32_t kept = 0;
    if (first == last) {
        const set_word keep = var_mask[first + 1] & k[first + 1];
        const set_word raise = var_mask[first + 1] & ~k[first + 1];
        for (std::int32_t i = 0; i < n; ++i, row += words_) {
            if ((row[first] & keep) == 0) continue;
            out = std::copy(row, row + words_, out);
            out[first - words_] |= raise;
            ++kept;
        }
        return kept;
    }
    for (std::int32_t i = 0; i < n; ++i, row += words_) {
        bool keep = false;
        for (std::int32_t w = first; w <= last && !keep; ++w)
            keep = (row[w] & var_mask[w + 1] & k[w + 1]) != 0;
        if (!keep) continue;
        for (std::int32_t w = 0; w < words_; ++w)
            out[w] = row[w] | (first <= w && w <= last ? var_mask[w + 1] & ~k[w + 1] : 0);
        out += words_;
        ++kept;
    }
    return kept;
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

bool tautology(cube_list T) { return taut_search(T).run(); }

bool cube_covered_by(const cube_list& T, const_set k) { return tautology(cofactor(T, k)); }

set_family* find_tautology(cube_list T) {
    taut_module& m = module();
    const bool tracing = debug_on(debug_ftaut);
    if (tracing) trace_cofactor_list(T, "FIND_TAUTOLOGY", m.find_depth++);
    set_family* result = nullptr;
    if (!find_tautology_easy_cases(T, result)) {
        scoped_cube cl;
        scoped_cube cr;
        const std::int32_t best = binate_split_select(T, cl, cr, debug_ftaut);
        set_family* Rr = find_tautology(cofactor_var(T, cr, best));
        set_family* Rl = find_tautology(cofactor_var(T, cl, best));
        result = sf_union_contain(Rl, Rr);
    }
    if (tracing) trace_family(result, "exit FIND_TAUTOLOGY", --m.find_depth);
    return result;
}

set_family* covering_sets(const cube_list& T, const_set k) { return find_tautology(cofactor(T, k)); }
