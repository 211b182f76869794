// Tests of the tautology test, the covering test and the covering-row
// search.
#include "taut.h"

#include <gtest/gtest.h>

#include <random>

#include "cubelist.h"
#include "logic_test.h"
#include "options.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;

bool taut_of(set_family* F) { return tautology(list_of_cover(F)); }

TEST(tautology, easy_cases) {
    setup_cube(3, {2});
    set_family* universe = cover({"--- 11"});
    EXPECT_TRUE(taut_of(universe));
    set_family* empty = sf_create(0, cube_desc_state().size);
    EXPECT_FALSE(taut_of(empty));
    // Under a cofactor cube that is itself universal, an empty list still
    // is no tautology.
    cube_list T = list_of_cover(empty);
    set_assign(T.cof(), cube_desc_state().full_cube);
    EXPECT_FALSE(tautology(std::move(T)));
    set_family* halves = cover({"0-- 11", "1-- 11"});
    EXPECT_TRUE(taut_of(halves));
    set_family* unate = cover({"1-- 11", "-1- 11", "--1 11", "--- 10"});
    EXPECT_FALSE(taut_of(unate));
    set_family* missing_part = cover({"0-- 11", "1-- 10"});
    EXPECT_FALSE(taut_of(missing_part));
    for (set_family* F : {universe, empty, halves, unate, missing_part}) sf_release(F);
}

TEST(tautology, binate_covers_split_and_partition) {
    setup_cube(4, {1});
    // x0 xor x1 plus its complement: needs splits on binate variables.
    set_family* xor_cover = cover({"01-- 1", "10-- 1", "00-- 1", "11-- 1"});
    EXPECT_TRUE(taut_of(xor_cover));
    // Two independent halves, the second a tautology.
    set_family* parts = cover({"1--- 1", "-1-- 1", "--0- 1", "--1- 1"});
    EXPECT_TRUE(taut_of(parts));
    set_family* gap = cover({"01-- 1", "10-- 1", "00-- 1", "111- 1"});
    EXPECT_FALSE(taut_of(gap));
    for (set_family* F : {xor_cover, parts, gap}) sf_release(F);
}

TEST(tautology, covering_test_ignores_the_cube_itself) {
    setup_cube(2, {1});
    set_family* F = cover({"1- 1", "-1 1", "11 1"});
    cube_list T = list_of_cover(F);
    EXPECT_TRUE(cube_covered_by(T, sf_set(F, 2)));
    EXPECT_FALSE(cube_covered_by(T, sf_set(F, 0)));
    set k = new_cube();
    test::parse_cube(k, "1- 1");
    EXPECT_TRUE(cube_covered_by(T, k));  // an equal cube of its own is covered
    set_free(k);
    sf_release(F);
}

// Random covers with a multiple-valued variable, against the points.
TEST(tautology, agrees_with_the_points_of_random_covers) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        setup_cube(2 + round % 4, {3, 2});
        set_family* F = logic::random_cover(rng, 2 + round % 9, round % 3);
        bool every = true;
        test::for_each_point(
            [&](const_set point) { every = every && test::covers_point(F, point); });
        EXPECT_EQ(taut_of(F), every) << "round " << round;
        // A random cube is covered exactly when each of its points is.
        set_family* K = logic::random_cover(rng, 1, 1);
        const_set k = sf_set(K, 0);
        bool covered = true;
        test::for_each_point([&](const_set point) {
            if (set_implies(point, k)) covered = covered && test::covers_point(F, point);
        });
        EXPECT_EQ(cube_covered_by(list_of_cover(F), k), covered) << "round " << round;
        sf_release(K);
        sf_release(F);
    }
}

// Wide cubes (one to five data words) whose cubes use a few variables
// spread over the words, against the points of those variables.
TEST(tautology, agrees_with_the_points_on_wide_cubes) {
    std::mt19937 rng(11);
    constexpr int live = 7;
    constexpr int mv_parts = 3;
    for (int width : {20, 40, 70, 100, 150}) {
        setup_cube(width, {mv_parts});
        int vars[live];
        for (int i = 0; i < live; ++i) vars[i] = (i * width) / live + (i * 5) % (width / live);
        int taut_count = 0;
        for (int round = 0; round < 120; ++round) {
            auto random_cube = [&] {
                std::string text(static_cast<std::size_t>(width), '-');
                for (int i = 0; i < live; ++i) {
                    const unsigned r = rng() % 5;
                    if (r < 2) text[static_cast<std::size_t>(vars[i])] = r == 0 ? '0' : '1';
                }
                std::string out(mv_parts, '0');
                for (unsigned m = rng() % 7 + 1, b = 0; b < mv_parts; ++b)
                    if (m & (1u << b)) out[b] = '1';
                return text + " " + out;
            };
            const int cubes = 3 + static_cast<int>(rng() % 24);
            std::vector<std::string> texts;
            for (int c = 0; c < cubes; ++c) texts.push_back(random_cube());
            set_family* F = sf_create(cubes, cube_desc_state().size);
            set p = new_cube();
            for (const std::string& t : texts) {
                test::parse_cube(p, t);
                sf_add(F, p);
            }
            // A point: an assignment of the live variables and a part.
            auto holds = [&](const std::string& t, unsigned bits, int part) {
                for (int i = 0; i < live; ++i) {
                    const char c = t[static_cast<std::size_t>(vars[i])];
                    if (c != '-' && (c == '1') != ((bits >> i & 1u) != 0)) return false;
                }
                return t[static_cast<std::size_t>(width + 1 + part)] == '1';
            };
            const std::string k_text = random_cube();
            bool every = true;
            bool covered = true;
            for (unsigned bits = 0; bits < (1u << live); ++bits) {
                for (int part = 0; part < mv_parts; ++part) {
                    bool in_f = false;
                    for (const std::string& t : texts) in_f = in_f || holds(t, bits, part);
                    every = every && in_f;
                    if (holds(k_text, bits, part)) covered = covered && in_f;
                }
            }
            taut_count += every ? 1 : 0;
            EXPECT_EQ(taut_of(F), every) << "width " << width << " round " << round;
            test::parse_cube(p, k_text);
            EXPECT_EQ(cube_covered_by(list_of_cover(F), p), covered)
                << "width " << width << " round " << round;
            set_free(p);
            sf_release(F);
        }
        EXPECT_GT(taut_count, 5) << "width " << width;
    }
}

// Three groups of three variables that share none, their cubes
// interleaved: the list splits into components, each a cover of its
// variables whose rows begin at different variables. The whole is a
// tautology exactly when one group covers its space.
TEST(tautology, independent_groups_of_wide_cubes) {
    for (int width : {12, 40, 150}) {
        setup_cube(width, {1});
        // Over (x, y, z): the whole space, or without x = y = z = 1; every
        // variable binate either way.
        const char* group_cover[] = {"-00", "-01", "01-", "110", "111"};
        for (int complete = -1; complete < 3; ++complete) {
            set_family* F = sf_create(15, cube_desc_state().size);
            set p = new_cube();
            for (int c = 0; c < 5; ++c) {
                for (int g = 0; g < 3; ++g) {
                    if (c == 4 && g != complete) continue;
                    std::string text(static_cast<std::size_t>(width), '-');
                    for (int i = 0; i < 3; ++i)
                        text[static_cast<std::size_t>((i * width) / 3 + g)] = group_cover[c][i];
                    test::parse_cube(p, text + " 1");
                    sf_add(F, p);
                }
            }
            EXPECT_EQ(taut_of(F), complete >= 0) << "width " << width << " complete " << complete;
            set_free(p);
            sf_release(F);
        }
    }
}

TEST(tautology, trace_pairs_entry_and_exit_lines) {
    setup_cube(2, {1});
    set_family* F = cover({"0- 1", "1- 1"});
    crelo1_options().debug = debug_taut;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(taut_of(F));
    const std::string out = testing::internal::GetCapturedStdout();
    crelo1_options().debug = 0;
    EXPECT_EQ(out, "TAUTOLOGY[0]: ord(T)=2\nexit TAUTOLOGY[0]: TRUE\n");
    sf_release(F);
}

// Candidates carry their index in the size word and the REDUNDANT flag.
void make_candidate(set p, int index) {
    set_flag_on(p, REDUNDANT);
    set_size_word(p) = static_cast<set_word>(index);
}

TEST(find_tautology, fixed_full_row_gives_no_row) {
    setup_cube(2, {1});
    set_family* F = cover({"-- 1", "1- 1"});
    make_candidate(sf_set(F, 1), 0);
    covering_candidates& c = covering_candidates_state();
    c.redundant_set_size = 1;
    c.redundant_set_current = test::make_set(1, {0});
    set_family* rows = find_tautology(list_of_cover(F));
    EXPECT_EQ(rows->count, 0);
    EXPECT_EQ(rows->sf_size, 1);
    sf_release(rows);
    set_free(c.redundant_set_current);
    c.redundant_set_current = nullptr;
    sf_release(F);
}

TEST(find_tautology, unate_leaf_removes_the_full_candidates) {
    setup_cube(2, {1});
    set_family* F = cover({"1- 1", "-- 1", "0- 1", "-- 1"});
    for (int i = 0; i < 4; ++i) make_candidate(sf_set(F, i), i);
    covering_candidates& c = covering_candidates_state();
    c.redundant_set_size = 4;
    c.redundant_set_current = test::make_set(4, {0, 1, 2, 3});
    // Leave out the binate cubes: a unate list whose full rows are 1 and 3.
    cube_list T = list_of_cover(F);
    T.refs().erase(T.refs().begin() + 2);
    T.refs().erase(T.refs().begin());
    set_family* rows = find_tautology(std::move(T));
    ASSERT_EQ(rows->count, 1);
    EXPECT_EQ(test::elements(sf_set(rows, 0)), (std::vector<int>{0, 2}));
    EXPECT_EQ(set_size_word(sf_set(rows, 0)), 2u);
    sf_release(rows);
    set_free(c.redundant_set_current);
    c.redundant_set_current = nullptr;
    sf_release(F);
}

// Every leaf row names, by its absence from the row, a set of candidates
// that covers a piece of the cube; together with the fixed cubes the rows
// describe exactly which candidate sets cover the cube.
TEST(find_tautology, rows_describe_the_covering_candidate_sets) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        setup_cube(3, {2});
        set_family* F = logic::random_cover(rng, 3 + round % 5, 0);
        const int n = F->count - 1;  // cube n is the one to cover
        set_family* fixed = sf_create(0, cube_desc_state().size);
        for (int i = 0; i < n; ++i) {
            if (round % 3 == 0 && i == 0) {
                sf_add(fixed, sf_set(F, i));  // one fixed cube
                continue;
            }
            make_candidate(sf_set(F, i), i);
        }
        covering_candidates& c = covering_candidates_state();
        c.redundant_set_size = n;
        c.redundant_set_current = set_create(n);
        set_ones(c.redundant_set_current, n);
        const_set k = sf_set(F, n);
        set_family* rows = covering_sets(list_of_cover(F), k);
        // For every subset S of the candidates: S with the fixed cubes covers
        // k exactly when S meets the complement of every row.
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            bool meets = true;
            for (set row : sf_sets(rows)) {
                bool hit = false;
                for (int i = 0; i < n; ++i)
                    if ((mask >> i) & 1u && !set_contains(row, i)) hit = true;
                meets = meets && hit;
            }
            set_family* chosen = sf_clone(fixed);
            for (int i = 0; i < n; ++i)
                if (((mask >> i) & 1u) && set_has_flag(sf_set(F, i), REDUNDANT))
                    sf_add(chosen, sf_set(F, i));
            bool covered = true;
            test::for_each_point([&](const_set point) {
                if (set_implies(point, k)) covered = covered && test::covers_point(chosen, point);
            });
            sf_release(chosen);
            EXPECT_EQ(meets, covered) << "round " << round << " mask " << mask;
        }
        sf_release(rows);
        set_free(c.redundant_set_current);
        c.redundant_set_current = nullptr;
        sf_release(fixed);
        sf_release(F);
    }
}

}  // namespace
