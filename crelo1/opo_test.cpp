// Tests of the output phase assignment: the doubled layout, the
// selections, and results on generated functions checked minterm by
// minterm.
#include "opo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "logic_test.h"
#include "minimize.h"
#include "options.h"
#include "outcof.h"
#include "plaread.h"
#include "plawrite.h"
#include "test_support.h"
#include "unate.h"

namespace {

using strings = std::vector<std::string>;
using test::cover;
using test::setup_cube;
using test::texts;

class opo_test : public ::testing::Test {
protected:
    void SetUp() override {
        reset_options();
        opo_set_dc_leaves(0);
    }
    void TearDown() override {
        reset_options();
        opo_set_dc_leaves(0);
        opo_set_cover_search_budget(-1);
    }
};

TEST_F(opo_test, doubles_every_output_into_a_positive_and_a_negative_copy) {
    setup_cube(2, {2});
    minimiser_pla_ptr pla = new_minimiser_pla();
    pla->F = cover({"10 10", "01 11", "11 00"});
    pla->R = cover({"00 01", "11 00"});
    pla->D = cover({"11 01"});
    output_phase_setup(*pla);
    EXPECT_EQ(cube_desc_state().size, 8);
    // ON-set cubes, then the negative copies of the OFF-set; a cube without
    // an output gives no copy.
    EXPECT_EQ(texts(pla->F), (strings{"10 1000", "01 1100", "11 0000", "00 0001"}));
    EXPECT_EQ(texts(pla->R), (strings{"10 0010", "01 0011", "00 0100", "11 0000"}));
    EXPECT_EQ(texts(pla->D), (strings{"11 0101"}));
}

TEST_F(opo_test, simple_leaf_keeps_the_cubes_of_one_copy) {
    setup_cube(2, {2});
    set_family* T = cover({"1- 10", "01 10", "00 01", "11 11"});
    set select = set_ones(set_create(4), 4);
    set_family* P = opo_leaf(T, select, 0, 1);
    EXPECT_EQ(test::rows(P), (std::vector<std::vector<int>>{{2}, {0, 1}}));
    sf_release(P);
    sf_release(T);
    set_free(select);
}

// A cube that the covering search drops because the don't cares cover it
// is not an uncovered piece of its output: the output keeps its phase.
TEST_F(opo_test, a_cube_covered_by_dont_cares_leaves_its_output_covered) {
    setup_cube(2, {2});  // one output, doubled
    opo_set_dc_leaves(1);
    set_family* T = cover({"1- 10", "01 10", "00 01"});
    set_family* D = cover({"-1 11"});
    set phase = set_assign(new_cube(), cube_desc_state().full_cube);
    set_family* kept = opo_choose_phase(phase, T, D);
    EXPECT_EQ(texts(kept), (strings{"1- 10"}));
    EXPECT_TRUE(set_contains(phase, 4));
    sf_release(kept);
    sf_release(D);
    set_free(phase);
}

// A covering search that runs out of budget keeps every cube of its
// copy, as the simple leaf does.
TEST_F(opo_test, covering_search_out_of_budget_keeps_the_cubes_of_the_copy) {
    setup_cube(2, {2});
    set_family* T = cover({"1- 10", "01 10", "00 01", "11 11"});
    set_family* D = sf_create(0, cube_desc_state().size);
    set select = set_ones(set_create(4), 4);
    set_family* simple = opo_leaf(T, select, 0, 1);
    opo_set_cover_search_budget(0);
    set_family* P = opo_leaf_dc(T, D, select, 0, 1);
    EXPECT_EQ(test::rows(P), test::rows(simple));
    for (set_family* f : {P, simple, T, D}) sf_release(f);
    set_free(select);
}

// The selection of the whole product: every containment-maximal
// intersection at the inner levels, the largest at the outermost one.
set_family* whole_product(set_family* T, set_family* D, const_set select, int N, int lo, int hi,
                          bool dc) {
    if (lo == hi)
        return dc ? opo_leaf_dc(T, D, select, lo, lo + N) : opo_leaf(T, select, lo, lo + N);
    const int mid = (lo + hi) / 2;
    set_family* A = whole_product(T, D, select, N, lo, mid, dc);
    set_family* B = whole_product(T, D, select, N, mid + 1, hi, dc);
    set_family* R = pairwise_intersections(A, B, lo == 0 && hi == N - 1);
    sf_release(A);
    sf_release(B);
    return R;
}

// The product drops the selections no completion can make the final
// choice: its first selection is the one the whole product puts first.
TEST_F(opo_test, pruned_product_makes_the_choice_of_the_whole_product) {
    std::mt19937 rng(11);
    int mixed = 0;
    for (int round = 0; round < 400; ++round) {
        const bool dc = round % 2 == 1;
        opo_set_dc_leaves(dc ? 1 : 0);
        const int N = 2 + static_cast<int>(rng() % 5);
        setup_cube(4, {2 * N});
        const cube_desc& cd = cube_desc_state();
        const int first = cd.var_first[static_cast<std::size_t>(cd.output_var)];
        const int cubes = 4 + static_cast<int>(rng() % 24);
        set_family* T = sf_create(cubes, cd.size);
        set p = set_create(cd.size);
        for (int c = 0; c < cubes; ++c) {
            set_zero(p, cd.size);
            for (int v = 0; v < 4; ++v) {
                const unsigned r = rng() % 3;
                if (r != 1) set_insert(p, 2 * v);
                if (r != 0) set_insert(p, 2 * v + 1);
            }
            // One to three copies, mostly of neighbouring outputs.
            const int k = static_cast<int>(rng() % static_cast<unsigned>(N));
            for (int e = 1 + static_cast<int>(rng() % 3); e > 0; --e) {
                const int o = std::clamp(k + static_cast<int>(rng() % 3) - 1, 0, N - 1);
                set_insert(p, first + o + (rng() % 2 == 0 ? 0 : N));
            }
            sf_add(T, p);
        }
        set_family* D = sf_create(1, cd.size);
        if (rng() % 3 == 0) {
            set_ones(p, cd.size);
            set_remove(p, static_cast<int>(rng() % 8));
            sf_add(D, p);
        }
        set_free(p);
        set select = set_ones(set_create(cubes), cubes);
        set_family* whole = whole_product(T, D, select, N, 0, N - 1, dc);
        set_family* pruned = opo_product(T, D, select, N, 0, N - 1);
        set none = set_create(cubes);
        const_set expected = whole->count == 0 ? none : sf_set(whole, 0);
        const_set chosen = pruned->count == 0 ? none : sf_set(pruned, 0);
        EXPECT_EQ(test::elements(chosen), test::elements(expected)) << "round " << round;
        EXPECT_LE(pruned->count, 1) << "round " << round;
        if (whole->count > 1) ++mixed;
        set_free(none);
        set_free(select);
        sf_release(whole);
        sf_release(pruned);
        sf_release(T);
        sf_release(D);
    }
    EXPECT_GT(mixed, 20);  // rounds with ties for the outermost choice
}

// Outputs that share no cubes are settled apart: with 40 of them the
// whole product would hold 2^40 selections.
TEST_F(opo_test, independent_outputs_each_keep_their_smaller_copy) {
    const int N = 40;
    setup_cube(1, {2 * N});
    const cube_desc& cd = cube_desc_state();
    const int first = cd.var_first[static_cast<std::size_t>(cd.output_var)];
    set_family* T = sf_create(3 * N, cd.size);
    std::vector<int> expected;
    set p = set_create(cd.size);
    for (int k = 0; k < N; ++k) {
        // Output k: one cube of its positive copy and two of its negative
        // copy, or the other way round.
        const bool positive_smaller = k % 3 != 0;
        for (int c = 0; c < 3; ++c) {
            set_zero(p, cd.size);
            set_insert(p, 0);
            set_insert(p, 1);
            const bool negative = (c == 0) != positive_smaller;
            set_insert(p, first + k + (negative ? N : 0));
            if (negative == positive_smaller) expected.push_back(T->count);
            sf_add(T, p);
        }
    }
    set_free(p);
    set_family* D = sf_create(1, cd.size);
    set select = set_ones(set_create(T->count), T->count);
    set_family* P = opo_product(T, D, select, N, 0, N - 1);
    ASSERT_EQ(P->count, 1);
    EXPECT_EQ(test::elements(sf_set(P, 0)), expected);
    set_free(select);
    sf_release(P);
    sf_release(T);
    sf_release(D);
}

// The bound counts points no cube outside R covers two of: exact for
// parity, one for points a single cube covers (across outputs too), and
// points in the don't cares are not counted; it stops at `enough`.
TEST_F(opo_test, cover_lower_bound_counts_points_no_cube_covers_two_of) {
    struct bound_case {
        int outputs;
        std::initializer_list<const char*> F, D, R;
        std::int32_t enough;
        std::int32_t bound;
    };
    const bound_case cases[] = {
        {1, {"100 1", "010 1", "001 1", "111 1"}, {}, {"000 1", "110 1", "101 1", "011 1"}, 4, 4},
        {1, {"100 1", "010 1", "001 1", "111 1"}, {}, {"000 1", "110 1", "101 1", "011 1"}, 3, 3},
        {1, {"100 1", "110 1", "101 1", "111 1"}, {}, {"0-- 1"}, 4, 1},
        {1, {"100 1", "010 1", "001 1", "111 1"}, {"1-- 1"}, {"000 1", "011 1"}, 4, 2},
        {2, {"110 10", "110 01"}, {}, {"0-- 11", "10- 11"}, 2, 1},
        {2, {"110 10", "100 01"}, {}, {"0-- 11", "10- 10", "11- 01"}, 2, 2},
        // Fewer cubes than asked for: F itself is a smaller cover.
        {1, {"100 1", "010 1"}, {}, {"000 1", "110 1"}, 3, 0},
    };
    for (const bound_case& c : cases) {
        setup_cube(3, {c.outputs});
        set_family* F = cover(c.F);
        set_family* D = cover(c.D);
        set_family* R = cover(c.R);
        EXPECT_EQ(opo_cover_lower_bound(F, D, R, c.enough), c.bound) << texts(F)[0];
        sf_release(F);
        sf_release(D);
        sf_release(R);
    }
}

TEST_F(opo_test, a_pla_without_outputs_is_a_fatal_stop) {
    setup_cube(2, {});
    minimiser_pla_ptr pla = new_minimiser_pla();
    pla->F = cover({"10"});
    pla->R = cover({"01"});
    pla->D = sf_create(0, cube_desc_state().size);
    EXPECT_EXIT(output_phase_setup(*pla), ::testing::ExitedWithCode(1),
                "\\? crelo1: output_phase_setup: must have an output");
}

struct opo_case {
    unsigned seed;
    int inputs;
    int outputs;
    int strategy;
    std::int64_t budget = -1;  // of the covering search; -1: the default
};

// A case's name: seed5_inputs4_outputs1_strategy0, with _budget0 when set.
std::string opo_case_name(const opo_case& c) {
    std::string name = "seed" + std::to_string(c.seed) + "_inputs" + std::to_string(c.inputs) +
                       "_outputs" + std::to_string(c.outputs) + "_strategy" +
                       std::to_string(c.strategy);
    return c.budget >= 0 ? name + "_budget" + std::to_string(c.budget) : name;
}

void PrintTo(const opo_case& c, std::ostream* os) { *os << opo_case_name(c); }

class opo_random : public ::testing::TestWithParam<opo_case> {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override {
        reset_options();
        opo_set_dc_leaves(0);
        opo_set_cover_search_budget(-1);
    }
};

// The cubes of a fresh heuristic minimisation of f under one phase.
std::int32_t single_phase_cubes(const logic::function& f, bool negative) {
    reset_options();
    minimiser_pla_ptr pla = logic::pla_of(f);
    if (negative) std::swap(pla->F, pla->R);
    pla->F = heuristic_minimize(pla->F, pla->D, pla->R);
    return pla->F->count;
}

// The result realises every output in the phase the PLA now names, and
// has no more cubes than either single phase gives.
TEST_P(opo_random, result_realises_the_function_in_its_phase) {
    const opo_case c = GetParam();
    std::mt19937 rng(c.seed);
    for (int round = 0; round < 8; ++round) {
        logic::function f = logic::random_function(rng, c.inputs, c.outputs, 3, 4, 1);
        logic::setup(f);
        const std::int32_t positive = single_phase_cubes(f, false);
        const std::int32_t negative = single_phase_cubes(f, true);
        reset_options();
        minimiser_pla_ptr pla = logic::pla_of(f);
        opo_set_cover_search_budget(c.budget);
        phase_assignment(*pla, c.strategy);
        opo_set_cover_search_budget(-1);
        ASSERT_NE(pla->phase, nullptr);
        const std::int32_t first = logic::output_part(0);
        const logic::function g =
            logic::complemented(f, [&](int o) { return !set_contains(pla->phase, first + o); });
        EXPECT_TRUE(logic::realises(pla->F, g))
            << "round " << round << " phase " << cube_text1(pla->phase);
        EXPECT_LE(pla->F->count, std::min(positive, negative)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(generated, opo_random,
                         ::testing::Values(opo_case{5, 4, 1, 0}, opo_case{6, 5, 3, 0},
                                           opo_case{7, 6, 4, 0}, opo_case{8, 4, 1, 1},
                                           opo_case{9, 5, 3, 1}, opo_case{10, 6, 4, 1},
                                           opo_case{12, 6, 4, 1, 0}),
                         [](const auto& info) { return opo_case_name(info.param); });

}  // namespace
