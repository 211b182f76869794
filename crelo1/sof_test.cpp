// Tests of the per-output minimisation: output selection by the masks and
// results on generated functions checked output by output.
#include "sof.h"

#include <gtest/gtest.h>

#include <random>

#include "logic_test.h"
#include "options.h"
#include "outcof.h"
#include "plaread.h"
#include "test_support.h"

namespace {

class sof_test : public ::testing::Test {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

TEST_F(sof_test, the_masks_select_the_outputs) {
    test::setup_cube(1, {3});
    minimiser_pla_ptr pla = new_minimiser_pla();
    EXPECT_TRUE(output_selected(*pla, 2, false));
    EXPECT_TRUE(output_selected(*pla, 2, true));
    pla->sor_mask = test::make_set(cube_desc_state().size, {0, 1, 3});
    // With only .sor, sof selects nothing and sofr what .sor names.
    const struct {
        std::int32_t part;
        bool sofr;
        bool selected;
    } only_sor[] = {{2, false, false}, {3, false, false}, {2, true, false}, {3, true, true}};
    for (const auto& c : only_sor)
        EXPECT_EQ(output_selected(*pla, c.part, c.sofr), c.selected) << c.part;
    pla->sof_mask = test::make_set(cube_desc_state().size, {0, 1, 2});
    const struct {
        std::int32_t part;
        bool sofr;
        bool selected;
    } both[] = {
        {2, false, true}, {3, false, false}, {2, true, true}, {3, true, true}, {4, true, false}};
    for (const auto& c : both)
        EXPECT_EQ(output_selected(*pla, c.part, c.sofr), c.selected) << c.part;
}

// Each output of the result realises its output of f and no cube drives
// two outputs; sofr's OFF-set realises the complement, and every phase is
// positive.
void check_per_output(const minimiser_pla& pla, const logic::function& f, bool with_off) {
    EXPECT_TRUE(logic::realises(pla.F, f));
    for (set p : sf_sets(pla.F)) {
        std::int32_t outputs = 0;
        for (int o = 0; o < f.outputs; ++o)
            outputs += set_contains(p, logic::output_part(o)) ? 1 : 0;
        EXPECT_EQ(outputs, 1) << cube_text1(p);
    }
    if (!with_off) return;
    EXPECT_TRUE(logic::realises(pla.R, logic::complemented(f, [](int) { return true; })));
    EXPECT_TRUE(set_equal(pla.phase, cube_desc_state().full_cube));
}

TEST_F(sof_test, every_strategy_minimises_each_output_by_itself) {
    std::mt19937 rng(17);
    for (int round = 0; round < 6; ++round) {
        const int inputs = 3 + round % 4;
        const int outputs = 1 + round % 3;
        // Rounds without don't cares let -S2 simplify.
        const int dc = round % 2 == 0 ? 0 : 1;
        logic::function f = logic::random_function(rng, inputs, outputs, 3, 3, dc);
        logic::setup(f);
        for (int strategy = 0; strategy < 3; ++strategy) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " strategy " << strategy);
            minimiser_pla_ptr pla = logic::pla_of(f);
            sof_minimize(*pla, strategy);
            check_per_output(*pla, f, false);
            minimiser_pla_ptr both = logic::pla_of(f);
            sofr_minimize(*both, strategy);
            check_per_output(*both, f, true);
        }
    }
}

TEST_F(sof_test, outputs_outside_the_masks_keep_or_lose_their_cubes) {
    test::setup_cube(2, {2});
    minimiser_pla_ptr pla = new_minimiser_pla();
    pla->F = test::cover({"10 11", "11 11", "00 01"});
    pla->D = sf_create(0, cube_desc_state().size);
    pla->R = test::cover({"0- 10", "01 01"});
    pla->sof_mask = test::make_set(cube_desc_state().size, {0, 1, 4});
    sof_minimize(*pla, 0);
    // Only output 0 is minimised; output 1 contributes nothing.
    EXPECT_EQ(test::texts(pla->F), (std::vector<std::string>{"1- 10"}));

    pla = new_minimiser_pla();
    pla->F = test::cover({"10 11", "11 11", "00 01"});
    pla->D = sf_create(0, cube_desc_state().size);
    pla->R = test::cover({"0- 10", "01 01"});
    pla->sof_mask = test::make_set(cube_desc_state().size, {0, 1, 4});
    pla->sor_mask = test::make_set(cube_desc_state().size, {0, 1, 5});
    sofr_minimize(*pla, 0);
    // Output 0 is only in .sof: its ON-set is minimised, its OFF-set cubes
    // stay as they were (narrowed to it); output 1, only in .sor, the other
    // way round.
    EXPECT_EQ(test::texts(pla->F), (std::vector<std::string>{"1- 10", "10 01", "11 01", "00 01"}));
    EXPECT_EQ(test::texts(pla->R), (std::vector<std::string>{"0- 10", "01 01"}));
}

}  // namespace
