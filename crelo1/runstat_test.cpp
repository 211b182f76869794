// Tests of the run statistics: times, costs and the fatal stop.
#include "runstat.h"

#include <gtest/gtest.h>

#include "cube.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;

// The last value does not fit in 32 bits as milliseconds, so it checks that the whole calculation
// stays in 64 bits.
TEST(seconds_text, shows_whole_seconds_at_least_one) {
    EXPECT_EQ(seconds_text(0), "1 sec");
    EXPECT_EQ(seconds_text(1999), "1 sec");
    EXPECT_EQ(seconds_text(2000), "2 sec");
    EXPECT_EQ(seconds_text(100000000000LL), "100000000 sec");
}

// The inputs 01-, 1-- and --- hold 2, 1 and 0 literals, and the outputs 10, 11 and 01 hold 1, 2
// and 1 connections. One cube is flagged PRIME, which leaves 2 in the brackets.
TEST(cover_cost, counts_literals_of_inputs_and_outputs) {
    setup_cube(3, {2});
    set_family* F = cover({"01- 10", "1-- 11", "--- 01"});
    set_flag_on(sf_set(F, 0), PRIME);
    cover_cost cost;
    compute_cover_cost(F, cost);
    EXPECT_EQ(cost.cubes, 3);
    EXPECT_EQ(cost.in, 3);
    EXPECT_EQ(cost.out, 4);
    EXPECT_EQ(cost.mv, 0);
    EXPECT_EQ(cost.total, 7);
    EXPECT_EQ(cost.primes, 1);
    EXPECT_EQ(cost_string(cost), "c=3(2) in=3 out=4 tot=7");
    sf_release(F);

    // With a second multiple-valued variable the mv form is used: 100 and 111 add 1 + 3 parts, and
    // the outputs 2 + 1.
    setup_cube(1, {3, 2});
    set_family* G = cover({"0 100 11", "- 111 10"});
    EXPECT_EQ(cover_cost_string(G), "c=2(2) in=1 mv=4 out=3");
    sf_release(G);
}

// 70000 is above 65535, so a count held in 16 bits anywhere on the way would show up here.
TEST(cover_cost, keeps_large_counts_unclipped) {
    setup_cube(1, {1});
    set_family* F = sf_create(0, cube_desc_state().size);
    set p = new_cube();
    test::parse_cube(p, "0 1");
    for (int i = 0; i < 70000; ++i) sf_add(F, p);
    cover_cost cost;
    compute_cover_cost(F, cost);
    EXPECT_EQ(cost.cubes, 70000);
    EXPECT_EQ(cost.in, 70000);
    EXPECT_EQ(cost.out, 70000);
    set_free(p);
    sf_release(F);
}

TEST(account_step, counts_calls_and_time) {
    setup_cube(1, {1});
    name_statistics_slots();
    set_family* F = cover({"0 1"});
    cover_cost cost;
    // Moving the start back by 1500 ms stands for a long step without waiting; real time may add
    // to it, hence the lower bound in the check.
    account_step(clock_ms() - 1500, stat_expand, F, cost);
    account_step(clock_ms(), stat_expand, F, cost);
    EXPECT_EQ(statistics_slot(stat_expand).calls, 2);
    EXPECT_GE(statistics_slot(stat_expand).time_ms, 1500);
    EXPECT_EQ(statistics_slot(stat_expand).name, "EXPAND     ");
    EXPECT_EQ(cost.cubes, 1);
    sf_release(F);
}

// Each stop runs in a child process, whose exit code and standard error are then matched.
TEST(minimiser_fatal, stops_with_exit_code_one) {
    EXPECT_EXIT(minimiser_fatal("something broke"), ::testing::ExitedWithCode(1),
                "^\\? crelo1: something broke\n$");
    EXPECT_EXIT(minimiser_assert_fail("c"), ::testing::ExitedWithCode(255),
                "Assertion failed: c\n");
}

}  // namespace
