// crelo1/compl.cpp: complement and simplify by the unate recursive method.
//
// The recursion ends: every split cofactors on a variable with at least two
// free parts, so each level removes parts from the space until an easy case
// applies. Cofactors share the cubes of their parent; only results are new
// covers.
#include "compl.h"

#include <cstdio>

#include "contain.h"
#include "cube.h"
#include "cubelist.h"
#include "options.h"
#include "plawrite.h"
#include "rsort.h"
#include "unate.h"

namespace {

struct recursion_depth {
    // Nesting depths used for the trace output; they move only while debug_compl is on.
    int complement = 0;
    int simplify = 0;
    // complement_within: the largest partial result allowed (-1: none), and
    // whether one grew past it (every level then returns at once).
    std::int64_t limit = -1;
    bool over = false;
};

// One record shared by all calls, which is how a limit set in complement_within reaches the nested
// complement calls without being passed down.
recursion_depth& depth() {
    static recursion_depth d;
    return d;
}

// The caller owns the returned cover and must release it.
set_family* cover_of_cube(const_set p) {
    set_family* R = sf_create(1, cube_desc_state().size);
    sf_add(R, p);
    return R;
}

set_family* empty_cover() { return sf_create(0, cube_desc_state().size); }

// A row that is full together with the cofactor cube covers the whole remaining space, so the
// function is a tautology there.
bool has_full_row(const cube_list& T) {
    for (std::int32_t i = 0; i < T.count(); ++i)
        if (row_is_full(T[i], T.cof())) return true;
    return false;
}

// The cofactor cube united with every cube.
set ceiling_of(const cube_list& T) {
    set ceil = set_assign(new_cube(), T.cof());
    for (std::int32_t i = 0; i < T.count(); ++i) set_unite(ceil, ceil, T[i]);
    return ceil;
}

// The cases complement settles without a split; false when it must split.
bool complement_easy_cases(cube_list& T, set_family*& result) {
    const cube_desc& cd = cube_desc_state();
    // No cubes means the constant 0, whose complement is the full cube.
    if (T.count() == 0) {
        result = cover_of_cube(cd.full_cube);
        return true;
    }
    if (T.count() == 1) {
        // The row is stored without the parts the cofactor removed, so they are united back before
        // complementing. This changes the list's own cofactor cube, which is why callers hand over
        // their list.
        set_unite(T.cof(), T.cof(), T[0]);
        result = cube_complement(T.cof());
        return true;
    }
    if (has_full_row(T)) {
        result = empty_cover();
        return true;
    }
    set ceil = ceiling_of(T);
    // Some part is missing from each cube, so the function lies inside the ceiling. Its complement
    // is everything outside the ceiling plus the complement of what remains. If each cube needs a
    // = 1, the result is a = 0 together with the complement of the cubes without a.
    if (!set_equal(ceil, cd.full_cube)) {
        set_family* q = cube_complement(ceil);
        set temp = set_minus(new_cube(), cd.full_cube, ceil);
        // Marks the missing parts as removed, so the nested call sees a full ceiling for them and
        // the recursion makes progress.
        set_unite(T.cof(), T.cof(), temp);
        set_free(temp);
        set_free(ceil);
        result = sf_append(complement(std::move(T)), q);
        return true;
    }
    set_free(ceil);
    // The counts live in shared state and describe the list counted last, so they are read before
    // any nested call.
    count_parts(T);
    const cube_counts& cc = cube_counts_state();
    // The ceiling is known to be full here, so the cubes together cover each part of the one
    // variable they depend on, and the function is a tautology. This conclusion needs the ceiling
    // test to come first.
    if (cc.active_var_count == 1) {
        result = empty_cover();
        return true;
    }
    if (cc.unate_var_count == cc.active_var_count) {
        set_family* A = unate_form(T);
        A = unate_cover_complement(A);
        result = cover_of_unate(A);
        sf_release(A);
        return true;
    }
    return false;
}

// Settles the same cases as complement_easy_cases in the same order, but yields the function
// itself: no cubes give an empty cover and a tautology gives the full cube.
bool simplify_easy_cases(cube_list& T, set_family*& result) {
    const cube_desc& cd = cube_desc_state();
    if (T.count() == 0) {
        result = empty_cover();
        return true;
    }
    if (T.count() == 1) {
        set_unite(T.cof(), T.cof(), T[0]);
        result = cover_of_cube(T.cof());
        return true;
    }
    if (has_full_row(T)) {
        result = cover_of_cube(cd.full_cube);
        return true;
    }
    set ceil = ceiling_of(T);
    if (!set_equal(ceil, cd.full_cube)) {
        set temp = set_minus(new_cube(), cd.full_cube, ceil);
        set_unite(T.cof(), T.cof(), temp);
        set_free(temp);
        result = simplify(std::move(T));
        // The nested call treated the parts outside the ceiling as free, so its cubes may include
        // them; the intersection takes them out again.
        for (set p : sf_sets(result)) set_intersect(p, p, ceil);
        set_free(ceil);
        return true;
    }
    set_free(ceil);
    count_parts(T);
    const cube_counts& cc = cube_counts_state();
    if (cc.active_var_count == 1) {
        result = cover_of_cube(cd.full_cube);
        return true;
    }
    // In a unate cover no merging of cubes can yield a new prime, so dropping contained cubes is
    // all the simplification needed.
    if (cc.unate_var_count == cc.active_var_count) {
        result = sf_remove_contained(cover_of_list(T));
        return true;
    }
    return false;
}

// Joins the heads of the two sorted lists that are equal outside the split
// variable: the right one is ORed into the left one and leaves the result.
void merge_halves(const pointer_list& L1, const pointer_list& R1) {
    // compl_merge puts the split variable's parts here before sorting; both lists must be sorted
    // under this same mask.
    const_set mask = cube_desc_state().scratch_cubes[0];
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < L1.size() && r < R1.size()) {
        int c = cube_order::masked_descending(L1[l], R1[r], mask);
        if (c < 0) {
            ++l;
        } else if (c > 0) {
            ++r;
        } else {
            // Only the right index advances, so further right cubes equal to this left one can
            // join it too. The union changes only masked parts, which keeps the left list in
            // order. For example, x=0 with b=1 and x=1 with b=1 become a single cube b=1.
            set_flag_off(R1[r], ACTIVE);
            set_unite(L1[l], L1[l], R1[r]);
            ++r;
        }
    }
}

// Widens a cube into the other half when its copy there is already inside one cube of that half.
// The function covered stays the same, and the widened cube may make others redundant later. The
// cost grows with the product of the two list lengths.
void lift_against_other(const pointer_list& A1, const pointer_list& B1, const_set bcube,
                        std::int32_t var) {
    const cube_desc& cd = cube_desc_state();
    const_set mask = cd.var_part_sets[static_cast<std::size_t>(var)];
    set liftor = set_intersect(cd.scratch_cubes[5], bcube, mask);
    set lift = cd.scratch_cubes[4];
    for (set a : A1) {
        if (!set_has_flag(a, ACTIVE)) continue;
        // The copy takes the split variable from bcube and everything else from a.
        set_blend(lift, bcube, a, mask);
        for (set b : B1) {
            if (set_implies(lift, b)) {
                set_unite(a, a, liftor);
                break;
            }
        }
    }
}

// Widens a cube into the other half when the widened cube meets no cube of the function, so it
// still lies in the complement. This finds lifts that need several cubes of the other half to
// justify them, and it is valid only when the lists hold cubes of the complement.
void lift_against_onset(const pointer_list& A1, const set_family* Fon, const_set bcube,
                        std::int32_t var) {
    const cube_desc& cd = cube_desc_state();
    const_set mask = cd.var_part_sets[static_cast<std::size_t>(var)];
    set lift = cd.scratch_cubes[4];
    set part = cd.scratch_cubes[5];
    set_intersect(part, bcube, mask);
    // Neighbouring cubes of the sorted list tend to meet the same cube of
    // the function, so the search starts at the cube met last. Only whether
    // some cube is met counts, so the result does not depend on the order.
    const std::int32_t n = Fon->count;
    std::int32_t last_met = 0;
    for (set a : A1) {
        if (!set_has_flag(a, ACTIVE)) continue;
        set_unite(lift, a, part);
        bool meets = false;
        for (std::int32_t k = 0; k < n; ++k) {
            // Wraps round the cover once: with n = 5 and last_met = 3 the order is 3, 4, 0, 1, 2.
            std::int32_t j = last_met + k < n ? last_met + k : last_met + k - n;
            if (cubes_intersect_in(cd, lift, sf_set(Fon, j))) {
                meets = true;
                last_met = j;
                break;
            }
        }
        if (!meets) {
            set_assign(a, lift);
            // The assignment overwrites the cube with a scratch one, so the flag is set again;
            // without it compl_merge would drop a lifted right cube.
            set_flag_on(a, ACTIVE);
        }
    }
}

// Sorts by order_masked_descending. The two highest masked words of each
// cube travel with its pointer, so most comparisons touch no cube; the
// comparisons give the same results, so the order is the same.
void sort_masked(pointer_list& L) {
    struct keyed {
        set_word high;
        set_word next;
        set cube;
    };
    const_set mask = cube_desc_state().scratch_cubes[0];
    std::vector<keyed> keys(L.size());
    for (std::size_t i = 0; i < L.size(); ++i) {
        set p = L[i];
        const std::int32_t k = set_word_count(p);
        // ORing in the mask makes the split variable's parts equal in all keys, so they don't
        // affect the order. Cube data starts at word 1, so a one-word cube has no second word and
        // uses 0.
        keys[i] = {p[k] | mask[k], k > 1 ? p[k - 1] | mask[k - 1] : 0, p};
    }
    record_sort_typed(keys.data(), keys.size(), [mask](const keyed* a, const keyed* b) {
        if (a->high != b->high) return a->high > b->high ? -1 : 1;
        if (a->next != b->next) return a->next > b->next ? -1 : 1;
        // The two highest words were equal, so the comparison goes on from the third highest down
        // to word 1.
        for (std::int32_t i = set_word_count(a->cube) - 2; i > 0; --i) {
            set_word x = a->cube[i] | mask[i];
            set_word y = b->cube[i] | mask[i];
            if (x != y) return x > y ? -1 : 1;
        }
        return 0;
    });
    for (std::size_t i = 0; i < L.size(); ++i) L[i] = keys[i].cube;
}

}  // namespace

// Applies De Morgan's rule: for each variable with missing parts, one cube holds just those parts
// and is free elsewhere. With binary variables, 10- gives 0-- and -1-. The cubes may overlap, and
// a full cube gives an empty cover.
set_family* cube_complement(const_set p) {
    const cube_desc& cd = cube_desc_state();
    set d = set_minus(cd.scratch_cubes[7], cd.full_cube, p);
    set_family* R = sf_create(cd.num_vars, cd.size);
    set q = new_cube();
    for (std::int32_t v = 0; v < cd.num_vars; ++v) {
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        if (sets_disjoint(d, mask)) continue;
        set_blend(q, d, cd.full_cube, mask);
        sf_add(R, q);
    }
    set_free(q);
    return R;
}

// Joins the results of the two halves of a split on var into one cover. It takes over L and R,
// altering and releasing them, while T, cl and cr stay with the caller. Lifting 0 tests against
// the other half, 1 against the function in T, and other values skip lifting.
set_family* compl_merge(const cube_list& T, set_family* L, set_family* R, const_set cl,
                        const_set cr, std::int32_t var, int lifting) {
    const cube_desc& cd = cube_desc_state();
    const bool trace = debug_on(debug_compl);
    if (trace) {
        std::printf("compl_merge: left %d, right %d\n", L->count, R->count);
        std::printf("%s (cl)\n%s (cr)\nLeft is\n", cube_text1(cl).c_str(), cube_text2(cr).c_str());
        print_cover(L);
        std::printf("Right is\n");
        print_cover(R);
    }
    // A half's result was computed with the split variable free, so it holds only inside that half
    // and must be cut back to it.
    for (set p : sf_sets(L)) {
        set_intersect(p, p, cl);
        set_flag_on(p, ACTIVE);
    }
    for (set p : sf_sets(R)) {
        set_intersect(p, p, cr);
        set_flag_on(p, ACTIVE);
    }
    set_assign(cd.scratch_cubes[0], cd.var_part_sets[static_cast<std::size_t>(var)]);
    pointer_list L1 = sf_pointer_list(L);
    pointer_list R1 = sf_pointer_list(R);
    sort_masked(L1);
    sort_masked(R1);
    // Merging comes before lifting, so right cubes that were absorbed are inactive and are not
    // lifted again.
    merge_halves(L1, R1);
    if (lifting == 0) {
        lift_against_other(L1, R1, cr, var);
        lift_against_other(R1, L1, cl, var);
    } else if (lifting == 1) {
        set_family* Fon = cover_of_list(T);
        lift_against_onset(L1, Fon, cr, var);
        lift_against_onset(R1, Fon, cl, var);
        sf_release(Fon);
    }
    set_family* result = sf_create(L->count + R->count, cd.size);
    // Left cubes are never deactivated, so only the right ones need the flag test.
    for (set p : L1) sf_add(result, p);
    for (set p : R1)
        if (set_has_flag(p, ACTIVE)) sf_add(result, p);
    if (trace) {
        std::printf("Result %d\n", result->count);
        if (crelo1_options().verbose_trace) print_cover(result);
    }
    sf_release(L);
    sf_release(R);
    return result;
}

// Takes the list by value because the easy cases alter its cofactor cube or move it on. The caller
// owns the returned cover.
set_family* complement(cube_list T) {
    recursion_depth& d = depth();
    // Returns a real, empty cover so that the levels above can still merge and release it while
    // the recursion unwinds.
    if (d.over) return empty_cover();
    const bool trace = debug_on(debug_compl);
    if (trace) trace_cofactor_list(T, "COMPLEMENT", d.complement++);
    set_family* result;
    // The list may have been moved away when this succeeds; it is used again only on the path that
    // splits.
    if (!complement_easy_cases(T, result)) {
        set cl = new_cube();
        set cr = new_cube();
        const std::int32_t best = binate_split_select(T, cl, cr, debug_compl);
        set_family* Tl = complement(cofactor_var(T, cl, best));
        set_family* Tr = complement(cofactor_var(T, cr, best));
        // Estimates the cube comparisons of each lifting method and takes the cheaper. Halves of
        // 30 and 40 cubes with 10 in T give 1200 against 700, so lifting goes against the
        // function; halves of 3 and 4 give 12 against 70, so against the other half.
        const std::int64_t product = static_cast<std::int64_t>(Tl->count) * Tr->count;
        const std::int64_t sum = static_cast<std::int64_t>(Tl->count + Tr->count) * T.count();
        result = compl_merge(T, Tl, Tr, cl, cr, best, product > sum ? 1 : 0);
        set_free(cl);
        set_free(cr);
    }
    // The limit applies to partial results at each level, so a large intermediate cover stops the
    // work even if the final one would have been smaller.
    if (d.limit >= 0 && result->count > d.limit) d.over = true;
    if (trace) trace_cube_list(result, "exit COMPLEMENT", --d.complement);
    return result;
}

// Returns the complement, or null once a result has more than limit cubes. A negative limit means
// no bound.
set_family* complement_within(cube_list T, std::int64_t limit) {
    recursion_depth& d = depth();
    const std::int64_t saved = d.limit;
    d.limit = limit;
    d.over = false;
    set_family* result = complement(std::move(T));
    if (d.over) {
        // After an early stop the cover is incomplete and not a complement, so it is thrown away.
        sf_release(result);
        result = nullptr;
    }
    // Restores the shared state, since a leftover over flag would make the next plain complement
    // call return an empty cover.
    d.limit = saved;
    d.over = false;
    return result;
}

set_family* simplify(cube_list T) {
    recursion_depth& d = depth();
    const bool trace = debug_on(debug_compl);
    if (trace) trace_cofactor_list(T, "SIMPLIFY", d.simplify++);
    set_family* result;
    if (!simplify_easy_cases(T, result)) {
        set cl = new_cube();
        set cr = new_cube();
        const std::int32_t best = binate_split_select(T, cl, cr, debug_compl);
        set_family* Tl = simplify(cofactor_var(T, cl, best));
        set_family* Tr = simplify(cofactor_var(T, cr, best));
        // Lifting is always 0 here: the halves hold cubes of the function itself, so a test for
        // missing the function's cubes would make no sense.
        result = compl_merge(T, Tl, Tr, cl, cr, best, 0);
        // Splitting can break cubes into more pieces than merging rejoins, so the original cubes
        // are used when the result is larger; the cover never grows through a split.
        if (result->count > T.count()) {
            sf_release(result);
            result = cover_of_list(T);
        }
        set_free(cl);
        set_free(cr);
    }
    if (trace) trace_cube_list(result, "exit SIMPLIFY", --d.simplify);
    return result;
}
