// crelo1/gasp.cpp: LAST_GASP.
#include "gasp.h"

#include <cstdio>

#include "contain.h"
#include "cube.h"
#include "cubelist.h"
#include "expand.h"
#include "irred.h"
#include "options.h"
#include "plawrite.h"
#include "reduce.h"
#include "runstat.h"

namespace {

// Every cube of F reduced maximally against the unchanged F and D; a cube
// that did not change keeps its flags, a reduced one is not PRIME.
set_family* reduce_gasp(set_family* F, set_family* D) {
    set_family* G = sf_create(F->count, cube_desc_state().size);
    cube_list FD = list_of_covers2(F, D);
    for (set p : sf_sets(F)) {
        set r = reduce_cube(FD, p);
        if (set_is_empty(r)) minimiser_fatal("empty reduction in reduce_gasp, shouldn't happen");
        if (set_equal(r, p)) {
            sf_add(G, p);
        } else {
            set_flag_off(r, PRIME);
            sf_add(G, r);
        }
        if (debug_on(debug_gasp))
            std::printf("REDUCE_GASP: %s reduced to %s\n", cube_text1(p).c_str(),
                        cube_text2(r).c_str());
        set_free(r);
    }
    return G;
}

// Grows the reduced cube G[i] towards the other reduced cubes it can cover
// and adds the grown cubes to N. Without an OFF-set cover R, FD (F and D)
// stands for the function.
void expand1_gasp(set_family* G, set_family* D, set_family* R, const cube_list& FD,
                  const set_family* F, std::int32_t i, set_family* N) {
    const cube_desc& cd = cube_desc_state();
    set gi = sf_set(G, i);
    if (debug_on(debug_expand1)) std::printf("\nEXPAND1_GASP:    \t%s\n", cube_text1(gi).c_str());
    if (R != nullptr) {
        for (set p : sf_sets(R)) set_flag_on(p, ACTIVE);
        R->active_count = R->count;
    }
    G->active_count = 0;
    for (std::int32_t j = 0; j < G->count; ++j) {
        set p = sf_set(G, j);
        if (j == i || set_has_flag(p, PRIME)) {
            set_flag_off(p, ACTIVE);
        } else {
            set_flag_on(p, ACTIVE);
            ++G->active_count;
        }
    }
    set raise = set_assign(new_cube(), gi);
    set freeset = set_minus(new_cube(), cd.full_cube, gi);
    set lower = new_cube();
    set grown = new_cube();
    set_family* local = nullptr;
    if (R != nullptr) {
        essen_parts(R, G, raise, freeset);
    } else {
        R = local = local_offset(FD, raise, freeset, G);
    }
    essen_raising(R, raise, freeset);
    for (std::int32_t j = 0; j < G->count; ++j) {
        set p = sf_set(G, j);
        if (!set_has_flag(p, ACTIVE)) continue;
        if (!set_implies(p, raise) && !feasible_test(R, p, raise, lower)) continue;
        // Reduce the original cube j against F with cube i replaced by its
        // reduction: it may now reach further than G[j].
        set_family* Fcopy = sf_clone(F);
        set_assign(sf_set(Fcopy, i), gi);
        set r;
        {
            cube_list T = list_of_covers2(Fcopy, D);
            r = reduce_cube(T, sf_set(Fcopy, j));
        }
        sf_release(Fcopy);
        if (feasible_test(R, r, raise, lower)) {
            set_unite(grown, raise, r);
            set_flag_off(grown, PRIME);
            sf_add(N, grown);
        }
        set_free(r);
    }
    set_free(raise);
    set_free(freeset);
    set_free(lower);
    set_free(grown);
    sf_release(local);
}

set_family* expand_gasp(set_family* G, set_family* D, set_family* R, set_family* F) {
    set_family* N = sf_create(10, cube_desc_state().size);
    cube_list FD;
    if (R == nullptr) FD = list_of_covers2(F, D);
    for (std::int32_t i = 0; i < G->count; ++i) expand1_gasp(G, D, R, FD, F, i, N);
    N = sf_unique(N);
    return expand(N, {R, D, F}, false);
}

set_family* irred_gasp(set_family* F, set_family* D, set_family* N) {
    if (N->count == 0) {
        sf_release(N);
        return F;
    }
    return irredundant(sf_append(F, N), D);
}

}  // namespace

set_family* last_gasp(set_family* F, set_family* D, set_family* R, cover_cost& cost) {
    std::int64_t t = clock_ms();
    set_family* G = reduce_gasp(F, D);
    account_step(t, stat_reduce_gasp, G, cost);
    t = clock_ms();
    set_family* G1 = expand_gasp(G, D, R, F);
    account_step(t, stat_expand_gasp, G1, cost);
    sf_release(G);
    t = clock_ms();
    F = irred_gasp(F, D, G1);
    account_step(t, stat_irred_gasp, F, cost);
    return F;
}
