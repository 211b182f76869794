// Tests of cube lists, cofactors, the counting pass and the partition.
#include "cubelist.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;
using test::texts;

// Checks the list operations on small covers whose results can be read as text. list_texts turns a
// list into a temporary cover, so the cofactor cube shows up in the strings; cube_text1 on a list
// element shows the cube without it. The counting and splitting tests work through the shared
// counters, which count_parts fills and binate_split_select reads. Families are released while
// lists still refer to them, which works because a list's destructor touches only its own cofactor
// cube and reference array.
std::vector<std::string> list_texts(const cube_list& T) {
    set_family* F = cover_of_list(T);
    std::vector<std::string> out = texts(F);
    sf_release(F);
    return out;
}

TEST(cube_list, references_stay_valid_when_the_family_grows) {
    setup_cube(2, {2});
    set_family* F = cover({"01 10"});
    cube_list T = list_of_cover(F);
    set extra = new_cube();
    test::parse_cube(extra, "11 01");
    for (int i = 0; i < 50; ++i) sf_add(F, extra);  // moves the data block
    // T[0] is looked up again from family and index, so it finds the cube at its new place.
    EXPECT_EQ(cube_text1(T[0]), "01 10");
    set_free(extra);
    sf_release(F);
}

TEST(cube_list, cofactor_drops_the_cube_itself_and_disjoint_cubes) {
    setup_cube(3, {1});
    set_family* F = cover({"1-- 1", "0-- 1", "-1- 1", "11- 1"});
    cube_list T = list_of_cover(F);
    // k is the fourth cube itself, so it is dropped by address; "0-- 1" is dropped because it
    // conflicts in variable 0.
    cube_list C = cofactor(T, sf_set(F, 3));
    EXPECT_EQ(C.count(), 2);
    // The complement of "11- 1": part 0 in the first two variables, and no part in the third,
    // printed as "?".
    EXPECT_EQ(cube_text1(C.cof()), "00? 0");
    EXPECT_EQ(cube_text1(C[0]), "1-- 1");
    EXPECT_EQ(cube_text1(C[1]), "-1- 1");
    EXPECT_EQ(list_texts(C), (std::vector<std::string>{"--- 1", "--- 1"}));
    set k = new_cube();
    test::parse_cube(k, "-0- 1");
    cube_list V = cofactor_var(T, k, 1);
    // Only cubes with part 0 of variable 1 stay, so "-1- 1" and "11- 1" go.
    ASSERT_EQ(V.count(), 2);
    EXPECT_EQ(cube_text1(V[0]), "1-- 1");
    EXPECT_EQ(cube_text1(V[1]), "0-- 1");
    set_free(k);
    sf_release(F);
}

TEST(cube_list, constructors_join_covers_in_order) {
    setup_cube(1, {1});
    set_family* A = cover({"0 1"});
    set_family* B = cover({"1 1"});
    set_family* C = cover({"- 1", "- 0"});
    EXPECT_EQ(list_texts(list_of_covers2(A, B)), (std::vector<std::string>{"0 1", "1 1"}));
    EXPECT_EQ(list_texts(list_of_covers3(A, B, C)),
              (std::vector<std::string>{"0 1", "1 1", "- 1", "- 0"}));
    for (set_family* f : {A, B, C}) sf_release(f);
}

TEST(count_parts, counts_missing_parts_and_picks_the_split_variable) {
    setup_cube(3, {3});
    // Variable 0: part 0 missing from 3 cubes, part 1 from 1 cube.
    set_family* F = cover({"1-- 111", "1-- 111", "10- 111", "01- 011"});
    cube_list T = list_of_cover(F);
    count_parts(T);
    // A reference to the shared counters, so it shows the new values after each later count_parts.
    const cube_counts& cc = cube_counts_state();
    EXPECT_EQ(cc.var_parts_active[0], 2);
    EXPECT_EQ(cc.var_zero_count[0], 4);
    EXPECT_EQ(cc.var_parts_active[1], 2);
    EXPECT_EQ(cc.var_zero_count[1], 2);
    // Only "011" lacks an output part, so one part is active and the variable is unate.
    EXPECT_EQ(cc.var_is_unate[3], 1);
    EXPECT_EQ(cc.active_var_count, 3);
    EXPECT_EQ(cc.unate_var_count, 1);
    EXPECT_EQ(cc.split_var, 0);  // two active parts, most missing parts
    sf_release(F);

    set_family* U = cover({"--- 111", "--- 111"});
    cube_list TU = list_of_cover(U);
    count_parts(TU);
    EXPECT_EQ(cc.active_var_count, 0);
    // With no active variable the choice falls back to variable 0.
    EXPECT_EQ(cc.split_var, 0);
    sf_release(U);

    // Equal activity and zero counts: the better balanced variable wins.
    set_family* B = cover({"10- 111", "10- 111", "11- 111", "01- 111"});
    cube_list TB = list_of_cover(B);
    count_parts(TB);
    EXPECT_EQ(cc.var_zero_count[0], 4);
    EXPECT_EQ(cc.var_zero_count[1], 4);
    // Variable 0 lacks its parts 3 and 1 times, variable 1 lacks them 2 and 2 times; the larger
    // counts are 3 and 2, and the smaller wins.
    EXPECT_EQ(cc.split_var, 1);
    sf_release(B);
}

TEST(binate_split_select, halves_the_free_parts) {
    setup_cube(1, {5});
    set_family* F = cover({"0 10000", "1 01111"});
    cube_list T = list_of_cover(F);
    count_parts(T);
    // Overrides the counted choice to split the five-valued variable; its five free parts divide
    // into 2 and 3.
    cube_counts_state().split_var = 1;
    set cl = new_cube(), cr = new_cube();
    EXPECT_EQ(binate_split_select(T, cl, cr, 0), 1);
    EXPECT_EQ(cube_text1(cl), "- 11000");
    EXPECT_EQ(cube_text1(cr), "- 00111");
    cube_counts_state().split_var = 0;
    binate_split_select(T, cl, cr, 0);
    EXPECT_EQ(cube_text1(cl), "0 11111");
    EXPECT_EQ(cube_text1(cr), "1 11111");
    set_free(cl);
    set_free(cr);
    sf_release(F);
}

TEST(list_partition, separates_independent_cubes) {
    setup_cube(4, {1});
    set_family* F = cover({"0--- 1", "--1- 1", "1--- 1", "--0- 1", "---1 1"});
    cube_list T = list_of_cover(F);
    cube_list A, B;
    // Only "1--- 1" shares an active variable with the first cube. "--1- 1" and "--0- 1" are
    // connected to each other, but the rest is not divided further.
    EXPECT_EQ(list_partition(T, A, B), 3);
    EXPECT_EQ(list_texts(A), (std::vector<std::string>{"0--- 1", "1--- 1"}));
    EXPECT_EQ(list_texts(B), (std::vector<std::string>{"--1- 1", "--0- 1", "---1 1"}));
    sf_release(F);

    set_family* G = cover({"0--- 1", "01-- 1", "-1-- 1"});
    cube_list TG = list_of_cover(G);
    cube_list A2, B2;
    // The first and third cubes share no active variable; the second links them by narrowing the
    // seed to "01--".
    EXPECT_EQ(list_partition(TG, A2, B2), 0);
    // The null cofactor cube of a default-constructed list shows that A2 was not assigned.
    EXPECT_EQ(A2.cof(), nullptr);
    sf_release(G);
}

}  // namespace
