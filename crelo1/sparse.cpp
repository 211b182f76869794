// crelo1/sparse.cpp: the sparse step.
#include "sparse.h"

#include "cube.h"
#include "cubelist.h"
#include "expand.h"
#include "irred.h"
#include "options.h"
#include "runstat.h"

namespace {

// Removes from every cube the parts of the sparse variables that the
// irredundant selection of that part does not need; cubes left without a
// part in some sparse variable leave F.
set_family* reduce_mv_parts(set_family* F, set_family* D) {
    const cube_desc& cd = cube_desc_state();
    {
        // The lists refer to the cubes of F, so removing a part through a list entry changes F
        // itself. The block ends their use before F is repacked below.
        cube_list FL = list_of_cover(F);
        cube_list DL = list_of_cover(D);
        set c = new_cube();
        for (std::int32_t v = 0; v < cd.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            if (!cd.var_sparse[vi]) continue;
            const_set mask = cd.var_part_sets[vi];
            for (std::int32_t k = cd.var_first[vi]; k <= cd.var_last[vi]; ++k) {
                // c is free in all variables but v, where it has part k alone, so the cofactors
                // hold what matters for that part.
                set_minus(c, cd.full_cube, mask);
                set_insert(c, k);
                cube_list Fk = cofactor_var(FL, c, v);
                cube_list Dk = cofactor_var(DL, c, v);
                test_redundant(Fk, Dk);
                for (std::int32_t i = 0; i < Fk.count(); ++i) {
                    set p = Fk[i];
                    // Cubes still ACTIVE after test_redundant are needed for part k and keep it.
                    if (set_has_flag(p, ACTIVE)) continue;
                    // In the last variable the part always goes. In another variable a cube that
                    // has all parts keeps them, since dropping one would turn a free variable into
                    // a literal.
                    if (v == cd.num_vars - 1 || !set_implies(mask, p)) {
                        set_remove(p, k);
                        // The lowered cube may no longer be prime, so expand must look at it
                        // again.
                        set_flag_off(p, PRIME);
                    }
                }
            }
        }
        set_free(c);
    }
    // The redundancy test used the same flag, so it is reset before it marks the empty cubes.
    sf_mark_active(F);
    bool any_empty = false;
    for (set p : sf_sets(F)) {
        for (std::int32_t v = 0; v < cd.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            if (cd.var_sparse[vi] && sets_disjoint(p, cd.var_part_sets[vi])) {
                set_flag_off(p, ACTIVE);
                --F->active_count;
                any_empty = true;
                // Stopping at the first empty variable keeps active_count from falling twice for
                // one cube.
                break;
            }
        }
    }
    if (any_empty) {
        F = sf_drop_inactive(F);
        F->active_count = F->count;
    }
    return F;
}

}  // namespace

set_family* make_sparse(set_family* F, set_family* D, set_family* R) {
    const minimiser_options& o = crelo1_options();
    cover_cost best;
    cover_cost cost;
    compute_cover_cost(F, best);
    for (;;) {
        std::int64_t t = clock_ms();
        F = reduce_mv_parts(F, D);
        account_step(t, stat_mv_reduce, F, cost);
        // An unchanged total means that this pass gained nothing, so another round would not help.
        if (cost.total == best.total) break;
        cost_copy(cost, best);
        t = clock_ms();
        F = expand(F, {R, D, nullptr}, true);
        account_step(t, stat_raise_in, F, cost);
        if (cost.total == best.total) break;
        cost_copy(cost, best);
        // Without the final irredundant option a single reduce and raise round is made.
        if (!o.final_irredundant) break;
    }
    return F;
}
