// crelo1/essen.cpp: ESSENTIAL, which sets the essential primes aside.
#include "essen.h"

#include <cstdio>

#include "cube.h"
#include "cubelist.h"
#include "options.h"
#include "plawrite.h"
#include "taut.h"

namespace {

// Rows the covering test of one cube may visit. Most tests need a few
// hundred; a cover of many inputs whose cubes overlap everywhere can ask
// for a search without end (whether a point of the cube escapes thousands
// of other cubes), and then the cube is simply not set aside. The bound is
// over three times the most that any test of the benchmark PLAs needed.
constexpr std::int64_t essential_test_budget = std::int64_t{1} << 20;

// The cubes of the consensus of p and q for two intersecting cubes: for
// every multiple-valued variable in which p reaches outside q, q in that
// variable and p AND q in the others; p AND q alone when only binary
// variables reach outside. Nothing when p lies inside q.
void consensus_dist0(set_family* K, const_set p, const_set q, set work) {
    const cube_desc& cd = cube_desc_state();
    if (set_implies(p, q)) return;
    set common = cd.scratch_cubes[2];
    set_intersect(common, p, q);
    bool found = false;
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        bool outside = false;
        for (std::int32_t w = cd.var_first_word[static_cast<std::size_t>(v)];
             w <= cd.var_last_word[static_cast<std::size_t>(v)] && !outside; ++w)
            outside = (p[w] & ~q[w] & mask[w]) != 0;
        if (!outside) continue;
        set_blend(work, q, common, mask);
        sf_add(K, work);
        found = true;
    }
    if (!found && cd.num_binary_vars > 0) sf_add(K, common);
}

void add_consensus(set_family* K, const_set p, const_set q, set work) {
    switch (cube_distance01(p, q)) {
    case 0: consensus_dist0(K, p, q, work); break;
    case 1: sf_add(K, cube_consensus(work, p, q)); break;
    default: break;
    }
}

// The consensus of q with every cube of F and D other than q itself.
set_family* consensus_cover(const set_family* F, const set_family* D, const_set q) {
    set_family* K = sf_create(2 * (F->count + D->count), cube_desc_state().size);
    set work = new_cube();
    for (set p : sf_sets(F))
        if (p != q) add_consensus(K, p, q, work);
    for (set p : sf_sets(D))
        if (p != q) add_consensus(K, p, q, work);
    set_free(work);
    return K;
}

}  // namespace

bool essential_test(const set_family* F, const set_family* D, const_set q) {
    set_family* K = consensus_cover(F, D, q);
    bool covered;
    {
        cube_list L = list_of_covers2(K, const_cast<set_family*>(D));
        // A search that runs out of its budget counts as covered: q then
        // stays in the cover like any other prime.
        covered = cube_covered_within(L, q, essential_test_budget) != 0;
    }
    sf_release(K);
    return !covered;
}

set_family* essential(set_family*& F, set_family*& D) {
    sf_mark_active(F);
    set_family* E = sf_create(10, cube_desc_state().size);
    for (set q : sf_sets(F)) {
        if (!set_has_flag(q, REL_ESSENTIAL) || set_has_flag(q, NONESSENTIAL)) continue;
        if (!essential_test(F, D, q)) continue;
        if (debug_on(debug_essen)) std::printf("ESSENTIAL: %s\n", cube_text1(q).c_str());
        sf_add(E, q);
        set_flag_off(q, ACTIVE);
        --F->active_count;
    }
    F = sf_drop_inactive(F);
    F->active_count = F->count;
    set_family* joined = sf_join(D, E);
    sf_release(D);
    D = joined;
    return E;
}
