// Tests of the minimum cover (greedy and exact) against a brute-force
// search.
#include "mincov.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>

#include "options.h"
#include "test_support.h"

namespace {

using test::family;
using rowset = std::vector<std::vector<int>>;

// A table without rows is met by every solution, even the empty one, while an empty row is
// disjoint from everything and makes the result false.
bool meets_every_row(const set_family* table, const_set solution) {
    for (set p : sf_sets(table))
        if (sets_disjoint(p, solution)) return false;
    return true;
}

// The smallest solution by trying every column set.
int brute_force_minimum(const set_family* table) {
    const int n = table->sf_size;
    // One more than any column set can hold, so n + 1 comes back when no set meets every row, as
    // with an empty row.
    int best = n + 1;
    set s = set_create(n);
    // Bit i of mask stands for column i. The shift needs n below 32, and the time doubles with
    // each column: the 12 columns of the widest table here give 4096 sets.
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        set_zero(s, n);
        for (int i = 0; i < n; ++i)
            if (mask & (1u << i)) set_insert(s, i);
        // The size is compared first, so the rows are scanned just for sets that would improve
        // best.
        if (set_cardinality(s) < best && meets_every_row(table, s)) best = set_cardinality(s);
    }
    set_free(s);
    return best;
}

// Switches exact mode on for a scope. The destructor also runs when a failed ASSERT returns early,
// so later greedy tests are not left in exact mode. It writes 0 instead of restoring the previous
// value, so these objects must not be nested.
struct exact_mode_on {
    exact_mode_on() { crelo1_options().exact_mode = 1; }
    ~exact_mode_on() { crelo1_options().exact_mode = 0; }
};

TEST(minimum_cover, simple_tables) {
    // Starts at a value no table can produce, so the 0 expected below must have been written by
    // the call.
    std::int32_t bound = -1;
    set_family* empty = sf_create(0, 5);
    set s = minimum_cover(empty, bound);
    EXPECT_TRUE(set_is_empty(s));
    EXPECT_EQ(bound, 0);
    set_free(s);
    sf_release(empty);

    // Each row has a single column, which makes all three columns essential: the cover is forced
    // and the bound is tight even in greedy mode.
    set_family* singles = family(5, {{1}, {3}, {4}});
    s = minimum_cover(singles, bound);
    EXPECT_EQ(test::elements(s), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(bound, 3);
    set_free(s);
    sf_release(singles);

    // The rows share no column, so two columns are needed, but either column of a row will do.
    // Hence the size is checked and not the elements.
    set_family* two = family(4, {{0, 1}, {2, 3}});
    s = minimum_cover(two, bound);
    EXPECT_GE(bound, 2);
    EXPECT_EQ(set_cardinality(s), 2);
    set_free(s);
    sf_release(two);

    // No dominance and equal weights: the branch takes the lowest column.
    set_family* triangle = family(3, {{0, 1}, {1, 2}, {0, 2}});
    // Each row gives its two columns 1024 / (2 - 1) = 1024, and each column lies in two rows, so
    // all weigh 2048 and the tie goes to column 0. That leaves row {1, 2}, which needs one more
    // column.
    s = minimum_cover(triangle, bound);
    EXPECT_TRUE(set_contains(s, 0));
    EXPECT_EQ(set_cardinality(s), 2);
    // Row 1 is {1, 2}, so column 0 is outside the restriction and the tie between 1 and 2 goes to
    // 1.
    EXPECT_EQ(abs_select_restricted(triangle, sf_set(triangle, 1)), 1);
    set_free(s);
    sf_release(triangle);
}

TEST(minimum_cover, an_empty_row_cannot_be_covered) {
    // The statement runs in a child process, so the fatal exit does not end the test program. The
    // pattern is matched against the child's stderr, where the question mark must be escaped to be
    // taken literally.
    EXPECT_EXIT(
        {
            std::int32_t bound;
            set_family* t = family(3, {{0}, {}});
            (void)minimum_cover(t, bound);
        },
        ::testing::ExitedWithCode(1), "\\? crelo1: mincov/minimum_cover: no set covering possible");
}

TEST(minimum_cover, exact_search_finds_the_minimum_and_greedy_a_cover) {
    // The fixed seed gives the same tables on every run, so a reported round can be reproduced.
    std::mt19937 rng(17);
    for (int round = 0; round < 150; ++round) {
        const int n = 3 + round % 10;
        const int rows = 1 + static_cast<int>(rng() % 14);
        set_family* t = sf_create(rows, n);
        set r = set_create(n);
        for (int i = 0; i < rows; ++i) {
            set_zero(r, n);
            // One to four draws, where a repeated column just makes the row narrower. No row is
            // empty, so a cover always exists.
            int width = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < width; ++k)
                set_insert(r, static_cast<int>(rng() % static_cast<unsigned>(n)));
            sf_add(t, r);
        }
        set_free(r);
        const int minimum = brute_force_minimum(t);
        std::int32_t bound = 0;
        set greedy = minimum_cover(t, bound);
        ASSERT_TRUE(meets_every_row(t, greedy));
        // Greedy mode promises a bracket and not the minimum: bound <= minimum <= size of the
        // cover.
        ASSERT_LE(bound, minimum);
        ASSERT_GE(set_cardinality(greedy), minimum);
        set_free(greedy);
        {
            // Lives in its own block so that the next round's first call is greedy again.
            exact_mode_on exact;
            set best = minimum_cover(t, bound);
            ASSERT_TRUE(meets_every_row(t, best));
            ASSERT_EQ(set_cardinality(best), minimum) << "round " << round;
            ASSERT_EQ(bound, minimum);
            set_free(best);
        }
        sf_release(t);
    }
    // Reads the statistics left by the exact search of the last round.
    EXPECT_GT(mincov_last_search().nodes, 0);
}

// The smallest solution over at most 20 columns, rows as column masks.
int brute_force_minimum_masks(const std::vector<std::uint32_t>& rows, int n) {
    // The same n + 1 start as in brute_force_minimum. Sets that cannot improve it are skipped by
    // their bit count before any row is looked at, which keeps the 2^20 masks of the widest table
    // affordable.
    int best = n + 1;
    for (std::uint32_t mask = 0; mask < (1u << n); ++mask) {
        const int size = std::popcount(mask);
        if (size >= best) continue;
        if (std::all_of(rows.begin(), rows.end(), [&](std::uint32_t r) { return (r & mask) != 0; }))
            best = size;
    }
    return best;
}

// Wider tables than above: the bound from the row multipliers, the columns
// fixed by their reduced costs and the parts solved one by one must keep
// the minimum.
TEST(minimum_cover, exact_search_keeps_the_minimum_of_wider_tables) {
    std::mt19937 rng(29);
    exact_mode_on exact;
    for (int round = 0; round < 40; ++round) {
        // 14 to 20 columns, which keeps to the limit of the mask search.
        const int n = 14 + round % 7;
        const int count = 20 + static_cast<int>(rng() % 41);
        std::vector<std::uint32_t> masks;
        set_family* t = sf_create(count, n);
        set r = set_create(n);
        for (int i = 0; i < count; ++i) {
            set_zero(r, n);
            std::uint32_t mask = 0;
            // Rows near each other share columns; some tables fall apart.
            const int base = static_cast<int>(rng() % static_cast<unsigned>(n));
            const int width = 2 + static_cast<int>(rng() % 3);
            for (int k = 0; k < width; ++k) {
                // Even rounds draw from 5 neighbouring columns, odd rounds from 14, wrapping at
                // the last column: with n = 14, base 12 and a draw of 4, column 16 % 14 = 2.
                const int c = (base + static_cast<int>(rng() % (round % 2 == 0 ? 5u : 14u))) % n;
                set_insert(r, c);
                // The same row as a bit mask, so the reference search does not depend on the set
                // routines.
                mask |= 1u << c;
            }
            sf_add(t, r);
            masks.push_back(mask);
        }
        set_free(r);
        std::int32_t bound = 0;
        set best = minimum_cover(t, bound);
        ASSERT_TRUE(meets_every_row(t, best));
        ASSERT_EQ(set_cardinality(best), brute_force_minimum_masks(masks, n)) << "round " << round;
        ASSERT_EQ(bound, set_cardinality(best));
        set_free(best);
        sf_release(t);
    }
}

TEST(minimum_cover, independent_set_and_partition) {
    // Two chains: rows 0 and 1 share column 1, rows 2 and 3 share column 4, and nothing links the
    // pairs. An independent set can take one row from each pair, hence 2.
    set_family* t = family(6, {{0, 1}, {1, 2}, {3, 4}, {4, 5}});
    set I = mc_independent_set(t, false);
    EXPECT_EQ(set_cardinality(I), 2);
    set_free(I);
    // The split shrinks t to the part connected to its first row and hands the other rows over in
    // B, so both tables must be released. A second call finds t connected and returns none.
    set_family* B = mc_partition(t);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(test::rows(t), (rowset{{0, 1}, {1, 2}}));
    EXPECT_EQ(test::rows(B), (rowset{{3, 4}, {4, 5}}));
    EXPECT_EQ(mc_partition(t), nullptr);
    sf_release(B);
    sf_release(t);
}

}  // namespace
