// Tests of the result check and of the consistency check of a PLA.
#include "verify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "logic_test.h"
#include "options.h"
#include "plaread.h"
#include "plawrite.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;

// Some tests switch on verbose_trace in the shared options, which adds cube lines to the output
// other tests compare exactly. Resetting before and after each test keeps such a change from
// reaching the next one.
class verify_test : public ::testing::Test {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

// The two covers cut the same function differently. For the first output, 100, 101 and 11-
// together make 1--, so that cube passes only because several cubes cover it jointly. Silence on
// standard error is part of the expected result.
TEST_F(verify_test, equal_functions_pass) {
    setup_cube(3, {2});
    set_family* Fold = cover({"100 10", "101 10", "11- 11", "0-1 01"});
    set_family* F = cover({"1-- 10", "11- 01", "0-1 01"});
    set_family* D = sf_create(0, cube_desc_state().size);
    testing::internal::CaptureStderr();
    EXPECT_EQ(verify(F, Fold, D), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (set_family* A : {Fold, F, D}) sf_release(A);
}

// Cube 00 of F lies outside Fold and passes only through the don't-care set. Once D is empty, G
// and Fold differ both ways: 00 is missing from Fold and 01 from G, and both reports must appear
// in one call.
TEST_F(verify_test, every_uncovered_cube_is_reported) {
    setup_cube(2, {1});
    set_family* Fold = cover({"1- 1", "01 1"});
    set_family* F = cover({"1- 1", "00 1", "-1 1"});
    set_family* D = cover({"00 1"});
    // With the trace on, each message is followed by the text of the uncovered cube.
    crelo1_options().verbose_trace = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(verify(F, Fold, D), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    sf_release(D);
    D = sf_create(0, cube_desc_state().size);
    set_family* G = cover({"1- 1", "00 1"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(verify(G, Fold, D), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "some minterm in F is not covered by Fold u Dold\n00 1\n"
              "some minterm in Fold is not covered by F u Dold\n01 1\n");
    for (set_family* A : {Fold, F, D, G}) sf_release(A);
}

// The cubes 1-, 01 and 00 split the four input points without overlap or gap, so each of the four
// checks reports its good outcome.
TEST_F(verify_test, consistent_sets_are_reported_as_such) {
    setup_cube(2, {1});
    minimiser_pla pla;
    pla.F = cover({"1- 1"});
    pla.D = cover({"01 1"});
    pla.R = cover({"00 1"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_pla_sets(pla), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ON-SET and DC-SET are disjoint\n"
              "ON-SET and OFF-SET are disjoint\n"
              "DC-SET and OFF-SET are disjoint\n"
              "Union of ON-SET, OFF-SET and DC-SET is the universe\n");
}

// Point 11 is in all three sets, 10 is in both the ON-set and the OFF-set, and the points with
// first input 0 are in none. This makes every check fail in a single run.
TEST_F(verify_test, overlaps_and_gaps_are_reported) {
    setup_cube(2, {1});
    minimiser_pla pla;
    pla.F = cover({"1- 1"});
    pla.D = cover({"11 1"});
    pla.R = cover({"10 1", "11 1"});
    crelo1_options().verbose_trace = 1;
    testing::internal::CaptureStderr();
    // The messages and the traced cubes go to different streams, so each is captured and compared
    // on its own.
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_pla_sets(pla), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Some minterm(s) belong to both the ON-SET and DC-SET !\n"
              "Some minterm(s) belong to both the ON-SET and OFF-SET !\n"
              "Some minterm(s) belong to both the OFF-SET and DC-SET !\n"
              "There are minterms left unspecified !\n");
    // The common cubes of each pair, then the unspecified ones.
    EXPECT_EQ(out, "11 1\n11 1\n10 1\n11 1\n0- 1\n");
}

// Two PLA texts read as the comparing subcommands read them: the second
// under the first one's description.
struct pla_pair {
    minimiser_pla_ptr first;
    minimiser_pla_ptr second;
};

// The first text must be read first, because the second is read under the cube description it sets
// up. What the second read prints is captured and dropped, so that it cannot mix with the messages
// a test compares.
pla_pair read_pair(const std::string& a, const std::string& b) {
    pla_pair p;
    p.first = test::read_pla_text(a, true, false).pla;
    std::FILE* in = test::scrambled_stream(b);
    ::testing::internal::CaptureStderr();
    (void)read_minimiser_pla(in, pla_sink{}, true, false, 3, p.second);
    (void)::testing::internal::GetCapturedStderr();
    std::fclose(in);
    return p;
}

// The output y equals input a, written as two cubes so that a single cube 1- has to be recognised
// as the same function.
const char* const abc_pla = ".i 2\n.o 1\n.ilb a b\n.ob y\n10 1\n11 1\n.e\n";

TEST_F(verify_test, pla_verify_matches_columns_by_name) {
    // The cases go through the outcomes of PLA_verify: equal, equal after swapping columns,
    // different, a name without a partner, no names, and sizes that differ. In the third case 11
    // leaves point 10 of the first PLA uncovered, which is the "Fold" message.
    const struct {
        const char* second;
        int result;
        const char* message;
    } cases[] = {
        {".i 2\n.o 1\n.ilb a b\n.ob y\n1- 1\n.e\n", 0, ""},
        // The same function with the inputs in the other order.
        {".i 2\n.o 1\n.ilb b a\n.ob y\n-1 1\n.e\n", 0, ""},
        {".i 2\n.o 1\n.ilb a b\n.ob y\n11 1\n.e\n", 1,
         "some minterm in Fold is not covered by F u Dold\n"},
        {".i 2\n.o 1\n.ilb a c\n.ob y\n1- 1\n.e\n", 1,
         "PLA_verify: cannot match the columns of the PLA's by name\n"},
        {".i 2\n.o 1\n1- 1\n.e\n", 1, "Warning: cannot permute columns without names\n"},
        {".i 3\n.o 1\n.ilb a b c\n.ob y\n1- 1\n.e\n", 1,
         "PLA_verify: PLA's are not the same size\n"},
        {".mv 3 2 2\n.ilb a b\n1- 01\n.e\n", 1, "PLA_verify: PLA's are not the same size\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        // Read again for every case, since PLA_verify may reorder the columns and names of the
        // first PLA.
        pla_pair p = read_pair(abc_pla, c.second);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(PLA_verify(*p.first, *p.second), c.result);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    }
}

TEST_F(verify_test, sizes_the_second_pla_declares_must_match) {
    // A second text without size lines makes no claim that could conflict, so it matches. A
    // declared size that differs in the inputs or in the outputs must be refused.
    const struct {
        const char* second;
        bool match;
    } cases[] = {
        {"10 1\n.e\n", true},
        {".i 2\n.o 1\n10 1\n.e\n", true},
        {".mv 3 2 1\n10 1\n.e\n", true},
        {".i 1\n.o 1\n1 1\n.e\n", false},
        {".i 2\n.o 2\n10 11\n.e\n", false},
        {".mv 3 2 -1\n10 1\n.e\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        pla_pair p = read_pair(abc_pla, c.second);
        ::testing::internal::CaptureStderr();
        // Called directly rather than through PLA_verify, which would return 1 for all of these
        // texts because the second one has no names.
        EXPECT_EQ(verify_sizes_match(*p.first, *p.second), c.match);
        (void)::testing::internal::GetCapturedStderr();
    }
}

TEST_F(verify_test, equivalent_outputs_are_reported_once_per_pair) {
    // In the third case the outputs are a, a AND b, and NOT a, so of the three pairs only 0 and 2
    // are related. In the last case a and a AND b differ at point 10 and are not complements
    // either.
    const struct {
        const char* text;
        const char* report;
    } cases[] = {
        {".i 2\n.o 2\n1- 11\n.e\n", "# Outputs 0 and 1 are equivalent\n"},
        {".i 2\n.o 2\n1- 10\n0- 01\n.e\n", "# Outputs 0 and NOT 1 are equivalent\n"},
        {".i 2\n.o 3\n1- 100\n11 010\n0- 001\n.e\n", "# Outputs 0 and NOT 2 are equivalent\n"},
        {".i 2\n.o 2\n1- 10\n11 01\n.e\n", "# No outputs are equivalent\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The PLA has to come back with an OFF-set although the text lists only ON cubes; without
        // one the report would be "No outputs are equivalent" in every case.
        test::read_result r = test::read_pla_text(c.text, true, true);
        ::testing::internal::CaptureStdout();
        find_equivalent_outputs(*r.pla);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.report);
    }
}

// Random covers with one cube changed: verify and the equivalence test
// agree with the truth tables on whether the change made a difference.
TEST_F(verify_test, a_changed_cube_is_caught_exactly_when_it_changes_the_function) {
    // The fixed seed makes the rounds repeatable, so a failure can be found again from the round
    // number in its message.
    std::mt19937 rng(37);
    int caught = 0;
    for (int round = 0; round < 60; ++round) {
        // The rounds cycle through 3 to 6 inputs and 1 or 2 outputs.
        const int n = 3 + round % 4;
        const int m = 1 + round % 2;
        setup_cube(n, {m});
        set_family* F = logic::random_cover(rng, 3 + static_cast<int>(rng() % 6), 2);
        // The change is made in a copy, so F stays as the reference.
        set_family* G = sf_clone(F);
        set p = sf_set(G, static_cast<std::int32_t>(rng() % static_cast<unsigned>(G->count)));
        // One literal added or dropped.
        const int v = static_cast<int>(rng() % static_cast<unsigned>(n));
        // Input v owns parts 2v and 2v + 1. Both present means the cube does not depend on v, and
        // removing one adds a literal; otherwise setting both drops it. For v = 1 the parts are 2
        // and 3.
        if (set_contains(p, 2 * v) && set_contains(p, 2 * v + 1)) {
            set_remove(p, 2 * v + static_cast<int>(rng() % 2));
        } else {
            set_insert(p, 2 * v);
            set_insert(p, 2 * v + 1);
        }
        set_family* D = sf_create(0, cube_desc_state().size);
        const logic::function f = logic::function_of(n, m, F, D);
        const logic::function g = logic::function_of(n, m, G, D);
        // The truth tables decide independently of the code under test. A changed cube need not
        // change the function, because other cubes may cover the points it lost or already hold
        // those it gained.
        const bool differ = f.table != g.table;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(verify(G, F, D), differ ? 1 : 0) << "round " << round;
        (void)::testing::internal::GetCapturedStderr();
        // With D empty, verify and covers_equal ask the same question and must agree with the
        // tables.
        EXPECT_EQ(covers_equal(F, G), !differ) << "round " << round;
        caught += differ ? 1 : 0;
        for (set_family* A : {F, G, D}) sf_release(A);
    }
    // Guards against a run in which hardly any change matters, where the checks above would pass
    // without testing that a difference is detected.
    EXPECT_GT(caught, 20);
}

}  // namespace
