// The BLIF netlist crelo1 writes, proved equivalent to the PLA it came from
// by an independent checker (Berkeley ABC's cec), when ABC is installed. The
// covers have many literals: ABC stops on a node whose cover is a tautology.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "abc_test.h"

namespace {

using abc_test::have_abc;
using abc_test::run;

TEST(blif_output, is_equivalent_to_the_pla) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    char dir_template[] = "/tmp/crelo1-blif-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string bin = SUITE_BIN_DIR;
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
        std::ofstream(dir + "/a.pla") << pla.str();
        std::ofstream(dir + "/a.plain") << pins.str() << pla.str();
        std::string log = run("cd " + dir + " && " + bin + "/scramtool -s a.plain a.tt1 && " + bin +
                              "/crelo1 -silent -Decho -oblif a.tt1 && cp a.bl1 a.blif");
        ASSERT_EQ(log, "") << "round " << round;
        std::string cec = run("cd " + dir + " && berkeley-abc -q 'cec a.pla a.blif'");
        EXPECT_NE(cec.find("Networks are equivalent"), std::string::npos) << cec;
    }
    run("rm -rf " + dir);
}

}  // namespace
