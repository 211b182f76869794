// Tests of the sharp product and of the intersection of covers.
#include "sharp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cube.h"
#include "test_support.h"

namespace {

TEST(cube_sharp, gives_every_prime_of_the_complement) {
    test::setup_cube(4, {2});
    const cube_desc& cd = cube_desc_state();
    set_family* none = sf_create(0, cd.size);
    set_family* S = cube_sharp(cd.full_cube, none);
    EXPECT_EQ(test::texts(S), (std::vector<std::string>{"---- 11"}));
    sf_release(S);
    sf_release(none);

    std::mt19937 rng(23);
    for (int round = 0; round < 20; ++round) {
        set_family* R = test::random_cover(rng, 1 + round % 6, 2);
        S = cube_sharp(cd.full_cube, R);
        // The points of S are exactly those outside R, and no cube of S can
        // take another part without meeting R.
        test::for_each_point([&](const_set point) {
            ASSERT_NE(test::covers_point(S, point), test::covers_point(R, point));
        });
        set raised = new_cube();
        for (set p : sf_sets(S)) {
            for (int i = 0; i < cd.size; ++i) {
                if (set_contains(p, i)) continue;
                set_assign(raised, p);
                set_insert(raised, i);
                bool meets = false;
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
    set_family* C = cover_intersect(A, B);
    std::vector<std::string> got = test::texts(C);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"00 1", "11 1"}));
    sf_release(C);
    sf_release(A);
    sf_release(B);
}

}  // namespace
