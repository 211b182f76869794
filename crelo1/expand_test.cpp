// Tests of EXPAND and of ESSENTIAL.
#include "expand.h"

#include <gtest/gtest.h>

#include <random>

#include "essen.h"
#include "irred.h"
#include "logic_test.h"
#include "options.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;
using test::texts;

class expand_test : public ::testing::Test {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

// True when no part missing from p can be added with p staying an
// implicant (inputs and outputs).
bool fully_prime(const_set p, const logic::function& f) {
    const cube_desc& cd = cube_desc_state();
    set q = set_create(cd.size);
    bool prime = true;
    for (int i = 0; i < cd.size && prime; ++i) {
        if (set_contains(p, i)) continue;
        set_assign(q, p);
        set_insert(q, i);
        if (logic::implicant(q, f)) prime = false;
    }
    set_free(q);
    return prime;
}

TEST_F(expand_test, empty_offset_gives_the_universal_cube) {
    setup_cube(3, {2});
    set_family* F = cover({"101 10", "0-- 01", "11- 11"});
    set_family* R = sf_create(0, cube_desc_state().size);
    F = expand(F, {R}, false);
    EXPECT_EQ(texts(F), (std::vector<std::string>{"--- 11"}));
    EXPECT_TRUE(set_has_flag(sf_set(F, 0), PRIME));
    sf_release(F);
    sf_release(R);
}

TEST_F(expand_test, prime_cover_is_kept) {
    setup_cube(2, {1});
    set_family* F = cover({"1- 1", "-1 1"});
    set_family* R = cover({"00 1"});
    F = expand(F, {R}, false);
    EXPECT_EQ(texts(F), (std::vector<std::string>{"-1 1", "1- 1"}));
    sf_release(F);
    sf_release(R);
}

TEST_F(expand_test, expands_towards_cubes_it_can_cover) {
    setup_cube(3, {1});
    // Minterms of x0 + x1 x2: 100 grows to 1-- and covers the other x0 ones.
    set_family* F = cover({"100 1", "101 1", "110 1", "111 1", "011 1"});
    set_family* R = cover({"000 1", "001 1", "010 1"});
    F = expand(F, {R}, false);
    std::vector<std::string> got = texts(F);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"-11 1", "1-- 1"}));
    sf_release(F);
    sf_release(R);
}

TEST_F(expand_test, nonsparse_never_raises_outputs) {
    setup_cube(2, {2});
    set_family* F = cover({"11 10"});
    set_family* R = cover({"00 11"});
    // Both inputs could be raised; the minimum cover keeps the lower part
    // (x0 = 0) lowered.
    set_family* G = expand(sf_clone(F), {R}, true);
    EXPECT_EQ(texts(G), (std::vector<std::string>{"-1 10"}));
    sf_release(G);
    G = expand(F, {R}, false);
    EXPECT_EQ(texts(G), (std::vector<std::string>{"-1 11"}));
    sf_release(G);
    sf_release(R);
}

TEST_F(expand_test, intersecting_onset_and_offset_is_fatal) {
    setup_cube(2, {1});
    EXPECT_EXIT(
        {
            set_family* F = cover({"1- 1"});
            set_family* R = cover({"11 1"});
            F = expand(F, {R}, false);
        },
        ::testing::ExitedWithCode(1), "\\? crelo1: ON-set and OFF-set are not orthogonal\n");
}

TEST_F(expand_test, random_functions_give_primes) {
    // With several outputs the last lowering step often decides; its rows
    // must only offer free parts, or a part stays lowered for nothing.
    std::mt19937 rng(3);
    for (int round = 0; round < 400; ++round) {
        logic::function f = logic::random_function(rng, 3 + round % 5, 1 + round % 5, 1 + round % 3,
                                                   1 + round % 2, round % 3);
        logic::setup(f);
        set_family* F = logic::minterm_cover(f, logic::on);
        set_family* R = logic::minterm_cover(f, logic::off);
        const std::int32_t before = F->count;
        if (round % 5 == 0) crelo1_options().reorder_randomly = 1;
        F = expand(F, {R}, false);
        crelo1_options().reorder_randomly = 0;
        EXPECT_TRUE(logic::realises(F, f)) << "round " << round;
        EXPECT_LE(F->count, before);
        EXPECT_EQ(F->active_count, F->count);
        for (set p : sf_sets(F)) {
            EXPECT_TRUE(fully_prime(p, f)) << "round " << round << " " << cube_text1(p);
            EXPECT_TRUE(set_has_flag(p, PRIME));
        }
        sf_release(F);
        sf_release(R);
    }
}

TEST_F(expand_test, large_offsets_take_the_greedy_lowering) {
    // Many OFF-set cubes that lie two or more variables away with several
    // outputs each: the lowering problem is too large for the minimum cover.
    std::mt19937 rng(9);
    logic::function f = logic::random_function(rng, 7, 6, 1, 3, 0);
    logic::setup(f);
    set_family* F = logic::minterm_cover(f, logic::on);
    set_family* R = logic::minterm_cover(f, logic::off);
    F = expand(F, {R}, false);
    EXPECT_TRUE(logic::realises(F, f));
    for (set p : sf_sets(F)) EXPECT_TRUE(logic::implicant(p, f));
    sf_release(F);
    sf_release(R);
}

// ESSENTIAL against the essential primes found point by point.
TEST_F(expand_test, essential_primes_match_the_points) {
    std::mt19937 rng(13);
    for (int round = 0; round < 120; ++round) {
        logic::function f =
            logic::random_function(rng, 3 + round % 3, 1 + round % 2, 2, 2, round % 2);
        logic::setup(f);
        set_family* F = logic::minterm_cover(f, logic::on);
        set_family* D = logic::minterm_cover(f, logic::dc);
        set_family* R = logic::minterm_cover(f, logic::off);
        F = expand(F, {R}, false);
        F = irredundant(F, D);
        // All primes of f: a prime of F is essential when it holds an on
        // value that no other prime holds.
        const std::vector<logic::implicant_term> primes = logic::brute_force_primes(f);
        std::vector<std::string> expected;
        for (set p : sf_sets(F)) {
            bool alone = false;
            for (unsigned x = 0; x < f.points(); ++x) {
                if (!logic::holds_point(p, x, f.inputs)) continue;
                for (int o = 0; o < f.outputs; ++o) {
                    if (!set_contains(p, logic::output_part(o)) || f.at(x, o) != logic::on)
                        continue;
                    int holders = 0;
                    for (const logic::implicant_term& t : primes)
                        if (logic::term_holds(t, x) && (t.outputs >> o) & 1u) ++holders;
                    if (holders == 1) alone = true;
                }
            }
            // EXPAND flags the cubes it knows not to be essential; ESSENTIAL
            // does not look at them.
            if (alone && !set_has_flag(p, NONESSENTIAL)) expected.push_back(cube_text1(p));
            if (alone) {
                EXPECT_FALSE(set_has_flag(p, NONESSENTIAL)) << cube_text1(p);
            }
        }
        const std::int32_t before = F->count;
        const std::int32_t dc_before = D->count;
        set_family* E = essential(F, D);
        EXPECT_EQ(texts(E), expected) << "round " << round;
        EXPECT_EQ(F->count + E->count, before);
        EXPECT_EQ(D->count, dc_before + E->count);
        sf_release(E);
        sf_release(F);
        sf_release(D);
        sf_release(R);
    }
}

}  // namespace
