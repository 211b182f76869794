/*
 * Runs small models through whole simulations and checks the report text, either against stored
 * golden files or against short expected fragments. One shared design feeds the report, trace list
 * and dump tests, and each test builds its own copy, so nothing carries over between them. With
 * SIMENGINE_UPDATE set in the environment, the golden tests write their files instead of comparing
 * them, so such a run proves little about the text.
 */
#include "simdsply.h"

#include <fstream>

#include "sim_testing.h"

namespace {

using namespace sim_testing;

// The design of the pinned reports: q is a D flip-flop (D = a, reset by
// rst, clocked by clk) whose Q a buried node carries back; y = a & node,
// enabled while rst is 0, so it floats in the first vector.
enum : int { clk = 1, rst = 2, a = 3, q = 4, y = 5, node = 6 };

// The order of the input and output calls fixes the signal numbers, so it must match the enum
// above: a signal added in between would shift all later ones.
sim_model& demo(model_builder& mb) {
    mb.input("clk");
    mb.input("rst");
    mb.input("a");
    mb.output("q");
    mb.output("y");
    // The sixth signal lies beyond the five device pins set below, which makes it the buried node.
    mb.input(" ");
    mb.sum(q, {mb.term({{a, 1}})});
    mb.reg(q, reg_kind::dff);
    mb.pin_list(q, term_slot::ck, clk);
    mb.pin_list(q, term_slot::ar, rst);
    mb.m.pin(q).fbq = node;
    mb.sum(y, {mb.term({{a, 1}, {node, 1}})});
    mb.list(y, term_slot::oe, array_kind::list, out_kind::normal, {mb.term({{rst, 0}})});
    sim_model& m = mb.finish();
    m.device_pin_count = 5;
    // Entry 0 is spare, so five pins need six names; sim_init checks this size. Only pin 3 gets a
    // name, to give the header a device name that differs from its signal name.
    m.device_pin_names.resize(6);
    m.device_pin_names[3] = "A_PIN";
    m.header_text = "Demo design\n";
    return m;
}

// The third vector clocks q low, so node is 0 and y cannot be H in the fourth, which expects H.
// That one mismatch is deliberate and fails the run.
const char* const demo_vectors =
    "#$ TOOL VY-MORV 4.30\n#$ MODULE demo\n"
    "D10\"reset, run\n"
    "S5;\nclk rst a -> q y \n$\n"
    "010->LZ;\nC01->HH;\nC00->LL;\n0X1->LH;\n$\n"
    "S2;\na -> y \n$\n1->L;\n$\n";

std::string golden_path(const std::string& name) {
    return std::string(SIMENGINE_TESTDATA) + "/" + name;
}

// Binary mode keeps the comparison exact to the byte. A file that cannot be opened reads as an
// empty string, so the test fails on the comparison.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class simdsply_test : public engine_test {};

// Reports of the demo design in every mode and level, reviewed by eye and
// pinned; SIMENGINE_UPDATE=1 rewrites them.
TEST_F(simdsply_test, reports_in_every_mode_and_level) {
    const struct {
        const char* file;
        trace_mode mode;
        trace_level level;
        int graphics;
    } cases[] = {
        {"none.sim", trace_mode::none, trace_level::brief, 1},
        {"pins_brief.sim", trace_mode::pins, trace_level::brief, 1},
        {"table_brief.sim", trace_mode::table, trace_level::brief, 1},
        {"table_clock.sim", trace_mode::table, trace_level::clock, 1},
        {"table_detail.sim", trace_mode::table, trace_level::detail, 1},
        {"wave_brief.sim", trace_mode::wave, trace_level::brief, 1},
        {"wave_clock_ascii.sim", trace_mode::wave, trace_level::clock, 0},
        {"macro_detail.sim", trace_mode::macro, trace_level::detail, 1},
        {"macro_brief.sim", trace_mode::macro, trace_level::brief, 1},
    };
    const bool update = std::getenv("SIMENGINE_UPDATE") != nullptr;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.file);
        model_builder mb;
        sim_model& m = demo(mb);
        // The run loop picks the inside or outside mode for each vector; setting both alike makes
        // the break range irrelevant.
        m.options.mode = m.options.mode_inside = m.options.mode_outside = t.mode;
        m.options.level = t.level;
        m.options.graphics = t.graphics;
        const run_result out = run_vectors(m, demo_vectors);
        EXPECT_EQ(out.failed, 1);
        if (update) {
            std::ofstream(golden_path(t.file), std::ios::binary) << out.report;
        } else {
            EXPECT_EQ(out.report, read_file(golden_path(t.file)));
        }
    }
}

TEST_F(simdsply_test, trace_list_of_a_vector_file_only_shows_its_signals) {
    model_builder mb;
    sim_model& m = demo(mb);
    const run_result out = run_vectors(m, "S2;\na -> y \n$\n1->L;\n$\n");
    EXPECT_NE(out.report.find("\n       a   y\n"), std::string::npos) << out.report;
    EXPECT_NE(out.report.find("\nV0001  1   L"), std::string::npos) << out.report;
}

TEST_F(simdsply_test, long_names_and_long_letter_lists) {
    model_builder mb;
    const std::string long_name = "abcdefghij_abcdefghij_abcdefghij_0123456789";
    mb.input(long_name);
    // With the long name this gives 70 inputs, so the letters wrap after 64 and leave 6 for the
    // second line.
    for (int k = 0; k < 69; ++k) mb.input("s");
    sim_model& m = mb.finish();
    m.options.mode = m.options.mode_inside = m.options.mode_outside = trace_mode::pins;
    const run_result out = run_vectors(m, "S1;\n" + long_name + " -> \n$\n1->;\n$\n");
    const std::string levels =
        "Device In  [1" + std::string(63, '0') + "]\n           [" + std::string(6, '0') + "]\n";
    EXPECT_NE(out.report.find(levels), std::string::npos) << out.report;

    // A fresh run state lets the same model run again, since sim_init refuses one whose trace list
    // is still allocated.
    m.run = sim_run_state{};
    m.options.mode = m.options.mode_inside = m.options.mode_outside = trace_mode::table;
    // The name has 43 characters, so the first 8 are cut and the column starts at "i".
    const run_result table = run_vectors(m, "S1;\n" + long_name + " -> \n$\n1->;\n$\n");
    // The column shows the name's last 35 characters.
    // (The blank column after it is the arrow's gap.)
    EXPECT_NE(table.report.find("\n\n       i  \n       j  \n       _  \n       a  \n"),
              std::string::npos)
        << table.report;
}

// Both dumps go to one stream, arrays first, and show the model as built, before sim_init has
// dropped or marked anything.
TEST_F(simdsply_test, model_dump) {
    model_builder mb;
    sim_model& m = demo(mb);
    std::FILE* f = std::tmpfile();
    dump_arrays(m, f);
    dump_signals(m, f);
    const std::string text = read_all(f);
    std::fclose(f);
    if (std::getenv("SIMENGINE_UPDATE") != nullptr) {
        std::ofstream(golden_path("dump.txt"), std::ios::binary) << text;
    } else {
        EXPECT_EQ(text, read_file(golden_path("dump.txt")));
    }
}

TEST(dump_names, codes_without_a_name) {
    std::FILE* f = std::tmpfile();
    dump_out_kind(7, f);
    dump_array_kind(1, f);
    dump_array_kind(13, f);
    dump_reg_kind(9, f);
    dump_reg_kind(12, f);
    dump_reg_kind(18, f);
    // A code without a name prints as its number and one space, while a named one is padded to
    // seven characters.
    EXPECT_EQ(read_all(f), "buf=7 or=1 LIST   reg=9 LHFF   reg=18 ");
    std::fclose(f);
}

}  // namespace
