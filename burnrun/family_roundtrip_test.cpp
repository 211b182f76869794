// Round trips on the test devices whose cells lend product terms to each
// other: a design with test vectors, optimised by tabtrim, simulated by
// tabrun from its .tt2 and mapped by burnmap onto the device, and the fuse
// map simulated by burnrun. burnmap's term-type fix-ups and burnrun's model
// of the steering fuses describe the device separately; both simulators
// passing every vector checks that they agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"
#include "test_support.h"
#include "test_workdir.h"

namespace {

namespace fs = std::filesystem;

using burnrun_testing::slurp;

// Minterms of the five inputs a (bit 4) to e (bit 0) of even parity: no
// two are neighbours, so that a sum of them stays one term per minterm.
constexpr int even[] = {0, 3, 5, 6, 9, 10, 12, 15, 17, 18, 20, 23, 24, 27, 29, 30};

struct output_case {
    int pin;
    int terms;        // terms of the sum (of the first XOR operand)
    int operand;      // terms of the .X2 operand; 0: not an XOR output
    int first;        // its first minterm's place in the list; -1: its own place
    int negated = 0;  // the XOR operand written complemented: 1 the first, 2 the second
};

struct device_case {
    const char* name;    // test name
    const char* device;  // the device's file name
    const char* title;   // a title that is not the file's name (burnrun is told the file)
    const char* inputs;  // the pins of a to e
    std::vector<output_case> outputs;
    bool choose = false;  // tabtrim chooses the polarities (and keeps both sets)
};

// Fewer, as many and more terms than a cell's own group holds.
const device_case cases[] = {
    // Rows of a pair shared: 3 + 5 of 8, and all 8 with the partner unused.
    {"share", "tshare", nullptr, "1, 2, 3, 4, 5", {{19, 3, 0, -1}, {18, 5, 0, -1}, {17, 8, 0, -1}}},
    // Second group of its own (19, 16), the neighbour's (17 from 18), one
    // group (15), the own second group as the XOR operand (16).
    {"pxor",
     "tpxor",
     nullptr,
     "1, 2, 3, 4, 5",
     {{19, 6, 0, -1}, {17, 7, 0, -1}, {16, 3, 2, -1}, {15, 4, 0, -1}}},
    // The neighbour's group joined (19 from 18), and as the XOR operand on
    // an even pin index (17 from 16).
    {"por", "tpor", nullptr, "1, 2, 3, 4, 5", {{19, 7, 0, -1}, {17, 3, 4, -1}}},
    // The neighbour's terms added (19 from 18), own terms only (16).
    {"join", "tjoin", "P750", "1, 2, 3, 4, 5", {{19, 7, 0, -1}, {16, 3, 0, -1}, {17, 4, 0, -1}}},
    // The neighbour's whole sum joined: two of 19's six terms are 18's.
    {"join_sum", "tjoin", "P750", "1, 2, 3, 4, 5", {{19, 6, 0, 0}, {18, 2, 0, 4}}},
    // Cells of one group each, with and without a switch (which the
    // mapping sets to leave the neighbour's second group alone).
    {"elect",
     "telect",
     nullptr,
     "1, 2, 3, 4, 5",
     {{19, 4, 0, -1}, {18, 3, 0, -1}, {17, 4, 0, -1}, {16, 2, 0, -1}}},
    // Both own groups: 19 and 18 (whose switch reads inverted) with no
    // neighbour, 16 with its neighbour 17's second group left to 17.
    {"elect_two_groups",
     "telect",
     nullptr,
     "1, 2, 3, 4, 5",
     {{19, 5, 0, -1}, {18, 8, 0, -1}, {17, 3, 0, -1}, {16, 7, 0, -1}}},
    // A third group: 16 takes 17's second, and 17 keeps its first.
    {"elect_borrowed",
     "telect",
     nullptr,
     "1, 2, 3, 4, 5",
     {{16, 11, 0, -1}, {17, 4, 0, -1}, {19, 8, 0, -1}}},
    // The ring of 4-term clusters: one cluster of its own (13, 15, 18),
    // its neighbour's and its own (14), three (19 of 10 terms).
    // Active-low XOR cells of two 2-term groups from the enable term on:
    // each pair fits with one operand programmed complemented.
    {"p20xv",
     "tp20xv",
     "P20XV test device",
     "1, 2, 3, 4, 5",
     {{19, 2, 2, -1, 2}, {16, 2, 1, -1, 1}, {21, 1, 2, -1, 2}},
     true},
    {"ring",
     "t5ac312",
     "E5AC312",
     "2, 3, 4, 5, 6",
     {{13, 3, 0, -1}, {14, 6, 0, -1}, {15, 2, 0, -1}, {19, 10, 0, -1}, {18, 4, 0, -1}}},
};

std::string term(int m) {
    std::string s;
    const char names[] = "abcde";
    for (int bit = 0; bit < 5; ++bit) {
        if (!s.empty()) s += " & ";
        if ((m >> (4 - bit) & 1) == 0) s += "!";
        s += names[bit];
    }
    return s;
}

// The sum of `count` minterms from the list, starting at `first`.
std::string sum(int first, int count) {
    std::string s;
    for (int k = 0; k < count; ++k) {
        if (k > 0) s += "\n      # ";
        s += "(" + term(even[(first + k) % 16]) + ")";
    }
    return s;
}

bool holds(int first, int count, int v) {
    for (int k = 0; k < count; ++k) {
        if (even[(first + k) % 16] == v) return true;
    }
    return false;
}

// Each output takes its minterms from its own place in the list, unless
// it names one.
int first_of(const std::vector<output_case>& outputs, std::size_t k) {
    return outputs[k].first >= 0 ? outputs[k].first : static_cast<int>(5 * k);
}

std::string design(const device_case& c) {
    std::string s = "MODULE fam\nTITLE 'family round trip'\n  chip DEVICE '" +
                    std::string(c.device) + "';\n  a, b, c, d, e PIN " + c.inputs + ";\n";
    std::string names, eqns;
    for (std::size_t k = 0; k < c.outputs.size(); ++k) {
        const output_case& o = c.outputs[k];
        const std::string n = "o" + std::to_string(o.pin);
        // An XOR output keeps its two operands (.X1, .X2) only so declared.
        s += "  " + n + " PIN " + std::to_string(o.pin) + (o.operand > 0 ? " ISTYPE 'xor'" : "") +
             ";\n";
        names += (names.empty() ? "" : ", ") + n;
        eqns += "  " + n + " = ";
        if (o.operand > 0) {
            eqns += std::string(o.negated == 1 ? "!" : "") + "(" +
                    sum(first_of(c.outputs, k), o.terms) + ") $ " + (o.negated == 2 ? "!" : "") +
                    "(" + sum(first_of(c.outputs, k) + o.terms, o.operand) + ");\n";
        } else {
            eqns += sum(first_of(c.outputs, k), o.terms) + ";\n";
        }
    }
    s += "EQUATIONS\n" + eqns + "TEST_VECTORS ([a, b, c, d, e] -> [" + names + "])\n";
    for (int v = 0; v < 32; ++v) {
        s += "  [";
        for (int bit = 4; bit >= 0; --bit)
            s += std::string(bit < 4 ? ", " : "") + ((v >> bit & 1) ? "1" : "0");
        s += "] -> [";
        for (std::size_t k = 0; k < c.outputs.size(); ++k) {
            const output_case& o = c.outputs[k];
            bool y = holds(first_of(c.outputs, k), o.terms, v);
            if (o.operand > 0) {
                y = y != holds(first_of(c.outputs, k) + o.terms, o.operand, v);
                if (o.negated != 0) y = !y;
            }
            s += std::string(k > 0 ? ", " : "") + (y ? "1" : "0");
        }
        s += "];\n";
    }
    return s + "END fam\n";
}

int run(const std::vector<std::string>& argv) {
    const platform_child_result r = platform_run(argv);
    return r.ended == platform_child_result::how::exited ? r.code : -1;
}

// The case's design compiled by morvc and optimised by tabtrim into fam.tt2.
void compile_and_trim(const device_case& c, const fs::path& dir) {
    std::ofstream(dir / "design.mrv") << design(c);
    ASSERT_EQ(run({suite_program("morvc"), "design", "-silent", "-errlog", "morvc.err"}), 0)
        << slurp("morvc.err");
    bool xor_output = false;
    for (const output_case& o : c.outputs) xor_output = xor_output || o.operand > 0;
    if (xor_output) {
        ASSERT_EQ(run({suite_program("scramtool"), "-d", "fam.tt1", "plain.tt1"}), 0);
        EXPECT_NE(slurp("plain.tt1").find(".X2"), std::string::npos) << slurp("plain.tt1");
    }
    // The polarities stay as written, the counts above being '1' terms,
    // unless the case has tabtrim choose them.
    ASSERT_EQ(run({suite_program("tabtrim"), "fam.tt1", "-reduce", "bypin",
                   c.choose ? "choose" : "fixed", "-silent", "-errlog", "tabtrim.err"}),
              0)
        << slurp("tabtrim.err");
}

void PrintTo(const device_case& c, std::ostream* os) { *os << c.name; }

class family_roundtrip : public testing::TestWithParam<device_case> {
protected:
    void SetUp() override {
        work_ = std::make_unique<test_workdir>(std::string("burnrun-fam-") + GetParam().name);
    }
    void TearDown() override { work_.reset(); }
    std::unique_ptr<test_workdir> work_;
};

TEST_P(family_roundtrip, both_simulators_pass_the_vectors) {
    const device_case& c = GetParam();
    compile_and_trim(c, work_->path());
    if (HasFatalFailure()) return;
    EXPECT_EQ(run({suite_program("tabrun"), "fam.tt2", "-silent", "-errlog", "tabrun.err"}), 0)
        << slurp("tabrun.err");
    EXPECT_NE(slurp("fam.sm2").find("32 out of 32 vectors passed."), std::string::npos)
        << slurp("fam.sm2");
    ASSERT_EQ(run({suite_program("burnmap"), "fam.tt2", "-o", "fam", "-silent", "-errlog",
                   "burnmap.err"}),
              0)
        << slurp("burnmap.err");
    ASSERT_TRUE(fs::exists("fam.jed"));
    // A title that is not the device file's name: burnrun is told the file.
    std::vector<std::string> burnrun = {suite_program("burnrun"), "fam", "-silent", "-errlog",
                                        "burnrun.err"};
    if (c.title != nullptr) burnrun.insert(burnrun.end(), {"-device", c.device});
    EXPECT_EQ(run(burnrun), 0) << slurp("burnrun.err");
    EXPECT_NE(slurp("fam.sim").find("32 out of 32 vectors passed."), std::string::npos)
        << slurp("fam.sim") << slurp("fam.jed");
}

// An XOR pair on an active-low cell whose operands fit its groups only as
// written, not with one of them complemented: burnmap refuses it rather
// than mapping the pin's complement.
TEST(family_roundtrip_refused, p20xv_pair_in_neither_polarity) {
    const test_workdir work("burnrun-fam-p20xv-refused");
    const device_case c{"p20xv_refused", "tp20xv",         "P20XV test device",
                        "1, 2, 3, 4, 5", {{19, 2, 2, -1}}, true};
    compile_and_trim(c, work.path());
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(run({suite_program("burnmap"), "fam.tt2", "-o", "fam", "-silent", "-errlog",
                   "burnmap.err"}),
              1);
    EXPECT_NE(slurp("burnmap.err")
                  .find("Logical Error 5044: 3 too many terms used for output o19 pin 19"),
              std::string::npos)
        << slurp("burnmap.err");
    EXPECT_FALSE(fs::exists("fam.jed"));
}

INSTANTIATE_TEST_SUITE_P(term_types, family_roundtrip, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<device_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
