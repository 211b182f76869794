// Tests of the bit sets and set families.
#include "set.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <random>
#include <vector>

#include "mem.h"
#include "test_support.h"

namespace {

using test::elements;
using test::family;
using test::make_set;
using test::rows;

// set_data_words computes ((n - 1) >> 6) + 1, so 64 elements fit one word and 65 need two. No
// elements still take one data word.
TEST(set, word_counts_follow_the_element_count) {
    const struct { int n, words; } cases[] = {{0, 1}, {1, 1}, {64, 1}, {65, 2}, {128, 2}, {129, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        set s = set_create(c.n);
        EXPECT_EQ(set_word_count(s), c.words);
        EXPECT_EQ(set_element_count(s), c.n);
        EXPECT_EQ(SET_WORDS(c.n), c.words + 2);
        set_free(s);
    }
}

// The set is made for 200 elements, so the smaller headers that set_ones writes here stay within
// its four data words.
TEST(set, ones_fill_exactly_n_elements) {
    set s = set_create(200);
    set_ones(s, 64);
    EXPECT_EQ(s[1], ~set_word{0});
    set_ones(s, 65);
    EXPECT_EQ(s[1], ~set_word{0});
    EXPECT_EQ(s[2], 1u);
    // The first word still holds 64 ones from the call before, so a zero here shows that it is
    // overwritten.
    set_ones(s, 0);
    EXPECT_EQ(set_word_count(s), 1);
    EXPECT_EQ(s[1], 0u);
    set_free(s);
    // Each size up to 200 is tried, which crosses the word boundaries at 64, 128 and 192; larger
    // sizes go in steps of 97.
    for (int n = 1; n <= 16368; n += (n < 200 ? 1 : 97)) {
        set t = set_ones(set_create(n), n);
        ASSERT_TRUE(set_is_full(t, n)) << n;
        ASSERT_EQ(set_cardinality(t), n) << n;
        set_remove(t, n - 1);
        ASSERT_FALSE(set_is_full(t, n)) << n;
        set_free(t);
    }
}

// 150 elements take three data words, the last one only partly used. The fixed seed makes a
// failure repeatable.
TEST(set, algebra_matches_a_bitset_reference) {
    constexpr int n = 150;
    std::mt19937 rng(7);
    set a = set_create(n);
    set b = set_create(n);
    set m = set_create(n);
    set r = set_create(n);
    for (int round = 0; round < 200; ++round) {
        std::bitset<n> ra, rb, rm;
        set_zero(a, n);
        set_zero(b, n);
        set_zero(m, n);
        // An element is present with a chance of density / 5. Every fifth round has density 0 and
        // leaves a and b empty, which reaches the true results of set_equal, sets_disjoint and
        // set_is_empty that random sets would hardly give.
        int density = round % 5;
        for (int i = 0; i < n; ++i) {
            if (static_cast<int>(rng() % 5) < density) {
                set_insert(a, i);
                ra.set(static_cast<std::size_t>(i));
            }
            if (static_cast<int>(rng() % 5) < density) {
                set_insert(b, i);
                rb.set(static_cast<std::size_t>(i));
            }
            if (rng() % 2) {
                set_insert(m, i);
                rm.set(static_cast<std::size_t>(i));
            }
        }
        auto same = [&](const_set s, const std::bitset<n>& ref) {
            for (int i = 0; i < n; ++i)
                if (set_contains(s, i) != ref.test(static_cast<std::size_t>(i))) return false;
            return true;
        };
        // r is not cleared between the operations, so each one must overwrite all its data words.
        EXPECT_TRUE(same(set_intersect(r, a, b), ra & rb));
        EXPECT_TRUE(same(set_unite(r, a, b), ra | rb));
        EXPECT_TRUE(same(set_minus(r, a, b), ra & ~rb));
        EXPECT_TRUE(same(set_symdiff(r, a, b), ra ^ rb));
        EXPECT_TRUE(same(set_blend(r, a, b, m), (ra & rm) | (rb & ~rm)));
        EXPECT_EQ(set_intersect_test(r, a, b), (ra & rb).any());
        EXPECT_EQ(set_unite_test(r, a, b), (ra | rb).any());
        EXPECT_EQ(set_is_empty(a), ra.none());
        EXPECT_EQ(set_equal(a, b), ra == rb);
        EXPECT_EQ(sets_disjoint(a, b), (ra & rb).none());
        EXPECT_EQ(set_implies(a, b), (ra & ~rb).none());
        EXPECT_EQ(set_cardinality(a), static_cast<int>(ra.count()));
        EXPECT_EQ(set_common_count(a, b), static_cast<int>((ra & rb).count()));
    }
    for (set s : {a, b, m, r}) set_free(s);
}

TEST(set, bit_count_matches_a_bitset_reference) {
    std::mt19937_64 rng(47);
    // The fixed words cover no bits, the lowest bit, all 64 bits, the highest bit and every second
    // bit.
    std::vector<set_word> words = {0, 1, ~set_word{0}, set_word{1} << 63, 0x5555555555555555ULL};
    // The AND of two random words sets a bit with a chance of one in four, so these words hold
    // about 16 ones on average.
    for (int i = 0; i < 2000; ++i) words.push_back(rng() & rng());
    for (set_word w : words)
        ASSERT_EQ(bit_count(w), static_cast<int>(std::bitset<64>(w).count())) << std::hex << w;
}

TEST(set, operations_keep_the_destination_flags) {
    set a = make_set(10, {1, 2});
    set b = make_set(10, {2, 3});
    set r = set_create(10);
    set_flag_on(a, PRIME);
    set_flag_on(r, ACTIVE);
    // take_header keeps the flags of r and takes only the counts from a, so ACTIVE stays and PRIME
    // does not come across.
    set_unite(r, a, b);
    EXPECT_TRUE(set_has_flag(r, ACTIVE));
    EXPECT_FALSE(set_has_flag(r, PRIME));
    set_size_word(a) = 77;
    // Unlike the two-operand operations, set_assign copies the whole header and the size word, so
    // r now gets PRIME from a.
    set_assign(r, a);
    EXPECT_TRUE(set_has_flag(r, PRIME));
    EXPECT_EQ(set_size_word(r), 77u);
    EXPECT_EQ(bit_index(0), -1);
    EXPECT_EQ(bit_index(set_word{1} << 40), 40);
    for (set s : {a, b, r}) set_free(s);
}

TEST(set_family, grows_by_half_plus_one) {
    set_family* A = sf_create(0, 5);
    set s = make_set(5, {1});
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        sf_add(A, s);
        capacities.push_back(A->capacity);
    }
    // A full block of capacity c grows to c + c / 2 + 1, which gives 0, 1, 2, 4, 7. The fourth set
    // still fits in 4, so that value appears twice.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 7}));
    EXPECT_EQ(A->count, 5);
    set_free(s);
    sf_release(A);
}

TEST(set_family, remove_moves_the_last_set) {
    set_family* A = family(4, {{0}, {1}, {2}});
    // Set {2} moves from the end into slot 0, so removal does not keep the order.
    sf_remove(A, 0);
    EXPECT_EQ(rows(A), (std::vector<std::vector<int>>{{2}, {1}}));
    // The removed set is now the last one, so no other set has to move.
    sf_remove(A, 1);
    EXPECT_EQ(rows(A), (std::vector<std::vector<int>>{{2}}));
    sf_release(A);
}

TEST(set_family, drop_inactive_keeps_the_order) {
    set_family* A = family(4, {{0}, {1}, {2}, {3}});
    sf_mark_active(A);
    EXPECT_EQ(A->active_count, 4);
    sf_drop_inactive(A);
    EXPECT_EQ(A->count, 4);
    // The flags are cleared directly and active_count is left at 4, so the result must come from
    // the flags of the sets.
    set_flag_off(sf_set(A, 0), ACTIVE);
    set_flag_off(sf_set(A, 2), ACTIVE);
    sf_drop_inactive(A);
    EXPECT_EQ(rows(A), (std::vector<std::vector<int>>{{1}, {3}}));
    for (set p : sf_sets(A)) set_flag_off(p, ACTIVE);
    sf_drop_inactive(A);
    EXPECT_EQ(A->count, 0);
    sf_release(A);
}

TEST(set_family, join_append_clone_and_reductions) {
    // Element 69 lies in the second data word, so the reductions must go beyond the first word.
    set_family* A = family(70, {{0, 69}, {1, 69}});
    set_family* B = family(70, {{2, 69}});
    sf_mark_active(B);
    set_family* J = sf_join(A, B);
    EXPECT_EQ(rows(J), (std::vector<std::vector<int>>{{0, 69}, {1, 69}, {2, 69}}));
    EXPECT_EQ(J->active_count, 1);
    set_family* C = sf_clone(J);
    EXPECT_EQ(rows(C), rows(J));
    set or_all = sf_or_all(J);
    set and_all = sf_intersection(J);
    EXPECT_EQ(elements(or_all), (std::vector<int>{0, 1, 2, 69}));
    EXPECT_EQ(elements(and_all), (std::vector<int>{69}));
    // sf_append releases B, which is why B is missing from the cleanup loop at the end.
    A = sf_append(A, B);
    EXPECT_EQ(rows(A), rows(J));
    EXPECT_EQ(A->capacity, 3);
    set_free(or_all);
    set_free(and_all);
    for (set_family* f : {A, J, C}) sf_release(f);
}

TEST(set_family, counts_flip_and_reorder) {
    set_family* A = family(4, {{0, 1}, {1, 2, 3}, {1}});
    EXPECT_EQ(sf_element_counts(A), (std::vector<int>{1, 3, 1, 1}));
    set_family* W = family(4, {{0, 1}, {1, 2, 3}});
    set r = make_set(4, {1, 3});
    // Set {0, 1} adds 1024 / 1 to element 1, and {1, 2, 3} adds 1024 / 2 to elements 1 and 3.
    // Elements 0 and 2 are not in r and stay at 0.
    EXPECT_EQ(sf_weighted_counts(W, r), (std::vector<int>{0, 1024 + 512, 0, 512}));
    set_free(r);
    sf_release(W);
    // The transpose has one set for each of the 4 elements of A, and each has one element for each
    // of A's 3 sets. A is released by the call.
    set_family* T = sf_flip(A);
    EXPECT_EQ(T->count, 4);
    EXPECT_EQ(T->sf_size, 3);
    EXPECT_EQ(rows(T), (std::vector<std::vector<int>>{{0}, {0, 1, 2}, {1}, {1}}));
    // New element 0 is old element 2 and new element 1 is old element 0, so {0} becomes {1} and
    // {1} becomes empty.
    const std::int32_t permute[] = {2, 0};
    set_family* P = sf_reorder_columns(T, permute, 2);
    EXPECT_EQ(P->sf_size, 2);
    EXPECT_EQ(rows(P), (std::vector<std::vector<int>>{{1}, {0, 1}, {}, {}}));
    sf_release(P);
}

TEST(set_family, released_records_are_reused_and_memory_returns) {
    // Emptying the free list first keeps pooled records out of the starting count and leaves A's
    // record as the one to be reused.
    sf_release_pool();
    std::int64_t before = mem_live_blocks();
    set_family* A = family(10, {{1}, {2}});
    sf_release(A);
    set_family* B = sf_create(3, 10);
    EXPECT_EQ(B, A);
    sf_release(B);
    // A released record stays allocated on the free list, so the list must be emptied before the
    // block counts can match.
    sf_release_pool();
    EXPECT_EQ(mem_live_blocks(), before);
}

TEST(set_text, lists_and_cuts_long_sets) {
    set s = make_set(200, {0, 5, 130});
    EXPECT_EQ(set_text(s), "[0,5,130]");
    EXPECT_EQ(set_bits_text(s, 8), "10000100");
    set_free(s);
    set t = set_create(100);
    for (int i = 0; i < 100; ++i) set_insert(t, i);
    std::string text = set_text(t);
    // The cut comes only after the text has passed 105 characters, so the limit leaves room for
    // the last element and the ending.
    EXPECT_LE(text.size(), 115u);
    EXPECT_EQ(text.substr(text.size() - 4), "...]");
    set_free(t);
}

// Reads from the start and leaves the position at the end, so a caller must rewind before loading
// from the same file.
std::string read_all(std::FILE* f) {
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    return out;
}

TEST(set_text, dump_uses_sixteen_bit_words_and_loads_back) {
    set_family* A = family(40, {{0, 17, 39}, {}});
    set_flag_on(sf_set(A, 0), PRIME);
    std::FILE* f = std::tmpfile();
    sf_dump(f, A);
    // 40 elements take three 16-bit words. Elements 0, 17 and 39 are bit 0 of the first, bit 1 of
    // the second and bit 7 of the third, giving 1, 2 and 80. The header 8003 is PRIME with the
    // word count 3.
    EXPECT_EQ(read_all(f), "2 40\n8003 1 2 80 \n3 0 0 0 \n");
    std::rewind(f);
    set_family* B = sf_load(f);
    EXPECT_EQ(rows(B), rows(A));
    EXPECT_TRUE(set_has_flag(sf_set(B, 0), PRIME));
    std::fclose(f);
    sf_release(A);
    sf_release(B);

    set_family* big = family(200, {{199}});
    f = std::tmpfile();
    sf_dump(f, big);
    std::string text = read_all(f);
    // 200 elements take 13 words, hexadecimal d. The header and 7 words fill the first line and 6
    // words follow. Element 199 is 12 * 16 + 7, hence 80 in the last word.
    EXPECT_EQ(text, "1 200\nd 0 0 0 0 0 0 0 \n\t0 0 0 0 0 80 \n");
    std::fclose(f);
    sf_release(big);
}

TEST(set_text, load_bits_reads_rows_and_stops_on_bad_characters) {
    std::FILE* f = std::tmpfile();
    std::fputs("2 3\n101\n011\n", f);
    std::rewind(f);
    set_family* A = sf_load_bits(f);
    EXPECT_EQ(rows(A), (std::vector<std::vector<int>>{{0, 2}, {1, 2}}));
    sf_release(A);
    std::fclose(f);
    // The messages are regular expressions, so the question mark and parentheses are escaped.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 3\n121\n", "\\? crelo1: Error reading set family\n"},
        {"1 3\n1011\n", "\\? crelo1: Error reading set family \\(at end of line\\)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The load ends the program, so it runs in a child process whose exit code and error
        // output are checked.
        EXPECT_EXIT(
            {
                std::FILE* g = std::tmpfile();
                std::fputs(c.text, g);
                std::rewind(g);
                (void)sf_load_bits(g);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

// Sets of 3 and 4 elements have the same word stride, so only a comparison of sf_size can tell
// these families apart.
TEST(set_family, mismatched_sizes_are_fatal) {
    EXPECT_EXIT(
        {
            set_family* A = sf_create(1, 3);
            set_family* B = sf_create(1, 4);
            (void)sf_join(A, B);
        },
        ::testing::ExitedWithCode(1), "\\? crelo1: sf_join: sf_size mismatch");
    EXPECT_EXIT(
        {
            set_family* A = sf_create(1, 3);
            set_family* B = sf_create(1, 4);
            (void)sf_append(A, B);
        },
        ::testing::ExitedWithCode(1), "\\? crelo1: sf_append: sf_size mismatch");
}

}  // namespace
