// Tests of the sharp product and of the intersection of covers.
#include "sharp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "contain.h"
#include "cube.h"
#include "test_support.h"

namespace {

TEST(cube_sharp, gives_every_prime_of_the_complement) {
    test::setup_cube(4, {2});
    const cube_desc& cd = cube_desc_state();
    // With nothing to take away, the product is the universal cube itself, printed as all inputs
    // free and both outputs set.
    set_family* none = sf_create(0, cd.size);
    set_family* S = cube_sharp(cd.full_cube, none);
    EXPECT_EQ(test::texts(S), (std::vector<std::string>{"---- 11"}));
    sf_release(S);
    sf_release(none);

    std::mt19937 rng(23);
    // The covers run from one cube (round 0) to six (round 5) and then start over.
    for (int round = 0; round < 20; ++round) {
        set_family* R = test::random_cover(rng, 1 + round % 6, 2);
        S = cube_sharp(cd.full_cube, R);
        // The points of S are exactly those outside R, and no cube of S can
        // take another part without meeting R.
        test::for_each_point([&](const_set point) {
            // Comparing two bools for inequality is an exclusive or: it fails both when a point
            // lies in S and R and when it lies in neither.
            ASSERT_NE(test::covers_point(S, point), test::covers_point(R, point));
        });
        set raised = new_cube();
        for (set p : sf_sets(S)) {
            // Raising a single missing part is enough to prove primality, because a larger cube
            // inside the complement would contain one of these one-part raises.
            for (int i = 0; i < cd.size; ++i) {
                if (set_contains(p, i)) continue;
                set_assign(raised, p);
                set_insert(raised, i);
                bool meets = false;
                // If the raised cube met no cube of R, it would still lie in the complement, and p
                // would not be maximal.
                for (set q : sf_sets(R)) meets |= cubes_intersect(raised, q);
                ASSERT_TRUE(meets) << cube_text1(p) << " is not prime";
            }
        }
        set_free(raised);
        sf_release(S);
        sf_release(R);
    }
}

TEST(cover_intersect, intersects_every_pair) {
    test::setup_cube(2, {1});
    set_family* A = test::cover({"0- 1", "-1 1"});
    set_family* B = test::cover({"-0 1", "1- 1"});
    // Traced by hand: "0-" with "-0" gives "00" and "-1" with "1-" gives "11", while the other two
    // pairs conflict in an input and give nothing.
    set_family* C = cover_intersect(A, B);
    std::vector<std::string> got = test::texts(C);
    // The order is left to the parameterised test below, so both sides are compared sorted here.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"00 1", "11 1"}));
    sf_release(C);
    sf_release(A);
    sf_release(B);
}

// Every pair of two containment-free covers, some of whose cubes lie inside
// cubes of the other, and enough pairs for several blocks: the result is the
// largest of all intersections, in the order of size then value. Cubes of
// one data word and of two.
class cover_intersect_order : public ::testing::TestWithParam<int> {};

TEST_P(cover_intersect_order, keeps_the_largest_intersections) {
    test::setup_cube(GetParam(), {});
    const int density = GetParam() < 20 ? 2 : 4;
    std::mt19937 rng(47);
    for (int round = 0; round < 4; ++round) {
        set_family* A = sf_remove_contained(test::random_cover(rng, 100 + 20 * round, density));
        set_family* B = sf_remove_contained(test::random_cover(rng, 100, density));
        set_family* C = cover_intersect(A, B);
        std::vector<std::vector<set_word>> all;
        set t = new_cube();
        // Brute-force reference: each intersecting pair is stored as plain data words, which start
        // at word 1 of a set, so that the standard containers can compare them.
        for (set a : sf_sets(A))
            for (set b : sf_sets(B))
                if (cubes_intersect(a, b)) {
                    set_intersect(t, a, b);
                    all.emplace_back(t + 1, t + 1 + set_word_count(t));
                }
        set_free(t);
        // True when x is a subset of y, that is, when no word of x has a bit that y lacks.
        auto inside = [](const std::vector<set_word>& x, const std::vector<set_word>& y) {
            for (std::size_t i = 0; i < x.size(); ++i)
                if ((x[i] & ~y[i]) != 0) return false;
            return true;
        };
        auto card = [](const std::vector<set_word>& x) {
            int n = 0;
            for (set_word w : x) n += bit_count(w);
            return n;
        };
        // Guards the test itself: too few intersections would not exercise the block-wise path.
        // The count is taken before duplicates go.
        EXPECT_GT(all.size(), 500U) << A->count << " x " << B->count;
        // Duplicates must go first: the containment loop below skips equal sets, so two equal
        // cubes would both be kept.
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        std::vector<std::vector<set_word>> want;
        for (const auto& x : all) {
            bool held = false;
            for (std::size_t j = 0; j < all.size() && !held; ++j)
                held = x != all[j] && inside(x, all[j]);
            if (!held) want.push_back(x);
        }
        // Larger cubes come first. Ties are compared from the last word down to the first, the
        // greater word leading, so the last word weighs most.
        std::sort(want.begin(), want.end(), [&](const auto& x, const auto& y) {
            if (card(x) != card(y)) return card(x) > card(y);
            return std::lexicographical_compare(x.rbegin(), x.rend(), y.rbegin(), y.rend(),
                                                std::greater<>());
        });
        // This must be fatal, since the loop below indexes want by positions of C.
        ASSERT_EQ(C->count, static_cast<std::int32_t>(want.size())) << "round " << round;
        for (std::int32_t k = 0; k < C->count; ++k) {
            const_set c = sf_set(C, k);
            EXPECT_EQ(std::vector<set_word>(c + 1, c + 1 + set_word_count(c)),
                      want[static_cast<std::size_t>(k)])
                << "round " << round << " cube " << k;
        }
        sf_release(C);
        sf_release(A);
        sf_release(B);
    }
}

// With two parts per binary input, the cubes have 28 and 66 parts.
INSTANTIATE_TEST_SUITE_P(cover_intersect, cover_intersect_order, ::testing::Values(14, 33),
                         [](const auto& info) { return std::to_string(info.param) + "_inputs"; });

}  // namespace
