// Tests of containment, union, merging, unravelling and the orderings.
#include "contain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "cube.h"
#include "test_support.h"

namespace {

using test::cover;
using test::family;
using test::rows;
using test::setup_cube;
using test::texts;
using rowset = std::vector<std::vector<int>>;

// The maximal sets of A without duplicates, as a sorted list.
std::set<std::vector<int>> maximal(const rowset& A) {
    std::set<std::vector<int>> out;
    for (const auto& a : A) {
        bool inside = false;
        // The a != b test keeps a row from counting as inside its own duplicate; both copies then
        // reach out, where the std::set holds one. std::includes needs ascending rows, which the
        // builders here give by pushing elements in rising order.
        for (const auto& b : A)
            if (a != b && std::includes(b.begin(), b.end(), a.begin(), a.end())) inside = true;
        if (!inside) out.insert(a);
    }
    return out;
}

// Order and duplicates are lost here, so a test that cares about either compares sizes or the row
// list as well.
std::set<std::vector<int>> as_set(const rowset& A) { return {A.begin(), A.end()}; }

// A family of sets of n elements with the rows of r.
set_family* family_of(const rowset& r, int n) {
    set_family* F = sf_create(0, n);
    set s = set_create(n);
    for (const auto& row : r) {
        // The one scratch set serves all rows; without clearing it, the elements of earlier rows
        // would stay in later ones.
        set_zero(s, n);
        for (int e : row) set_insert(s, e);
        sf_add(F, s);
    }
    set_free(s);
    return F;
}

TEST(sf_remove_contained, keeps_one_copy_and_the_larger_sets) {
    // {1} lies in {1, 2} and {3} in {0, 3, 4}; with the second {1, 2} gone, two rows are left, the
    // larger first.
    set_family* A = sf_remove_contained(family(5, {{1, 2}, {1, 2}, {1}, {3}, {0, 3, 4}}));
    EXPECT_EQ(rows(A), (rowset{{0, 3, 4}, {1, 2}}));
    sf_release(A);
    // An empty family must give back a real family with count 0, not null, since the next lines
    // read and release it.
    set_family* E = sf_remove_contained(sf_create(0, 5));
    EXPECT_EQ(E->count, 0);
    sf_release(E);
    // {1, 2} leaves because it holds {1}, and one of the two {1} goes as a duplicate; {0, 2} holds
    // neither and stays.
    set_family* C = sf_remove_containing(family(5, {{1, 2}, {1}, {1}, {0, 2}}));
    EXPECT_EQ(rows(C), (rowset{{1}, {0, 2}}));
    sf_release(C);
}

TEST(sf_remove_contained, keeps_the_last_of_equal_sets) {
    set_family* A = family(4, {{1, 2}, {1, 2}});
    // The two rows are equal, so the flag on the second is the one mark that tells which copy was
    // kept.
    set_flag_on(sf_set(A, 1), PRIME);
    A = sf_remove_contained(A);
    ASSERT_EQ(A->count, 1);
    EXPECT_TRUE(set_has_flag(sf_set(A, 0), PRIME));
    sf_release(A);
}

// Families large enough that the union looks sets up by the elements they
// lack: most sets lack a few elements, some lack many, over one and over
// three words.
TEST(sf_union_contain, large_families_match_the_reference) {
    // The fixed seed gives the same families on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int n : {60, 150}) {
        auto random_family = [&]() {
            rowset r;
            for (int i = 0; i < 400; ++i) {
                // Odds of 2 drop about half the elements, odds of 12 about one in twelve: with n =
                // 60 a row keeps around 30 or around 55.
                const int odds = i % 10 == 0 ? 2 : 12;
                std::vector<int> row;
                for (int e = 0; e < n; ++e)
                    if (rng() % odds != 0) row.push_back(e);
                r.push_back(row);
            }
            return r;
        };
        auto build = [&](const rowset& r) { return family_of(r, n); };
        rowset ra = random_family(), rb = random_family();
        // Sets of A inside sets of B and the other way round.
        for (int i = 0; i < 100; ++i) {
            std::vector<int> inside = rb[static_cast<std::size_t>(i)];
            inside.erase(inside.begin() + static_cast<long>(rng() % inside.size()));
            ra.push_back(inside);
            // ra held 400 random rows before this loop and i stays below 100, so this is a random
            // row and not one pushed just above.
            std::vector<int> below = ra[static_cast<std::size_t>(i)];
            below.erase(below.begin() + static_cast<long>(rng() % below.size()));
            rb.push_back(below);
        }
        set_family* A = sf_remove_contained(build(ra));
        set_family* B = sf_remove_contained(build(rb));
        // The reference starts from the raw rows. Reducing A and B first changes nothing in the
        // maximal sets, because a dropped row is equal to or inside a kept one.
        rowset both = ra;
        both.insert(both.end(), rb.begin(), rb.end());
        set_family* U = sf_union_contain(A, B);
        const rowset got = rows(U);
        EXPECT_EQ(as_set(got), maximal(both)) << n;
        // The set comparison above hides a row returned twice; the row count shows it.
        EXPECT_EQ(got.size(), maximal(both).size()) << n;
        sf_release(U);
    }
}

TEST(sf_union_contain, matches_a_reference_on_random_families) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        // n runs through 1 to 9 again and again: round 0 gives 1, round 8 gives 9, round 9 gives
        // 1.
        const int n = 1 + round % 9;
        auto random_family = [&]() {
            rowset r;
            // The count lies between 0 and 11, so empty families come up too, and with odds of one
            // in three per element so do empty rows.
            int count = static_cast<int>(rng() % 12);
            for (int i = 0; i < count; ++i) {
                std::vector<int> row;
                for (int e = 0; e < n; ++e)
                    if (rng() % 3 == 0) row.push_back(e);
                r.push_back(row);
            }
            return r;
        };
        rowset ra = random_family(), rb = random_family();
        auto build = [&](const rowset& r) { return family_of(r, n); };
        set_family* A = sf_remove_contained(build(ra));
        // Checking the reduced input here separates a failure of sf_remove_contained from one of
        // the union below.
        ASSERT_EQ(as_set(rows(A)), maximal(ra));
        set_family* B = sf_remove_contained(build(rb));
        rowset both = ra;
        both.insert(both.end(), rb.begin(), rb.end());
        set_family* U = sf_union_contain(A, B);
        rowset got = rows(U);
        ASSERT_EQ(as_set(got), maximal(both));
        ASSERT_EQ(got.size(), maximal(both).size()) << "no duplicates";
        for (std::size_t i = 1; i < got.size(); ++i) ASSERT_GE(got[i - 1].size(), got[i].size());
        sf_release(U);
        set_family* C = sf_remove_containing(build(ra));
        // The mirror image of maximal(): the arguments of std::includes change places, so a row
        // leaves when it holds another. An empty row, if present, is thus the sole survivor.
        std::set<std::vector<int>> minimal;
        for (const auto& a : ra) {
            bool contains = false;
            for (const auto& b : ra)
                if (a != b && std::includes(a.begin(), a.end(), b.begin(), b.end()))
                    contains = true;
            if (!contains) minimal.insert(a);
        }
        ASSERT_EQ(as_set(rows(C)), minimal);
        sf_release(C);
    }
}

TEST(sf_remove_contained_indexed, row_indices_follow_the_rows) {
    set_family* A = family(4, {{0}, {0, 1}, {2}, {2, 3}, {3}});
    std::vector<std::int32_t> index = {10, 11, 12, 13, 14};
    A = sf_remove_contained_indexed(A, index);
    EXPECT_EQ(rows(A), (rowset{{2, 3}, {0, 1}}));
    // The survivors were rows 3 and 1, so their entries 13 and 11 move to positions 0 and 1.
    EXPECT_EQ(index[0], 13);
    EXPECT_EQ(index[1], 11);
    sf_release(A);
}

TEST(merge_var, joins_cubes_equal_in_the_other_variables) {
    setup_cube(2, {2});
    // The first and third cubes agree in both binary variables, so their last fields 10 and 01
    // unite to 11; "11 10" has no partner.
    set_family* F = merge_var(cover({"01 10", "11 10", "01 01"}), 2);
    EXPECT_EQ(texts(F), (std::vector<std::string>{"11 10", "01 11"}));
    sf_release(F);
}

TEST(unravel, splits_cubes_part_by_part_first_variable_slowest) {
    setup_cube(1, {3, 2});
    // The first cube has 2 parts in variable 1 and 2 in variable 2, giving 4 cubes; the second has
    // one part in each and stays whole, 5 in total.
    set_family* F = unravel(cover({"0 101 11", "1 010 10"}), 1);
    EXPECT_EQ(texts(F), (std::vector<std::string>{"0 100 10", "0 100 01", "0 001 10", "0 001 01",
                                                  "1 010 10"}));
    sf_release(F);
    // With start and end both 2, variable 1 keeps its full 111 and just the last variable is
    // split.
    set_family* G = unravel_span(cover({"- 111 11"}), 2, 2);
    EXPECT_EQ(texts(G), (std::vector<std::string>{"- 111 10", "- 111 01"}));
    sf_release(G);
}

TEST(unravel, refuses_an_unreasonable_expansion) {
    // Seven variables of ten parts would give 10,000,000 cubes, over the limit of 1,000,000. The
    // statement runs in a child process, so its exit and its cube setup do not touch the other
    // tests.
    EXPECT_EXIT(
        {
            setup_cube(0, {10, 10, 10, 10, 10, 10, 10});
            (void)unravel(cover({"1111111111 1111111111 1111111111 1111111111 1111111111 "
                                 "1111111111 1111111111"}),
                          0);
        },
        ::testing::ExitedWithCode(1), "\\? crelo1: unreasonable expansion in unravel");
}

TEST(cover_orderings, lexical_weight_reduce_and_shuffle) {
    setup_cube(3, {1});
    set_family* L = sort_lexical(cover({"0-- 1", "1-- 1", "-1- 1"}));
    EXPECT_EQ(texts(L), (std::vector<std::string>{"1-- 1", "0-- 1", "-1- 1"}));
    sf_release(L);

    // Weights: parts held by many cubes make a cube heavy.
    set_family* W = sort_by_part_weight(cover({"--- 1", "0-- 1", "00- 1"}), order_size_ascending);
    // Part counts 3 1 | 3 2 | 3 3 | 3: weights 18, 17 and 15.
    EXPECT_EQ(texts(W), (std::vector<std::string>{"00- 1", "0-- 1", "--- 1"}));
    // "00- 1" has five parts, each held by all three cubes: 5 * 3 = 15. The size word thus holds
    // the weight and not the cardinality 5.
    EXPECT_EQ(set_size_word(sf_set(W, 0)), 15u);
    sf_release(W);

    set_family* E = sf_create(0, cube_desc_state().size);
    // The same pointer must come back, which is why E is released once and no second family is.
    EXPECT_EQ(sort_for_reduce(E), E);
    sf_release(E);
    set_family* R = sort_for_reduce(cover({"111 1", "--- 1", "0-- 1"}));
    // Closest to the largest cube first, then the larger cube.
    EXPECT_EQ(texts(R), (std::vector<std::string>{"--- 1", "0-- 1", "111 1"}));
    sf_release(R);

    set_family* S1 = shuffle_cover(cover({"0-- 1"}));
    EXPECT_EQ(texts(S1), (std::vector<std::string>{"0-- 1"}));
    sf_release(S1);
    // With two cubes the one step is i = 1, where 997 mod 1 = 0, so positions 1 and 0 change
    // places.
    set_family* S2 = shuffle_cover(cover({"0-- 1", "1-- 1"}));
    EXPECT_EQ(texts(S2), (std::vector<std::string>{"1-- 1", "0-- 1"}));
    sf_release(S2);
    // Swapping positions 3 and 1 gives 000 011 010 001, then 2 and 1 gives 000 010 011 001, then 1
    // and 0 gives the order expected below.
    set_family* S4 = shuffle_cover(cover({"000 1", "001 1", "010 1", "011 1"}));
    // i = 3: 997 mod 3 = 1; i = 2: 1; i = 1: 0.
    EXPECT_EQ(texts(S4), (std::vector<std::string>{"010 1", "000 1", "011 1", "001 1"}));
    sf_release(S4);
}

}  // namespace
