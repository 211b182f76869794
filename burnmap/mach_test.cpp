#include "mach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "jedec_checker.h"
#include "test_support.h"
#include "test_workdir.h"

namespace {

using burnmap_testing::device_source;
using burnmap_testing::row_with;

// Two gates on MACHTEST: x = a & b in block A (pin 2), y = !a & x # b in
// block B (pin 9), a and b on input pins 12 and 16.
const std::string gates =
    "#$ MODULE m\n#$ DEVICE machtest\n#$ PINS 4 a:12 b:16 x:2 y:9\n.i 3\n.o 2\n.type f\n"
    ".ilb a b x\n.ob x y\n.p 3\n11- 10\n0-1 01\n-1- 01\n.e\n";

// a and b into both blocks, x into block B; the clusters of x and y at home.
const std::string gates_map = "SM 5\n0 0 12\n0 1 16\n1 1 12\n1 0 16\n1 3 2\nPT 2\n2 2\n9 9\n";

// The description with `from` replaced by `to` (each occurrence).
std::string edited(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class mach : public burnmap_testing::run_fixture {
protected:
    /// A run on MACHTEST (or description text) up to the fix-ups.
    void start(const std::string& pla, const std::string& device_text = device_source("machtest")) {
        set_up_text(device_text, pla);
        check_hardwired_clocks(run);
        pin_check(run);
        mach_swap_table(run);
        choose_polarities(run);
        premapping_pass(run);
    }

    /// Reads a fitter map given as text.
    void read_map(const std::string& text) {
        pla_testing::temp_file f(std::tmpfile());
        std::fputs(text.c_str(), f.get());
        std::rewind(f.get());
        mach_read_map(run, f.get(), "t.fmp");
    }

    /// The mapping and the programmed arrays after the fitter map.
    void program() {
        report_page_reset(run);
        map_equations(run);
        post_mapping_fixup(run);
        fuse_array_build(run);
        fuse_list_apply(run);
        arrays_program(run);
    }

    /// Reading `text` ends the run with exit code 2 and a message matching
    /// `message`.
    void expect_refused(const std::string& text, const std::string& message) {
        EXPECT_EXIT(
            {
                pla_testing::messages_to_stderr();
                read_map(text);
            },
            ::testing::ExitedWithCode(2), message)
            << text;
    }

    [[nodiscard]] const device_block_entry& plb(int block, int j) const {
        return run.model.blocks.at(static_cast<std::size_t>(block))
            .entries.at(static_cast<std::size_t>(j));
    }
    /// The chosen input of every PLB of a block.
    [[nodiscard]] std::vector<int> chosen_inputs(int block) const {
        std::vector<int> in;
        for (const device_block_entry& e :
             run.model.blocks.at(static_cast<std::size_t>(block)).entries)
            in.push_back(e.chosen > 0 ? e.choices.at(static_cast<std::size_t>(e.chosen - 1)) : 0);
        return in;
    }
    [[nodiscard]] PT& pt_of(int n) { return *run.model.sig(n)->out->pt; }
    [[nodiscard]] int first_fuse_of_group(int n, int g) {
        const int ref = pt_of(n).stfuse[g];
        return ref < 0 ? -1 : run.model.fuses.at(static_cast<std::size_t>(ref)).num;
    }
};

// The model of MACHTEST: block numbers from the description, steered
// clusters with their receivers, the block table.
TEST_F(mach, model_of_the_test_device) {
    start(gates);
    EXPECT_TRUE(run.model.fam.fam_mach);
    EXPECT_FALSE(run.model.fam.fam_p29m);
    EXPECT_EQ(run.model.sig(2)->extra, 0);
    EXPECT_EQ(run.model.sig(9)->extra, 1);
    EXPECT_EQ(run.model.sig(27)->extra, 1);
    const PT& p5 = pt_of(5);
    EXPECT_EQ(p5.trmtyp, term_STEER);
    EXPECT_EQ(p5.split, 1);
    EXPECT_EQ(p5.altfuse[0], 587);
    EXPECT_EQ(p5.altpin0, 5);
    EXPECT_EQ(p5.altpin1, 4);
    EXPECT_EQ(p5.orig_pterm0, 0);
    EXPECT_EQ(first_fuse_of_group(5, 0), 240);
    ASSERT_EQ(run.model.blocks.size(), 2u);
    EXPECT_EQ(plb(1, 5).block_node, 32);
    EXPECT_EQ(plb(1, 5).fuses, (std::vector<std::int32_t>{633, 634, 635}));
}

// The whole way from the map file (by -fmp) to the programmed arrays: the
// select fuses of the map and of the default switch matrix, each row
// reading its inputs through its own block's PLBs, the defaults of the
// unused macrocells and their clock multiplexers.
TEST_F(mach, map_file_to_programmed_arrays) {
    test_workdir work("burnmap-mach-flow");
    std::ofstream(work.path() / "gates.fmp") << gates_map;
    set_up("machtest", gates);
    run.options.fitter_map = (work.path() / "gates").string();
    map_design();
    fuse_array_build(run);
    fuse_list_apply(run);
    arrays_program(run);
    EXPECT_EQ(shown(), "");
    EXPECT_FALSE(run.options.fitter_map);
    EXPECT_EQ(chosen_inputs(0), (std::vector<int>{12, 16, 13, 17, 2, 3}));
    EXPECT_EQ(chosen_inputs(1), (std::vector<int>{16, 12, 17, 2, 4, 3}));
    const std::string all_true(24, '1'), unused(48, '1');
    expect_fuses(24, {
                         {0, all_true},               // x's OE row: enabled
                         {24, row_with(24, {0, 2})},  // a & b through PLBs A0, A1
                         {96, unused},                // pins 3, 4, 5: all blown, at home
                         {168, unused},
                         {240, unused},
                         {312, unused},  // pins 6, 7, 8
                         {384, unused},
                         {456, unused},
                         {504, all_true},                // y's OE row
                         {528, row_with(24, {15, 18})},  // !a & x through B1, B3
                         {552, row_with(24, {12})},      // b through B0
                         // bypass, steering, clocks, A's select fuses, B's
                         {576,
                          "10000001"
                          "00000000"
                          "01010101"
                          "001001100100000000"
                          "001001100001100000"},
                     });
    EXPECT_EQ(pt_of(3).orig_pterm0, 1);  // an unused cell steered to itself
    EXPECT_EQ(run.terms_used, 5);
}

// Without a block word in the description every output is in block 0: y
// then reads a and b through block A's PLBs, and x reaches no PLB of A: a
// counted error, once, where the literal would be left out in silence.
TEST_F(mach, without_block_words_every_output_is_in_block_0) {
    std::string text = device_source("machtest");
    text = std::regex_replace(text, std::regex("\n[01] ([PI]) "), "\n$1 ");
    start(gates, text);
    EXPECT_EQ(run.model.sig(9)->extra, 0);
    read_map(gates_map);
    program();
    EXPECT_EQ(fuse_text(528, 24), row_with(24, {1}));
    EXPECT_EQ(fuse_text(552, 24), row_with(24, {2}));
    EXPECT_EQ(shown(),
              "Logical Error 5136: Input x does not reach block A: the fitter map routes it into "
              "no PLB there\n");
    EXPECT_EQ(msg_status().error_count, 1);
}

// ---- Hand-written maps ------------------------------------------------------------

TEST_F(mach, sm_count_0_gives_every_plb_its_default) {
    start(gates);
    read_map("SM 0 PT 2 2 2 9 9");
    EXPECT_EQ(chosen_inputs(0), (std::vector<int>{2, 6, 12, 16, 4, 3}));
    EXPECT_EQ(chosen_inputs(1), (std::vector<int>{6, 2, 16, 12, 4, 3}));
    EXPECT_EQ(plb(0, 4).chosen, 2);
    EXPECT_EQ(fuse(612), fuse_BLOWN);  // A PLB4: 4 at position 1
    EXPECT_EQ(fuse(613), fuse_INTACT);
    EXPECT_EQ(fuse(614), fuse_INTACT);
    EXPECT_TRUE(run.mach.routes.at(0).empty());
}

// Two PLBs of one block may take one input; the defaults pass it over.
TEST_F(mach, two_plbs_naming_one_input) {
    start(gates);
    read_map("SM 2\n0 0 12\n0 2 12\nPT 2\n2 2\n9 9\n");
    EXPECT_EQ(chosen_inputs(0), (std::vector<int>{12, 6, 12, 16, 2, 3}));
    ASSERT_EQ(run.mach.routes.at(0).size(), 2u);
    EXPECT_EQ(run.mach.routes[0][0].node, 21);
    EXPECT_EQ(run.mach.routes[0][1].node, 23);
    EXPECT_EQ(shown(), "");
}

TEST_F(mach, steering_to_itself_marks_the_cluster_only) {
    start(gates);
    read_map("SM 0\nPT 2\n2 2\n9 9\n");
    EXPECT_EQ(fuse(584), fuse_INTACT);
    EXPECT_EQ(pt_of(2).orig_pterm0, 1);
    EXPECT_EQ(pt_of(2).groups, 1);
    EXPECT_EQ(shown(), "");
}

// A cluster steered on: the receiver takes it into its next group slot.
// A second record for one source is 5122, and the source's next group
// moves: here the cluster it had received.
TEST_F(mach, steering_moves_groups_and_a_second_record_moves_the_next) {
    start(gates);
    read_map("SM 0\nPT 5\n2 2\n9 9\n3 4\n4 5\n4 5\n");
    EXPECT_EQ(shown(), "Logical Error 5122: PT of pin 4 has already been steered\n");
    EXPECT_EQ(fuse(585), fuse_BLOWN);
    EXPECT_EQ(fuse(586), fuse_BLOWN);
    EXPECT_EQ(pt_of(4).groups, 0);
    EXPECT_EQ(pt_of(4).stfuse[0], -1);
    EXPECT_EQ(pt_of(4).pterm0, 0);
    ASSERT_EQ(pt_of(5).groups, 3);
    EXPECT_EQ(first_fuse_of_group(5, 0), 240);
    EXPECT_EQ(first_fuse_of_group(5, 1), 168);
    EXPECT_EQ(first_fuse_of_group(5, 2), 96);
    EXPECT_EQ(pt_of(5).pterm2, 2);
    EXPECT_EQ(pt_of(4).trmtyp, term_NORM);
    EXPECT_EQ(msg_status().error_count, 1);
}

// 5121: a receiver the cluster cannot reach, and a macrocell with an
// equation that the map steers no cluster to (x on pin 2: the mapping
// then takes its own cluster).
TEST_F(mach, clusters_that_cannot_be_steered_are_5121) {
    start(gates);
    read_map("SM 5\n0 0 12\n0 1 16\n1 1 12\n1 0 16\n1 3 2\nPT 2\n2 4\n9 9\n");
    EXPECT_EQ(shown(),
              "Logical Error 5121: pin 2's PT can't be steered to pin 4\n"
              "Logical Error 5121: pin 2 takes no product terms: the fitter map steers no cluster "
              "to it\n");
    EXPECT_EQ(pt_of(2).orig_pterm0, 0);
    EXPECT_EQ(pt_of(2).trmtyp, term_NORM);
    EXPECT_EQ(pt_of(4).groups, 1);
    program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(msg_status().error_count, 2);
}

// Which input column of a fed-back signal the route of an SM record takes
// (plain P, register O, .FB Q): a pin path takes P beside Q, with O too a
// counted 5036; O and Q without P is 5039 and no route.
TEST_F(mach, feedback_columns_that_a_pin_route_takes) {
    struct feedback_case {
        const char* inputs;
        int routed_column;  // -1: none
        const char* message;
    };
    const feedback_case cases[] = {
        {"q q.FB", 1, ""},
        {"q.D q", 2, ""},
        {"q.FB", 1, ""},
        {"q q.D q.FB", 1, "Logical Error 5036: OR feedback is not allowed on q pin 2\n"},
        {"q.D q.FB", -1, "Logical Error 5039: Too many feedbacks are used on q pin 2\n"},
    };
    for (const feedback_case& c : cases) {
        restart();
        const int n =
            static_cast<int>(std::count(c.inputs, c.inputs + std::strlen(c.inputs), ' ')) + 2;
        start("#$ PINS 3 a:12 q:2 y:9\n.i " + std::to_string(n) + "\n.o 1\n.type f\n.ilb a " +
              c.inputs + "\n.ob y\n.p 1\n1" + std::string(static_cast<std::size_t>(n - 1), '-') +
              " 1\n.e\n");
        read_map("SM 1\n0 0 2\nPT 1\n9 9\n");
        EXPECT_EQ(shown(), c.message) << c.inputs;
        for (int col = 1; col < n; ++col) {
            EXPECT_EQ(run.mach.routes.at(static_cast<std::size_t>(col)).size(),
                      col == c.routed_column ? 1u : 0u)
                << c.inputs << ", column " << col;
        }
    }
}

// The default switch matrix finds every candidate of a PLB taken: 5000.
TEST_F(mach, a_plb_left_without_a_free_candidate_is_5000) {
    start(gates,
          edited(device_source("machtest"), "3 603 604 605 0 6 7 8 9 16 17 18 19 22", "0 0 12 22"));
    expect_refused("SM 1\n0 0 12\nPT 0\n",
                   "Fatal Error 5000: Can't program default for Block 0, PLB 1");
}

struct refused_map {
    const char* name;
    const char* text;
    const char* message;
};

void PrintTo(const refused_map& c, std::ostream* os) { *os << c.name; }

class mach_refused : public mach, public ::testing::WithParamInterface<refused_map> {};

const refused_map refused_maps[] = {
    {"input_no_candidate_offers", "SM 1\n0 0 6\nPT 0\n",
     "Fatal Error 5126: Invalid switch matrix input: Block 0, PLB 0, IN 6"},
    {"input_outside_the_signals", "SM 1\n0 0 41\nPT 0\n",
     "Fatal Error 5126: Invalid switch matrix input: Block 0, PLB 0, IN 41"},
    {"block_outside_the_table", "SM 1\n2 0 12\nPT 0\n",
     "Fatal Error 5126: Invalid switch matrix input: Block 2, PLB 0, IN 12"},
    {"plb_outside_the_block", "SM 1\n1 6 12\nPT 0\n",
     "Fatal Error 5126: Invalid switch matrix input: Block 1, PLB 6, IN 12"},
    {"plb_taken_by_another_input", "SM 2\n0 0 12\n0 0 13\nPT 0\n",
     "Fatal Error 5126: Invalid switch matrix input: Block 0, PLB 0, IN 13: the PLB takes IN 12 "
     "already"},
    {"input_the_design_does_not_use", "SM 1\n0 0 13\nPT 0\n",
     "Fatal Error 5127: Device file error: pin 13 is incorrect parent pin of node 13"},
    {"steering_outside_the_signals", "SM 0\nPT 1\n0 3\n",
     "Fatal Error 5128: 0 to 3 is invalid steering: invalid pin/node"},
    {"steering_an_input_pin", "SM 0\nPT 1\n12 3\n",
     "Fatal Error 5129: 12 to 3 is invalid steering: pin/node has no product terms"},
    {"steering_a_cluster_away_twice", "SM 0\nPT 2\n3 4\n3 4\n",
     "Fatal Error 5130: 3 to 4 is invalid steering: 3 steered more than once"},
    // A damaged map: cut records, letters in numbers, wrong tags.
    {"empty", "",
     "Fatal Error 5077: Fitter map 't.fmp', line 1: the file ends where the SM section"},
    {"wrong_first_tag", "PT 0\n", "line 1: 'PT' where the tag SM belongs"},
    {"wrong_second_tag", "SM 0\nSM 0\n", "line 2: 'SM' where the tag PT belongs"},
    {"letter_in_a_count", "SM x\n", "line 1: 'x' where the record count of the SM section, a"},
    {"negative_count", "SM -1\n", "line 1: the SM section's record count -1 is below 0"},
    {"letter_in_a_record", "SM 2\n0 0 12\n0 1x 16\n",
     "line 3: 'x' where the input of SM record 2 of 2"},
    {"sm_record_cut", "SM 2\n0 0 12\n0 1",
     "line 3: the file ends where the input of SM record 2 of 2"},
    {"pt_section_missing", "SM 1\n0 0 12\n", "line 2: the file ends where the PT section belongs"},
    {"pt_record_cut", "SM 0 PT 2 2 2 3\n",
     "line 1: the file ends where the destination of PT record 2 of 2 belongs"},
    {"number_too_large", "SM 1\n0 0 99999999999\n",
     "line 2: the number 9999999999... of the input"},
};

TEST_P(mach_refused, ends_the_run) {
    start(gates);
    expect_refused(GetParam().text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(maps, mach_refused, ::testing::ValuesIn(refused_maps),
                         [](const ::testing::TestParamInfo<refused_map>& info) {
                             return std::string(info.param.name);
                         });

// A macrocell whose four group slots are taken receives no fifth cluster.
TEST_F(mach, a_fifth_group_is_refused) {
    start(gates);
    pt_of(4).groups = 4;
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            mach_steer(run, 3, 4);
        },
        ::testing::ExitedWithCode(2),
        "Fatal Error 5130: 3 to 4 is invalid steering: pin 4 takes no more than four clusters");
}

// ---- P29M and MACH215 ---------------------------------------------------------------

// An inverted register read back as .FB swaps its preset and reset terms,
// once however many blocks it reaches; MACHTEST itself swaps nothing.
TEST_F(mach, mach215_swaps_reset_and_preset_once) {
    const std::string pla =
        "#$ PINS 2 a:12 q-:2\n.i 2\n.o 3\n.type f\n.ilb a q.FB\n.ob q.D q.AP q.AR\n.p 3\n"
        "11 100\n1- 010\n01 001\n.e\n";
    const std::string map = "SM 2\n0 0 2\n1 1 2\nPT 1\n2 2\n";
    for (const bool mach215 : {true, false}) {
        restart();
        const std::string text = device_source("machtest");
        set_up_text(mach215 ? edited(text, "'MACHTEST test device", "'MACH215 test device") : text,
                    pla);
        EXPECT_EQ(run.model.fam.fam_p29m, mach215);
        mach_swap_table(run);
        read_map(map);
        const output_signal& q = run.lists.outputs.at(0);
        const auto& outs = *run.p->out_signals;
        if (mach215) {
            EXPECT_EQ(shown(), "Warning 5132: swapping RESET and PRESET terms of signal q.\n");
            EXPECT_EQ(q.slot[slot_preset], 2);
            EXPECT_EQ(q.slot[slot_reset], 1);
            EXPECT_EQ(outs[2].ext, pla_ext_ap);
            EXPECT_EQ(outs[1].ext, pla_ext_ar);
        } else {
            EXPECT_EQ(shown(), "");
            EXPECT_EQ(q.slot[slot_preset], 1);
        }
        EXPECT_EQ(run.mach.routes.at(1).size(), 2u);
    }
}

// ---- Unused macrocells --------------------------------------------------------------

TEST_F(mach, ptintact_leaves_unused_macrocells_alone) {
    start(gates);
    run.options.powerup_blown = 0;
    read_map(gates_map);
    program();
    EXPECT_EQ(fuse_text(96, 48), std::string(48, '0'));
    EXPECT_EQ(pt_of(3).orig_pterm0, 0);
    EXPECT_EQ(fuse_text(592, 8), "00000000");  // the multiplexers keep their default
}

// Without a clock pin the clock multiplexers keep the device's default
// selection; on MACH215 a device pin's multiplexer takes its second input.
TEST_F(mach, clock_multiplexers_of_unused_registers) {
    const std::string text = device_source("machtest");
    start(gates, edited(edited(text, "C 1 ", "I -1 -1 N "), "C 11 ", "I -1 -1 N "));
    read_map(gates_map);
    program();
    EXPECT_EQ(fuse_text(592, 8), "00000000");
    EXPECT_EQ(shown(), "");

    restart();
    start(gates, edited(text, "'MACHTEST test device", "'MACH215 test device"));
    read_map(gates_map);
    program();
    EXPECT_EQ(fuse_text(592, 8), "11111111");
}

// ---- The device record ---------------------------------------------------------------

TEST_F(mach, a_cluster_steered_by_three_fuses_is_refused) {
    const std::string text =
        edited(device_source("machtest"), "M 2 1 587 0 0 5 4 0 0", "M 2 3 587 0 0 5 4 0 0");
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            set_up_text(text, gates);
        },
        ::testing::ExitedWithCode(1),
        "Device File Error 0045:  Line: 32.*pin 5: its cluster is steered by 3 fuses; burnmap "
        "steers by two");
}

}  // namespace

// ---- The whole flow ------------------------------------------------------------------

namespace flow {

namespace fs = std::filesystem;
using burnmap_testing::run_captured;
using burnmap_testing::tool_run;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A counter in block A (q1 takes pin 4's cluster for its third term) and a
// gate in block B that reads both counter bits through the switch matrix
// (y takes pin 8's cluster).
const char* const design =
    "MODULE m\nTITLE 'mach flow'\n  chip DEVICE 'machtest';\n  clk PIN 1;\n"
    "  en, a, b PIN 12, 16, 17;\n  q0, q1 PIN 2, 5 ISTYPE 'reg';\n  y PIN 9 ISTYPE 'com';\n"
    "EQUATIONS\n  [q0, q1].C = clk;\n  q0 := q0 $ en;\n  q1 := q1 $ (q0 & en);\n"
    "  y = a & q1 # b & q0 # a & b & !en;\n"
    "TEST_VECTORS ([clk, en, a, b] -> [q0, q1, y])\n"
    "  [.C., 0, 0, 0] -> [0, 0, 0];\n  [.C., 1, 0, 0] -> [1, 0, 0];\n"
    "  [.C., 1, 0, 1] -> [0, 1, 0];\n  [.C., 1, 1, 0] -> [1, 1, 1];\n"
    "  [.C., 1, 0, 1] -> [0, 0, 0];\n  [0, 0, 1, 1] -> [0, 0, 1];\n  [0, 1, 1, 1] -> [0, 0, 0];\n"
    "END m\n";

const char* const fitter_map =
    "SM 8\n0 0 2\n0 5 5\n0 2 12\n1 1 2\n1 3 5\n1 4 12\n1 0 16\n1 2 17\n"
    "PT 5\n2 2\n4 5\n5 5\n8 9\n9 9\n";

// From the design to the fuse map and its simulation; the report's
// switch-matrix page names, for every PLB, the input that its select fuses
// in the JEDEC file choose.
TEST(mach_flow, design_to_simulated_fuse_map_and_switch_matrix_page) {
    test_workdir work("burnmap-mach-design");
    std::ofstream(work.path() / "design.mrv") << design;
    const tool_run c = run_captured({suite_program("morvc"), "design"});
    ASSERT_EQ(c.code, 0) << c.output;
    const tool_run t = run_captured({suite_program("tabtrim"), "m.tt1"});
    ASSERT_EQ(t.code, 0) << t.output;
    // Without its fitter map a MACH design is refused, and nothing is left.
    const tool_run no_map = run_captured({suite_program("burnmap"), "m.tt2", "-o", "m"});
    EXPECT_EQ(no_map.code, 2) << no_map.output;
    EXPECT_NE(no_map.output.find("Fatal Error 5047: Can't open file m.fmp"), std::string::npos)
        << no_map.output;
    EXPECT_FALSE(fs::exists("m.jed"));
    EXPECT_FALSE(fs::exists("m.doc"));
    std::ofstream(work.path() / "m.fmp") << fitter_map;
    const tool_run map =
        run_captured({suite_program("burnmap"), "m.tt2", "-o", "m", "-document", "long"});
    ASSERT_EQ(map.code, 0) << map.output;
    EXPECT_NE(map.output.find("7 vectors loaded"), std::string::npos) << map.output;
    const tool_run sim = run_captured({suite_program("burnrun"), "m"});
    EXPECT_EQ(sim.code, 0) << sim.output;
    EXPECT_NE(slurp("m.sim").find("7 out of 7 vectors passed."), std::string::npos)
        << slurp("m.sim");

    const burnmap_testing::checked_jedec jed =
        burnmap_testing::check_jedec(slurp("m.jed"), 2, {{0, 12, 24}, {288, 12, 24}, {576, 1, 60}});
    EXPECT_EQ(jed.problems, "");
    const device_desc d = burnmap_testing::read_device("machtest");
    const std::string doc = slurp("m.doc");
    std::size_t at = doc.find("==== Switch Matrix Output ====");
    ASSERT_NE(at, std::string::npos) << doc;
    for (std::size_t b = 0; b < d.blocks.size(); ++b) {
        const std::string head =
            std::string("*** Block ") + static_cast<char>('A' + b) + " Switch Matrix ***\n";
        at = doc.find(head, at);
        ASSERT_NE(at, std::string::npos) << head;
        at += head.size();
        const auto& entries = d.blocks[b].entries;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            int k = 0;
            for (std::size_t i = 0; i < entries[j].fuses.size(); ++i)
                k |= jed.fuses.at(static_cast<std::size_t>(entries[j].fuses[i])) << i;
            char line[64];
            std::snprintf(line, sizeof line, "  PLB%2d    %2d (%2d)\n", static_cast<int>(j),
                          entries[j].choices.at(static_cast<std::size_t>(k)), k);
            EXPECT_EQ(doc.substr(at, std::strlen(line)), line) << "block " << b << " PLB " << j;
            at = doc.find('\n', at) + 1;
        }
        EXPECT_EQ(doc.substr(at, 1), "\n");
    }
    // The steering fuses of pins 4 and 8 send their clusters on.
    EXPECT_EQ(jed.fuses.at(586), 1);
    EXPECT_EQ(jed.fuses.at(590), 1);
    EXPECT_EQ(jed.fuses.at(587), 0);
}

}  // namespace flow
