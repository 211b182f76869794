// Round trips through the whole flow on every real device: a design
// compiled by morvc, mapped by burnmap with its vectors into a JEDEC file,
// and that file simulated by burnrun against the vectors it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"
#include "test_support.h"
#include "test_workdir.h"

namespace {

namespace fs = std::filesystem;

using burnrun_testing::slurp;

struct device_case {
    const char* device;
    int comb_pin;  // 0: none
    int reg_pin;   // 0: none
};

constexpr device_case devices[] = {
    {"P16L8", 19, 0},  {"P16R4", 19, 17}, {"P16R6", 19, 17}, {"P16R8", 0, 17},   {"P20L8", 22, 0},
    {"P20R4", 22, 19}, {"P20R6", 22, 19}, {"P20R8", 0, 19},  {"P22V10", 23, 14}, {"G22V10", 23, 14},
};

// y = a & b and q := a # b, on the pins the device has.
std::string design(const device_case& c) {
    std::string s =
        "MODULE rt\nTITLE 'round trip'\n  chip DEVICE '" + std::string(c.device) + "';\n";
    if (c.reg_pin != 0) s += "  clk PIN 1;\n";
    s += "  a, b PIN 2, 3;\n";
    if (c.comb_pin != 0) s += "  y PIN " + std::to_string(c.comb_pin) + " ISTYPE 'com';\n";
    if (c.reg_pin != 0) s += "  q PIN " + std::to_string(c.reg_pin) + " ISTYPE 'reg';\n";
    s += "EQUATIONS\n";
    if (c.comb_pin != 0) s += "  y = a & b;\n";
    if (c.reg_pin != 0) s += "  q := a # b;\n";
    return s + "END rt\n";
}

// Four vectors; `wrong` flips the expected value of the first output in
// the first vector.
std::string vectors(const device_case& c, bool wrong) {
    const bool reg = c.reg_pin != 0;
    const bool comb = c.comb_pin != 0;
    std::string s = "S" + std::to_string((reg ? 2 : 0) + 2 + (comb ? 1 : 0)) + "; " +
                    (reg ? "clk " : "") + "a b ->" + (comb ? " y" : "") + (reg ? " q" : "") +
                    " $\n";
    const struct {
        const char* in;
        char y, q;
    } rows[] = {{"C11", '1', '1'}, {"C00", '0', '0'}, {"010", '0', '0'}, {"C10", '0', '1'}};
    bool first = true;
    for (const auto& r : rows) {
        s += std::string(reg ? r.in : r.in + 1) + " ->";
        char y = r.y;
        char q = r.q;
        if (first && wrong) (comb ? y : q) = comb ? (y == '1' ? '0' : '1') : (q == '1' ? '0' : '1');
        first = false;
        if (comb) s += std::string(" ") + y;
        if (reg) s += std::string(" ") + q;
        s += ";\n";
    }
    return s + "$\n";
}

int run(const std::vector<std::string>& argv) {
    const platform_child_result r = platform_run(argv);
    return r.ended == platform_child_result::how::exited ? r.code : -1;
}

void PrintTo(const device_case& c, std::ostream* os) { *os << c.device; }

class roundtrip : public testing::TestWithParam<device_case> {
protected:
    void SetUp() override {
        work_ = std::make_unique<test_workdir>(std::string("burnrun-rt-") + GetParam().device);
        dir_ = work_->path();
    }
    void TearDown() override { work_.reset(); }
    static std::string bin(const char* program) { return suite_program(program); }

    std::unique_ptr<test_workdir> work_;
    fs::path dir_;
};

TEST_P(roundtrip, burnmaps_fuse_map_simulates_against_the_vectors) {
    const device_case& c = GetParam();
    std::ofstream(dir_ / "design.mrv") << design(c);
    std::ofstream(dir_ / "vec.tmv") << vectors(c, false);
    std::ofstream(dir_ / "wrong.tmv") << vectors(c, true);
    ASSERT_EQ(run({bin("morvc"), "design", "-silent", "-errlog", "morvc.err"}), 0)
        << slurp("morvc.err");
    // The vectors travel in the JEDEC file, and burnrun takes them from there.
    ASSERT_EQ(run({bin("burnmap"), "rt.tt1", "-o", "rt", "-ivector", "vec", "-silent", "-errlog",
                   "burnmap.err"}),
              0)
        << slurp("burnmap.err");
    ASSERT_TRUE(fs::exists("rt.jed"));
    EXPECT_NE(slurp("rt.jed").find("QV4*"), std::string::npos) << slurp("rt.jed");
    EXPECT_EQ(run({bin("burnrun"), "rt", "-silent", "-errlog", "burnrun.err"}), 0)
        << slurp("burnrun.err");
    EXPECT_NE(slurp("rt.sim").find("4 out of 4 vectors passed."), std::string::npos)
        << slurp("rt.sim");

    // A wrong vector stored in the file fails with its mismatch line.
    ASSERT_EQ(run({bin("burnmap"), "rt.tt1", "-o", "wrong", "-ivector", "wrong", "-silent",
                   "-errlog", "wrong.err"}),
              0)
        << slurp("wrong.err");
    EXPECT_EQ(run({bin("burnrun"), "wrong", "-silent", "-errlog", "wrong.err"}), 1);
    const std::string report = slurp("wrong.sim");
    EXPECT_NE(report.find("' found  '"), std::string::npos) << report;
    EXPECT_NE(report.find("3 out of 4 vectors passed."), std::string::npos) << report;
}

// burnmap and burnrun agree on the vectors a JEDEC file holds: 3,000
// vectors on a 24-pin device travel whole, and one vector more than the
// limit of both is refused by each, as a vector file and as a QV field.
TEST(roundtrip_vectors, both_programs_take_the_same_number_of_vectors) {
    test_workdir work("burnrun-rt-vectors");
    const device_case& c = devices[8];  // P22V10
    std::ofstream(work.path() / "design.mrv") << design(c);
    ASSERT_EQ(run({suite_program("morvc"), "design", "-silent", "-errlog", "morvc.err"}), 0)
        << slurp("morvc.err");
    auto vector_file = [&](const char* name, int count) {
        std::ofstream out(work.path() / name);
        out << "S5; clk a b -> y q $\n";
        for (int k = 0; k < count; ++k) out << (k % 2 == 0 ? "C11->11;\n" : "C00->00;\n");
        out << "$\n";
    };
    vector_file("many.tmv", 3000);
    ASSERT_EQ(run({suite_program("burnmap"), "rt.tt1", "-o", "rt", "-ivector", "many", "-silent",
                   "-errlog", "burnmap.err"}),
              0)
        << slurp("burnmap.err");
    std::string jed = slurp("rt.jed");
    ASSERT_NE(jed.find("QV3000*"), std::string::npos);
    EXPECT_EQ(run({suite_program("burnrun"), "rt", "-silent", "-errlog", "burnrun.err"}), 0)
        << slurp("burnrun.err");
    EXPECT_NE(slurp("rt.sim").find("3000 out of 3000 vectors passed."), std::string::npos);

    const std::string limit = std::to_string(65535);
    vector_file("over.tmv", 65536);
    EXPECT_EQ(run({suite_program("burnmap"), "rt.tt1", "-o", "over", "-ivector", "over", "-silent",
                   "-errlog", "over.err"}),
              2);
    EXPECT_NE(slurp("over.err")
                  .find("Fatal Error 5118: 65536 test vectors in over.tmv, a JEDEC "
                        "file takes at most " +
                        limit),
              std::string::npos)
        << slurp("over.err");
    EXPECT_FALSE(fs::exists("over.jed"));
    jed.replace(jed.find("QV3000*"), 7, "QV65536*");
    std::ofstream("qv.jed", std::ios::binary) << jed;
    EXPECT_EQ(run({suite_program("burnrun"), "qv", "-silent", "-errlog", "qv.err"}), 2);
    EXPECT_NE(slurp("qv.err").find("Fatal Error 6111: QV value '65536' is too large, '" + limit +
                                   "' vectors allowed."),
              std::string::npos)
        << slurp("qv.err");
}

INSTANTIATE_TEST_SUITE_P(devices, roundtrip, testing::ValuesIn(devices),
                         [](const testing::TestParamInfo<device_case>& info) {
                             return std::string(info.param.device);
                         });

}  // namespace
