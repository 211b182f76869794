// The minimised PLA crelo1 writes, proved equivalent to the PLA it came
// from by an independent checker (Berkeley ABC's cec), when ABC is
// installed: heuristic (-DPLA) and exact (-DPLA -S1) results, the phase
// assignment under the phase it chose, and both covers of the per-output
// minimisation, of random multiple-output PLAs without don't cares.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "abc_test.h"

namespace {

using abc_test::abc_equivalent;
using abc_test::have_abc;
using abc_test::program;
using abc_test::run;

// The number of cube lines of a plain PLA text.
int cube_lines(const std::string& path) {
    // An unreadable file counts as 0 cubes, because the first getline fails.
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '.' && line[0] != '#') ++n;
    return n;
}

// Each round writes a random PLA, encodes it to a.tt1 with scramtool, minimises that into a.tt2,
// decodes the result to b.pla and has ABC compare b.pla with the text first written. Comparing
// against a.pla and not a.tt1 puts both conversions under test too.
TEST(minimised_pla, is_equivalent_to_its_input) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    abc_test::temp_dir dir;
    // Stops here when there is no directory to run the programs in.
    ASSERT_FALSE(dir.path().empty());
    std::mt19937 rng(43);
    for (int round = 0; round < 6; ++round) {
        // The sizes grow together: round 0 has 4 inputs, 1 output and 8 cubes, round 5 has 9
        // inputs, 2 outputs and 28 cubes.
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
            // Checked before decoding, since after a failed run a.tt2 could still be the result of
            // the previous strategy.
            ASSERT_EQ(r.code, 0) << r.output;
            ASSERT_EQ(r.output, "") << "round " << round << strategy;
            ASSERT_EQ(run({program("scramtool"), "-d", "a.tt2", "b.pla"}, dir.path()).code, 0);
            // The drawn cubes are themselves a cover, so a minimised one must not need more.
            EXPECT_LE(cube_lines(dir.file("b.pla")), cubes);
            std::string log;
            EXPECT_TRUE(abc_equivalent(dir.path(), "a.pla", "b.pla", log))
                << "round " << round << strategy << ": " << log;
        }
    }
}

// A random PLA of single-output and shared cubes, as rows of characters.
struct random_pla {
    int inputs = 0;
    int outputs = 0;
    // in[c] and out[c] are the two halves of cube c: one character per input, one per output.
    std::vector<std::string> in;
    std::vector<std::string> out;

    random_pla(std::mt19937& rng, int n, int m, int cubes) : inputs(n), outputs(m) {
        for (int c = 0; c < cubes; ++c) {
            std::string i;
            std::string o;
            // A dash comes up half the time, so the cubes are large and overlap often.
            for (int v = 0; v < n; ++v) i += "01--"[rng() % 4];
            for (int k = 0; k < m; ++k) o += rng() % 2 != 0 ? '1' : '0';
            in.push_back(i);
            out.push_back(o);
        }
    }
    // Output k at the point x, as the OR of the cubes that have a '1' for k. Bit v of x is input
    // v, so the leftmost character is the lowest bit: cube "1-0" holds at x = 1 but not at x = 5,
    // where input 2 is 1.
    [[nodiscard]] bool value(unsigned x, int k) const {
        for (std::size_t c = 0; c < in.size(); ++c) {
            if (out[c][static_cast<std::size_t>(k)] != '1') continue;
            bool holds = true;
            for (int v = 0; v < inputs && holds; ++v) {
                const char ch = in[c][static_cast<std::size_t>(v)];
                holds = ch == '-' || ch - '0' == static_cast<int>((x >> v) & 1u);
            }
            if (holds) return true;
        }
        return false;
    }
    [[nodiscard]] std::string header() const {
        std::ostringstream s;
        s << ".i " << inputs << "\n.o " << outputs << "\n";
        return s.str();
    }
    [[nodiscard]] std::string text() const {
        std::string t = header();
        for (std::size_t c = 0; c < in.size(); ++c) t += in[c] + " " + out[c] + "\n";
        return t + ".e\n";
    }
    // The truth table with output k complemented where negative[k].
    [[nodiscard]] std::string table(const std::vector<bool>& negative) const {
        // One line for each of the 2^inputs points, with the inputs written lowest bit first to
        // agree with value(). The != below acts as an exclusive or: a function value of 1 is
        // written as '0' where negative[k] is set.
        std::string t = header();
        for (unsigned x = 0; x < (1u << inputs); ++x) {
            for (int v = 0; v < inputs; ++v) t += static_cast<char>('0' + ((x >> v) & 1u));
            t += ' ';
            for (int k = 0; k < outputs; ++k)
                t += value(x, k) != negative[static_cast<std::size_t>(k)] ? '1' : '0';
            t += '\n';
        }
        return t + ".e\n";
    }
};

// The cube lines of a plain PLA text whose output characters are `mark`,
// as a type-f PLA: `mark` becomes '1', everything else '0'.
std::string rows_marked(const std::string& text, char mark, const std::string& header) {
    // With mark '0' the line "01 10" becomes "01 01", and "01 11" is dropped because no output
    // carries the mark.
    std::istringstream in(text);
    std::string out = header;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '.' || line[0] == '#') continue;
        // The first blank separates the input part from the output part.
        const std::size_t blank = line.find(' ');
        std::string outputs = line.substr(blank + 1);
        bool any = false;
        for (char& c : outputs) {
            // Must look at the character before the next line overwrites it.
            any = any || c == mark;
            c = c == mark ? '1' : '0';
        }
        if (any) out += line.substr(0, blank) + " " + outputs + "\n";
    }
    return out + ".e\n";
}

// The "#.phase" characters of a plain PLA text (none: every output positive).
std::vector<bool> negative_outputs(const std::string& text, int outputs) {
    std::vector<bool> negative(static_cast<std::size_t>(outputs), false);
    // The marker is 8 characters long, so at + 8 is the phase of output 0: "#.phase 10" gives
    // false, true. At least `outputs` characters must follow it.
    const std::size_t at = text.find("#.phase ");
    if (at == std::string::npos) return negative;
    for (int k = 0; k < outputs; ++k)
        negative[static_cast<std::size_t>(k)] = text[at + 8 + static_cast<std::size_t>(k)] == '0';
    return negative;
}

// An output with negative phase is written complemented, so the result cannot be compared with
// a.pla directly. The phase is read back from b.pla, and the truth table with the same outputs
// complemented serves as the reference.
TEST(phase_assigned_pla, is_equivalent_to_its_input_under_its_phase) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    abc_test::temp_dir dir;
    std::mt19937 rng(47);
    int negatives = 0;
    for (int round = 0; round < 8; ++round) {
        // From 4 inputs, 2 outputs and 6 cubes in round 0 to 7 inputs, 3 outputs and 20 cubes in
        // round 7. At most 7 inputs keep the full truth table to 128 lines.
        const random_pla pla(rng, 4 + round % 4, 2 + round % 3, 6 + 2 * round);
        dir.write("a.pla", pla.text());
        ASSERT_EQ(run({program("scramtool"), "-s", "a.pla", "a.tt1"}, dir.path()).code, 0);
        for (const char* strategy : {"-S0", "-S1"}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " " << strategy);
            const abc_test::run_result r =
                run({program("crelo1"), "-silent", "-Dopo", strategy, "a.tt1"}, dir.path());
            ASSERT_EQ(r.code, 0) << r.output;
            ASSERT_EQ(run({program("scramtool"), "-d", "a.tt2", "b.pla"}, dir.path()).code, 0);
            const std::vector<bool> negative = negative_outputs(dir.read("b.pla"), pla.outputs);
            for (bool n : negative) negatives += n ? 1 : 0;
            const std::string table = pla.table(negative);
            // With no point marked '1', rows_marked drops every line and leaves just the end line,
            // which is what the comparison asks for.
            if (cube_lines(dir.file("b.pla")) == 0) {
                // ABC reads no PLA without cubes: the function must be 0.
                EXPECT_EQ(rows_marked(table, '1', ""), ".e\n");
                continue;
            }
            dir.write("t.pla", table);
            std::string log;
            EXPECT_TRUE(abc_equivalent(dir.path(), "t.pla", "b.pla", log)) << log;
        }
    }
    // Guards the test itself: if no run chose a negative phase, the complemented case would not
    // have been exercised.
    EXPECT_GT(negatives, 0);
}

// Checks the cover of the functions alone first, then a result holding the covers of the functions
// and of their complements, which is split in two and compared part by part.
TEST(per_output_pla, both_covers_are_equivalent_to_their_functions) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    abc_test::temp_dir dir;
    std::mt19937 rng(53);
    for (int round = 0; round < 6; ++round) {
        const random_pla pla(rng, 4 + round % 4, 1 + round % 3, 6 + 2 * round);
        const std::vector<bool> positive(static_cast<std::size_t>(pla.outputs), false);
        const std::vector<bool> negative(static_cast<std::size_t>(pla.outputs), true);
        dir.write("a.pla", pla.text());
        // With every output complemented, n.pla is the reference for the cover of the zeros.
        dir.write("n.pla", pla.table(negative));
        ASSERT_EQ(run({program("scramtool"), "-s", "a.pla", "a.tt1"}, dir.path()).code, 0);
        for (const char* strategy : {"-S0", "-S1", "-S2"}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " " << strategy);
            std::string log;
            abc_test::run_result r =
                run({program("crelo1"), "-silent", "-Dsof", strategy, "a.tt1"}, dir.path());
            ASSERT_EQ(r.code, 0) << r.output;
            // Has to be decoded before the second run, whose result takes the same name a.tt2.
            ASSERT_EQ(run({program("scramtool"), "-d", "a.tt2", "b.pla"}, dir.path()).code, 0);
            EXPECT_TRUE(abc_equivalent(dir.path(), "a.pla", "b.pla", log)) << log;
            r = run({program("crelo1"), "-silent", "-Dsofr", "-ofr", strategy, "a.tt1"},
                    dir.path());
            ASSERT_EQ(r.code, 0) << r.output;
            ASSERT_EQ(run({program("scramtool"), "-d", "a.tt2", "c.pla"}, dir.path()).code, 0);
            const std::string both = dir.read("c.pla");
            // A '1' puts a cube in the cover of that output and a '0' in the cover of its
            // complement. A cube with both marks, such as outputs "10", goes into both files: as
            // "10" in on.pla and as "01" in off.pla.
            dir.write("on.pla", rows_marked(both, '1', pla.header()));
            dir.write("off.pla", rows_marked(both, '0', pla.header()));
            EXPECT_TRUE(abc_equivalent(dir.path(), "a.pla", "on.pla", log)) << log;
            EXPECT_TRUE(abc_equivalent(dir.path(), "n.pla", "off.pla", log)) << log;
        }
    }
}

}  // namespace
