// crelo1/minimize.cpp: the heuristic minimisation loop and the exact
// minimisation.
#include "minimize.h"

#include <cstdio>

#include "compl.h"
#include "contain.h"
#include "cubelist.h"
#include "cube.h"
#include "essen.h"
#include "expand.h"
#include "gasp.h"
#include "irred.h"
#include "mincov.h"
#include "options.h"
#include "reduce.h"
#include "runstat.h"
#include "sharp.h"
#include "sparse.h"

namespace {

// Parts of the last variable, when it is the output variable.
std::int32_t output_parts() {
    const cube_desc& cd = cube_desc_state();
    // Without an output variable the count is zero, which also keeps the output split in
    // minimize_pass from running.
    if (cd.output_var < 0) return 0;
    const auto ov = static_cast<std::size_t>(cd.output_var);
    // Both bounds are inclusive, hence the 1: parts 6 to 8 count as 3.
    return cd.var_last[ov] - cd.var_first[ov] + 1;
}

// One pass of the heuristic loop over F (taken over); returns the result.
set_family* minimize_pass(set_family* F, set_family* D, set_family* R) {
    const cube_desc& cd = cube_desc_state();
    minimiser_options& o = crelo1_options();
    // The steps below share this private copy, while the sparse step at the end gets the caller's
    // own D.
    set_family* Dw = sf_clone(D);
    cover_cost cost;
    cover_cost best;
    compute_cover_cost(F, cost);

    const std::int32_t parts = output_parts();
    // The split is skipped when cost.out already equals cubes times parts, such as 12 for 4 cubes
    // and 3 parts, and when it reaches 5000.
    if (o.unwrap_outputs && parts > 1 && cost.out != cost.cubes * parts && cost.out < 5000) {
        const std::int64_t t = clock_ms();
        F = sf_remove_contained(unravel(F, cd.output_var));
        if (o.trace) trace_step(F, "SETUP      ", clock_ms() - t);
    }

    std::int64_t t = clock_ms();
    F = expand(F, {R, Dw, nullptr}, false);
    account_step(t, stat_expand, F, cost);
    t = clock_ms();
    F = irredundant(F, Dw);
    account_step(t, stat_irred, F, cost);

    if (!o.fast_expand) {
        set_family* E;
        if (o.take_essentials) {
            t = clock_ms();
            E = essential(F, Dw);
            account_step(t, stat_essen, F, cost);
        } else {
            // An empty family lets the append after the loop serve both cases.
            E = sf_create(0, cd.size);
        }
        // From here the costs compared are those of F without E, so the cubes set aside in E have
        // no part in the stopping tests.
        compute_cover_cost(F, cost);
        do {
            do {
                // best holds the cost before the round. With 10, 8 and 8 cubes in a row, the round
                // that stays at 8 is the last.
                cost_copy(cost, best);
                t = clock_ms();
                F = reduce(F, Dw);
                account_step(t, stat_reduce, F, cost);
                t = clock_ms();
                F = expand(F, {R, Dw, nullptr}, false);
                account_step(t, stat_expand, F, cost);
                t = clock_ms();
                F = irredundant(F, Dw);
                account_step(t, stat_irred, F, cost);
            } while (cost.cubes < best.cubes);
            // best now becomes the cost before LAST_GASP. Going from 8 cubes and a total of 40 to
            // 8 and 38 starts the whole loop again, whereas 8 and 40 ends it.
            cost_copy(cost, best);
            F = last_gasp(F, Dw, R, cost);
        } while (cost.cubes < best.cubes || (cost.cubes == best.cubes && cost.total < best.total));
        F = sf_append(F, E);
        if (o.trace) trace_cost(F, "ADJUST     ");
    }

    sf_release(Dw);
    // This stands outside the fast_expand branch, so a fast run gets the sparse step too.
    if (!o.skip_sparse_step) F = make_sparse(F, D, R);
    return F;
}

}  // namespace

set_family* heuristic_minimize(set_family* F, set_family* D, set_family* R) {
    // A result larger than the input starts the minimisation once more, now
    // without the output split; when the second result is larger again the
    // input itself is the result.
    for (int pass = 0;; ++pass) {
        // The pass consumes F, so the copy must be made first; it is both the measure of the
        // result and the fallback.
        set_family* Fsave = sf_clone(F);
        F = minimize_pass(F, D, R);
        if (Fsave->count >= F->count) {
            sf_release(Fsave);
            return F;
        }
        sf_release(F);
        F = Fsave;
        // The option stays 0 after the return, so a caller that wants the split for a later cover
        // must save and restore it.
        crelo1_options().unwrap_outputs = 0;
        if (pass > 0) return F;
    }
}

set_family* exact_minimize(set_family* F, set_family* D, set_family* R) {
    const cube_desc& cd = cube_desc_state();
    minimiser_options& o = crelo1_options();
    const int saved_pi = o.pi;
    const int saved_exact = o.exact_mode;
    const std::uint32_t saved_debug = o.debug;

    // T is a private OFF-set, because the steps below consume it. F may be needed for the
    // complement and can be released only afterwards.
    set_family* T = R != nullptr ? sf_clone(R) : complement(list_of_covers2(F, D));
    sf_release(F);
    if (o.pi) {
        o.debug |= debug_irred | debug_mincov | debug_sharp;
        o.mincov_trace_depth = 4;
    }
    if (cd.output_var >= 0) T = sf_remove_contained(unravel(T, cd.output_var));
    std::int64_t t = clock_ms();
    T = sort_lexical(T);
    if (o.trace) trace_step(T, "SORT       ", clock_ms() - t);

    cover_cost cost;
    t = clock_ms();
    // What remains of the universal cube after T is taken away are the primes. An empty T leaves
    // the universal cube itself as the single prime.
    F = cube_sharp(cd.full_cube, T);
    account_step(t, stat_primes, F, cost);
    sf_release(T);
    t = clock_ms();
    // exact_mode must still hold the caller's value here, since it decides how the cover is
    // chosen; it is cleared further down.
    F = irredundant(F, D);
    account_step(t, stat_irred, F, cost);

    if (o.pi) {
        if (o.exact_mode) {
            const mincov_search_stats s = mincov_last_search();
            std::printf("# visited %d nodes, deepest descent was %d levels\n", s.nodes, s.deepest);
        }
        statistics_slot(stat_mincov).calls = 1;
        // The covering search ran inside the time booked for IRREDUNDANT, so its share is taken
        // out to avoid counting it twice.
        statistics_slot(stat_irred).time_ms -= statistics_slot(stat_mincov).time_ms;
        o.pi = 0;
    }
    // The sparse step runs with these flags and exact_mode off; the caller's values come back
    // right after it.
    o.debug &= ~(debug_expand | debug_irred | debug_mincov | debug_sharp);
    o.exact_mode = 0;
    if (!o.skip_sparse_step) F = make_sparse(F, D, R);

    o.pi = saved_pi;
    o.exact_mode = saved_exact;
    o.debug = saved_debug;
    return F;
}
