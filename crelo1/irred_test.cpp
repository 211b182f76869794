// Tests of the irredundant cover: its three cube classes, the minimum
// choice among the partially redundant cubes and the prime reports.
#include "irred.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cubelist.h"
#include "logic_test.h"
#include "options.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;
using test::texts;

// Options live in one process-wide object that the tests below change (debug, pi, exact_mode,
// file_name). Resetting on both sides of each test keeps one test's settings from reaching the
// next, even when a test leaves them set.
class irredundant_test : public ::testing::Test {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

TEST_F(irredundant_test, cover_without_redundant_cubes_stays) {
    setup_cube(3, {1});
    // Each cube holds a minterm of its own: 100 lies only in 1--, 010 only in 01-, 001 only in
    // 0-1. The shared minterm 011 makes neither of its cubes redundant.
    set_family* F = cover({"1-- 1", "01- 1", "0-1 1"});
    set_family* D = sf_create(0, cube_desc_state().size);
    crelo1_options().debug = debug_irred;
    testing::internal::CaptureStdout();
    F = irredundant(F, D);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "# IRRED: F=3, E=3, R=0, Rt=0, Rp=0, Rc=0, Final=3, Bound=3\n");
    EXPECT_EQ(texts(F), (std::vector<std::string>{"1-- 1", "01- 1", "0-1 1"}));
    // The essential-prime step reads this flag later, so it must survive the compaction of F.
    for (set p : sf_sets(F)) EXPECT_TRUE(set_has_flag(p, REL_ESSENTIAL));
    sf_release(F);
    sf_release(D);
}

TEST_F(irredundant_test, classes_of_cubes) {
    setup_cube(3, {1});
    // 1-- and 0-- are relatively essential; -1- is covered by them (totally
    // redundant); 11- lies in the don't-care set.
    set_family* F = cover({"1-- 1", "-1- 1", "0-- 1", "11- 1"});
    set_family* D = cover({"11- 1"});
    crelo1_options().debug = debug_irred;
    testing::internal::CaptureStdout();
    F = irredundant(F, D);
    const std::string out = testing::internal::GetCapturedStdout();
    // Rt=2 counts both -1- and 11-. With Rp=0 there is nothing to choose, so Final and Bound both
    // equal E.
    EXPECT_EQ(out, "# IRRED: F=4, E=2, R=2, Rt=2, Rp=0, Rc=0, Final=2, Bound=2\n");
    EXPECT_EQ(texts(F), (std::vector<std::string>{"1-- 1", "0-- 1"}));
    sf_release(F);
    sf_release(D);
}

TEST_F(irredundant_test, duplicated_cube_keeps_one_copy) {
    setup_cube(2, {2});
    // Each copy of 1- 10 is covered by the other, so neither is relatively essential. The third
    // cube drives only the second output and cannot make them totally redundant, so they are
    // partially redundant and the covering choice keeps one.
    set_family* F = cover({"1- 10", "1- 10", "-1 01"});
    set_family* D = sf_create(0, cube_desc_state().size);
    F = irredundant(F, D);
    EXPECT_EQ(texts(F), (std::vector<std::string>{"1- 10", "-1 01"}));
    sf_release(F);
    sf_release(D);
}

TEST_F(irredundant_test, partially_redundant_cubes_get_a_minimum_choice) {
    setup_cube(3, {1});
    // The consensus ring x'y, yz, xz', ... every cube covered by two others.
    set_family* F = cover({"01- 1", "-11 1", "1-1 1", "10- 1", "-00 1", "0-0 1"});
    set_family* D = sf_create(0, cube_desc_state().size);
    // The reference function is built first because irredundant() compacts F itself.
    logic::function f = logic::function_of(3, 1, F, D);
    F = irredundant(F, D);
    EXPECT_TRUE(logic::realises(F, f));
    EXPECT_TRUE(logic::irredundant(F, f));
    // Irredundancy alone would not prove this: dropping 01- and 10- leaves four cubes, each still
    // needed, while 01-, 1-1 and -00 cover all six minterms with three.
    EXPECT_EQ(F->count, 3);
    sf_release(F);
    sf_release(D);
}

TEST_F(irredundant_test, random_covers_stay_equivalent_and_become_irredundant) {
    std::mt19937 rng(5);
    for (int round = 0; round < 120; ++round) {
        // Inputs, outputs and the size of D all follow round % 3. Round 7 has 4 inputs, 2 outputs,
        // 11 cubes in F and 1 in D.
        const int inputs = 3 + round % 3;
        const int outputs = 1 + round % 3;
        setup_cube(inputs, {outputs});
        set_family* F = logic::random_cover(rng, 4 + round % 12, 1);
        // Spread 0 gives every input a literal, so a don't-care cube covers a single input
        // assignment.
        set_family* D = logic::random_cover(rng, round % 3, 0);
        logic::function f = logic::function_of(inputs, outputs, F, D);
        // The relatively essential cubes, found point by point: a cube with
        // an on point no other cube and no don't care holds.
        std::vector<bool> essential;
        for (set p : sf_sets(F)) {
            bool alone = false;
            for (unsigned x = 0; x < f.points(); ++x) {
                if (!logic::holds_point(p, x, inputs)) continue;
                for (int o = 0; o < outputs; ++o) {
                    // Only on values count. function_of() lets D win over F, so a point that D
                    // holds is dc and cannot make a cube essential.
                    if (!set_contains(p, logic::output_part(o)) || f.at(x, o) != logic::on)
                        continue;
                    bool other = false;
                    // q != p compares places in memory, not contents, so an equal copy counts as
                    // another cube and neither copy is essential.
                    for (set q : sf_sets(F))
                        if (q != p && set_contains(q, logic::output_part(o)) &&
                            logic::holds_point(q, x, inputs))
                            other = true;
                    if (!other) alone = true;
                }
            }
            essential.push_back(alone);
        }
        // Positions shift when F is compacted, so the cubes are remembered as text, with index i
        // matching essential[i].
        std::vector<std::string> before = texts(F);
        F = irredundant(F, D);
        EXPECT_TRUE(logic::realises(F, f)) << "round " << round;
        EXPECT_TRUE(logic::irredundant(F, f)) << "round " << round;
        // Every relatively essential cube stayed and is flagged.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < essential.size(); ++i) {
            if (!essential[i]) continue;
            bool found = false;
            for (set p : sf_sets(F))
                if (cube_text1(p) == before[i] && set_has_flag(p, REL_ESSENTIAL)) found = true;
            EXPECT_TRUE(found) << "round " << round << " cube " << before[i];
            ++kept;
        }
        EXPECT_GE(static_cast<std::size_t>(F->count), kept);
        sf_release(F);
        sf_release(D);
    }
}

// A covering table over budget is left unbuilt: the cover is then chosen
// cube by cube and is still irredundant; the exact mode builds it anyway.
TEST_F(irredundant_test, table_over_budget_chooses_cube_by_cube) {
    // The budget is reached through its own accessor, not through crelo1_options(), so the test
    // puts it back itself at the end.
    const std::int64_t saved = irredundant_table_budget();
    irredundant_table_budget() = 0;
    setup_cube(3, {1});
    // Both modes need the same starting cover, and irredundant() alters the family it is given, so
    // each call builds a new one.
    auto ring = [] { return cover({"01- 1", "-11 1", "1-1 1", "10- 1", "-00 1", "0-0 1"}); };
    set_family* D = sf_create(0, cube_desc_state().size);
    set_family* F = ring();
    logic::function f = logic::function_of(3, 1, F, D);
    crelo1_options().debug = debug_irred;
    testing::internal::CaptureStdout();
    F = irredundant(F, D);
    // Rc and Final come from F->count because removal cube by cube promises an irredundant cover,
    // not a minimum one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# IRRED: F=6, E=0, R=6, Rt=0, Rp=6, Rc=" + std::to_string(F->count) +
                  ", Final=" + std::to_string(F->count) + ", Bound=0\n");
    EXPECT_TRUE(logic::realises(F, f));
    EXPECT_TRUE(logic::irredundant(F, f));
    sf_release(F);
    crelo1_options().debug = 0;
    // The budget is still 0 here; exact mode ignores it, so the minimum of 3 is required again.
    crelo1_options().exact_mode = 1;
    F = irredundant(ring(), D);
    EXPECT_EQ(F->count, 3);
    sf_release(F);
    // Without this the random rounds would build their tables and miss the cube-by-cube path.
    crelo1_options().exact_mode = 0;
    std::mt19937 rng(9);
    for (int round = 0; round < 60; ++round) {
        const int inputs = 4 + round % 3;
        setup_cube(inputs, {1 + round % 2});
        set_family* G = logic::random_cover(rng, 8 + round % 10, 1);
        set_family* DC = logic::random_cover(rng, round % 3, 0);
        logic::function g = logic::function_of(inputs, 1 + round % 2, G, DC);
        G = irredundant(G, DC);
        EXPECT_TRUE(logic::realises(G, g)) << "round " << round;
        EXPECT_TRUE(logic::irredundant(G, g)) << "round " << round;
        sf_release(G);
        sf_release(DC);
    }
    sf_release(D);
    irredundant_table_budget() = saved;
}

// A file that cannot be opened yields an empty string, so a missing report shows up as a failed
// comparison.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(irredundant_test, prime_reports_are_written_with_pi) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "crelo1_irred_pi";
    std::filesystem::create_directories(dir);
    crelo1_options().pi = 1;
    crelo1_options().file_name = (dir / "x.tt1").string();
    setup_cube(2, {1});
    // Minterm 10 lies only in 1- and 00 only in 0-. The cube 11 is inside 1-, and -1 is covered by
    // 1- and 0- together.
    set_family* F = cover({"1- 1", "-1 1", "11 1", "0- 1"});
    set_family* D = sf_create(0, cube_desc_state().size);
    F = irredundant(F, D);
    // The suffix is appended to the whole input name, and a class without cubes still gets its
    // heading.
    EXPECT_EQ(read_file(dir / "x.tt1.primes"),
              ".i 2\n.o 1\n"
              "# Essential primes are\n1- 1\n0- 1\n"
              "# Totally redundant primes are\n-1 1\n11 1\n"
              "# Partially redundant primes are\n");
    // No partially redundant cube: an empty covering table.
    EXPECT_EQ(read_file(dir / "x.tt1.pi"), "0 0\n");
    // An unwritable report goes to standard output instead.
    crelo1_options().file_name = (dir / "missing" / "y").string();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // F already holds just its two essential cubes, so this second call lists the same two.
    F = irredundant(F, D);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("# Essential primes are\n1- 1\n0- 1\n"), std::string::npos);
    EXPECT_NE(err.find("(crelo1): Unable to open " + (dir / "missing" / "y.primes").string()),
              std::string::npos);
    sf_release(F);
    sf_release(D);
    std::filesystem::remove_all(dir);
}

}  // namespace
