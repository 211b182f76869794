// Tests of the don't cares from state bits.
#include "dcs.h"

#include <gtest/gtest.h>

#include <random>

#include "options.h"
#include "plaread.h"
#include "test_support.h"

namespace {

using strings = std::vector<std::string>;

class dcs_test : public ::testing::Test {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

// A PLA of the named binary inputs and `outputs` outputs.
minimiser_pla_ptr named_pla(const strings& inputs, int outputs,
                            std::initializer_list<const char*> cubes, std::vector<strings> groups) {
    test::setup_cube(static_cast<int>(inputs.size()), {outputs});
    minimiser_pla_ptr pla = new_minimiser_pla();
    alloc_part_names(*pla);
    for (std::size_t v = 0; v < inputs.size(); ++v) pla->part_names[2 * v + 1] = inputs[v];
    pla->F = test::cover(cubes);
    pla->D = sf_create(0, cube_desc_state().size);
    for (strings& g : groups) pla->statebits.push_back(statebits_group{std::move(g)});
    return pla;
}

TEST_F(dcs_test, unused_state_codes_become_dont_cares_of_their_group) {
    minimiser_pla_ptr pla =
        named_pla({"a", "b", "s1", "s0"}, 2, {"1-00 10", "-101 01", "0--- 10"}, {{"s1", "s0"}});
    EXPECT_EQ(find_input_by_name(*pla, "s0"), 3);
    EXPECT_EQ(find_input_by_name(*pla, "S0"), -1);
    set_family* D = derive_state_dont_cares(*pla);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(pla->F, nullptr);
    // Codes 00 and 01 are used: s1 = 1 never occurs. Output 1 has no group.
    EXPECT_EQ(test::texts(D), (strings{"--1- 10"}));
    sf_release(D);
}

TEST_F(dcs_test, a_group_naming_no_input_is_dropped) {
    // The list holds the group read last first: output 0 is the first kept.
    minimiser_pla_ptr pla =
        named_pla({"a", "s1", "s0"}, 2, {"-00 10", "101 01"}, {{"s1", "s0"}, {"nope", "a"}, {"a"}});
    set_family* G = statebit_group_cubes(*pla);
    EXPECT_EQ(test::texts(G), (strings{"-?? 11", "?-- 11"}));
    sf_release(G);
    set_family* D = derive_state_dont_cares(*pla);
    // A code is all the state bits of a cube: group s1 s0 is used by the
    // codes -00 and 101, group a by 101 alone.
    EXPECT_EQ(test::texts(D), (strings{"-1- 11", "0-1 11", "0-- 01", "--0 01"}));
    sf_release(D);
}

TEST_F(dcs_test, no_group_gives_none_and_every_code_used_gives_an_empty_cover) {
    minimiser_pla_ptr pla = named_pla({"a", "s"}, 1, {"-0 1", "11 1"}, {});
    EXPECT_EQ(derive_state_dont_cares(*pla), nullptr);
    EXPECT_NE(pla->F, nullptr);
    pla = named_pla({"a", "s"}, 1, {"-0 1", "11 1"}, {{"s"}});
    set_family* D = derive_state_dont_cares(*pla);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->count, 0);
    sf_release(D);
}

// A compiled state machine reads its state bits at the register feedback
// (q.FB, or q.Q), while "#$ STATEBITS" names the signals.
TEST_F(dcs_test, state_bits_are_found_at_their_feedback_inputs) {
    const struct {
        const char* title;
        strings inputs;
        strings pins;
        std::initializer_list<const char*> cubes;
        strings derived;
    } cases[] = {
        {"the pin feedback .FB",
         {"a", "s1.FB", "s0.FB"},
         {},
         {"-00 10", "101 01", "-01 10"},
         {"-1- 10"}},
        // Codes s1 s0 00, 01 and (the pin s0 of a buffered register) 00, 10.
        {"the register output .Q, not the pin beside it",
         {"a", "s1", "s0", "s0.Q", "s1.Q"},
         {"s1+:14", "s0+:15"},
         {"---00 10", "1--10 01", "--0-- 01"},
         {"---11 10"}},
        // The pins of a buffered register read its state: code 11.
        {"a buffered pin's literals",
         {"a", "s1", "s0", "s0.Q", "s1.Q"},
         {"s1+:14", "s0+:15"},
         {"---00 10", "-11-- 01"},
         {"---01 10", "---10 10"}},
        // An inverting pin reads the complement: pins 11 are code 00.
        {"an inverting pin's literals",
         {"a", "s1", "s0", "s0.Q", "s1.Q"},
         {"s1-:14", "s0-:15"},
         {"---00 10", "-11-- 01"},
         {"---1- 10", "----1 10"}},
        // Without a polarity the pin tells nothing: every code counts as used.
        {"a pin of unknown polarity",
         {"a", "s1", "s0", "s0.Q", "s1.Q"},
         {"s1", "s0"},
         {"---00 10", "-1--- 01"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        minimiser_pla_ptr pla = named_pla(c.inputs, 2, c.cubes, {{"s0", "s1"}});
        pla->pin_names = c.pins;
        pla->pin_count = static_cast<std::int32_t>(c.pins.size());
        set_family* D = derive_state_dont_cares(*pla);
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(test::texts(D), c.derived);
        sf_release(D);
    }
}

// The OFF-set cubes a file holds use their states too.
TEST_F(dcs_test, off_set_cubes_of_the_file_use_their_states) {
    minimiser_pla_ptr pla = named_pla({"a", "s"}, 1, {"-0 1"}, {{"s"}});
    pla->R = test::cover({"11 1"});
    set_family* D = derive_state_dont_cares(*pla);
    EXPECT_EQ(test::texts(D), (strings{"-1 1"}));  // type f: the OFF-set is not the file's
    sf_release(D);
    pla = named_pla({"a", "s"}, 1, {"-0 1"}, {{"s"}});
    pla->R = test::cover({"11 1"});
    pla->type_bits = 5;
    D = derive_state_dont_cares(*pla);
    EXPECT_EQ(D->count, 0);
    sf_release(D);
}

TEST_F(dcs_test, more_groups_than_outputs_are_refused) {
    minimiser_pla_ptr pla = named_pla({"a", "s"}, 1, {"-0 1"}, {{"s"}, {"a"}});
    EXPECT_EXIT((void)derive_state_dont_cares(*pla), ::testing::ExitedWithCode(1),
                "\\? crelo1: 2 state-bit groups but 1 outputs");
}

// Random PLAs with two groups of state bits: a point of output i of the
// derived cover never carries the state code (all state bits) of an ON-set
// cube that constrains group i, and every other point is there.
TEST_F(dcs_test, derived_rows_never_match_a_used_state_code) {
    std::mt19937 rng(23);
    const strings inputs = {"x0", "x1", "p0", "p1", "q0", "q1", "q2"};
    const std::vector<std::vector<int>> group_inputs = {{4, 5, 6}, {2, 3}};  // list order
    const std::vector<int> state_inputs = {2, 3, 4, 5, 6};
    for (int round = 0; round < 20; ++round) {
        test::setup_cube(7, {2});
        minimiser_pla_ptr pla = new_minimiser_pla();
        alloc_part_names(*pla);
        for (std::size_t v = 0; v < inputs.size(); ++v) pla->part_names[2 * v + 1] = inputs[v];
        pla->statebits = {statebits_group{{"q0", "q1", "q2"}}, statebits_group{{"p0", "p1"}}};
        pla->F = test::random_cover(rng, 2 + static_cast<int>(rng() % 5), 2);
        pla->D = sf_create(0, cube_desc_state().size);
        set_family* used = sf_clone(pla->F);
        set_family* D = derive_state_dont_cares(*pla);
        ASSERT_NE(D, nullptr);
        const std::int32_t first_out = 14;
        for (set d : sf_sets(D))
            for (int v : {0, 1}) EXPECT_TRUE(set_contains(d, 2 * v) && set_contains(d, 2 * v + 1));
        for (unsigned code = 0; code < 32; ++code) {
            auto holds_code = [&](const_set p) {
                for (std::size_t b = 0; b < state_inputs.size(); ++b)
                    if (!set_contains(p, 2 * state_inputs[b] + static_cast<int>((code >> b) & 1u)))
                        return false;
                return true;
            };
            for (std::size_t g = 0; g < group_inputs.size(); ++g) {
                bool code_used = false;
                for (set q : sf_sets(used)) {
                    bool constrains = false;
                    for (int v : group_inputs[g])
                        constrains =
                            constrains || !(set_contains(q, 2 * v) && set_contains(q, 2 * v + 1));
                    if (constrains && holds_code(q)) code_used = true;
                }
                bool in_dcs = false;
                for (set d : sf_sets(D))
                    if (set_contains(d, first_out + static_cast<int>(g)) && holds_code(d))
                        in_dcs = true;
                EXPECT_NE(code_used, in_dcs)
                    << "round " << round << " group " << g << " code " << code;
            }
        }
        sf_release(used);
        sf_release(D);
    }
}

}  // namespace
