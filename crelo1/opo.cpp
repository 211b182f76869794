// crelo1/opo.cpp: output phase assignment.
#include "opo.h"

#include <cstdio>

#include "compl.h"
#include "cube.h"
#include "cubelist.h"
#include "minimize.h"
#include "options.h"
#include "outcof.h"
#include "plaread.h"
#include "runstat.h"
#include "taut.h"
#include "unate.h"

namespace {

// 1: the leaf rule with don't cares and the covering search.
int opo_dc_leaves = 0;

std::int32_t output_first() {
    const cube_desc& cd = cube_desc_state();
    return cd.var_first[static_cast<std::size_t>(cd.output_var)];
}

std::int32_t output_size() {
    const cube_desc& cd = cube_desc_state();
    return cd.var_size[static_cast<std::size_t>(cd.output_var)];
}

// A cube of the current (larger) description with the parts and flags of
// p, a cube of a smaller description whose parts keep their positions.
set widened(set into, const_set p) {
    const std::int32_t words = set_word_count(p);
    set_zero(into, cube_desc_state().size);
    into[0] |= p[0] & set_flag_bits;
    for (std::int32_t w = 1; w <= words; ++w) into[w] = p[w];
    return into;
}

// The complement of every set of A within n elements, in place.
void complement_sets(set_family* A, std::int32_t n) {
    set all = set_ones(set_create(n), n);
    for (set p : sf_sets(A)) set_minus(p, all, p);
    set_free(all);
}

}  // namespace

void opo_set_dc_leaves(int on) { opo_dc_leaves = on; }

void opo_minimize(minimiser_pla& pla) {
    const std::int64_t t = clock_ms();
    pla.F = heuristic_minimize(pla.F, pla.D, pla.R);
    if (crelo1_options().summary) trace_step(pla.F, "HEURISTIC ", clock_ms() - t);
}

void phase_assignment(minimiser_pla& pla, int strategy) {
    minimiser_options& o = crelo1_options();
    const cube_desc& cd = cube_desc_state();
    // The state a fresh minimisation starts from, for the single phases.
    const int unwrap = o.unwrap_outputs;
    const int toggle = o.reduce_toggle;
    set_family* F0 = sf_clone(pla.F);
    set_family* R0 = sf_clone(pla.R);
    opo_dc_leaves = strategy % 2;
    o.skip_sparse_step = strategy % 2;
    set_free(pla.phase);
    pla.phase = nullptr;
    pla.phase = phase_assignment_pass(pla);
    o.skip_sparse_step = 0;
    // A single phase minimised from the same state would give the same.
    const bool fresh_state = o.unwrap_outputs == unwrap && o.reduce_toggle == toggle;
    apply_phase(pla.F, pla.R, pla.phase);
    opo_minimize(pla);

    // The choice is made on the doubled cover, whose cube count does not
    // always foretell the final one: a phase that leaves more cubes than
    // every output positive, or every output negative, gives way to it.
    set negative = set_assign(new_cube(), cd.full_cube);
    set_minus(negative, negative, cd.var_part_sets[static_cast<std::size_t>(cd.output_var)]);
    for (const_set single : {static_cast<const_set>(cd.full_cube), static_cast<const_set>(negative)}) {
        if (fresh_state && set_equal(single, pla.phase)) continue;
        minimiser_pla_ptr other = new_minimiser_pla();
        other->F = sf_clone(F0);
        other->R = sf_clone(R0);
        other->D = pla.D;
        apply_phase(other->F, other->R, single);
        const int chosen_unwrap = o.unwrap_outputs;
        const int chosen_toggle = o.reduce_toggle;
        o.unwrap_outputs = unwrap;
        o.reduce_toggle = toggle;
        opo_minimize(*other);
        o.unwrap_outputs = chosen_unwrap;
        o.reduce_toggle = chosen_toggle;
        other->D = nullptr;
        if (other->F->count >= pla.F->count) continue;
        std::swap(pla.F, other->F);
        std::swap(pla.R, other->R);
        set_assign(pla.phase, single);
    }
    set_free(negative);
    sf_release(F0);
    sf_release(R0);
}

set phase_assignment_pass(minimiser_pla& pla) {
    const minimiser_options& o = crelo1_options();
    set phase = set_assign(new_cube(), cube_desc_state().full_cube);
    minimiser_pla_ptr pla1 = new_minimiser_pla();
    pla1->F = sf_clone(pla.F);
    pla1->D = sf_clone(pla.D);
    pla1->R = sf_clone(pla.R);
    std::int64_t t = clock_ms();
    output_phase_setup(*pla1);
    if (o.summary) trace_step(pla1->F, "OPO-SETUP ", clock_ms() - t);
    opo_minimize(*pla1);
    t = clock_ms();
    pla1->F = opo_choose_phase(phase, pla1->F, pla1->D);
    if (o.summary) trace_step(pla1->F, "OPO       ", clock_ms() - t);
    pla1.reset();

    cube_desc& cd = cube_desc_state();
    cube_desc_release();
    std::int32_t& size = cd.var_size[static_cast<std::size_t>(cd.output_var)];
    size -= size / 2;
    cube_desc_setup();
    return phase;
}

void output_phase_setup(minimiser_pla& pla1) {
    cube_desc& cd = cube_desc_state();
    if (cd.output_var < 0) minimiser_fatal("output_phase_setup: must have an output");
    set_family* F = pla1.F;
    set_family* D = pla1.D;
    set_family* R = pla1.R;
    const std::int32_t first = output_first();
    const std::int32_t N = output_size();
    cube_desc_release();
    cd.var_size[static_cast<std::size_t>(cd.output_var)] += N;
    cube_desc_setup();

    const std::int32_t size = cd.size;
    set_family* newF = sf_create(F->count + R->count, size);
    set_family* newR = sf_create(F->count + R->count, size);
    set_family* newD = sf_create(D->count, size);
    set p = new_cube();
    set q = new_cube();
    const_set outputs = cd.var_part_sets[static_cast<std::size_t>(cd.output_var)];
    // q := the inputs of p with part N + k for every output k of p (and
    // part k as well with `both`); false when p has no output part.
    auto copy_outputs = [&](bool both) {
        set_minus(q, p, outputs);
        bool any = false;
        for (std::int32_t k = 0; k < N; ++k) {
            if (!set_contains(p, first + k)) continue;
            set_insert(q, first + N + k);
            if (both) set_insert(q, first + k);
            any = true;
        }
        return any;
    };
    for (set c : sf_sets(F)) {
        sf_add(newF, widened(p, c));
        if (copy_outputs(false)) sf_add(newR, q);
    }
    for (set c : sf_sets(R)) {
        widened(p, c);
        if (copy_outputs(false)) sf_add(newF, q);
        sf_add(newR, p);
    }
    for (set c : sf_sets(D)) {
        widened(p, c);
        copy_outputs(true);
        sf_add(newD, q);
    }
    set_free(p);
    set_free(q);
    sf_release(F);
    sf_release(D);
    sf_release(R);
    pla1.F = newF;
    pla1.D = newD;
    pla1.R = newR;
}

set_family* opo_leaf(const set_family* T, const_set select, std::int32_t a, std::int32_t b) {
    const std::int32_t n = T->count;
    const std::int32_t first = output_first();
    set_family* P = sf_create(2, n);
    set s = set_create(n);
    for (std::int32_t part : {first + a, first + b}) {
        set_assign(s, select);
        for (std::int32_t j = 0; j < n; ++j)
            if (set_contains(sf_set(T, j), part)) set_remove(s, j);
        sf_add(P, s);
    }
    set_free(s);
    return P;
}

set_family* opo_cover_sets(set_family* T, set_family* D, const_set select, std::int32_t a) {
    const std::int32_t j = output_first() + a;
    const std::int32_t n = T->count;
    // The cubes of copy a with every output raised; each keeps its
    // position in its size word.
    set_family* F1 = output_cofactor(T, j);
    for (set p : sf_sets(F1)) set_flag_on(p, REDUNDANT);
    set_family* Rows = sf_create(10, n);
    covering_candidates& cand = covering_candidates_state();
    {
        cube_list L = list_of_covers2(F1, D);
        for (set p : sf_sets(F1)) {
            set_ones(cand.redundant_set_current, n);
            set_remove(cand.redundant_set_current, static_cast<std::int32_t>(set_size_word(p)));
            Rows = sf_append(Rows, covering_sets(L, p));
            set_flag_off(p, REDUNDANT);
        }
    }
    complement_sets(Rows, n);
    set single = set_create(n);
    for (std::int32_t i = 0; i < n; ++i) {
        if (set_contains(select, i)) continue;
        set_zero(single, n);
        set_insert(single, i);
        sf_add(Rows, single);
    }
    set_free(single);
    set_family* K = unate_cover_complement(Rows);
    complement_sets(K, n);
    sf_release(F1);
    return K;
}

set_family* opo_leaf_dc(set_family* T, set_family* D, const_set select, std::int32_t a,
                        std::int32_t b) {
    covering_candidates& cand = covering_candidates_state();
    const std::int32_t n = T->count;
    cand.redundant_set_size = n;
    cand.redundant_set_current = set_create(n);
    for (std::int32_t i = 0; i < n; ++i) set_size_word(sf_set(T, i)) = static_cast<set_word>(i);
    for (set p : sf_sets(D)) set_flag_off(p, REDUNDANT);
    set_family* P = opo_cover_sets(T, D, select, a);
    P = sf_append(P, opo_cover_sets(T, D, select, b));
    set_free(cand.redundant_set_current);
    cand.redundant_set_current = nullptr;
    return P;
}

set_family* opo_product(set_family* T, set_family* D, const_set select, std::int32_t N,
                        std::int32_t lo, std::int32_t hi) {
    minimiser_options& o = crelo1_options();
    ++o.opo_level;
    set_family* result;
    if (lo == hi) {
        result = opo_dc_leaves ? opo_leaf_dc(T, D, select, lo, lo + N) : opo_leaf(T, select, lo, lo + N);
    } else {
        const std::int32_t mid = (lo + hi) / 2;
        set_family* A = opo_product(T, D, select, N, lo, mid);
        set_family* B = opo_product(T, D, select, N, mid + 1, hi);
        result = pairwise_intersections(A, B, o.opo_level == 1);
        if (o.trace) {
            std::printf("# OPO[%d]: %4d = %4d x %4d, time = %s\n", o.opo_level - 1, result->count,
                        A->count, B->count, seconds_text(clock_ms()).c_str());
            std::fflush(stdout);
        }
        sf_release(A);
        sf_release(B);
    }
    --o.opo_level;
    return result;
}

set_family* opo_choose_phase(set phase, set_family* T, set_family* D) {
    const std::int32_t n = T->count;
    const std::int32_t N = output_size() / 2;
    set select = set_ones(set_create(n), n);
    set_family* P = opo_product(T, D, select, N, 0, N - 1);
    set_family* T1 = sf_create(n, T->sf_size);
    for (std::int32_t i = 0; i < n; ++i)
        if (P->count == 0 || !set_contains(sf_set(P, 0), i)) sf_add(T1, sf_set(T, i));
    set_free(select);
    sf_release(P);

    // What the kept cubes and the don't-care set leave uncovered: a cube
    // that was dropped because the don't cares cover its piece leaves
    // nothing uncovered there.
    set_family* T2 = complement(list_of_covers2(T1, D));
    set uncovered = new_cube();
    set common = new_cube();
    for (set p : sf_sets(T)) {
        for (set q : sf_sets(T2)) {
            if (!cubes_intersect(p, q)) continue;
            set_intersect(common, p, q);
            set_unite(uncovered, uncovered, common);
        }
    }
    sf_release(T);
    sf_release(T2);
    const std::int32_t first = output_first();
    for (std::int32_t k = 0; k < N; ++k) {
        const std::int32_t i = first + k;
        if (!set_contains(uncovered, i)) continue;
        if (set_contains(uncovered, i + N)) minimiser_fatal("error in output phase assignment");
        set_remove(phase, i);
    }
    set_free(uncovered);
    set_free(common);
    return T1;
}
