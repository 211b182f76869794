// Tests of the result check and of the consistency check of a PLA.
#include "verify.h"

#include <gtest/gtest.h>

#include "options.h"
#include "plaread.h"
#include "test_support.h"

namespace {

using test::cover;
using test::setup_cube;

class verify_test : public ::testing::Test {
protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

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

TEST_F(verify_test, every_uncovered_cube_is_reported) {
    setup_cube(2, {1});
    set_family* Fold = cover({"1- 1", "01 1"});
    set_family* F = cover({"1- 1", "00 1", "-1 1"});
    set_family* D = cover({"00 1"});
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

TEST_F(verify_test, overlaps_and_gaps_are_reported) {
    setup_cube(2, {1});
    minimiser_pla pla;
    pla.F = cover({"1- 1"});
    pla.D = cover({"11 1"});
    pla.R = cover({"10 1", "11 1"});
    crelo1_options().verbose_trace = 1;
    testing::internal::CaptureStderr();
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

}  // namespace
