// crelo1/taut.cpp: tautology and the covering tests.
#include "taut.h"

#include <cstdio>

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

bool has_full_row(const cube_list& T) {
    for (std::int32_t i = 0; i < T.count(); ++i)
        if (row_is_full(T[i], T.cof())) return true;
    return false;
}

// True when the cofactor cube and the cubes together hold every part.
bool ceiling_is_full(const cube_list& T) {
    const cube_desc& cd = cube_desc_state();
    set ceil = cd.scratch_cubes[0];
    set_assign(ceil, T.cof());
    for (std::int32_t i = 0; i < T.count(); ++i) set_unite(ceil, ceil, T[i]);
    return set_equal(ceil, cd.full_cube);
}

// Keeps only the cubes that are full in every unate variable (the others
// cannot take part in a full row). Reads the counts of the last count_parts.
void unate_reduction(cube_list& T) {
    const cube_desc& cd = cube_desc_state();
    const cube_counts& cc = cube_counts_state();
    scoped_cube ceil;
    for (std::int32_t v = 0; v < cd.num_vars; ++v)
        if (cc.var_is_unate[static_cast<std::size_t>(v)])
            set_unite(ceil, ceil, cd.var_part_sets[static_cast<std::size_t>(v)]);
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
    if (debug_on(debug_taut))
        std::printf("UNATE_REDUCTION: %d unate variables, reduced to %d\n", cc.unate_var_count,
                    T.count());
}

int tautology_easy_cases(cube_list& T) {
    if (has_full_row(T)) return taut_yes;
    for (;;) {
        if (!ceiling_is_full(T)) return taut_no;
        count_parts(T);
        const cube_counts& cc = cube_counts_state();
        if (cc.unate_var_count == cc.active_var_count) return taut_no;
        if (cc.active_var_count == 1) return taut_yes;
        if (cc.unate_var_count > 0) {
            unate_reduction(T);
            continue;
        }
        const std::int32_t split_zero =
            cc.var_zero_count[static_cast<std::size_t>(cc.split_var)];
        if (split_zero < T.count() / 2) {
            cube_list A;
            cube_list B;
            if (list_partition(T, A, B) == 0) return taut_split;
            if (tautology(std::move(A))) return taut_yes;
            return tautology(std::move(B)) ? taut_yes : taut_no;
        }
        return taut_split;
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

const char* truth_text(int r) {
    return r == taut_no ? "FALSE" : r == taut_yes ? "TRUE" : "MAYBE";
}

}  // namespace

covering_candidates& covering_candidates_state() { return module().candidates; }

bool tautology(cube_list T) {
    taut_module& m = module();
    const bool tracing = debug_on(debug_taut);
    if (tracing) trace_cofactor_list(T, "TAUTOLOGY", m.tautology_depth++);
    int r = tautology_easy_cases(T);
    if (r == taut_split) {
        scoped_cube cl;
        scoped_cube cr;
        const std::int32_t best = binate_split_select(T, cl, cr, debug_taut);
        r = tautology(cofactor_var(T, cl, best)) ? taut_yes : taut_no;
        if (r == taut_yes) r = tautology(cofactor_var(T, cr, best)) ? taut_yes : taut_no;
    }
    if (tracing) std::printf("exit TAUTOLOGY[%d]: %s\n", --m.tautology_depth, truth_text(r));
    return r == taut_yes;
}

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
