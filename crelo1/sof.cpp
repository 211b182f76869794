// crelo1/sof.cpp: per-output minimisation.
#include "sof.h"

#include <cstdio>
#include <string>

#include "compl.h"
#include "cube.h"
#include "cubelist.h"
#include "minimize.h"
#include "msg.h"
#include "options.h"
#include "outcof.h"
#include "plaread.h"
#include "runstat.h"

namespace {

// The results of one subcommand, gathered output by output.
struct accumulators {
    set_family* F = nullptr;
    set_family* R = nullptr;
};

// The step and collect callbacks are plain function pointers without a context argument, so the
// accumulators live in one static object. Runs therefore must not be nested or run concurrently.
accumulators& results() {
    static accumulators a;
    return a;
}

// The format must consume exactly one int; "(%d)" with k = 3 gives "(3)". Longer text is cut to
// the buffer.
std::string label(const char* format, std::int32_t k) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(k));
    return buf;
}

void trace_if_summary(const set_family* F, const std::string& name, std::int64_t start) {
    if (crelo1_options().summary) trace_step(F, name.c_str(), clock_ms() - start);
}

// simplify of a cover, which is released.
set_family* simplify_cover(set_family* F) {
    // The cube list is built from F, so F is released only once simplify has returned.
    set_family* result = simplify(list_of_cover(F));
    sf_release(F);
    return result;
}

bool no_dont_cares(const minimiser_pla& pla1) { return pla1.D == nullptr || pla1.D->count == 0; }

enum class strategy_kind { heuristic, simplify, exact };

// One phase of output k: `cover` (pla1's F, or its R for the negative
// phase) minimised against `against` (R, or the unminimised ON-set) by the
// strategy; simplify only when the output has no don't cares, else the
// heuristic. The label is traced under -summary.
void minimise_phase(minimiser_pla& pla1, set_family*& cover, set_family* against,
                    strategy_kind kind, std::int32_t k, const char* phase) {
    // This writes to the shared options, and the flag stays set after the call.
    crelo1_options().skip_sparse_step = 1;
    const std::int64_t t = clock_ms();
    // simplify is handed neither D nor the opposing cover, so it could not make use of don't
    // cares; such an output goes to the heuristic instead.
    if (kind == strategy_kind::simplify && !no_dont_cares(pla1)) kind = strategy_kind::heuristic;
    const char* name = "HEURISTIC";
    switch (kind) {
    case strategy_kind::simplify:
        name = "SIMPLIFY";
        cover = simplify_cover(cover);
        break;
    case strategy_kind::exact:
        name = "EXACT";
        cover = exact_minimize(cover, pla1.D, against);
        break;
    case strategy_kind::heuristic: cover = heuristic_minimize(cover, pla1.D, against); break;
    }
    // Output 0 in its positive phase is traced as, for example, "HEURISTIC-POS(0)".
    trace_if_summary(cover, std::string(name) + "-" + phase + label("(%d)", k), t);
}

// The exact strategy has step functions of its own, so the flag only has to tell these two apart.
strategy_kind kind_of(bool simplify) {
    return simplify ? strategy_kind::simplify : strategy_kind::heuristic;
}

bool sof_heuristic_step(minimiser_pla&, minimiser_pla& pla1, bool simplify, std::int32_t k,
                        std::int32_t) {
    minimise_phase(pla1, pla1.F, pla1.R, kind_of(simplify), k, "POS");
    return true;
}

bool sof_exact_step(minimiser_pla&, minimiser_pla& pla1, bool, std::int32_t k, std::int32_t) {
    minimise_phase(pla1, pla1.F, pla1.R, strategy_kind::exact, k, "POS");
    return true;
}

bool sof_collect(minimiser_pla& pla1, std::int32_t) {
    // The accumulator takes the cover over, so the pointer is cleared before pla1 is destroyed. R
    // and D stay with pla1.
    results().F = sf_append(results().F, pla1.F);
    pla1.F = nullptr;
    return true;
}

// Both phases of output part i, as far as the masks ask for them: the
// ON-set against the OFF-set, the OFF-set against the unminimised ON-set.
void minimise_both(const minimiser_pla& pla, minimiser_pla& pla1, strategy_kind kind,
                   std::int32_t k, std::int32_t i) {
    // The first phase replaces pla1.F, so the negative phase needs a copy of the original. A
    // minimised ON-set may have absorbed don't-care points, which would then be closed to the
    // OFF-set.
    set_family* Fold = sf_clone(pla1.F);
    // A null mask does not restrict its phase: with only .sor given, an output it names still gets
    // both phases.
    if (pla.sof_mask == nullptr || set_contains(pla.sof_mask, i))
        minimise_phase(pla1, pla1.F, pla1.R, kind, k, "POS");
    if (pla.sor_mask == nullptr || set_contains(pla.sor_mask, i))
        minimise_phase(pla1, pla1.R, Fold, kind, k, "NEG");
    sf_release(Fold);
}

bool sofr_heuristic_step(minimiser_pla& pla, minimiser_pla& pla1, bool simplify, std::int32_t k,
                         std::int32_t i) {
    minimise_both(pla, pla1, kind_of(simplify), k, i);
    return true;
}

bool sofr_exact_step(minimiser_pla& pla, minimiser_pla& pla1, bool, std::int32_t k,
                     std::int32_t i) {
    minimise_both(pla, pla1, strategy_kind::exact, k, i);
    return true;
}

bool sofr_collect(minimiser_pla& pla1, std::int32_t) {
    // Both covers are gathered even when the masks had only one of them minimised; the other
    // passes through narrowed but otherwise unchanged.
    results().R = sf_append(results().R, pla1.R);
    results().F = sf_append(results().F, pla1.F);
    pla1.F = nullptr;
    pla1.R = nullptr;
    return true;
}

}  // namespace

bool output_selected(const minimiser_pla& pla, std::int32_t i, bool for_sofr) {
    // Without masks everything is selected. Once one exists, a null mask selects nothing, so sof
    // with only .sor present skips every output.
    if (pla.sof_mask == nullptr && pla.sor_mask == nullptr) return true;
    if (for_sofr)
        return (pla.sor_mask != nullptr && set_contains(pla.sor_mask, i)) ||
               (pla.sof_mask != nullptr && set_contains(pla.sof_mask, i));
    return pla.sof_mask != nullptr && set_contains(pla.sof_mask, i);
}

void per_output_minimize(minimiser_pla& pla, per_output_step step, bool simplify,
                         per_output_collect collect, bool for_sofr) {
    const cube_desc& cd = cube_desc_state();
    if (cd.output_var < 0) return;
    const auto ov = static_cast<std::size_t>(cd.output_var);
    // The part range is inclusive: first part 4 and last part 6 make three outputs.
    const std::int32_t outputs = cd.var_last[ov] - cd.var_first[ov] + 1;
    for (std::int32_t k = 0; k < outputs; ++k) {
        // The dot comes before the mask test, so outputs that are skipped still print one.
        msg_putc('.');
        const std::int32_t i = cd.var_first[ov] + k;
        if (!output_selected(pla, i, for_sofr)) continue;
        minimiser_pla_ptr pla1 = new_minimiser_pla();
        // The cofactors are separate covers, which leaves pla's own covers intact for the outputs
        // still to come.
        pla1->F = output_cofactor(pla.F, i);
        pla1->R = output_cofactor(pla.R, i);
        pla1->D = output_cofactor(pla.D, i);
        // A false here leaves before narrowing and collecting, so this output's covers are dropped
        // with pla1. A false from collect ends the loop after it has seen the covers.
        if (!step(pla, *pla1, simplify, k, i)) break;
        // The covers are narrowed in place, which must happen before collect, or the gathered
        // cubes would drive every output.
        output_uncofactor(pla1->F, i);
        output_uncofactor(pla1->R, i);
        output_uncofactor(pla1->D, i);
        if (!collect(*pla1, k)) break;
    }
}

void sof_minimize(minimiser_pla& pla, int strategy) {
    accumulators& acc = results();
    // acc refers to the static object that sof_collect appends to, so the empty cover must be in
    // place before the loop starts.
    acc.F = sf_create(pla.F->count, pla.F->sf_size);
    if (strategy == 1) {
        per_output_minimize(pla, sof_exact_step, false, sof_collect, false);
    } else {
        per_output_minimize(pla, sof_heuristic_step, strategy == 2, sof_collect, false);
    }
    // The old ON-set can go only now, because each pass of the loop cuts its output from it.
    sf_release(pla.F);
    pla.F = acc.F;
    acc.F = nullptr;
}

void sofr_minimize(minimiser_pla& pla, int strategy) {
    accumulators& acc = results();
    // The new all-positive phase is built first, because it also serves below as the reference
    // against which the old phase is compared.
    set phase = set_assign(new_cube(), cube_desc_state().full_cube);
    acc.F = sf_create(pla.F->count, pla.F->sf_size);
    acc.R = sf_create(pla.R->count, pla.R->sf_size);
    if (strategy == 1) {
        per_output_minimize(pla, sofr_exact_step, false, sofr_collect, true);
    } else {
        per_output_minimize(pla, sofr_heuristic_step, strategy == 2, sofr_collect, true);
    }
    sf_release(pla.F);
    sf_release(pla.R);
    pla.F = acc.F;
    pla.R = acc.R;
    acc.F = acc.R = nullptr;
    // Every output comes out positive: an output read in negative phase
    // gets its two covers back in their places.
    if (pla.phase != nullptr && !set_equal(pla.phase, phase)) apply_phase(pla.F, pla.R, pla.phase);
    // The old phase is freed only after apply_phase has used it; pla then owns the new set.
    set_free(pla.phase);
    pla.phase = phase;
}
