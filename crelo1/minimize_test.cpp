// Tests of the heuristic loop and the exact minimisation on generated
// functions, checked minterm by minterm and against a brute-force minimum.
#include "minimize.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "logic_test.h"
#include "options.h"
#include "runstat.h"
#include "test_support.h"

namespace {

// The three weights go to random_function in the order on, off, don't care.
struct minimise_case {
    unsigned seed;
    int inputs;
    int outputs;
    int w_on, w_off, w_dc;
};

// A case's name: seed1_inputs3_outputs1_weights1_1_0.
std::string minimise_case_name(const minimise_case& c) {
    return "seed" + std::to_string(c.seed) + "_inputs" + std::to_string(c.inputs) + "_outputs" +
           std::to_string(c.outputs) + "_weights" + std::to_string(c.w_on) + "_" +
           std::to_string(c.w_off) + "_" + std::to_string(c.w_dc);
}

// GoogleTest finds this overload by its name and prints the case name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const minimise_case& c, std::ostream* os) { *os << minimise_case_name(c); }

class minimise_random : public ::testing::TestWithParam<minimise_case> {
protected:
    // The options are global state, so they are reset on both sides of a test and a setting such
    // as exact_mode cannot leak into the next one.
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

// Every property the results must have: equivalent under the don't cares,
// prime in their inputs, irredundant, never larger than the input.
void check_result(const set_family* result, const logic::function& f, std::int32_t input_cubes) {
    EXPECT_TRUE(logic::realises(result, f));
    for (set p : sf_sets(result)) EXPECT_TRUE(logic::prime_in_inputs(p, f)) << cube_text1(p);
    EXPECT_TRUE(logic::irredundant(result, f));
    // The bound holds for the heuristic because it falls back to its input, and for a minimum
    // cover by definition.
    EXPECT_LE(result->count, input_cubes);
}

TEST_P(minimise_random, heuristic_and_exact_results) {
    const minimise_case c = GetParam();
    // One generator serves all twelve rounds, so the function of a late round depends on the draws
    // before it. To reproduce round 7 alone, the earlier rounds must still be drawn.
    std::mt19937 rng(c.seed);
    for (int round = 0; round < 12; ++round) {
        logic::function f =
            logic::random_function(rng, c.inputs, c.outputs, c.w_on, c.w_off, c.w_dc);
        // This must come before the covers are built, as they take their layout from the current
        // cube description.
        logic::setup(f);
        set_family* F = logic::minterm_cover(f, logic::on);
        set_family* D = logic::minterm_cover(f, logic::dc);
        set_family* R = logic::minterm_cover(f, logic::off);
        const std::int32_t input_cubes = F->count;

        // The minimiser takes over its first argument, so it gets a copy; F is needed again for
        // the exact run. D and R stay unchanged and can be shared.
        set_family* H = heuristic_minimize(sf_clone(F), D, R);
        check_result(H, f, input_cubes);

        crelo1_options().exact_mode = 1;
        set_family* X = exact_minimize(sf_clone(F), D, R);
        // exact_minimize puts the option back to the value it found, which is 1 here. Without this
        // line the heuristic run of the next round would start with exact_mode set.
        crelo1_options().exact_mode = 0;
        check_result(X, f, input_cubes);
        const int minimum = logic::brute_force_minimum(f);
        // The exact result must hit the minimum, while the heuristic one may lie anywhere between
        // the minimum and the input count.
        EXPECT_EQ(X->count, minimum) << "seed " << c.seed << " round " << round;
        EXPECT_GE(H->count, minimum);

        sf_release(H);
        sf_release(X);
        sf_release(F);
        sf_release(D);
        sf_release(R);
    }
}

// The largest case has 5 inputs and 3 outputs, which makes 32 * 3 = 96 input and output pairs; the
// brute-force search limits how far these sizes can grow.
INSTANTIATE_TEST_SUITE_P(
    functions, minimise_random,
    ::testing::Values(minimise_case{1, 3, 1, 1, 1, 0}, minimise_case{2, 4, 1, 2, 2, 1},
                      minimise_case{3, 4, 2, 3, 3, 1}, minimise_case{4, 4, 3, 2, 3, 1},
                      minimise_case{5, 5, 2, 3, 3, 2}, minimise_case{6, 5, 3, 1, 1, 0}),
    [](const auto& info) { return minimise_case_name(info.param); });

class minimise_test : public ::testing::Test {
protected:
    // Besides the options this fixture prepares the statistics slots, whose call counts some tests
    // below read.
    void SetUp() override {
        reset_options();
        name_statistics_slots();
    }
    void TearDown() override { reset_options(); }
};

// Covers of random cubes (with random don't-care cubes) as the input: the
// results never have more cubes than the cover they came from.
TEST_F(minimise_test, random_cube_covers_never_grow) {
    std::mt19937 rng(47);
    // The sizes below cycle with periods 4, 10 and 3, whose least common multiple is 60, so no
    // combination of them comes twice.
    for (int round = 0; round < 60; ++round) {
        // Inputs and outputs grow together, from 3 and 1 in round 0 to 6 and 4 in round 3.
        const int inputs = 3 + round % 4;
        const int outputs = 1 + round % 4;
        test::setup_cube(inputs, {outputs});
        set_family* F = logic::random_cover(rng, 3 + round % 10, 1);
        // Every third round asks for 0 cubes, which covers the case of an empty don't-care set.
        set_family* D = logic::random_cover(rng, round % 3, 0);
        logic::function f = logic::function_of(inputs, outputs, F, D);
        // R is derived from f and not drawn at random, so that it agrees with F and D.
        set_family* R = logic::minterm_cover(f, logic::off);
        const std::int32_t input_cubes = F->count;
        set_family* H = heuristic_minimize(sf_clone(F), D, R);
        check_result(H, f, input_cubes);
        crelo1_options().exact_mode = 1;
        // This call releases F, which is why F is missing from the clean-up list below.
        set_family* X = exact_minimize(F, D, R);
        crelo1_options().exact_mode = 0;
        check_result(X, f, input_cubes);
        EXPECT_EQ(X->count, logic::brute_force_minimum(f)) << "round " << round;
        for (set_family* S : {H, X, D, R}) sf_release(S);
    }
}

// A minimum cover of seven cubes that share outputs. Split by output, the
// loop ends with more cubes; the input is then minimised again without the
// split, and the second pass keeps seven.
TEST_F(minimise_test, restarts_once_without_the_output_split) {
    test::setup_cube(3, {3});
    // The seven cubes hold 13 output ones of 21 possible, so they pass the test for the split and
    // can become up to 13 single-output cubes.
    set_family* F =
        test::cover({"110 100", "101 101", "000 110", "011 110", "-10 011", "1-0 011", "11- 011"});
    logic::function f = logic::function_of(3, 3, F, nullptr);
    set_family* D = sf_create(0, cube_desc_state().size);
    set_family* R = logic::minterm_cover(f, logic::off);
    crelo1_options().trace = 1;
    testing::internal::CaptureStdout();
    // F is handed over without a copy, so the test must not release it.
    set_family* H = heuristic_minimize(F, D, R);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(H->count, 7);
    EXPECT_TRUE(logic::realises(H, f));
    // The option is cleared only after a pass ended with more cubes than its input, so a 0 here
    // proves that the restart took place.
    EXPECT_EQ(crelo1_options().unwrap_outputs, 0);
    std::size_t setups = 0;
    for (std::size_t at = out.find("SETUP"); at != std::string::npos;
         at = out.find("SETUP", at + 1))
        ++setups;
    // The first pass prints the label and the second, running without the split, does not. Two
    // would mean that the restart split the cubes again.
    EXPECT_EQ(setups, 1u);
    sf_release(H);
    sf_release(D);
    sf_release(R);
}

TEST_F(minimise_test, fast_expand_stops_after_the_first_irredundant) {
    std::mt19937 rng(29);
    logic::function f = logic::random_function(rng, 5, 2, 2, 2, 1);
    logic::setup(f);
    set_family* F = logic::minterm_cover(f, logic::on);
    set_family* D = logic::minterm_cover(f, logic::dc);
    set_family* R = logic::minterm_cover(f, logic::off);
    crelo1_options().fast_expand = 1;
    crelo1_options().trace = 1;
    testing::internal::CaptureStdout();
    F = heuristic_minimize(F, D, R);
    const std::string out = testing::internal::GetCapturedStdout();
    // ADJUST is printed after the loop, inside the branch that fast_expand skips.
    EXPECT_EQ(out.find("ADJUST"), std::string::npos);
    // The trailing blank matters: the text matches neither REDUCE_GASP, which goes on with an
    // underscore, nor MV_REDUCE, which has other letters after the mark.
    EXPECT_EQ(out.find("# REDUCE "), std::string::npos);
    EXPECT_EQ(out.find("ESSEN"), std::string::npos);
    EXPECT_NE(out.find("# MV_REDUCE  \tTime was"), std::string::npos);
    // The single call is the one ahead of the loop. It also shows that no second pass was started.
    EXPECT_EQ(statistics_slot(stat_expand).calls, 1);
    EXPECT_TRUE(logic::realises(F, f));
    sf_release(F);
    sf_release(D);
    sf_release(R);
}

TEST_F(minimise_test, without_essentials_the_loop_works_on_every_cube) {
    std::mt19937 rng(31);
    logic::function f = logic::random_function(rng, 5, 2, 2, 2, 1);
    logic::setup(f);
    set_family* F = logic::minterm_cover(f, logic::on);
    set_family* D = logic::minterm_cover(f, logic::dc);
    set_family* R = logic::minterm_cover(f, logic::off);
    crelo1_options().take_essentials = 0;
    F = heuristic_minimize(F, D, R);
    // The result alone would not tell whether the essential step ran, so its call count is
    // checked.
    EXPECT_EQ(statistics_slot(stat_essen).calls, 0);
    EXPECT_TRUE(logic::realises(F, f));
    EXPECT_TRUE(logic::irredundant(F, f));
    sf_release(F);
    sf_release(D);
    sf_release(R);
}

TEST_F(minimise_test, exact_result_depends_only_on_the_offset) {
    test::setup_cube(3, {2});
    set_family* D = sf_create(0, cube_desc_state().size);
    // With an empty OFF-set nothing is forbidden, so the universal cube is the only prime. The
    // result then asserts the second output as well, which the given F never mentions.
    set_family* R = sf_create(0, cube_desc_state().size);
    set_family* X = exact_minimize(test::cover({"101 10"}), D, R);
    EXPECT_EQ(test::texts(X), (std::vector<std::string>{"--- 11"}));
    sf_release(X);
    std::mt19937 rng(37);
    logic::function f = logic::random_function(rng, 4, 2, 2, 2, 1);
    // The description changes from 3 to 4 inputs here, so D and R must be built anew before they
    // are used again.
    logic::setup(f);
    set_family* F = logic::minterm_cover(f, logic::on);
    sf_release(D);
    sf_release(R);
    D = logic::minterm_cover(f, logic::dc);
    R = logic::minterm_cover(f, logic::off);
    crelo1_options().exact_mode = 1;
    set_family* A = exact_minimize(sf_clone(F), D, R);
    // An empty ON-set with the same D and R must give the same cubes in the same order, since F is
    // released before the primes are made.
    set_family* B = exact_minimize(sf_create(0, cube_desc_state().size), D, R);
    EXPECT_EQ(test::texts(A), test::texts(B));
    // exact_minimize clears the option for its sparse step, so this checks that the caller's value
    // is restored.
    EXPECT_EQ(crelo1_options().exact_mode, 1);
    EXPECT_EQ(A->count, logic::brute_force_minimum(f));
    for (set_family* S : {A, B, F, D, R}) sf_release(S);
}

// The labels of the trace lines, in order.
std::vector<std::string> trace_labels(const std::string& out) {
    std::vector<std::string> labels;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Trace lines start with a hash and a blank; other output is passed over.
        if (line.rfind("# ", 0) != 0) continue;
        const std::size_t tab = line.find('\t');
        // The label lies between the two leading characters and the tab. With the tab at position
        // 13 it has 13 - 2 = 11 characters, and its padding blanks are kept, so the expected
        // labels must carry them too.
        if (tab != std::string::npos) labels.push_back(line.substr(2, tab - 2));
    }
    return labels;
}

TEST_F(minimise_test, trace_shows_every_step_of_the_loop) {
    test::setup_cube(3, {2});
    set_family* F = test::cover({"000 10", "001 11", "011 11", "111 01", "110 10"});
    logic::function f = logic::function_of(3, 2, F, nullptr);
    set_family* D = sf_create(0, cube_desc_state().size);
    set_family* R = logic::minterm_cover(f, logic::off);
    crelo1_options().trace = 1;
    testing::internal::CaptureStdout();
    set_family* H = heuristic_minimize(sf_clone(F), D, R);
    // REDUCE, EXPAND and IRRED appear once inside the loop because that round saves no cube, and
    // the gasp steps appear once because they gain nothing either.
    EXPECT_EQ(
        trace_labels(testing::internal::GetCapturedStdout()),
        (std::vector<std::string>{"SETUP      ", "EXPAND     ", "IRRED      ", "ESSEN      ",
                                  "REDUCE     ", "EXPAND     ", "IRRED      ", "REDUCE_GASP",
                                  "EXPAND_GASP", "IRRED_GASP ", "ADJUST     ", "MV_REDUCE  "}));
    testing::internal::CaptureStdout();
    set_family* X = exact_minimize(F, D, R);
    // exact_minimize also splits by output but does not trace it, so SORT comes first and there is
    // no SETUP.
    EXPECT_EQ(
        trace_labels(testing::internal::GetCapturedStdout()),
        (std::vector<std::string>{"SORT       ", "PRIMES     ", "IRRED      ", "MV_REDUCE  "}));
    EXPECT_EQ(H->count, 4);
    // exact_mode is off in this test, so the 4 comes from the ordinary irredundant step over all
    // primes.
    EXPECT_EQ(X->count, 4);
    for (set_family* S : {H, X, D, R}) sf_release(S);
}

}  // namespace
