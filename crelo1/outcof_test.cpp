// Tests of the output cofactors and of applying an output phase.
#include "outcof.h"

#include <gtest/gtest.h>

#include "cube.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;
using test::texts;

TEST(output_cofactor, takes_the_cubes_of_one_output) {
    setup_cube(2, {3});
    set_family* F = cover({"01 100", "1- 011", "00 010"});
    set_flag_on(sf_set(F, 1), PRIME);
    set_family* C = output_cofactor(F, 4 + 1);
    EXPECT_EQ(texts(C), (std::vector<std::string>{"1- 111", "00 111"}));
    EXPECT_FALSE(set_has_flag(sf_set(C, 0), PRIME));
    output_uncofactor(C, 4 + 2);
    EXPECT_EQ(texts(C), (std::vector<std::string>{"1- 001", "00 001"}));
    set_family* N = output_cofactor(F, 4 + 0);
    sf_release(N);
    set_family* G = cover({"01 010"});
    set_family* none = output_cofactor(G, 4);
    sf_release(G);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(output_uncofactor(nullptr, 4), nullptr);
    for (set_family* f : {F, C, none}) sf_release(f);
}

TEST(apply_phase, exchanges_the_sets_of_negative_outputs) {
    setup_cube(2, {2});
    const cube_desc& cd = cube_desc_state();
    set_family* F = cover({"01 10", "11 11", "00 00"});
    set_family* R = cover({"10 01"});
    set positive = set_assign(new_cube(), cd.full_cube);
    apply_phase(F, R, positive);
    // A cube without outputs is dropped; the rest comes back as it was.
    EXPECT_EQ(texts(F), (std::vector<std::string>{"01 10", "11 11"}));
    EXPECT_EQ(texts(R), (std::vector<std::string>{"10 01"}));

    set phase = set_assign(new_cube(), cd.full_cube);
    set_remove(phase, 5);  // output 1 negative
    apply_phase(F, R, phase);
    // "11 11" drives a positive and a negative output: it goes to both
    // sets, each time with the outputs of that side.
    EXPECT_EQ(texts(F), (std::vector<std::string>{"01 10", "11 10", "10 01"}));
    EXPECT_EQ(texts(R), (std::vector<std::string>{"11 01"}));
    set_free(positive);
    set_free(phase);
    sf_release(F);
    sf_release(R);
}

}  // namespace
