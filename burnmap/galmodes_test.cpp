// Designs on the generic GAL16V8 and GAL20V8 through the whole flow: morvc,
// tabtrim, burnmap (which picks the operating mode's entry), then the JEDEC
// file decoded by jedutil, simulated by burnrun with its vectors, and the
// optimised PLA simulated by tabrun with the same vectors.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "test_workdir.h"

namespace {

namespace fs = std::filesystem;

using burnmap_testing::equations_of;
using burnmap_testing::have_jedutil;
using burnmap_testing::run_captured;
using burnmap_testing::tool_run;

struct flow_case {
    const char* name;
    const char* device;     ///< jedutil's name
    const char* entry;      ///< the mode's library entry burnmap reads
    const char* design;     ///< the MORV-HDL module "m" after its DEVICE line
    const char* vectors;    ///< the module's TEST_VECTORS section
    const char* equations;  ///< jedutil's equations of the JEDEC file
};

// The worked examples of the devices' fuse-map notes first, then designs
// that move pins 23 and 14 and that use feedback and active-low outputs.
// jedutil names iN the inputs, oN combinational outputs, rfN registers.
const flow_case cases[] = {
    {"gal16v8_simple_example", "GAL16V8", "P16V8AS",
     "  i2, i3 PIN 2, 3;\n  o19, o18 PIN 19, 18 ISTYPE 'com';\nEQUATIONS\n  o19 = i2 & i3;\n  o18 "
     "= !o19;\n",
     "TEST_VECTORS ([i2, i3] -> [o19, o18])\n  [0, 0] -> [0, 1];\n  [1, 1] -> [1, 0];\n  [1, 0] -> "
     "[0, 1];\n",
     "/o15 = \no15.oe = vcc\n\n/o16 = \no16.oe = vcc\n\no18 = /o19\no18.oe = vcc\n\no19 = i2 & "
     "i3\no19.oe = vcc\n\n"},
    {"gal16v8_complex_example", "GAL16V8", "P16V8C",
     "  i1, i2, i3, i4, i11 PIN 1, 2, 3, 4, 11;\n  o19, o18 PIN 19, 18 ISTYPE 'com';\nEQUATIONS\n"
     "  o19 = i2 & i3;\n  o18 = i1 & i11;\n  o18.OE = i4;\n",
     "TEST_VECTORS ([i1, i2, i3, i4, i11] -> [o19, o18])\n  [1, 1, 1, 1, 1] -> [1, 1];\n"
     "  [1, 0, 1, 1, 0] -> [0, 0];\n  [1, 1, 1, 0, 1] -> [1, .Z.];\n",
     "o18 = i1 & i11\no18.oe = i4\n\no19 = i2 & i3\no19.oe = vcc\n\n"},
    {"gal16v8_registered_example", "GAL16V8", "P16V8R",
     "  clk, i2, i3 PIN 1, 2, 3;\n  q19, q18 PIN 19, 18 ISTYPE 'reg';\nEQUATIONS\n  q19 := i2 & "
     "i3;\n  q18 := q19;\n",
     "TEST_VECTORS ([clk, i2, i3] -> [q19, q18])\n  [.C., 1, 1] -> [1, .X.];\n  [.C., 0, 0] -> [0, "
     "1];\n"
     "  [.C., 0, 0] -> [0, 0];\n",
     "rf18 := rf19\nrf18.oe = OE\n\nrf19 := i2 & i3\nrf19.oe = OE\n\n"},
    // Without enables or centre-pin inputs this one needs only simple mode,
    // whose columns of pins 1, 23 and 13 are those of complex mode.
    {"gal20v8_complex_example", "GAL20V8", "P20V8AS",
     "  i1, i2, i3, i13, i23 PIN 1, 2, 3, 13, 23;\n  o22, o21 PIN 22, 21 ISTYPE 'com';\nEQUATIONS\n"
     "  o22 = i2 & i3;\n  o21 = i1 & i23 & i13;\n",
     "TEST_VECTORS ([i1, i2, i3, i13, i23] -> [o22, o21])\n  [1, 1, 1, 1, 1] -> [1, 1];\n"
     "  [1, 0, 1, 1, 0] -> [0, 0];\n  [1, 1, 1, 0, 1] -> [1, 0];\n",
     "/o18 = \no18.oe = vcc\n\n/o19 = \no19.oe = vcc\n\no21 = i1 & i13 & i23\no21.oe = vcc\n\n"
     "o22 = i2 & i3\no22.oe = vcc\n\n"},
    {"gal20v8_registered_example", "GAL20V8", "P20V8R",
     "  clk, i2, i14, i23 PIN 1, 2, 14, 23;\n  q22 PIN 22 ISTYPE 'reg';\nEQUATIONS\n  q22 := i2 & "
     "i23 & i14;\n",
     "TEST_VECTORS ([clk, i2, i14, i23] -> q22)\n  [.C., 1, 1, 1] -> 1;\n  [.C., 1, 0, 1] -> 0;\n"
     "  [.C., 1, 1, 1] -> 1;\n",
     "rf22 := i2 & i14 & i23\nrf22.oe = OE\n\n"},
    // Pin 23 on columns 6/7 and pin 14 on 34/35 ...
    {"gal20v8_pins_23_14_complex", "GAL20V8", "P20V8C",
     "  i2, i14, i23 PIN 2, 14, 23;\n  y21 PIN 21 ISTYPE 'com';\nEQUATIONS\n  y21 = i23 & !i14;\n  "
     "y21.OE = i2;\n",
     "TEST_VECTORS ([i2, i14, i23] -> y21)\n  [1, 0, 1] -> 1;\n  [1, 1, 1] -> 0;\n  [0, 0, 1] -> "
     ".Z.;\n",
     "o21 = /i14 & i23\no21.oe = i2\n\n"},
    // ... and on 2/3 and 38/39 in registered mode, beside a combinational
    // cell with its enable term.
    {"gal20v8_pins_23_14_registered", "GAL20V8", "P20V8R",
     "  clk, i2, i14, i23 PIN 1, 2, 14, 23;\n  q21 PIN 21 ISTYPE 'reg';\n  y16 PIN 16 ISTYPE "
     "'com';\n"
     "EQUATIONS\n  q21 := i23 & !i14;\n  y16 = i23 # i14;\n  y16.OE = i2;\n",
     "TEST_VECTORS ([clk, i2, i14, i23] -> [q21, y16])\n  [.C., 1, 0, 1] -> [1, 1];\n"
     "  [.C., 1, 1, 1] -> [0, 1];\n  [.C., 0, 0, 0] -> [0, .Z.];\n",
     "/o16 = /i14 & /i23\no16.oe = i2\n\nrf21 := /i14 & i23\nrf21.oe = OE\n\n"},
    // An inverted and a buffered register, each reading its own .Q and the
    // other's pin: a counts 0 1 0, b takes b xor a. The inverted cell's
    // feedback is its pin's level, the complement of its .Q.
    {"gal16v8_registered_feedback", "GAL16V8", "P16V8R",
     "  clk, rst PIN 1, 2;\n  a PIN 19 ISTYPE 'reg, invert';\n  b PIN 18 ISTYPE 'reg, "
     "buffer';\nEQUATIONS\n"
     "  [a, b].C = clk;\n  a := a.Q & !b.FB & !rst;\n  b := (b.Q & !a.FB # !b.Q & a.FB) & !rst;\n",
     "TEST_VECTORS ([clk, rst] -> [a, b])\n  [.C., 1] -> [0, 0];\n  [.C., 0] -> [1, 0];\n  [.C., "
     "0] -> [0, 1];\n",
     "rf18 := /i2 & /rf18 & rf19 +\n        /i2 & rf18 & /rf19\nrf18.oe = OE\n\n/rf19 := i2 +\n    "
     "     rf18 +\n         rf19\n"
     "rf19.oe = OE\n\n"},
    {"gal20v8_registered_feedback", "GAL20V8", "P20V8R",
     "  clk, rst PIN 1, 2;\n  a PIN 22 ISTYPE 'reg, invert';\n  b PIN 21 ISTYPE 'reg, "
     "buffer';\nEQUATIONS\n"
     "  [a, b].C = clk;\n  a := a.Q & !b.FB & !rst;\n  b := (b.Q & !a.FB # !b.Q & a.FB) & !rst;\n",
     "TEST_VECTORS ([clk, rst] -> [a, b])\n  [.C., 1] -> [0, 0];\n  [.C., 0] -> [1, 0];\n  [.C., "
     "0] -> [0, 1];\n",
     "rf21 := /i2 & /rf21 & rf22 +\n        /i2 & rf21 & /rf22\nrf21.oe = OE\n\n/rf22 := i2 +\n    "
     "     rf21 +\n         rf22\n"
     "rf22.oe = OE\n\n"},
    // An active-low output on end pin 12, read back by pin 13.
    {"gal16v8_simple_feedback", "GAL16V8", "P16V8AS",
     "  a, b, c PIN 2, 3, 4;\n  o12 PIN 12 ISTYPE 'com, neg';\n  o13 PIN 13 ISTYPE "
     "'com';\nEQUATIONS\n"
     "  o12 = a # b;\n  o13 = o12 & c;\n",
     "TEST_VECTORS ([a, b, c] -> [o12, o13])\n  [0, 0, 1] -> [0, 0];\n  [1, 0, 1] -> [1, 1];\n"
     "  [0, 1, 0] -> [1, 0];\n",
     "/o12 = /i2 & /i3\no12.oe = vcc\n\no13 = i4 & o12\no13.oe = vcc\n\n/o15 = \no15.oe = vcc\n\n"
     "/o16 = \no16.oe = vcc\n\n"},
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class flow : public testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<test_workdir>(
            std::string("burnmap-gal-") +
            testing::UnitTest::GetInstance()->current_test_info()->name());
        dir_ = work_->path();
    }
    void TearDown() override { work_.reset(); }
    static std::string bin(const char* program) { return suite_program(program); }

    // Compiles and optimises the case's design into m.tt2 with m.tmv.
    void compile(const flow_case& c, const std::string& device) {
        std::ofstream(dir_ / "design.mrv")
            << "MODULE m\nTITLE '" << c.name << "'\n  chip DEVICE '" << device << "';\n"
            << c.design << c.vectors << "END m\n";
        const tool_run m = run_captured({bin("morvc"), "design"});
        ASSERT_EQ(m.code, 0) << m.output;
        const tool_run t = run_captured({bin("tabtrim"), "m.tt1"});
        ASSERT_EQ(t.code, 0) << t.output;
    }

    std::unique_ptr<test_workdir> work_;
    fs::path dir_;
};

void PrintTo(const flow_case& c, std::ostream* os) { *os << c.name; }

class galmodes : public flow, public testing::WithParamInterface<flow_case> {};
class galmodes_signature : public flow {};

TEST_P(galmodes, mode_entry_fuse_map_and_vectors) {
    const flow_case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(compile(c, std::string("P") + (c.device + 3)));
    const tool_run map = run_captured({bin("burnmap"), "m.tt2", "-o", "m"});
    ASSERT_EQ(map.code, 0) << map.output;
    EXPECT_NE(map.output.find(std::string("Device: '") + c.entry + "'\n"), std::string::npos)
        << map.output;
    EXPECT_NE(map.output.find("3 vectors loaded"), std::string::npos) << map.output;

    if (have_jedutil()) {
        const tool_run view = run_captured({"jedutil", "-view", "m.jed", c.device});
        EXPECT_EQ(view.code, 0) << view.output;
        EXPECT_EQ(equations_of(view.output), c.equations) << view.output;
    }
    const tool_run fuse_sim = run_captured({bin("burnrun"), "m"});
    EXPECT_EQ(fuse_sim.code, 0) << fuse_sim.output;
    EXPECT_NE(slurp("m.sim").find("3 out of 3 vectors passed."), std::string::npos)
        << slurp("m.sim");
    const tool_run pla_sim = run_captured({bin("tabrun"), "m.tt2", "-ivector", "m"});
    EXPECT_EQ(pla_sim.code, 0) << pla_sim.output;
    EXPECT_NE(slurp("m.sm2").find("3 out of 3 vectors passed."), std::string::npos)
        << slurp("m.sm2");
}

// A signature from -ues goes into the signature fuses (most significant
// bit first) and the file still passes jedutil's checksums.
TEST_F(galmodes_signature, ues_text_in_the_signature_fuses) {
    ASSERT_NO_FATAL_FAILURE(compile(cases[2], "P16V8"));
    const tool_run map = run_captured({bin("burnmap"), "m.tt2", "-o", "m", "-ues", "AB"});
    ASSERT_EQ(map.code, 0) << map.output;
    const std::string file = slurp("m.jed");
    EXPECT_NE(file.find("L2056 0100000101000010" + std::string(48, '0') + "*"), std::string::npos)
        << file;
    if (!have_jedutil()) GTEST_SKIP() << "jedutil (mame-tools) is not installed";
    const tool_run view = run_captured({"jedutil", "-view", "m.jed", "GAL16V8"});
    EXPECT_EQ(view.code, 0) << view.output;
    EXPECT_EQ(equations_of(view.output), cases[2].equations);
}

INSTANTIATE_TEST_SUITE_P(designs, galmodes, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<flow_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
