// crelo1/reduce.cpp: REDUCE and the smallest cube containing a complement.
#include "reduce.h"

#include <cstdio>

#include "contain.h"
#include "cube.h"
#include "cubelist.h"
#include "options.h"
#include "plawrite.h"
#include "runstat.h"
#include "taut.h"

namespace {

int& sccc_level() {
    static int level = 0;
    return level;
}

// Rows one reduction may visit in sccc_into. A cube of a cover of many
// inputs whose cubes overlap everywhere can need a search without end for
// the few points only it covers; past the bound the cube is reduced part by
// part with covering tests instead, which give the same cube.
constexpr std::int64_t reduce_cube_budget = std::int64_t{1} << 14;
// Rows one covering test of that reduction may visit; a test that runs out
// keeps its part.
constexpr std::int64_t reduce_test_budget = std::int64_t{1} << 17;

// The rows the current reduction may still visit; below 0 it has given up.
std::int64_t& sccc_budget() {
    static std::int64_t budget = 0;
    return budget;
}

set full_copy() { return set_assign(new_cube(), cube_desc_state().full_cube); }

// (left AND cl) OR (right AND cr) into left; right, cl and cr are freed.
set sccc_join(set left, set right, set cl, set cr) {
    set_intersect(left, left, cl);
    set_intersect(right, right, cr);
    set_unite(left, left, right);
    set_free(right);
    set_free(cl);
    set_free(cr);
    return left;
}

// When q has exactly one variable that is not full, the complement of q
// lies in the other parts of that variable: the result is narrowed to them.
set sccc_single_var(set result, const_set q) {
    const std::int32_t v = single_active_var(q);
    if (v >= 0) {
        const cube_desc& cd = cube_desc_state();
        set inverted = cd.scratch_cubes[3];
        set_symdiff(inverted, q, cd.var_part_sets[static_cast<std::size_t>(v)]);
        set_intersect(result, result, inverted);
    }
    return result;
}

// The cases the SCCC settles without a split; false when undecided.
bool sccc_trivial(cube_list& T, set& result) {
    const cube_desc& cd = cube_desc_state();
    if (T.count() == 0) {
        result = full_copy();
        return true;
    }
    for (std::int32_t i = 0; i < T.count(); ++i) {
        if (row_is_full(T[i], T.cof())) {
            result = new_cube();
            return true;
        }
    }
    count_parts(T);
    const cube_counts& cc = cube_counts_state();
    if (cc.unate_var_count == cc.active_var_count || T.count() == 1) {
        result = full_copy();
        set temp = new_cube();
        for (std::int32_t i = 0; i < T.count(); ++i) {
            set_unite(temp, T[i], T.cof());
            sccc_single_var(result, temp);
        }
        set_free(temp);
        return true;
    }
    set ceil = set_assign(new_cube(), T.cof());
    for (std::int32_t i = 0; i < T.count(); ++i) set_unite(ceil, ceil, T[i]);
    if (!set_equal(ceil, cd.full_cube)) {
        set r1 = sccc_single_var(full_copy(), ceil);
        if (set_equal(r1, cd.full_cube)) {
            set_free(ceil);
            result = r1;
        } else {
            result = sccc_join(sccc(cofactor(T, ceil)), full_copy(), ceil, r1);
        }
        return true;
    }
    set_free(ceil);
    if (cc.active_var_count == 1) {
        result = new_cube();
        return true;
    }
    if (cc.var_zero_count[static_cast<std::size_t>(cc.split_var)] < T.count() / 2) {
        cube_list A;
        cube_list B;
        if (list_partition(T, A, B) != 0) {
            result = sccc(std::move(A));
            set right = sccc(std::move(B));
            set_intersect(result, result, right);
            set_free(right);
            return true;
        }
    }
    return false;
}

// SCCC(T) AND mask, united into `known`. This is the recursion of sccc
// with the intersection taken down into the halves ((L AND cl) OR (R AND
// cr)) AND mask = (L AND (cl AND mask)) OR (R AND (cr AND mask)); a call
// whose mask lies inside what is already known cannot add a part and is
// skipped. The result is the one sccc gives, intersected with the mask.
void sccc_into(cube_list T, const_set mask, set known) {
    const cube_desc& cd = cube_desc_state();
    if (set_implies(mask, known)) return;
    std::int64_t& budget = sccc_budget();
    if (budget < 0) return;
    budget -= T.count();
    if (budget < 0) return;
    auto add = [&](const_set r) {
        for (std::int32_t w = set_word_count(known); w > 0; --w) known[w] |= r[w] & mask[w];
    };
    if (T.count() == 0) {
        add(cd.full_cube);
        return;
    }
    set ceil = new_cube();
    if (!count_parts_unless_full(T, ceil)) {
        set_free(ceil);
        return;
    }
    const cube_counts& cc = cube_counts_state();
    if (cc.unate_var_count == cc.active_var_count || T.count() == 1) {
        set_free(ceil);
        set r = full_copy();
        set temp = new_cube();
        for (std::int32_t i = 0; i < T.count(); ++i) {
            set_unite(temp, T[i], T.cof());
            sccc_single_var(r, temp);
        }
        add(r);
        set_free(temp);
        set_free(r);
        return;
    }
    if (!set_equal(ceil, cd.full_cube)) {
        set r1 = sccc_single_var(full_copy(), ceil);
        add(r1);
        if (!set_equal(r1, cd.full_cube)) {
            set inner = set_intersect(new_cube(), mask, ceil);
            sccc_into(cofactor(T, ceil), inner, known);
            set_free(inner);
        }
        set_free(r1);
        set_free(ceil);
        return;
    }
    set_free(ceil);
    if (cc.active_var_count == 1) return;
    if (cc.var_zero_count[static_cast<std::size_t>(cc.split_var)] < T.count() / 2) {
        cube_list A;
        cube_list B;
        if (list_partition(T, A, B) != 0) {
            set left = new_cube();
            sccc_into(std::move(A), mask, left);
            if (!set_is_empty(left)) {
                set right = new_cube();
                sccc_into(std::move(B), mask, right);
                set_intersect(left, left, right);
                add(left);
                set_free(right);
            }
            set_free(left);
            return;
        }
    }
    set cl = new_cube();
    set cr = new_cube();
    const std::int32_t best = binate_split_select(T, cl, cr, debug_reduce1);
    set half_mask = set_intersect(new_cube(), mask, cl);
    sccc_into(cofactor_var(T, cl, best), half_mask, known);
    set_intersect(half_mask, mask, cr);
    sccc_into(cofactor_var(T, cr, best), half_mask, known);
    set_free(half_mask);
    set_free(cl);
    set_free(cr);
}

}  // namespace

set sccc(cube_list T) {
    const bool tracing = debug_on(debug_reduce1);
    if (tracing) trace_cofactor_list(T, "SCCC", sccc_level()++);
    set result = nullptr;
    if (!sccc_trivial(T, result)) {
        set cl = new_cube();
        set cr = new_cube();
        const std::int32_t best = binate_split_select(T, cl, cr, debug_reduce1);
        set left = sccc(cofactor_var(T, cl, best));
        set right = sccc(cofactor_var(T, cr, best));
        result = sccc_join(left, right, cl, cr);
    }
    if (tracing)
        std::printf("SCCC[%d]: result is %s\n", --sccc_level(), cube_text1(result).c_str());
    return result;
}

namespace {

// reduce_cube_by_tests; the parts of `known` (none when null) are known to
// stay and are not tested.
set reduce_by_tests(const cube_list& T, const_set p, const_set known) {
    const cube_desc& cd = cube_desc_state();
    const cube_list rest = cofactor(T, p);
    set r = new_cube();
    const bool some_known = known != nullptr && !set_is_empty(known);
    if (!some_known && cube_covered_within(rest, cd.full_cube, reduce_test_budget) == 1) return r;
    // A part stays when p narrowed to it is not covered; the last part of a
    // variable stays untested when all the others went.
    set q = new_cube();
    auto uncovered = [&](std::int32_t v, std::int32_t part) {
        set_minus(q, p, cd.var_part_sets[static_cast<std::size_t>(v)]);
        set_insert(q, part);
        return cube_covered_within(rest, q, reduce_test_budget) != 1;
    };
    for (std::int32_t v = 0; v < cd.num_vars; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        std::int32_t last = -1;
        bool kept = false;
        for (std::int32_t part = cd.var_first[vi]; part <= cd.var_last[vi]; ++part) {
            if (!set_contains(p, part)) continue;
            if (some_known && set_contains(known, part)) {
                set_insert(r, part);
                kept = true;
                continue;
            }
            if (last >= 0 && uncovered(v, last)) {
                set_insert(r, last);
                kept = true;
            }
            last = part;
        }
        if (last >= 0 && (!kept || uncovered(v, last))) set_insert(r, last);
    }
    set_free(q);
    return r;
}

// reduce_cube with `rows` for sccc_into; past them the covering tests
// finish the cube, taking the parts the search found as known.
set reduce_with(const cube_list& T, const_set p, std::int64_t rows) {
    set r = new_cube();
    sccc_budget() = rows;
    sccc_into(cofactor(T, p), p, r);
    if (sccc_budget() < 0) {
        set found = r;
        r = reduce_by_tests(T, p, found);
        set_free(found);
    }
    return r;
}

}  // namespace

set reduce_cube_by_tests(const cube_list& T, const_set p) { return reduce_by_tests(T, p, nullptr); }

set reduce_cube(const cube_list& T, const_set p) {
    if (debug_on(debug_reduce1)) {
        // The traced recursion, level by level.
        set r = sccc(cofactor(T, p));
        return set_intersect(r, r, p);
    }
    return reduce_with(T, p, reduce_cube_budget);
}

set reduce_cube_within(const cube_list& T, const_set p, std::int64_t rows) {
    return reduce_with(T, p, rows);
}

set_family* reduce(set_family* F, set_family* D) {
    minimiser_options& o = crelo1_options();
    if (o.reorder_randomly) {
        F = shuffle_cover(F);
    } else {
        F = o.reduce_toggle ? sort_for_reduce(F) : sort_by_part_weight(F, order_size_descending);
        o.reduce_toggle = !o.reduce_toggle;
    }
    const std::int64_t start = clock_ms();
    {
        cube_list FD = list_of_covers2(F, D);
        for (set p : sf_sets(F)) {
            set r = reduce_cube(FD, p);
            if (set_equal(r, p)) {
                set_flag_on(p, ACTIVE);
                set_flag_on(p, PRIME);
            } else {
                if (debug_on(debug_reduce))
                    std::printf("REDUCE: %s to %s %s\n", cube_text1(p).c_str(),
                                cube_text2(r).c_str(), seconds_text(clock_ms() - start).c_str());
                for (std::int32_t i = set_word_count(p); i > 0; --i) p[i] = r[i];
                set_flag_off(p, PRIME);
                if (set_is_empty(r)) {
                    set_flag_off(p, ACTIVE);
                } else {
                    set_flag_on(p, ACTIVE);
                }
            }
            set_free(r);
        }
    }
    F = sf_drop_inactive(F);
    F->active_count = F->count;
    return F;
}
