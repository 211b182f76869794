// Tests of REDUCE, the smallest cube containing a complement, LAST_GASP
// and the sparse step.
#include "reduce.h"

#include <gtest/gtest.h>

#include <random>

#include "cubelist.h"
#include "expand.h"
#include "gasp.h"
#include "irred.h"
#include "logic_test.h"
#include "options.h"
#include "runstat.h"
#include "sparse.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;
using test::texts;

// The options are global, and reduce itself flips the toggle of its sort order. Resetting them on
// both sides of a test keeps one test's settings out of the next.
class reduce_test : public ::testing::Test {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

TEST_F(reduce_test, sccc_is_the_supercube_of_the_missing_points) {
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        // The spaces stay small enough to visit point by point: at most 5 binary variables with 3
        // and 2 parts, which is 32 * 3 * 2 = 192 combinations.
        setup_cube(2 + round % 4, {3, 2});
        set_family* F = logic::random_cover(rng, 1 + round % 8, round % 3);
        // This stays empty when F covers every point, and sccc must then give the empty cube.
        set expected = new_cube();
        test::for_each_point([&](const_set point) {
            if (!test::covers_point(F, point)) set_unite(expected, expected, point);
        });
        // sccc consumes the list, not the cover: F is still used by the test and released below.
        set got = sccc(list_of_cover(F));
        EXPECT_TRUE(set_equal(got, expected))
            << "round " << round << ": " << cube_text1(got) << " vs " << cube_text1(expected);
        set_free(got);
        set_free(expected);
        sf_release(F);
    }
}

// reduce_cube takes the intersection with the cube down into the
// recursion; the traced form computes the whole SCCC first; the covering
// tests find it part by part. All three agree.
TEST_F(reduce_test, reduce_cube_is_the_sccc_of_the_cofactor_within_the_cube) {
    std::mt19937 rng(41);
    for (int round = 0; round < 300; ++round) {
        setup_cube(3 + round % 4, {2, 3});
        set_family* F = logic::random_cover(rng, 2 + round % 12, round % 3);
        // One list serves every cube because reduce_cube leaves F as it is. In reduce each result
        // is written back, so later cubes see the earlier ones already shrunk.
        cube_list T = list_of_cover(F);
        for (set p : sf_sets(F)) {
            set fast = reduce_cube(T, p);
            set by_tests = reduce_cube_by_tests(T, p);
            // This option sends reduce_cube through the plain sccc recursion, intersected with p
            // at the end. That path prints at every level, hence the capture. The option goes back
            // to 0 so that the next cube's first call takes the budgeted search again.
            crelo1_options().debug = debug_reduce1;
            testing::internal::CaptureStdout();
            set traced = reduce_cube(T, p);
            (void)testing::internal::GetCapturedStdout();
            crelo1_options().debug = 0;
            set expected = new_cube();
            test::for_each_point([&](const_set point) {
                // p is measured against the other cubes only, so it is left out of the cover test.
                // With 1- and 11 in F, the cube 1- keeps just the point 10.
                if (set_implies(point, p) && !logic::cover_holds_except(F, point, p))
                    set_unite(expected, expected, point);
            });
            EXPECT_TRUE(set_equal(fast, expected)) << "round " << round;
            EXPECT_TRUE(set_equal(traced, expected)) << "round " << round;
            EXPECT_TRUE(set_equal(by_tests, expected)) << "round " << round;
            set_free(by_tests);
            set_free(fast);
            set_free(traced);
            set_free(expected);
        }
        sf_release(F);
    }
}

TEST_F(reduce_test, reduce_keeps_the_function) {
    std::mt19937 rng(19);
    for (int round = 0; round < 150; ++round) {
        logic::function f =
            logic::random_function(rng, 3 + round % 4, 1 + round % 3, 2, 2, round % 2);
        logic::setup(f);
        set_family* F = logic::minterm_cover(f, logic::on);
        set_family* D = logic::minterm_cover(f, logic::dc);
        set_family* R = logic::minterm_cover(f, logic::off);
        // expand and irredundant give reduce a cover without redundant cubes, which the PRIME
        // check below relies on.
        F = expand(F, {R}, false);
        F = irredundant(F, D);
        // The texts are taken now because reduce overwrites the cubes in place.
        const std::vector<std::string> before = texts(F);
        F = reduce(F, D);
        EXPECT_TRUE(logic::realises(F, f)) << "round " << round;
        for (set p : sf_sets(F)) {
            // reduce reorders F, so an unchanged cube is found by its text and not by its
            // position. A shrunk cube cannot pass for another old one: it lies inside the cube it
            // came from, so that other cube would have been redundant.
            bool unchanged = false;
            for (const std::string& b : before) unchanged = unchanged || b == cube_text1(p);
            EXPECT_EQ(set_has_flag(p, PRIME), unchanged);
        }
        sf_release(F);
        sf_release(D);
        sf_release(R);
    }
}

// The don't-care cube 11 covers the third cube of F completely, so it becomes empty and leaves.
// The same point is taken from 1-, which shrinks to 10, while nothing else touches 0-. The result
// is the same whichever cube is reduced first.
TEST_F(reduce_test, covered_cube_reduces_to_nothing) {
    setup_cube(2, {1});
    set_family* F = cover({"1- 1", "0- 1", "11 1"});
    set_family* D = cover({"11 1"});
    F = reduce(F, D);
    std::vector<std::string> got = texts(F);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"0- 1", "10 1"}));
    sf_release(F);
    sf_release(D);
}

TEST_F(reduce_test, orders_alternate_between_calls) {
    setup_cube(2, {1});
    set_family* D = sf_create(0, cube_desc_state().size);
    set_family* F = cover({"1- 1", "01 1"});
    EXPECT_EQ(crelo1_options().reduce_toggle, 1);
    // With the toggle at 1 this call orders the cubes by sort_for_reduce and sets it to 0. The
    // next call sorts by part weight and sets it back to 1.
    F = reduce(F, D);
    EXPECT_EQ(crelo1_options().reduce_toggle, 0);
    F = reduce(F, D);
    EXPECT_EQ(crelo1_options().reduce_toggle, 1);
    crelo1_options().reorder_randomly = 1;
    // A random shuffle replaces both sorts and leaves the toggle alone, so it is still 1
    // afterwards.
    F = reduce(F, D);
    EXPECT_EQ(crelo1_options().reduce_toggle, 1);
    sf_release(F);
    sf_release(D);
}

TEST_F(reduce_test, prime_cover_is_not_reduced) {
    setup_cube(2, {1});
    set_family* F = cover({"1- 1", "0- 1"});
    set_family* D = sf_create(0, cube_desc_state().size);
    // With the flags cleared first, a PRIME flag found afterwards must have been set by reduce.
    // The two cubes are disjoint, so neither can lose a part.
    for (set p : sf_sets(F)) set_flag_off(p, PRIME);
    F = reduce(F, D);
    EXPECT_EQ(F->count, 2);
    for (set p : sf_sets(F)) EXPECT_TRUE(set_has_flag(p, PRIME));
    sf_release(F);
    sf_release(D);
}

TEST_F(reduce_test, last_gasp_without_new_cubes_keeps_the_cover) {
    name_statistics_slots();
    setup_cube(2, {1});
    set_family* F = cover({"1- 1", "0- 1"});
    set_family* D = sf_create(0, cube_desc_state().size);
    // The two cubes of F fill the whole space, so there is no OFF-set either.
    set_family* R = sf_create(0, cube_desc_state().size);
    for (set p : sf_sets(F)) set_flag_on(p, PRIME);
    cover_cost cost;
    // The irredundant pass inside last_gasp must be counted under stat_irred_gasp. The ordinary
    // counter is therefore read beforehand and may not move.
    const std::int32_t irred_calls = statistics_slot(stat_irred).calls;
    F = last_gasp(F, D, R, cost);
    EXPECT_EQ(texts(F), (std::vector<std::string>{"1- 1", "0- 1"}));
    EXPECT_EQ(statistics_slot(stat_irred_gasp).calls, 1);
    EXPECT_EQ(statistics_slot(stat_irred).calls, irred_calls);
    sf_release(F);
    sf_release(D);
    sf_release(R);
}

TEST_F(reduce_test, last_gasp_finds_the_cover_that_expand_misses) {
    std::mt19937 rng(23);
    for (int round = 0; round < 80; ++round) {
        logic::function f = logic::random_function(rng, 4 + round % 2, 1 + round % 3, 3, 2, 1);
        logic::setup(f);
        set_family* F = logic::minterm_cover(f, logic::on);
        set_family* D = logic::minterm_cover(f, logic::dc);
        set_family* R = logic::minterm_cover(f, logic::off);
        // expand is the inner call and runs first, so last_gasp starts from an expanded cover that
        // has already lost its redundant cubes.
        F = irredundant(expand(F, {R}, false), D);
        cover_cost cost;
        F = last_gasp(F, D, R, cost);
        EXPECT_TRUE(logic::realises(F, f)) << "round " << round;
        EXPECT_TRUE(logic::irredundant(F, f)) << "round " << round;
        sf_release(F);
        sf_release(D);
        sf_release(R);
    }
}

TEST_F(reduce_test, sparse_step_drops_unneeded_output_parts) {
    setup_cube(2, {2});
    // Output 0 is x0 + x1, output 1 is x0 x1: the cube 11 needs no output 0.
    set_family* F = cover({"1- 10", "-1 10", "11 11"});
    set_family* D = sf_create(0, cube_desc_state().size);
    // 00 is off for both outputs, 10 and 01 only for output 1. Once 11 is left with output 1
    // alone, these rows keep its inputs from being raised: 1- would take in 10.
    set_family* R = cover({"00 11", "10 01", "01 01"});
    F = make_sparse(F, D, R);
    // The order of the cubes is not part of what is tested, so both sides are compared sorted.
    std::vector<std::string> got = texts(F);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"-1 10", "1- 10", "11 01"}));
    sf_release(F);
    sf_release(D);
    sf_release(R);
}

TEST_F(reduce_test, sparse_step_keeps_full_sparse_inputs) {
    // A multiple-valued input of 3 parts. The first cube is not needed for
    // parts 0 and 1 of it, but it holds all three parts, so it keeps them;
    // an output part it does not need would go.
    setup_cube(1, {3, 2});
    // The second cube already gives output 0 for parts 0 and 1, so the first is needed only at 1
    // 001 10.
    set_family* F = cover({"1 111 10", "- 110 11"});
    set_family* D = sf_create(0, cube_desc_state().size);
    // Part 2 is off for output 0 when the binary input is 0, and for output 1 in any case, so the
    // second cube cannot be raised to 111.
    set_family* R = cover({"0 001 10", "- 001 01"});
    F = make_sparse(F, D, R);
    EXPECT_EQ(texts(F), (std::vector<std::string>{"1 111 10", "- 110 11"}));
    sf_release(F);
    sf_release(D);
    sf_release(R);
}

TEST_F(reduce_test, sparse_step_with_one_pass) {
    name_statistics_slots();
    setup_cube(2, {2});
    set_family* F = cover({"1- 10", "-1 10", "11 11"});
    set_family* D = sf_create(0, cube_desc_state().size);
    set_family* R = cover({"00 11", "10 01", "01 01"});
    // At 0 the sparse step must stop after one round, which the two counters show with one call
    // each. Output 0 of the cube 11 can still be dropped here, so the round has work to do.
    crelo1_options().final_irredundant = 0;
    F = make_sparse(F, D, R);
    EXPECT_EQ(statistics_slot(stat_mv_reduce).calls, 1);
    EXPECT_EQ(statistics_slot(stat_raise_in).calls, 1);
    sf_release(F);
    sf_release(D);
    sf_release(R);
}

}  // namespace
