// Tests of complement and simplify, checked point by point against the
// cover they were given.
#include "compl.h"

#include <gtest/gtest.h>

#include <random>

#include "cubelist.h"
#include "mem.h"
#include "options.h"
#include "test_support.h"

namespace {

using test::cover;
using test::covers_point;
using test::setup_cube;
using test::texts;

// Every point lies in exactly one of F and C.
::testing::AssertionResult is_complement(const set_family* F, const set_family* C) {
    std::string bad;
    test::for_each_point([&](const_set point) {
        // Equal answers from covers_point mean the point lies in both covers or in neither, and
        // either breaks the complement. The walk has no early stop, so the bad.empty() test keeps
        // the first failing point for the message.
        if (bad.empty() && covers_point(F, point) == covers_point(C, point))
            bad = cube_text1(point);
    });
    if (bad.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "point " << bad;
}

::testing::AssertionResult same_function(const set_family* F, const set_family* G) {
    std::string bad;
    test::for_each_point([&](const_set point) {
        if (bad.empty() && covers_point(F, point) != covers_point(G, point))
            bad = cube_text1(point);
    });
    if (bad.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "point " << bad;
}

TEST(complement, easy_cases) {
    setup_cube(3, {2});
    // An empty cover stands for the constant false, so its complement is the whole space, written
    // as one full cube.
    set_family* E = sf_create(0, cube_desc_state().size);
    set_family* C = complement(list_of_cover(E));
    EXPECT_EQ(texts(C), (std::vector<std::string>{"--- 11"}));
    sf_release(C);
    set_family* U = cover({"--- 11", "01- 10"});
    C = complement(list_of_cover(U));
    EXPECT_EQ(C->count, 0);
    sf_release(C);
    // A single cube with k non-full variables gives k cubes.
    set_family* S = cover({"01- 10"});
    C = complement(list_of_cover(S));
    // Each result cube inverts one bound variable of 01- 10 and leaves the others full: 0 gives
    // 1--, 1 gives -0-, and the parts 10 give 01. The third variable is already full and yields no
    // cube.
    EXPECT_EQ(texts(C), (std::vector<std::string>{"1-- 11", "-0- 11", "--- 01"}));
    sf_release(C);
    // Cubes that all lack one part: the complement holds that part's cube.
    set_family* P = cover({"1-- 10", "11- 11"});
    C = complement(list_of_cover(P));
    EXPECT_TRUE(is_complement(P, C));
    bool found = false;
    // Just the presence of 0-- 11 is tested; the order and shape of the other cubes are left open,
    // since is_complement has already checked the function.
    for (const std::string& t : texts(C)) found |= t == "0-- 11";
    EXPECT_TRUE(found);
    sf_release(C);
    // complement consumes the cube list but not the cover behind it, so the four covers are still
    // the test's to release.
    for (set_family* f : {E, U, S, P}) sf_release(f);
}

TEST(complement, of_a_unate_cover_is_minimal) {
    setup_cube(3, {1});
    // x AND y, x AND z: the complement is NOT x, NOT y AND NOT z.
    set_family* F = cover({"11- 1", "1-1 1"});
    set_family* C = complement(list_of_cover(F));
    EXPECT_EQ(texts(C), (std::vector<std::string>{"-00 1", "0-- 1"}));
    sf_release(C);
    sf_release(F);
}

struct layout {
    int binary;
    std::vector<int> mv;
    int cubes;
    int density;
};

// A layout's case name: binary3_mv3x4_cubes8_density2.
std::string layout_name(const layout& l) {
    // gtest takes only letters, digits and underscores in a parameterised test name, hence the x
    // between part counts: {3, 4} becomes mv3x4.
    std::string name = "binary" + std::to_string(l.binary) + "_mv";
    for (std::size_t k = 0; k < l.mv.size(); ++k)
        name += (k > 0 ? "x" : "") + std::to_string(l.mv[k]);
    return name + "_cubes" + std::to_string(l.cubes) + "_density" + std::to_string(l.density);
}

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// layout.
void PrintTo(const layout& l, std::ostream* os) { *os << layout_name(l); }

class complement_random : public ::testing::TestWithParam<layout> {};

TEST_P(complement_random, matches_the_truth_table) {
    const layout& l = GetParam();
    setup_cube(l.binary, l.mv);
    // The seed depends on the layout alone, so a failing case can be run again with the same
    // covers.
    std::mt19937 rng(static_cast<unsigned>(l.binary * 100 + l.cubes));
    // Counted after setup_cube, so that the blocks of the cube description are part of the
    // baseline and do not look like a leak.
    const std::int64_t blocks = mem_live_blocks();
    for (int round = 0; round < 6; ++round) {
        set_family* F = test::random_cover(rng, l.cubes + round, l.density);
        // round % 3 asks for no cubes in rounds 0 and 3, which also exercises a second cover that
        // is empty.
        set_family* D = test::random_cover(rng, round % 3, l.density + 1);
        set_family* C = complement(list_of_covers2(F, D));
        set_family* FD = sf_join(F, D);
        ASSERT_TRUE(is_complement(FD, C)) << "round " << round;
        for (set p : sf_sets(C)) ASSERT_FALSE(set_is_empty(p));
        set_family* S = simplify(list_of_cover(FD));
        ASSERT_LE(S->count, FD->count);
        ASSERT_TRUE(same_function(FD, S)) << "round " << round;
        for (set_family* f : {F, D, C, FD, S}) sf_release(f);
    }
    // The pool has to be emptied before the count, or blocks it keeps for reuse would count as
    // live.
    sf_release_pool();
    EXPECT_EQ(mem_live_blocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(covers, complement_random,
                         ::testing::Values(layout{1, {1}, 2, 1}, layout{4, {3}, 6, 2},
                                           layout{6, {2}, 12, 2}, layout{8, {4}, 20, 3},
                                           layout{10, {3}, 30, 3}, layout{12, {2}, 40, 4},
                                           layout{16, {2}, 60, 5}, layout{3, {3, 4}, 8, 2},
                                           layout{0, {3, 2, 3}, 6, 1}, layout{33, {1}, 8, 14}),
                         [](const auto& info) { return layout_name(info.param); });

TEST(complement, traces_every_level_with_matching_depths) {
    setup_cube(3, {1});
    set_family* F = cover({"01- 1", "10- 1", "--1 1"});
    crelo1_options().debug = debug_compl;
    ::testing::internal::CaptureStdout();
    set_family* C = complement(list_of_cover(F));
    std::string out = ::testing::internal::GetCapturedStdout();
    // The option is global, so it is cleared before the checks; tests that run later would
    // otherwise print traces too.
    crelo1_options().debug = 0;
    EXPECT_TRUE(is_complement(F, C));
    EXPECT_NE(out.find("COMPLEMENT[0]: ord(T)=3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("exit COMPLEMENT[0]: ord(T)="), std::string::npos) << out;
    // The first two variables occur both as 0 and as 1 in F, so the cover is not unate and a split
    // has to show in the trace.
    EXPECT_NE(out.find("BINATE_SPLIT_SELECT: split against"), std::string::npos) << out;
    sf_release(C);
    sf_release(F);
}

}  // namespace
