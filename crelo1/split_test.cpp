// Tests of the equation splitting: the choice of window size, the windows,
// node names, and split PLAs substituted back on generated functions.
#include "split.h"

#include <gtest/gtest.h>

#include <random>

#include "logic_test.h"
#include "msg.h"
#include "options.h"
#include "plaread.h"
#include "test_support.h"

namespace {

using strings = std::vector<std::string>;

// The fixture starts each test from reset options and message state, and resets the options again
// at the end so that one test's settings do not reach the next.
class split_test : public ::testing::Test {
protected:
    void SetUp() override {
        reset_options();
        msg_reset_for_tests();
    }
    void TearDown() override { reset_options(); }
};

// A window of s terms comes back as one term, so each node shortens the equation by s - 1: windows
// of 4 take 9 terms to 6 and then 3, hence two nodes.
TEST_F(split_test, chooses_the_cheaper_plan) {
    const struct {
        std::int32_t n;
        int maxpt, minpt;
        std::int32_t size, nodes;
    } cases[] = {
        {9, 4, 2, 4, 2},   // A: 9, 6, 3 costs 6; B: five nodes cost 7
        {11, 4, 2, 4, 3},  // A: 11, 8, 5, 2 costs 7; B costs 9
        {5, 4, 2, 2, 1},   // equal costs and nodes: B
        {4, 4, 2, 2, 0},   // nothing to split
        {10, 3, 3, 3, 4},  // both plans alike
        {20, 8, 3, 8, 2},  // A: 20, 13, 6 costs 8; B costs 9
    };
    for (const auto& c : cases) {
        // The start value -1 is no valid count, so the case with nothing to split also proves that
        // 0 is really written.
        std::int32_t nodes = -1;
        EXPECT_EQ(choose_split_size(c.n, c.maxpt, c.minpt, nodes), c.size) << c.n;
        EXPECT_EQ(nodes, c.nodes) << c.n;
    }
}

// Only the first separator counts: "q1.oe-:14" holds three kinds and is cut at the '.', while "Y"
// has none and stays whole.
TEST_F(split_test, names_nodes_after_the_signal) {
    const struct {
        const char* signal;
        std::int32_t number;
        const char* name;
    } cases[] = {
        {"Q.D", 0, "Q__0"}, {"Q.T", 1, "Q__1"},     {"q1.oe-:14", 3, "q1__3"},
        {"a+b", 1, "a__1"}, {"x:REG_D", 5, "x__5"}, {"Y", 12, "Y__12"},
    };
    for (const auto& c : cases) EXPECT_EQ(node_name(c.signal, c.number), c.name);
}

TEST_F(split_test, windows_take_only_the_terms_that_are_left) {
    // Three binary variables take parts 0 to 5, which makes part 6 the single output part cleared
    // below.
    test::setup_cube(3, {1});
    set_family* T = test::cover({"1-- 1", "-1- 1", "--1 1"});
    std::vector<set_family*> w = eqi_split(T, 4, 3, 6);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0]->count, 3);
    EXPECT_EQ(T->count, 0);
    for (set p : sf_sets(w[0])) EXPECT_FALSE(set_contains(p, 6));
    // The caller owns the windows as well as what is left of the cover, even when that is empty,
    // and releases both.
    for (set_family* A : w) sf_release(A);
    sf_release(T);

    T = test::cover({"1-- 1", "-1- 1", "--1 1", "10- 1", "0-1 1"});
    w = eqi_split(T, 2, 3, 6);
    // Two windows of two; a window of one term would gain nothing.
    ASSERT_EQ(w.size(), 2u);
    // The sum of 5 shows that no term is lost or taken twice.
    EXPECT_EQ(w[0]->count + w[1]->count + T->count, 5);
    EXPECT_EQ(T->count, 1);
    for (set_family* A : w) sf_release(A);
    sf_release(T);
}

TEST_F(split_test, an_output_of_nine_terms_keeps_one_and_two_node_terms) {
    // The cube layout has to be set first, because the covers below take their size from it. Parts
    // 0 to 9 are the inputs, 10 is Q.D and 11 is z.
    test::setup_cube(5, {2});
    minimiser_pla_ptr pla = new_minimiser_pla();
    alloc_part_names(*pla);
    for (int v = 0; v < 5; ++v)
        pla->part_names[static_cast<std::size_t>(2 * v + 1)] = std::string(1, 'a' + v);
    pla->part_names[10] = "Q.D";
    pla->part_names[11] = "z";
    pla->F = test::cover({"10000 10", "01000 10", "00100 10", "00010 10", "00001 10", "11000 10",
                          "01100 10", "00110 10", "00011 10", "11111 01"});
    pla->D = sf_create(0, cube_desc_state().size);
    pla->R = sf_create(0, cube_desc_state().size);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(split_equations(*pla, 4, 2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n\tNumber of nodes created = 2\n\t\tOutput Q.D is now a function of:\n"
              "\t\t\tQ__0 with 4 terms.\n\t\t\tQ__1 with 4 terms.\n");
    // Two node inputs join the five old ones, so the outputs now begin at part 14.
    EXPECT_EQ(cube_desc_state().num_binary_vars, 7);
    EXPECT_EQ(pla->node_names, (strings{"Q__0", "Q__1"}));
    EXPECT_EQ(pla->R, nullptr);
    // Of nine terms two windows of four leave one, and each node adds one term back: 1 + 2 = 3.
    // Q.D moved from part 10 to 10 + 3 * 2 = 16.
    std::int32_t q_terms = 0;
    for (set p : sf_sets(pla->F)) q_terms += set_contains(p, 16) ? 1 : 0;
    EXPECT_EQ(q_terms, 3);
    EXPECT_EQ(pla->part_names[11], "Q__0");  // node input 0
    EXPECT_EQ(pla->part_names[14], "Q__0");  // node output 0
    EXPECT_EQ(pla->part_names[16], "Q.D");
}

TEST_F(split_test, refuses_multiple_valued_inputs) {
    // The three-valued input causes the refusal; the output variable is multiple-valued in the
    // accepted PLAs too.
    test::setup_cube(1, {3, 2});
    minimiser_pla_ptr pla = new_minimiser_pla();
    pla->F = test::cover({"1 100 10"});
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(split_equations(*pla, 2, 2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can only split on a Boolean PLA.\n");
}

// True when the cube holds the assignment of the first `vars` binary
// variables in bits of y.
bool holds(const_set p, std::uint64_t y, int vars) {
    // Part 2v stands for value 0 of variable v and 2v + 1 for value 1. Output parts are not looked
    // at, so callers test those themselves.
    for (int v = 0; v < vars; ++v)
        if (!set_contains(p, 2 * v + static_cast<int>((y >> v) & 1u))) return false;
    return true;
}

// Split PLAs of generated functions: the nodes, evaluated from the inputs
// and fed back, give every original output its values again.
TEST_F(split_test, substituted_nodes_give_the_original_outputs) {
    // The fixed seed gives the same draws on each run, so a failing round can be repeated.
    std::mt19937 rng(29);
    for (int round = 0; round < 12; ++round) {
        const int n = 4 + round % 3;
        const int m = 1 + round % 3;
        const logic::function f = logic::random_function(rng, n, m, 1, 1, 0);
        logic::setup(f);
        minimiser_pla_ptr pla = logic::pla_of(f);
        // maxpt is 2 to 5 and minpt 2 to 4, drawn independently, so minpt may be the larger.
        const int maxpt = 2 + static_cast<int>(rng() % 4);
        const int minpt = 2 + static_cast<int>(rng() % 3);
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(split_equations(*pla, maxpt, minpt));
        (void)::testing::internal::GetCapturedStdout();
        const cube_desc& cd = cube_desc_state();
        // Read after the split, which adds one binary variable per node; q is 0 when nothing was
        // split, and y then stays equal to x.
        const int q = cd.num_binary_vars - n;
        const std::int32_t first_out = cd.var_first[static_cast<std::size_t>(cd.output_var)];
        for (unsigned x = 0; x < f.points(); ++x) {
            std::uint64_t y = x;
            // Node terms are tested on the n original inputs alone, so the nodes can be evaluated
            // in any order. Node k's value becomes bit n + k of y, its input variable: with n = 4,
            // node 1 sets bit 5.
            for (int k = 0; k < q; ++k) {
                bool node = false;
                for (set p : sf_sets(pla->F))
                    node = node || (set_contains(p, first_out + k) && holds(p, x, n));
                if (node) y |= std::uint64_t{1} << (n + k);
            }
            // The old outputs follow the q node outputs and are tested on y, which now carries the
            // node values.
            for (int o = 0; o < m; ++o) {
                bool value = false;
                for (set p : sf_sets(pla->F))
                    value = value || (set_contains(p, first_out + q + o) && holds(p, y, n + q));
                EXPECT_EQ(value, f.at(x, o) == logic::on)
                    << "round " << round << " point " << x << " output " << o;
            }
        }
    }
}

}  // namespace
