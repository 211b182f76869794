// Tests of the record sort: sorted results, and the order it leaves equal
// records in, traced by hand from the algorithm.
#include "rsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Only key takes part in comparisons; id tells equal keys apart, so it shows the order a sort left
// them in. With 4-byte int and 8-byte pointers the record is pointer-sized and takes the direct
// branch of record_sort.
struct record {
    int key;
    char id;
};

int compare_keys(const void* x, const void* y) {
    const auto* a = static_cast<const record*>(x);
    const auto* b = static_cast<const record*>(y);
    return a->key < b->key ? -1 : a->key > b->key ? 1 : 0;
}

std::string sorted_ids(std::vector<record> r) {
    record_sort(r.data(), r.size(), sizeof(record), compare_keys);
    std::string out;
    for (const record& x : r) out += std::to_string(x.key) + x.id + " ";
    return out;
}

// In the six-record case the partition exchanges 3a with 1b, which puts 1b ahead of 1a, then swaps
// the middle 2a with 3b. Insertion only has to carry 2b back past 3a and 3b, stopping at the equal
// 2a.
TEST(record_sort, leaves_equal_records_in_the_traced_order) {
    // n = 6: median-of-three, one exchange round, then insertion.
    EXPECT_EQ(sorted_ids({{3, 'a'}, {1, 'a'}, {3, 'b'}, {2, 'a'}, {1, 'b'}, {2, 'b'}}),
              "1b 1a 2a 2b 3b 3a ");
    // n = 4: a partition pass without median selection.
    EXPECT_EQ(sorted_ids({{2, 'a'}, {1, 'a'}, {2, 'b'}, {1, 'b'}}), "1a 1b 2a 2b ");
    // n = 2 and 3: sentinel and insertion only.
    EXPECT_EQ(sorted_ids({{1, 'a'}, {1, 'b'}}), "1a 1b ");
    // The search for the smallest record replaces its choice only on a strictly smaller one, so 1a
    // is swapped to the front and 1b then moves past 2a.
    EXPECT_EQ(sorted_ids({{2, 'a'}, {1, 'a'}, {1, 'b'}}), "1a 1b 2a ");
}

// The compare function is a plain pointer without a context argument, so its call count has to
// live in a global, reset for each size.
int compare_calls = 0;
int compare_all_equal(const void*, const void*) {
    ++compare_calls;
    return 0;
}

TEST(record_sort, moves_nothing_when_all_records_compare_equal) {
    for (std::size_t n = 0; n <= 60; ++n) {
        std::vector<int> r(n);
        std::iota(r.begin(), r.end(), 0);
        std::vector<int> before = r;
        compare_calls = 0;
        record_sort(r.data(), n, sizeof(int), compare_all_equal);
        EXPECT_EQ(r, before) << n;
        if (n <= 1) {
            EXPECT_EQ(compare_calls, 0);
        }
    }
}

int compare_bytes3(const void* x, const void* y) { return std::memcmp(x, y, 3); }

// Halving k makes pairs of equal keys: for n = 7 they are 0 0 1 1 2 2 3.
TEST(record_sort, sorts_every_permutation_and_odd_record_sizes) {
    for (int n = 0; n <= 7; ++n) {
        std::vector<int> keys(static_cast<std::size_t>(n));
        std::iota(keys.begin(), keys.end(), 0);
        do {
            std::vector<record> r;
            for (int k : keys) r.push_back({k / 2, static_cast<char>('a' + k)});
            record_sort(r.data(), r.size(), sizeof(record), compare_keys);
            ASSERT_TRUE(std::is_sorted(r.begin(), r.end(), [](const record& a, const record& b) {
                return a.key < b.key;
            }));
        } while (std::next_permutation(keys.begin(), keys.end()));
    }
    // The fixed seed repeats the same data on each run, and byte values 0 to 6 allow only 343
    // different records, so 1000 of them must contain duplicates.
    std::mt19937 rng(3);
    for (std::size_t n : {5u, 17u, 100u, 1000u}) {
        std::vector<unsigned char> bytes(n * 3);
        for (auto& b : bytes) b = static_cast<unsigned char>(rng() % 7);
        std::vector<std::string> want;
        for (std::size_t i = 0; i < n; ++i)
            want.emplace_back(bytes.begin() + 3 * i, bytes.begin() + 3 * i + 3);
        std::sort(want.begin(), want.end());
        record_sort(bytes.data(), n, 3, compare_bytes3);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(std::string(bytes.begin() + 3 * i, bytes.begin() + 3 * i + 3), want[i]) << n;
    }
}

}  // namespace
