// The minimised PLA crelo1 writes, proved equivalent to the PLA it came
// from by an independent checker (Berkeley ABC's cec), when ABC is
// installed: heuristic (-DPLA) and exact (-DPLA -S1) results of random
// multiple-output PLAs without don't cares.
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

// The number of cube lines of a plain PLA text.
int cube_lines(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '.' && line[0] != '#') ++n;
    return n;
}

TEST(minimised_pla, is_equivalent_to_its_input) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    char dir_template[] = "/tmp/crelo1-min-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string bin = SUITE_BIN_DIR;
    std::mt19937 rng(43);
    for (int round = 0; round < 6; ++round) {
        const int inputs = 4 + round;
        const int outputs = 1 + round % 4;
        const int cubes = 8 + 4 * round;
        std::ostringstream pla;
        pla << ".i " << inputs << "\n.o " << outputs << "\n.ilb";
        for (int i = 0; i < inputs; ++i) pla << " a" << i;
        pla << "\n.ob";
        for (int k = 0; k < outputs; ++k) pla << " y" << k;
        pla << "\n";
        for (int c = 0; c < cubes; ++c) {
            for (int i = 0; i < inputs; ++i) pla << "01-"[rng() % 3];
            pla << ' ';
            for (int k = 0; k < outputs; ++k) pla << (rng() % 2 ? '1' : '0');
            pla << "\n";
        }
        pla << ".e\n";
        std::ofstream(dir + "/a.pla") << pla.str();
        for (const char* strategy : {"", " -S1"}) {
            std::string log = run("cd " + dir + " && " + bin + "/scramtool -s a.pla a.tt1 && " + bin +
                                  "/crelo1 -silent -DPLA" + strategy + " a.tt1 && " + bin +
                                  "/scramtool -d a.tt2 b.pla");
            ASSERT_EQ(log, "") << "round " << round << strategy;
            EXPECT_LE(cube_lines(dir + "/b.pla"), cubes);
            std::string cec = run("cd " + dir + " && berkeley-abc -q 'cec a.pla b.pla'");
            EXPECT_NE(cec.find("Networks are equivalent"), std::string::npos)
                << "round " << round << strategy << ": " << cec;
        }
    }
    run("rm -rf " + dir);
}

}  // namespace
