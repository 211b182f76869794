// Tests of the cube description and the word-parallel cube relations,
// checked against a plain variable-by-variable reference.
#include "cube.h"

#include <gtest/gtest.h>

#include <random>

#include "test_support.h"

namespace {

using test::setup_cube;

// Checks how parts are laid out in words, then holds the cube relations to a slow reference that
// looks at one part at a time. The layout is shared state: setup_cube sets it, and the helpers and
// the relations read it, so cubes have to be made after the layout they belong to. The
// parameterised test compares both sides on random cubes over five layouts. The fixed cases after
// it pin results that can be worked out by hand, and the last test covers the sort orders.
TEST(cube_desc, lays_out_binary_and_multiple_valued_variables) {
    setup_cube(3, {2});
    const cube_desc& cd = cube_desc_state();
    EXPECT_EQ(cd.size, 8);
    EXPECT_EQ(cd.var_first, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(cd.var_first_word, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(cd.var_last_word, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(cd.input_word, 1);
    // One bit per binary variable, at its part 0: bits 0, 2 and 4 give 1 + 4 + 16 = 0x15. Parts 6
    // and 7 of the output stay out of the mask.
    EXPECT_EQ(cd.input_word_mask, 0x15u);
    EXPECT_EQ(cd.output_var, 3);
    EXPECT_EQ(cd.var_sparse, (std::vector<int>{0, 0, 0, 1}));

    setup_cube(33, {});
    // Variable 32 starts at part 64, the first bit of word 2, so a word holds 64 parts or 32
    // binary variables. One binary variable is left for the last input word, hence the mask 0x1.
    EXPECT_EQ(cd.var_first_word[32], 2);
    EXPECT_EQ(cd.var_first[32], 64);
    EXPECT_EQ(cd.input_word, 2);
    EXPECT_EQ(cd.input_word_mask, 0x1u);
    EXPECT_EQ(cd.output_var, -1);

    // The size -4 still lays out four parts: 0 to 2, then 3 to 6, seven in total.
    setup_cube(0, {3, -4});
    EXPECT_EQ(cd.input_word, -1);
    EXPECT_EQ(cd.size, 7);
    EXPECT_EQ(cd.var_last, (std::vector<int>{2, 6}));

    setup_cube(0, {});
    EXPECT_EQ(cd.size, 0);
    EXPECT_EQ(cd.output_var, -1);
    EXPECT_EQ(cd.input_word, -1);
    EXPECT_TRUE(cd.var_first.empty());
}

TEST(cube_desc, rejects_inconsistent_counts) {
    // The statement runs in a child process, so releasing the shared description there does not
    // disturb the other tests. Two binary variables out of one variable in total is the
    // contradiction that must end with exit code 1.
    EXPECT_EXIT(
        {
            cube_desc& cd = cube_desc_state();
            cube_desc_release();
            cd.num_vars = 1;
            cd.num_binary_vars = 2;
            cube_desc_setup();
        },
        ::testing::ExitedWithCode(1), "\\? crelo1: cube size is silly, error in .i/.o or .mv");
}

// The reference: parts of variable v present in cube a.
std::vector<bool> parts(const_set a, int v) {
    const cube_desc& cd = cube_desc_state();
    std::vector<bool> out;
    for (int i = cd.var_first[static_cast<std::size_t>(v)];
         i <= cd.var_last[static_cast<std::size_t>(v)]; ++i)
        out.push_back(set_contains(a, i));
    return out;
}
// A variable that has no part at all in one cube shares nothing, so it counts as a conflict.
bool any_common(const_set a, const_set b, int v) {
    auto x = parts(a, v), y = parts(b, v);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] && y[i]) return true;
    return false;
}
bool is_full(const std::vector<bool>& p) {
    for (bool b : p)
        if (!b) return false;
    return true;
}

// Each part is present with probability density/8: 0 gives the empty cube and 8 the full one.
void random_cube(std::mt19937& rng, set p, int density) {
    const cube_desc& cd = cube_desc_state();
    set_zero(p, cd.size);
    for (int i = 0; i < cd.size; ++i)
        if (static_cast<int>(rng() % 8) < density) set_insert(p, i);
}

// The parameter is the number of binary variables, then the sizes of the multiple-valued ones.
class cube_relations : public ::testing::TestWithParam<std::pair<int, std::vector<int>>> {};

TEST_P(cube_relations, agree_with_the_reference) {
    setup_cube(GetParam().first, GetParam().second);
    const cube_desc& cd = cube_desc_state();
    // The fixed seed gives the same cubes on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    set a = new_cube(), b = new_cube(), c = new_cube(), r = new_cube(), want = new_cube();
    for (int round = 0; round < 3000; ++round) {
        random_cube(rng, a, 6 + round % 3);
        random_cube(rng, b, 5 + round % 4);
        // In one round of three c is empty, and the common active variable is then decided by a
        // and b alone.
        random_cube(rng, c, round % 3 == 0 ? 0 : 2);
        int distance = 0;
        int not_full = 0, last_not_full = -1;
        bool common_active = false;
        set_zero(want, cd.size);
        set r_lower = set_zero(r, cd.size);
        set_zero(r_lower, cd.size);
        for (int v = 0; v < cd.num_vars; ++v) {
            bool common = any_common(a, b, v);
            if (!common) ++distance;
            const auto vi = static_cast<std::size_t>(v);
            for (int i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
                // The expected consensus is the intersection in a variable where a and b meet, and
                // the union in one where they conflict.
                bool in = common ? (set_contains(a, i) && set_contains(b, i))
                                 : (set_contains(a, i) || set_contains(b, i));
                if (in) set_insert(want, i);
            }
            if (!is_full(parts(a, v))) {
                ++not_full;
                last_not_full = v;
            }
            set ac = new_cube(), bc = new_cube();
            set_unite(ac, a, c);
            set_unite(bc, b, c);
            // A variable is active in a cube when the cube still lacks a part of it after the
            // parts of c are added; one variable active in both cubes is enough.
            if (!is_full(parts(ac, v)) && !is_full(parts(bc, v))) common_active = true;
            set_free(ac);
            set_free(bc);
        }
        ASSERT_EQ(cubes_intersect(a, b), distance == 0);
        ASSERT_EQ(cube_distance(a, b), distance);
        // This variant only tells 0, 1 and "2 or more" apart, so a distance of 5 is reported as 2.
        ASSERT_EQ(cube_distance01(a, b), distance > 2 ? 2 : distance);
        // The answer is -1 both when no variable is active and when several are.
        ASSERT_EQ(single_active_var(a), not_full == 1 ? last_not_full : -1);
        ASSERT_EQ(common_active_var(a, b, c), common_active);
        cube_consensus(r, a, b);
        ASSERT_TRUE(set_equal(r, want)) << cube_text1(a) << " / " << cube_text1(b);

        set lower = set_zero(new_cube(), cd.size);
        // Part 0 is put in beforehand to show that lowering_parts adds to the set and does not
        // start it afresh.
        set_insert(lower, 0);
        set expect_lower = set_assign(new_cube(), lower);
        for (int v = 0; v < cd.num_vars; ++v) {
            if (any_common(a, b, v)) continue;
            const auto vi = static_cast<std::size_t>(v);
            for (int i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i)
                if (set_contains(a, i)) set_insert(expect_lower, i);
        }
        lowering_parts(lower, a, b);
        ASSERT_TRUE(set_equal(lower, expect_lower));
        set_free(lower);
        set_free(expect_lower);

        set full_a = set_unite(new_cube(), a, c);
        ASSERT_EQ(row_is_full(a, c), set_is_full(full_a, cd.size));
        set_free(full_a);
    }
    EXPECT_EQ(single_active_var(cd.full_cube), -1);
    for (set s : {a, b, c, r, want}) set_free(s);
}

// With 31 binary variables the output takes parts 62 to 65 and crosses from word 1 into word 2.
// With 64 the 128 parts fill two words exactly.
INSTANTIATE_TEST_SUITE_P(
    layouts, cube_relations,
    ::testing::Values(std::pair<int, std::vector<int>>{3, {2}},
                      std::pair<int, std::vector<int>>{31, {4}},  // binary and output share a word
                      std::pair<int, std::vector<int>>{40, {3, 70}},  // variables across words
                      std::pair<int, std::vector<int>>{0, {3, 5}},
                      std::pair<int, std::vector<int>>{64, {}}));

TEST(cube_relation_cases, small_cases) {
    setup_cube(4, {3});
    set a = new_cube(), b = new_cube(), r = new_cube();
    test::parse_cube(a, "01-- 110");
    test::parse_cube(b, "11-- 011");
    EXPECT_EQ(cube_distance01(a, b), 1);
    cube_consensus(r, a, b);
    // Variable 0 conflicts and becomes the union "-", variable 1 stays 1, and the outputs 110 and
    // 011 meet in 010.
    EXPECT_EQ(cube_text1(r), "-1-- 010");
    test::parse_cube(b, "10-- 011");
    EXPECT_EQ(cube_distance01(a, b), 2);  // two conflicts in one word
    test::parse_cube(a, "---- 111");
    EXPECT_EQ(single_active_var(a), -1);
    test::parse_cube(a, "--0- 111");
    EXPECT_EQ(single_active_var(a), 2);
    test::parse_cube(a, "---- 101");
    EXPECT_EQ(single_active_var(a), 4);
    for (set s : {a, b, r}) set_free(s);
}

TEST(cube_orderings, compare_size_words_then_values) {
    setup_cube(0, {100});
    set a = test::make_set(100, {99});
    set b = test::make_set(100, {0, 1, 2});
    // The size words are written by hand, so they need not match the number of elements and each
    // comparison level can be tested separately.
    set_size_word(a) = 1;
    set_size_word(b) = 3;
    EXPECT_EQ(order_size_descending(&b, &a), -1);
    EXPECT_EQ(order_size_ascending(&a, &b), -1);
    set_size_word(b) = 1;
    EXPECT_EQ(order_size_descending(&a, &b), -1);  // {99} is the larger value
    EXPECT_EQ(order_size_ascending(&b, &a), -1);
    EXPECT_EQ(order_words_descending(&a, &b), -1);
    EXPECT_EQ(order_words_descending(&a, &a), 0);
    EXPECT_EQ(set_compare(a, b), -1);
    EXPECT_EQ(set_compare(b, a), 1);
    EXPECT_EQ(order_size_descending_nulls_last(nullptr, nullptr), 0);
    EXPECT_EQ(order_size_descending_nulls_last(nullptr, a), 1);
    EXPECT_EQ(order_size_descending_nulls_last(a, nullptr), -1);
    // The masked order ignores the parts of the mask.
    set_assign(cube_desc_state().scratch_cubes[0], a);
    // b and c differ only in part 99, which is the one part of the mask.
    set c = test::make_set(100, {0, 1, 2, 99});
    EXPECT_EQ(order_masked_descending(&b, &c), 0);
    // b already has size word 1, so with equal sizes only the masked part is left to tell them
    // apart.
    set_size_word(c) = 1;
    EXPECT_EQ(order_size_masked_descending(&b, &c), 0);
    for (set s : {a, b, c}) set_free(s);
}

}  // namespace
