#include "borrow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch1.h"
#include "polarity.h"
#include "test_support.h"

namespace {

// An output of the design: its name on its pin, the '1' terms of its main
// sum and of its .X2 operand (none: no .X2 column).
struct output {
    const char* name;
    int pin;
    int terms;
    int operand = 0;
};

// A PLA of five inputs a-e on pins 1-5 and the outputs, each term its own
// minterm, so that no two outputs share one.
std::string design(const std::vector<output>& outputs, int first_input = 1) {
    std::string pins;
    for (int k = 0; k < 5; ++k) {
        pins += std::string(k > 0 ? " " : "") + "abcde"[k] + ":" + std::to_string(first_input + k);
    }
    std::string names;
    std::vector<std::string> columns;
    for (const output& o : outputs) {
        pins += " " + std::string(o.name) + ":" + std::to_string(o.pin);
        columns.push_back(std::string(o.name) + (o.operand > 0 ? ".X1" : ""));
        if (o.operand > 0) columns.push_back(std::string(o.name) + ".X2");
    }
    for (const std::string& c : columns) names += " " + c;
    std::string rows;
    int minterm = 0, column = 0, count = 0;
    for (const output& o : outputs) {
        for (int part = 0; part < (o.operand > 0 ? 2 : 1); ++part) {
            for (int t = 0; t < (part == 0 ? o.terms : o.operand); ++t) {
                std::string in;
                for (int bit = 4; bit >= 0; --bit) in += (minterm >> bit & 1) ? '1' : '0';
                std::string out(columns.size(), '0');
                out[static_cast<std::size_t>(column)] = '1';
                rows += in + " " + out + "\n";
                ++minterm;
                ++count;
            }
            ++column;
        }
    }
    return "#$ PINS " + std::to_string(5 + outputs.size()) + " " + pins + "\n.i 5\n.o " +
           std::to_string(columns.size()) + "\n.type f\n.ilb a b c d e\n.ob" + names + "\n.p " +
           std::to_string(count) + "\n" + rows + ".e\n";
}

class borrow : public burnmap_testing::run_fixture {
protected:
    // Up to the fix-ups: the term classes, the polarities, the per-output
    // lists and the fix-up driver.
    void fix(const std::string& device_name, const std::vector<output>& outputs,
             int first_input = 1) {
        restart();
        fix_text(burnmap_testing::device_source(device_name), outputs, first_input);
    }
    // The same on a device description's text.
    void fix_text(const std::string& device_text, const std::vector<output>& outputs,
                  int first_input = 1) {
        set_up_text(device_text, design(outputs, first_input));
        pin_check(run);
        choose_polarities(run);
        premapping_pass(run);
        model_fixup(run);
    }
    PT& pt(int pin) { return *run.model.sig(pin)->out->pt; }
    // The fuse number of fuse reference `ref`.
    int number(int ref) const { return run.model.fuses[static_cast<std::size_t>(ref)].num; }
    // The states of fuses first ..., 'B' blown, 'I' intact, '-' unset.
    std::string states(std::initializer_list<int> fuses) const {
        std::string s;
        for (int f : fuses) {
            const fuse_state st = fuse(f);
            s += st == fuse_BLOWN ? 'B' : st == fuse_INTACT ? 'I' : '-';
        }
        return s;
    }
};

// POR (tpor): 19 and 18, 17 and 16 neighbours of 4 rows; a cell's switch f
// (19: 1156, 18: 1157, 17: 1158) and its second switch f - 4.
TEST_F(borrow, por_groups_and_switches) {
    const struct {
        const char* what;
        std::vector<output> outputs;
        int pin;
        int groups, type, pterm1, neighbour_terms;
        std::string switches;  // f, f - 4 of the pin, f, f - 4 of its neighbour
    } cases[] = {
        {"fewer than a group", {{"y", 19, 3}}, 19, 1, term_NORM, 0, 4, "I---"},
        {"as many as a group", {{"y", 19, 4}}, 19, 1, term_NORM, 0, 4, "I---"},
        {"more: the neighbour's group", {{"y", 19, 7}}, 19, 2, term_NORM, 4, 0, "BB--"},
        {"XOR on an even pin index", {{"y", 19, 3, 2}}, 19, 1, term_XOR, 0, 0, "B---"},
        {"XOR of more than 4 terms each", {{"y", 19, 5, 5}}, 19, 1, term_XOR, 0, 0, "BB-B"},
        {"XOR on an odd pin index", {{"y", 18, 3, 2}}, 18, 1, term_NORM, 0, 4, "----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fix("tpor", c.outputs);
        EXPECT_EQ(shown(), "");
        const PT& p = pt(c.pin);
        EXPECT_EQ(p.groups, c.groups);
        EXPECT_EQ(p.trmtyp, c.type);
        EXPECT_EQ(p.pterm1, c.pterm1);
        const int f = 1156 + (19 - c.pin);
        const int other = c.pin == 19 ? 18 : 19;
        EXPECT_EQ(pt(other).pterm0, c.neighbour_terms);
        if (c.pin == 19) {
            EXPECT_EQ(states({f, f - 4, 1157, 1153}), c.switches);
        } else {
            EXPECT_EQ(states({f, f - 4}), c.switches.substr(0, 2));
        }
        if (c.type == term_XOR) {
            ASSERT_NE(p.xorpt, nullptr);
            EXPECT_EQ(number(p.xorpt->stfuse[0]), 4 * 36) << "the neighbour's rows";
            EXPECT_EQ(p.xorpt->pterm0, 4);
        } else {
            EXPECT_EQ(p.xorpt, nullptr) << "an odd pin index gives the operand no group";
        }
    }
}

// PXOR (tpxor): 19 and 16 take their second group from their own next 4
// rows (switches 1728/1729 and 1734/1735), 17 from its neighbour 18
// (1732/1733).
TEST_F(borrow, pxor_modes) {
    const struct {
        const char* what;
        std::vector<output> outputs;
        int pin;
        int groups, type, second_row;  // second_row: first row of group 2, -1 none
        std::string switches;
    } cases[] = {
        {"plain", {{"y", 19, 4}}, 19, 1, term_NORM, -1, "II"},
        {"two groups, its own", {{"y", 19, 6}}, 19, 2, term_NORM, 4, "BI"},
        {"two groups, the neighbour's", {{"y", 17, 6}}, 17, 2, term_NORM, 8, "BI"},
        {"XOR, its own group", {{"y", 19, 2, 3}}, 19, 1, term_XOR, 4, "IB"},
        {"XOR, the neighbour's group", {{"y", 17, 2, 3}}, 17, 1, term_XOR, 8, "IB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fix("tpxor", c.outputs);
        EXPECT_EQ(shown(), "");
        const PT& p = pt(c.pin);
        EXPECT_EQ(p.groups, c.groups);
        EXPECT_EQ(p.trmtyp, c.type);
        const int f = c.pin == 19 ? 1728 : 1732;
        EXPECT_EQ(states({f, f + 1}), c.switches);
        if (c.type == term_XOR) {
            ASSERT_NE(p.xorpt, nullptr);
            EXPECT_EQ(number(p.xorpt->stfuse[0]), c.second_row * 36);
        } else if (c.second_row >= 0) {
            EXPECT_EQ(number(p.stfuse[1]), c.second_row * 36);
        }
        if (c.pin == 17 && c.second_row >= 0) {
            EXPECT_EQ(pt(18).pterm0, 0);
        }
    }
}

// SHARE (tshare): 19 and 18 on rows 0-7, row t steered to 19 by fuse
// 1152 + 2t and to 18 by 1153 + 2t.
TEST_F(borrow, share_steers_each_row) {
    fix("tshare", {{"x", 19, 3}, {"y", 18, 5}});
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(pt(19).pterm0, 3);
    EXPECT_EQ(pt(18).pterm0, 5);
    EXPECT_EQ(number(pt(18).stfuse[0]), 3 * 36) << "18's rows follow 19's";
    EXPECT_EQ(states({1152, 1153, 1154, 1155, 1156, 1157}), "IBIBIB");
    EXPECT_EQ(states({1158, 1159, 1160, 1161, 1166, 1167}), "BIBIBI");

    // All 8 rows to 17: its partner 16 keeps none and its references stay
    // inside the device.
    fix("tshare", {{"z", 17, 8}});
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(pt(16).pterm0, 0);
    EXPECT_EQ(states({1168, 1169, 1182, 1183}), "IBIB");

    // No main column: the pair's fuses are left alone.
    fix("tshare", {{"x", 19, 0}});
    EXPECT_EQ(states({1152, 1153}), "--");
}

// ELECT (telect): cells of 4 and 4 rows; a switch (19: 1728, 18: 1729
// read inverted, 16: 1730) gives the cell its neighbour's second group; 16
// names 17, which has no switch. Only more terms than the cell's own two
// groups hold set the switch to take it.
TEST_F(borrow, elect_takes_the_neighbours_second_group) {
    const struct {
        const char* what;
        std::vector<output> outputs;
        int pin;
        int groups;
        int third_row;         // first row of group 3, -1 none
        std::string switches;  // 1728, 1729, 1730
    } cases[] = {
        {"fewer than a group", {{"y", 19, 3}}, 19, 2, -1, "B--"},
        {"one group and some", {{"y", 19, 6}}, 19, 2, -1, "B--"},
        {"both groups", {{"y", 19, 8}}, 19, 2, -1, "B--"},
        {"more, no neighbour", {{"y", 19, 9}}, 19, 2, -1, "I--"},
        {"both groups, read inverted", {{"y", 18, 8}}, 18, 2, -1, "-I-"},
        {"more, read inverted", {{"y", 18, 9}}, 18, 2, -1, "-B-"},
        {"both groups, a neighbour", {{"y", 16, 7}}, 16, 2, -1, "--B"},
        {"the neighbour's second group", {{"y", 16, 11}}, 16, 3, 20, "--I"},
        {"lent while the neighbour keeps its first",
         {{"x", 17, 4}, {"y", 16, 12}},
         16,
         3,
         20,
         "--I"},
        {"no switch: its own first group", {{"y", 17, 6}}, 17, 1, -1, "---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fix("telect", c.outputs);
        EXPECT_EQ(shown(), "");
        const PT& p = pt(c.pin);
        EXPECT_EQ(p.trmtyp, term_NORM);
        EXPECT_EQ(p.groups, c.groups);
        if (c.third_row >= 0) {
            EXPECT_EQ(number(p.stfuse[2]), c.third_row * 36);
            EXPECT_EQ(p.pterm2, 4);
        }
        EXPECT_EQ(states({1728, 1729, 1730}), c.switches);
    }
}

// JOIN, the P750 form (tjoin): 19 adds 18's 4 rows by switch 1440.
TEST_F(borrow, join_adds_the_neighbours_terms) {
    fix("tjoin", {{"y", 19, 3}});
    EXPECT_EQ(pt(19).pterm0, 4);
    EXPECT_EQ(states({1440}), "B");
    fix("tjoin", {{"y", 19, 7}});
    EXPECT_EQ(pt(19).pterm0, 8);
    EXPECT_EQ(pt(18).pterm0, 0);
    EXPECT_EQ(states({1440}), "I");
    // More than both groups: the count is left for the mapping to report.
    fix("tjoin", {{"y", 19, 9}});
    EXPECT_EQ(pt(19).pterm0, 8);
    EXPECT_EQ(states({1440}), "-");
}

// The ring (t5ac312, inputs on pins 2-6): half 1 is pins 10, 13, 14, 15,
// 16, 17; cell j's switches 1920 + 4j ... select its own first and second
// cluster, its second neighbour's second and its first neighbour's first.
// The visit starts at the cell of the most terms and follows the second
// neighbours: the cell visited first gets a cluster two cells want.
TEST_F(borrow, ring_distribution) {
    // 14 (6 terms) first: 13's first cluster and its own second; 13 (3
    // terms, visited last) then takes its own second.
    fix("t5ac312", {{"y", 13, 3}, {"z", 14, 6}}, 2);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(pt(14).groups, 2);
    EXPECT_EQ(number(pt(14).stfuse[0]), 8 * 20) << "13's first cluster";
    EXPECT_EQ(states({1928, 1929, 1930, 1931}), "-I-I");
    EXPECT_EQ(pt(13).groups, 1);
    EXPECT_EQ(number(pt(13).stfuse[0]), 12 * 20) << "its own second cluster";
    EXPECT_EQ(states({1924, 1925, 1926, 1927}), "-I--");

    // Both need two: 14 (visited first) takes 13's first cluster, and 13,
    // visited last, its first neighbour 10's first and its own second.
    fix("t5ac312", {{"y", 13, 5}, {"z", 14, 8}}, 2);
    EXPECT_EQ(pt(14).groups, 2);
    EXPECT_EQ(pt(13).groups, 2);
    EXPECT_EQ(number(pt(13).stfuse[0]), 0) << "10's first cluster";
    EXPECT_EQ(states({1924, 1925, 1926, 1927}), "-I-I");

    // More than four clusters hold, or no terms: passed over.
    fix("t5ac312", {{"y", 13, 17}, {"z", 15, 0}}, 2);
    EXPECT_EQ(pt(13).groups, 2) << "as the device gave it";
    EXPECT_EQ(pt(15).groups, 2);
    EXPECT_EQ(states({1924, 1925, 1926, 1927, 1932, 1933}), "------");
}

// A neighbour that is no output cell, and a switch the family's fixed step
// would place before fuse 0, end the run with a message, not a fault.
TEST_F(borrow, neighbours_and_switches_outside_the_device) {
    const std::string tpor = burnmap_testing::device_source("tpor");
    std::string text = tpor;
    text.replace(text.find("B 4 0 1156 18"), 13, "B 4 0 1156 2 ");
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            fix_text(text, {{"y", 19, 7}});
        },
        ::testing::ExitedWithCode(2), "Internal error: line [0-9]+ in file 'patch1'");

    text = tpor;
    text.replace(text.find("B 4 0 1156 18"), 13, "B 4 0 1 18   ");
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            fix_text(text, {{"y", 19, 7}});
        },
        ::testing::ExitedWithCode(1),
        "Device File Error 0047: .*the second switch of pin 19 would be fuse -3, outside its "
        "1160 fuses");
}

}  // namespace
