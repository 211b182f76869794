// crelo1/opo.cpp: output phase assignment.
#include "opo.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <utility>
#include <vector>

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

// Words of covering-table rows the search for the covers of one output
// copy may touch before it gives up.
constexpr std::int64_t default_cover_search_budget = std::int64_t{1} << 28;
std::int64_t cover_search_budget = default_cover_search_budget;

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

// Cube tests the lower bound below may spend.
constexpr std::int64_t bound_test_budget = std::int64_t{1} << 24;
// Moves of a candidate point counted at most: more do not change its rank.
constexpr std::int32_t counted_moves = 4;

// One point of cube c (a part of every variable, chosen by `seed`), into
// p; false when c is empty.
bool pick_point(set p, const_set c, std::uint64_t seed) {
    const cube_desc& cd = cube_desc_state();
    set_zero(p, cd.size);
    for (std::int32_t v = 0; v < cd.num_vars; ++v) {
        const auto uv = static_cast<std::size_t>(v);
        std::int32_t parts = 0;
        for (std::int32_t i = cd.var_first[uv]; i <= cd.var_last[uv]; ++i)
            parts += set_contains(c, i);
        if (parts == 0) return false;
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::int32_t pick =
            static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(parts));
        for (std::int32_t i = cd.var_first[uv]; i <= cd.var_last[uv]; ++i) {
            if (!set_contains(c, i) || pick-- != 0) continue;
            set_insert(p, i);
            break;
        }
    }
    return true;
}

bool meets_any(const cube_desc& cd, const_set p, const std::vector<const_set>& R,
               std::int64_t& tests) {
    for (const_set r : R) {
        ++tests;
        if (cubes_intersect_in(cd, p, r)) return true;
    }
    return false;
}

}  // namespace

void opo_set_dc_leaves(int on) { opo_dc_leaves = on; }

std::int32_t opo_cover_lower_bound(const set_family* F, const set_family* D, const set_family* R,
                                   std::int32_t enough) {
    // F itself is such a cover.
    if (F->count < enough) return 0;
    const cube_desc& cd = cube_desc_state();
    std::int64_t tests = 0;
    // The largest cubes of R first: they meet the most.
    std::vector<const_set> blocking(R->count);
    for (std::int32_t i = 0; i < R->count; ++i)
        blocking[static_cast<std::size_t>(i)] = sf_set(R, i);
    std::stable_sort(blocking.begin(), blocking.end(), [](const_set a, const_set b) {
        return set_cardinality(a) > set_cardinality(b);
    });
    auto in_dc = [&](const_set p) {
        for (set d : sf_sets(D))
            if (set_implies(p, d)) return true;
        return false;
    };
    // Candidates: a few points of every cube of F outside R and D, each
    // with the number of single-part moves that stay outside R. The points
    // with the fewest go first: only small cubes hold them, and such cubes
    // seldom hold another candidate.
    set_family* points = sf_create(4 * F->count, cd.size);
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    set p = new_cube();
    set s = new_cube();
    std::uint64_t seed = 1;
    for (int round = 0; round < 4; ++round) {
        for (set c : sf_sets(F)) {
            if (tests > bound_test_budget / 4) break;
            if (!pick_point(p, c, seed++) || meets_any(cd, p, blocking, tests) || in_dc(p))
                continue;
            std::int32_t moves = 0;
            for (std::int32_t v = 0; v < cd.num_vars && moves < counted_moves; ++v) {
                const auto uv = static_cast<std::size_t>(v);
                for (std::int32_t k = cd.var_first[uv];
                     k <= cd.var_last[uv] && moves < counted_moves; ++k) {
                    if (set_contains(p, k)) continue;
                    set_assign(s, p);
                    set_minus(s, s, cd.var_part_sets[uv]);
                    set_insert(s, k);
                    moves += !meets_any(cd, s, blocking, tests);
                }
            }
            order.emplace_back(moves, points->count);
            sf_add(points, p);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The greedy choice gives up when it falls behind an even pace through
    // the rest of the budget by more than half.
    set_family* chosen = sf_create(enough, cd.size);
    const std::int64_t start = tests;
    const std::int64_t rest = bound_test_budget - start;
    for (const auto& [moves, index] : order) {
        if (chosen->count >= enough || (tests - start) * enough > 2 * rest * (chosen->count + 1))
            break;
        const_set c = sf_set(points, index);
        bool apart = true;
        for (set q : sf_sets(chosen)) {
            set_unite(s, c, q);
            if (!meets_any(cd, s, blocking, tests)) {
                apart = false;
                break;
            }
        }
        if (apart) sf_add(chosen, c);
    }
    const std::int32_t count = chosen->count;
    set_free(p);
    set_free(s);
    sf_release(points);
    sf_release(chosen);
    return count;
}

void opo_set_cover_search_budget(std::int64_t words) {
    cover_search_budget = words < 0 ? default_cover_search_budget : words;
}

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
    // The phase the covers were read in: the chosen one is relative to it.
    set read_phase = std::exchange(pla.phase, nullptr);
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
    for (const_set single :
         {static_cast<const_set>(cd.full_cube), static_cast<const_set>(negative)}) {
        if (fresh_state && set_equal(single, pla.phase)) continue;
        minimiser_pla_ptr other = new_minimiser_pla();
        other->F = sf_clone(F0);
        other->R = sf_clone(R0);
        other->D = pla.D;
        apply_phase(other->F, other->R, single);
        // No cover of this phase can keep fewer cubes: nothing to minimise.
        if (opo_cover_lower_bound(other->F, pla.D, other->R, pla.F->count) >= pla.F->count) {
            other->D = nullptr;
            continue;
        }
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
    // An output keeps its function: its final phase is positive where the
    // phase it was read in and the chosen one agree.
    if (read_phase != nullptr) {
        const auto ov = static_cast<std::size_t>(cd.output_var);
        for (std::int32_t i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i) {
            if (set_contains(read_phase, i) == set_contains(pla.phase, i)) {
                set_insert(pla.phase, i);
            } else {
                set_remove(pla.phase, i);
            }
        }
        set_free(read_phase);
    }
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
    set_family* K = unate_cover_complement_within(Rows, cover_search_budget);
    if (K == nullptr) {
        // Too many ways to cover the copy: keep every cube of it, as the
        // simple leaf rule does.
        const minimiser_options& o = crelo1_options();
        if (o.trace || o.verbose_trace) {
            const std::int32_t N = output_size() / 2;
            std::printf("# OPO: output %d, %s copy: too many covers, every cube of the copy kept\n",
                        a % N, a < N ? "positive" : "negative");
            std::fflush(stdout);
        }
        K = sf_create(1, n);
        set s = set_assign(set_create(n), select);
        for (set p : sf_sets(F1)) set_remove(s, static_cast<std::int32_t>(set_size_word(p)));
        sf_add(K, s);
        set_free(s);
        sf_release(F1);
        return K;
    }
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

namespace {

// The bound below counts cubes in fixed point: 1 << weight_shift is one cube.
constexpr int weight_shift = 32;
constexpr std::uint64_t one_cube = std::uint64_t{1} << weight_shift;

// What the product of the outputs lo .. hi works from. A selection is a set
// of the cubes of T that may be dropped; the final choice keeps the fewest
// cubes, and among those the selection of the largest set value.
struct product_context {
    set_family* T;
    set_family* D;
    const_set select;
    std::int32_t N;
    std::int32_t lo;
    std::int32_t hi;
    std::int32_t n;
    // Per cube: the lowest and highest output (lo .. hi) whose copies it
    // drives; lo > hi for none.
    std::vector<std::int32_t> first_output;
    std::vector<std::int32_t> last_output;
    // Per output: the cubes that drive one of its copies, and its selections.
    std::vector<set> drives;
    std::vector<set_family*> leaves;
    // Per cube: one cube shared out among the outputs that drive it.
    std::vector<std::uint64_t> weight;
    // Per output: the least weight of the cubes one of its selections keeps.
    std::vector<std::uint64_t> least;
    std::uint64_t least_total = 0;
    // The cubes a complete choice keeps (fixed point): no better choice
    // keeps more.
    std::uint64_t bound = UINT64_MAX;

    ~product_context() {
        for (set p : drives) set_free(p);
        for (set_family* L : leaves) sf_release(L);
    }
    [[nodiscard]] std::size_t at(std::int32_t k) const { return static_cast<std::size_t>(k - lo); }
};

// A node of the product: the outputs a .. b.
//
// A cube is settled there when only these outputs drive it (or none does):
// whatever the other outputs choose, it stays as these outputs leave it.
// The other cubes these outputs drive are open.
//
// Lower bound of the cubes a complete choice keeps when it extends a
// selection s of the node: the settled cubes s keeps, the weight of the
// open cubes it keeps, and the least weight of every other output. A cube
// kept by j of the outputs that drive it adds j times its weight, at most
// one cube, so the sum never exceeds the count.
struct product_node {
    set settled;
    set open;
    std::uint64_t others;

    product_node(const product_context& c, std::int32_t a, std::int32_t b)
        : settled(set_create(c.n)), open(set_create(c.n)), others(c.least_total) {
        for (std::int32_t i = 0; i < c.n; ++i) {
            const std::int32_t f = c.first_output[static_cast<std::size_t>(i)];
            const std::int32_t l = c.last_output[static_cast<std::size_t>(i)];
            if (f > l || (f >= a && l <= b)) set_insert(settled, i);
        }
        for (std::int32_t k = a; k <= b; ++k) {
            set_unite(open, open, c.drives[c.at(k)]);
            others -= c.least[c.at(k)];
        }
        set_minus(open, open, settled);
    }
    ~product_node() {
        set_free(settled);
        set_free(open);
    }
    product_node(const product_node&) = delete;
    product_node& operator=(const product_node&) = delete;

    // True when no complete choice that extends s can be the final one.
    [[nodiscard]] bool hopeless(const product_context& c, const_set s) const {
        if (c.bound == UINT64_MAX) return false;
        std::uint64_t kept = others;
        const std::int32_t words = set_word_count(s);
        for (std::int32_t w = 1; w <= words; ++w) {
            kept += static_cast<std::uint64_t>(std::popcount(settled[w] & ~s[w])) << weight_shift;
            for (set_word bits = open[w] & ~s[w]; bits != 0; bits &= bits - 1)
                kept += c.weight[static_cast<std::size_t>((w - 1) * set_word_bits +
                                                          std::countr_zero(bits))];
            if (kept > c.bound) return true;
        }
        return false;
    }
};

// The cubes of the complete choice that takes, output by output (in the
// given direction), the selection adding the fewest kept cubes.
std::int32_t greedy_choice_keeps(const product_context& c, bool forward) {
    set kept = set_ones(set_create(c.n), c.n);
    set_minus(kept, kept, c.select);
    set more = set_create(c.n);
    for (std::int32_t step = 0; step <= c.hi - c.lo; ++step) {
        const std::int32_t k = forward ? c.lo + step : c.hi - step;
        const_set best = nullptr;
        std::int32_t best_more = 0;
        for (set s : sf_sets(c.leaves[c.at(k)])) {
            set_ones(more, c.n);
            set_minus(more, more, s);
            set_minus(more, more, kept);
            const std::int32_t m = set_cardinality(more);
            if (best == nullptr || m < best_more) {
                best = s;
                best_more = m;
            }
        }
        set_ones(more, c.n);
        set_minus(more, more, best);
        set_unite(kept, kept, more);
    }
    const std::int32_t count = set_cardinality(kept);
    set_free(kept);
    set_free(more);
    return count;
}

void setup_product(product_context& c) {
    const std::int32_t first = output_first();
    const std::int32_t outputs = c.hi - c.lo + 1;
    c.first_output.assign(static_cast<std::size_t>(c.n), c.hi + 1);
    c.last_output.assign(static_cast<std::size_t>(c.n), c.lo - 1);
    std::vector<std::int32_t> drivers(static_cast<std::size_t>(c.n), 0);
    for (std::int32_t k = c.lo; k <= c.hi; ++k) {
        set d = set_create(c.n);
        for (std::int32_t i = 0; i < c.n; ++i) {
            const_set p = sf_set(c.T, i);
            if (!set_contains(p, first + k) && !set_contains(p, first + c.N + k)) continue;
            set_insert(d, i);
            const auto ui = static_cast<std::size_t>(i);
            if (c.first_output[ui] > c.hi) c.first_output[ui] = k;
            c.last_output[ui] = k;
            ++drivers[ui];
        }
        c.drives.push_back(d);
    }
    c.weight.assign(static_cast<std::size_t>(c.n), 0);
    for (std::size_t i = 0; i < drivers.size(); ++i)
        if (drivers[i] > 0) c.weight[i] = one_cube / static_cast<std::uint64_t>(drivers[i]);

    // The selections of every output, as the recursion would meet them.
    for (std::int32_t k = c.lo; k <= c.hi; ++k)
        c.leaves.push_back(opo_dc_leaves ? opo_leaf_dc(c.T, c.D, c.select, k, k + c.N)
                                         : opo_leaf(c.T, c.select, k, k + c.N));
    if (outputs == 1) return;

    bool complete = true;
    for (std::int32_t k = c.lo; k <= c.hi; ++k) {
        std::uint64_t least = UINT64_MAX;
        const_set d = c.drives[c.at(k)];
        for (set s : sf_sets(c.leaves[c.at(k)])) {
            std::uint64_t w = 0;
            for (std::int32_t i = set_word_count(d); i > 0; --i) {
                for (set_word bits = d[i] & ~s[i]; bits != 0; bits &= bits - 1)
                    w += c.weight[static_cast<std::size_t>((i - 1) * set_word_bits +
                                                           std::countr_zero(bits))];
            }
            least = std::min(least, w);
        }
        if (least == UINT64_MAX) {
            complete = false;  // an output without selections: no choice at all
            least = 0;
        }
        c.least.push_back(least);
        c.least_total += least;
    }
    if (complete) {
        const std::int32_t keeps =
            std::min(greedy_choice_keeps(c, true), greedy_choice_keeps(c, false));
        c.bound = static_cast<std::uint64_t>(keeps) << weight_shift;
    }
}

// True when every open cube of a (outside settled) is in b.
bool open_part_within(const_set a, const_set b, const_set settled) {
    for (std::int32_t i = set_word_count(a); i > 0; --i)
        if ((a[i] & ~settled[i] & ~b[i]) != 0) return false;
    return true;
}

// The selections of A that can still be the final choice. Selection x beats
// y when x drops every open cube y drops and, on the settled cubes, drops
// more, or as many with the larger set value. Whatever the other outputs
// choose, x then gives a result at least as good as y. A selection whose
// bound exceeds that of a known complete choice is hopeless. The survivors
// come best first; A is consumed.
set_family* keep_unbeaten(const product_context& c, const product_node& node, set_family* A) {
    const std::int32_t m = A->count;
    const std::int32_t n = A->sf_size;
    set_family* own = sf_create(m, n);
    std::vector<std::int32_t> own_count;
    std::vector<std::int32_t> open_count;
    std::vector<std::int32_t> order;
    set part = set_create(n);
    for (std::int32_t i = 0; i < m; ++i) {
        const_set p = sf_set(A, i);
        if (node.hopeless(c, p)) continue;
        sf_add(own, set_intersect(part, p, node.settled));
        own_count.push_back(set_cardinality(part));
        open_count.push_back(set_cardinality(p) - own_count.back());
        order.push_back(i);
    }
    set_free(part);
    std::vector<std::int32_t> rank(order.size());
    for (std::size_t r = 0; r < rank.size(); ++r) rank[r] = static_cast<std::int32_t>(r);
    // Best first; among equal settled parts the larger open part first, so
    // that a selection comes after every one that beats it.
    std::sort(rank.begin(), rank.end(), [&](std::int32_t x, std::int32_t y) {
        const auto ux = static_cast<std::size_t>(x);
        const auto uy = static_cast<std::size_t>(y);
        if (own_count[ux] != own_count[uy]) return own_count[ux] > own_count[uy];
        const int by_value = cube_order::words_descending(sf_set(own, x), sf_set(own, y));
        if (by_value != 0) return by_value < 0;
        if (open_count[ux] != open_count[uy]) return open_count[ux] > open_count[uy];
        return x < y;
    });
    set_family* R = sf_create(static_cast<std::int32_t>(rank.size()), n);
    for (std::int32_t r : rank) {
        const_set p = sf_set(A, order[static_cast<std::size_t>(r)]);
        bool beaten = false;
        for (set q : sf_sets(R)) {
            if (open_part_within(p, q, node.settled)) {
                beaten = true;
                break;
            }
        }
        if (!beaten) sf_add(R, p);
    }
    sf_release(own);
    sf_release(A);
    return R;
}

// The non-empty intersections of every selection of A with every one of B
// that can still be the final choice. Collected in blocks, each pruned as
// it fills.
set_family* unbeaten_intersections(const product_context& c, const product_node& node,
                                   const set_family* A, const set_family* B) {
    constexpr std::int32_t block = 4096;
    const std::int32_t n = A->sf_size;
    set_family* R = sf_create(block, n);
    std::int32_t limit = block;
    set meet = set_create(n);
    for (set a : sf_sets(A)) {
        for (set b : sf_sets(B)) {
            if (!set_intersect_test(meet, a, b) || node.hopeless(c, meet)) continue;
            sf_add(R, meet);
            if (R->count < limit) continue;
            R = keep_unbeaten(c, node, R);
            limit = std::max(block, 2 * R->count);
        }
    }
    set_free(meet);
    return keep_unbeaten(c, node, R);
}

set_family* product(product_context& c, std::int32_t lo, std::int32_t hi) {
    minimiser_options& o = crelo1_options();
    ++o.opo_level;
    set_family* result;
    if (lo == hi) {
        result = sf_clone(c.leaves[c.at(lo)]);
        // A single output is its own outermost level: its first selection
        // is taken as it comes.
        if (c.lo != c.hi) {
            const product_node node(c, lo, hi);
            result = keep_unbeaten(c, node, result);
        }
    } else {
        const std::int32_t mid = (lo + hi) / 2;
        set_family* A = product(c, lo, mid);
        set_family* B = product(c, mid + 1, hi);
        {
            const product_node node(c, lo, hi);
            result = unbeaten_intersections(c, node, A, B);
        }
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

}  // namespace

set_family* opo_product(set_family* T, set_family* D, const_set select, std::int32_t N,
                        std::int32_t lo, std::int32_t hi) {
    product_context c{};
    c.T = T;
    c.D = D;
    c.select = select;
    c.N = N;
    c.lo = lo;
    c.hi = hi;
    c.n = T->count;
    setup_product(c);
    return product(c, lo, hi);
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
