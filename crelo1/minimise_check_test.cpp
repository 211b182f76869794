// The minimised PLA crelo1 writes, proved equivalent to the PLA it came
// from by an independent checker (Berkeley ABC's cec), when ABC is
// installed: heuristic (-DPLA) and exact (-DPLA -S1) results of random
// multiple-output PLAs without don't cares.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "abc_test.h"

namespace {

using abc_test::abc_equivalent;
using abc_test::have_abc;
using abc_test::program;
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
    abc_test::temp_dir dir;
    ASSERT_FALSE(dir.path().empty());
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
        dir.write("a.pla", pla.str());
        ASSERT_EQ(run({program("scramtool"), "-s", "a.pla", "a.tt1"}, dir.path()).code, 0);
        for (const char* strategy : {"-S0", "-S1"}) {
            const abc_test::run_result r =
                run({program("crelo1"), "-silent", "-DPLA", strategy, "a.tt1"}, dir.path());
            ASSERT_EQ(r.code, 0) << r.output;
            ASSERT_EQ(r.output, "") << "round " << round << strategy;
            ASSERT_EQ(run({program("scramtool"), "-d", "a.tt2", "b.pla"}, dir.path()).code, 0);
            EXPECT_LE(cube_lines(dir.file("b.pla")), cubes);
            std::string log;
            EXPECT_TRUE(abc_equivalent(dir.path(), "a.pla", "b.pla", log))
                << "round " << round << strategy << ": " << log;
        }
    }
}

}  // namespace
