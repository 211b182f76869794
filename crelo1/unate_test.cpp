// Tests of the unate complement and the pairwise intersections.
#include "unate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cubelist.h"
#include "test_support.h"

namespace {

using test::family;
using test::rows;
using rowset = std::vector<std::vector<int>>;

// No rows give the one empty set, while an empty row gives no sets at all. These two results look
// alike but mean opposite things.
TEST(unate_cover_complement, finds_the_minimal_column_sets) {
    set_family* R = unate_cover_complement(sf_create(0, 4));
    EXPECT_EQ(rows(R), (rowset{{}}));
    sf_release(R);
    R = unate_cover_complement(family(4, {{}, {1}}));
    EXPECT_EQ(R->count, 0);
    sf_release(R);
    R = unate_cover_complement(family(6, {{0, 2, 5}}));
    EXPECT_EQ(rows(R), (rowset{{0}, {2}, {5}}));
    sf_release(R);
    // Row {0} forces column 0, and row {1, 2} then offers two choices.
    R = unate_cover_complement(family(3, {{0}, {1, 2}}));
    EXPECT_EQ(rows(R), (rowset{{0, 1}, {0, 2}}));
    sf_release(R);
    // {0,1}, {1,2}, {0,2}: every pair of columns.
    R = unate_cover_complement(family(3, {{0, 1}, {1, 2}, {0, 2}}));
    // The order of the result depends on the column the recursion branches on, so the sets are
    // compared without order.
    std::set<std::vector<int>> got;
    for (auto& r : rows(R)) got.insert(r);
    EXPECT_EQ(got, (std::set<std::vector<int>>{{0, 1}, {0, 2}, {1, 2}}));
    sf_release(R);
}

// Ten disjoint rows of two columns: 1,024 minimal covers.
TEST(unate_cover_complement_within, gives_up_only_when_the_budget_runs_out) {
    // The family is built afresh for each call because the complement consumes its argument.
    auto rows10 = [] {
        set_family* A = sf_create(10, 20);
        for (int i = 0; i < 10; ++i) {
            set r = set_create(20);
            set_insert(r, 2 * i);
            set_insert(r, 2 * i + 1);
            sf_add(A, r);
            set_free(r);
        }
        return A;
    };
    set_family* all = unate_cover_complement(rows10());
    set_family* R = unate_cover_complement_within(rows10(), std::int64_t{1} << 30);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->count, 1024);
    EXPECT_EQ(rows(R), rows(all));
    // Each row after the first doubles the work: k rows cost 2(k + 1) strides plus twice the cost
    // of k - 1 rows, starting at 4 for one row. That makes 6,118 strides for ten rows, well past
    // 1,000 words, so the result is null and there is nothing to release.
    EXPECT_EQ(unate_cover_complement_within(rows10(), 1000), nullptr);
    sf_release(R);
    sf_release(all);
}

TEST(unate_form, maps_a_unate_cover_and_back) {
    test::setup_cube(3, {1});
    set_family* F = test::cover({"11- 1", "1-1 1"});
    cube_list T = list_of_cover(F);
    // unate_form and cover_of_unate both read the counts this call leaves in shared state, so no
    // other list may be counted before the mapping back.
    count_parts(T);
    set_family* A = unate_form(T);
    // Cube 11- lacks value 0 of the first two inputs, hence columns 0 and 1; cube 1-1 gives
    // columns 0 and 2.
    EXPECT_EQ(rows(A), (rowset{{0, 1}, {0, 2}}));
    A = unate_cover_complement(A);
    EXPECT_EQ(rows(A), (rowset{{0}, {1, 2}}));
    set_family* C = cover_of_unate(A);
    // The function is a(b + c), and its complement a' + b'c' is the pair of cubes expected here.
    std::vector<std::string> got = test::texts(C);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"-00 1", "0-- 1"}));
    for (set_family* f : {F, A, C}) sf_release(f);
}

TEST(pairwise_intersections, keeps_minimal_or_largest_intersections) {
    set_family* A = family(4, {{0, 1, 2}, {2, 3}});
    set_family* B = family(4, {{0, 1}, {1, 2, 3}, {3}});
    set_family* all = pairwise_intersections(A, B, false);
    std::set<std::vector<int>> got;
    for (auto& r : rows(all)) got.insert(r);
    // {0,1}, {1,2}, {2,3}, {3}: {3} lies inside {2,3}.
    EXPECT_EQ(got, (std::set<std::vector<int>>{{0, 1}, {1, 2}, {2, 3}}));
    // The non-empty intersections have sizes 2, 2, 2 and 1, so only {3} is left out by size.
    set_family* largest = pairwise_intersections(A, B, true);
    EXPECT_EQ(largest->count, 3);
    for (set p : sf_sets(largest)) EXPECT_EQ(set_cardinality(p), 2);
    sf_release(all);
    sf_release(largest);
    sf_release(A);
    sf_release(B);

    // More than 500 intersections: the blocks merge without duplicates.
    set_family* X = sf_create(0, 40);
    set s = set_create(40);
    for (int i = 0; i < 40; ++i) {
        set_zero(s, 40);
        set_insert(s, i);
        set_insert(s, (i + 1) % 40);
        sf_add(X, s);
    }
    set_free(s);
    set_family* P = pairwise_intersections(X, X, false);
    // A pair meets itself in two columns and each neighbour on the ring in one, and that one
    // column is contained in a pair.
    EXPECT_EQ(P->count, 40);  // the 40 pairs themselves; singletons lie inside them
    sf_release(P);
    sf_release(X);
}

}  // namespace
