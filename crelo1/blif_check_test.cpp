// The BLIF netlist crelo1 writes, proved equivalent to the PLA it came from
// by an independent checker (Berkeley ABC's cec), when ABC is installed. The
// covers have many literals: ABC stops on a node whose cover is a tautology.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "abc_test.h"

namespace {

using abc_test::abc_equivalent;
using abc_test::have_abc;
using abc_test::program;
using abc_test::run;

TEST(blif_output, is_equivalent_to_the_pla) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    abc_test::temp_dir dir;
    ASSERT_FALSE(dir.path().empty());
    std::mt19937 rng(31);
    for (int round = 0; round < 4; ++round) {
        const int inputs = 4 + round * 2;
        const int outputs = 1 + round;
        std::ostringstream pla;
        pla << ".i " << inputs << "\n.o " << outputs << "\n.ilb";
        for (int i = 0; i < inputs; ++i) pla << " a" << i;
        pla << "\n.ob";
        for (int k = 0; k < outputs; ++k) pla << " y" << k;
        pla << "\n";
        for (int c = 0; c < 6 + 3 * round; ++c) {
            for (int i = 0; i < inputs; ++i) pla << "0101-"[rng() % 5];
            pla << ' ';
            for (int k = 0; k < outputs; ++k) pla << (rng() % 2 ? '1' : '0');
            pla << "\n";
        }
        pla << ".e\n";
        std::ostringstream pins;
        pins << "#$ PINS " << inputs + outputs;
        for (int i = 0; i < inputs; ++i) pins << " a" << i;
        for (int k = 0; k < outputs; ++k) pins << " y" << k;
        pins << "\n";
        dir.write("a.pla", pla.str());
        dir.write("a.plain", pins.str() + pla.str());
        ASSERT_EQ(run({program("scramtool"), "-s", "a.plain", "a.tt1"}, dir.path()).code, 0);
        const abc_test::run_result r =
            run({program("crelo1"), "-silent", "-Decho", "-oblif", "a.tt1"}, dir.path());
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_EQ(r.output, "") << "round " << round;
        dir.write("a.blif", dir.read("a.bl1"));
        std::string log;
        EXPECT_TRUE(abc_equivalent(dir.path(), "a.pla", "a.blif", log)) << log;
    }
}

}  // namespace
