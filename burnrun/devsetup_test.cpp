#include "devsetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg.h"
#include "test_support.h"

namespace {

using burnrun_testing::build_model;
using burnrun_testing::captured_messages;
using burnrun_testing::read_device;
using burnrun_testing::read_device_text;

const sim_sum& list_of(const sim_model& m, int n, term_slot s) {
    const sim_sum* l = m.pin(n).list(s);
    EXPECT_NE(l, nullptr) << "signal " << n << " list " << static_cast<int>(s);
    static const sim_sum none;
    return l != nullptr ? *l : none;
}

// Eight columns per row: signal k of an input pair owns columns 2k-2, 2k-1.
std::string device_text(const std::string& title, int rows, const std::string& records, int pins,
                        int nodes = 0, const char* kind = "PAL", int attributes = 0) {
    const int fuses = rows * 8;
    return "'" + title + "'\n2\n" + kind + "\n" + std::to_string(fuses) + "\n1\n0 " +
           std::to_string(fuses - 1) + " " + std::to_string(rows) + " 8 P\n" +
           std::to_string(attributes) + "\n" + std::to_string(pins) + " " + std::to_string(nodes) +
           " 0\n" + records;
}

// A row of eight fuses with the given columns intact ('0').
std::string row(int number, std::initializer_list<int> intact) {
    std::string bits(8, '1');
    for (int c : intact) bits[static_cast<std::size_t>(c)] = '0';
    return "L" + std::to_string(number * 8) + " " + bits + "*";
}

TEST(devsetup, pal16l8_terms_enables_and_polarity) {
    captured_messages out;
    const device_desc d = read_device("p16l8");
    sim_model m;
    // Pin 19: OE row 0 all blown (always on), row 1 = pin 2 & pin 3; its
    // other sum rows stay intact (always false) and are left out.
    build_model(m, d,
                "F0* L0 11111111111111111111111111111111* L32 01110111111111111111111111111111*");
    EXPECT_EQ(m.terms.size(), 64u);
    EXPECT_EQ(m.column_count, 32);
    EXPECT_EQ(m.compared_count, 20);
    EXPECT_EQ(m.part_name, "P16L8");
    const sim_sum& sum = list_of(m, 19, term_slot::or_sum);
    EXPECT_EQ(sum.arr, array_kind::list);
    EXPECT_EQ(sum.terms, std::vector<int>{1});
    EXPECT_EQ(sum.num1, 1);
    const sim_sum& oe = list_of(m, 19, term_slot::oe);
    EXPECT_EQ(oe.arr, array_kind::list);
    EXPECT_EQ(oe.terms, std::vector<int>{0});
    EXPECT_EQ(m.pin(19).polarity, out_kind::invert);
    EXPECT_EQ(m.pin(19).kind, 1);
    EXPECT_EQ(m.pin(19).reg->type, reg_kind::comb);
    EXPECT_EQ(list_of(m, 18, term_slot::or_sum).num1, 0);
    // Pins 12 and 19 have no feedback column; I/O pins feed back their level.
    EXPECT_EQ(m.inputs[18].norm, -1);
    EXPECT_EQ(m.inputs[17].norm, 6);
    EXPECT_EQ(m.inputs[17].inv, 7);
    EXPECT_EQ(m.pin(18).fbp, 18);
    EXPECT_EQ(m.pin(2).kind, 0);
    EXPECT_EQ(m.inputs[1].norm, 0);
}

TEST(devsetup, pal16r4_registers) {
    captured_messages out;
    const device_desc d = read_device("p16r4");
    sim_model m;
    build_model(m, d, "F0* L512 01110111111111111111111111111111*");
    const sim_pin& q = m.pin(17);
    EXPECT_EQ(q.bypass, 0);
    EXPECT_EQ(q.reg->type, reg_kind::dff);
    EXPECT_EQ(q.fbqn, 24);
    EXPECT_EQ(q.fbq, 0);
    EXPECT_EQ(list_of(m, 17, term_slot::or_sum).terms, std::vector<int>{16});
    const sim_sum& ck = list_of(m, 17, term_slot::ck);
    EXPECT_EQ(ck.arr, array_kind::pin);
    EXPECT_EQ(ck.num1, 1);
    const sim_sum& oe = list_of(m, 17, term_slot::oe);
    EXPECT_EQ(oe.arr, array_kind::pin);
    EXPECT_EQ(oe.num1, 11);
    EXPECT_EQ(oe.out, out_kind::invert);
    EXPECT_EQ(m.inputs[0].norm, -2);  // the clock pin does not enter the array
    EXPECT_EQ(m.pin(13).reg->type, reg_kind::comb);
    EXPECT_EQ(m.pin(13).list(term_slot::ck), nullptr);
}

TEST(devsetup, pal22v10_cells_follow_their_fuses) {
    captured_messages out;
    const device_desc d = read_device("p22v10");
    // Pin 23 (S0 5808, S1 5809): registered, active low. Pin 22 (5810,
    // 5811): combinational, active high.
    sim_model m;
    build_model(m, d, "F0* L5808 0011*");
    const sim_pin& reg = m.pin(23);
    EXPECT_EQ(reg.bypass, 0);
    EXPECT_EQ(reg.reg->type, reg_kind::dff);
    EXPECT_EQ(reg.polarity, out_kind::invert);
    EXPECT_EQ(reg.fbqn, 36);
    EXPECT_EQ(reg.fbp, -1);
    EXPECT_EQ(m.inputs[22].norm_used, 0);
    EXPECT_EQ(m.inputs[35].norm_used, 1);
    EXPECT_EQ(list_of(m, 23, term_slot::ar).num1, 25);
    EXPECT_EQ(list_of(m, 23, term_slot::sp).num1, 26);
    EXPECT_EQ(m.pin(23).list(term_slot::sr), nullptr);
    EXPECT_EQ(reg.reg->power_up, 0);

    const sim_pin& comb = m.pin(22);
    EXPECT_EQ(comb.bypass, 1);
    EXPECT_EQ(comb.reg->type, reg_kind::comb);
    EXPECT_EQ(comb.polarity, out_kind::normal);
    EXPECT_EQ(comb.fbqn, 0);
    EXPECT_EQ(comb.fbp, 22);
    EXPECT_EQ(comb.list(term_slot::ck), nullptr);
    EXPECT_EQ(comb.list(term_slot::ar), nullptr);
    EXPECT_EQ(m.inputs[21].norm_used, 1);
    EXPECT_EQ(m.inputs[34].norm_used, 0);

    // The shared AR and SP rows are output nodes of one term each.
    EXPECT_EQ(list_of(m, 25, term_slot::or_sum).stPT1, 0);
    EXPECT_EQ(list_of(m, 26, term_slot::or_sum).stPT1, 131);
}

TEST(devsetup, term_codes) {
    captured_messages out;
    const std::string records =
        "I 0 1 N\n"
        "I 2 3 N\n"
        "O T 0 N X 2 2 N N\n"        // 3: XOR of rows 0-1 and rows 2-3
        "O T 32 N S 2 80 0 0 N N\n"  // 4: rows 4-5 chosen by fuses 80 and 82
        "O T 48 N H 1 N N\n"         // 5: copies signal 1
        "O F 88 Y N 1 N N\n";        // 6: fixed level by fuse 88, active low
    const device_desc d = read_device_text(device_text("TX", 12, records, 6));
    {
        sim_model m;
        build_model(m, d, "F0*" + row(0, {0}) + row(2, {2}) + row(10, {0, 2}) + row(11, {}));
        const sim_sum& x = list_of(m, 3, term_slot::or_sum);
        EXPECT_EQ(x.out, out_kind::exor);
        EXPECT_EQ(x.terms, (std::vector<int>{0, 2}));
        EXPECT_EQ(x.num1, 1);
        EXPECT_EQ(x.num2, 1);
        // Select fuses 80 and 82 intact: both rows kept, always false or not.
        EXPECT_EQ(list_of(m, 4, term_slot::or_sum).terms, (std::vector<int>{4, 5}));
        EXPECT_EQ(list_of(m, 5, term_slot::or_sum).arr, array_kind::pin);
        EXPECT_EQ(list_of(m, 5, term_slot::or_sum).num1, 1);
        EXPECT_EQ(list_of(m, 6, term_slot::or_sum).arr, array_kind::gnd);
        EXPECT_EQ(m.pin(6).polarity, out_kind::invert);
        EXPECT_EQ(list_of(m, 6, term_slot::oe).arr, array_kind::pwr);
    }
    {
        // One XOR group empty: an ordinary sum.
        sim_model m;
        build_model(m, d, "F0*" + row(0, {0}) + row(10, {2}) + row(11, {0}));
        const sim_sum& x = list_of(m, 3, term_slot::or_sum);
        EXPECT_EQ(x.out, out_kind::normal);
        EXPECT_EQ(x.terms, std::vector<int>{0});
        EXPECT_EQ(x.num2, 0);
        EXPECT_EQ(list_of(m, 4, term_slot::or_sum).terms, std::vector<int>{5});
        EXPECT_EQ(list_of(m, 6, term_slot::or_sum).arr, array_kind::pwr);
    }
}

// Code 8: both own groups always; a switch (88 read inverted, 89) takes the
// neighbour's second group, which the neighbour then lacks.
TEST(devsetup, elect_switch_takes_the_neighbours_second_group) {
    captured_messages out;
    const std::string records =
        "I 0 1 N\n"
        "I 2 3 N\n"
        "O T 0 N E 1 1 8 88N 4 N N\n"    // 3: rows 0 and 1, then 4's row 3
        "O T 16 N E 1 1 24 0 0 N N\n"    // 4: rows 2 and 3, no switch
        "O T 32 N E 1 1 40 89 0 N N\n";  // 5: rows 4 and 5, no neighbour
    const device_desc d = read_device_text(device_text("TE", 12, records, 5));
    const std::string terms =
        "F0*" + row(0, {0}) + row(1, {2}) + row(2, {1}) + row(3, {3}) + row(4, {0}) + row(5, {2});
    const struct {
        const char* what;
        const char* switches;  // fuses 88 and 89
        std::vector<int> three, four;
    } cases[] = {
        {"kept home", "L88 01*", {0, 1}, {2, 3}},
        {"taken", "L88 10*", {0, 1, 3}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim_model m;
        build_model(m, d, terms + c.switches);
        EXPECT_EQ(list_of(m, 3, term_slot::or_sum).terms, c.three);
        EXPECT_EQ(list_of(m, 4, term_slot::or_sum).terms, c.four);
        EXPECT_EQ(list_of(m, 5, term_slot::or_sum).terms, (std::vector<int>{4, 5}))
            << "a switch without a neighbour steers nothing";
    }
}

TEST(devsetup, fpla_and_prom_outputs) {
    captured_messages out;
    // Four rows of 8 AND and 2 OR fuses; outputs 3 and 4 read OR columns 8, 9.
    const device_desc fpla = read_device_text(
        "'TF'\n2\nFPLA\n40\n1\n0 39 4 10 I 8\n0\n4 0 0\n"
        "I 0 1 N\nI 2 3 N\nO O 8 N N 4 N N\nO O 9 N N 4 Y N O 9 N\n");
    sim_model m;
    build_model(m, fpla, "F1* L8 00* L29 0*");
    const sim_sum& a = list_of(m, 3, term_slot::or_sum);
    EXPECT_EQ(a.arr, array_kind::fpla);
    EXPECT_EQ(a.share, 8);
    EXPECT_EQ(a.terms, std::vector<int>{0});
    EXPECT_EQ(list_of(m, 4, term_slot::or_sum).terms, (std::vector<int>{0, 2}));
    EXPECT_EQ(list_of(m, 4, term_slot::oe).arr, array_kind::fpla);
    EXPECT_EQ(m.terms[0].width, 8);

    // A PROM: an address decoder and PROM words; no column check.
    const device_desc prom = read_device_text(
        "'TP'\n2\nPROM\n32\n1\n0 31 4 8 R\n0\n4 0 0\n"
        "I 1 -1 N\nI 2 -1 N\nO O 0 N N 4 N N\nO O 1 N N 4 N N\n");
    sim_model p;
    build_model(p, prom, "F0*");
    EXPECT_EQ(p.arrays[0].type, 2);
    const sim_sum& w = list_of(p, 4, term_slot::or_sum);
    EXPECT_EQ(w.arr, array_kind::prom);
    EXPECT_EQ(w.share, 1);
    EXPECT_EQ(w.num1, 4);
}

TEST(devsetup, enables_follow_routing_multiplexers) {
    captured_messages out;
    // Signal 4 is a multiplexer choosing signal 5 or the inverted signal 6;
    // 5 chains on to 1 or 2. Output 3 is enabled by the multiplexer.
    const std::string records =
        "I 0 1 N\n"
        "I 2 3 N\n"
        "O T 0 N N 1 E N 4 N\n"
        "S 8 9 0 5 -6 0 0\n"
        "S 10 -1 0 1 2 0 0\n"
        "I 4 5 N\n";
    const device_desc d = read_device_text(device_text("TM", 2, records, 6));
    const struct {
        const char* fuses;  // fuses 8-10
        int pin;
        out_kind out;
    } cases[] = {
        {"000", 1, out_kind::normal},  // 4: a and b -> 5; 5: a -> 1
        {"001", 2, out_kind::normal},  // 5: not a -> signal 2
        {"101", 6, out_kind::invert},  // 4: not a, b -> -6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuses);
        sim_model m;
        build_model(m, d, std::string("F1* L8 ") + c.fuses + "*");
        const sim_sum& oe = list_of(m, 3, term_slot::oe);
        EXPECT_EQ(oe.arr, array_kind::pin);
        EXPECT_EQ(oe.num1, c.pin);
        EXPECT_EQ(oe.out, c.out);
    }
}

TEST(devsetup, shared_clusters_fit_the_receiving_list) {
    captured_messages out;
    // Signals 2 and 3 each send their one row to signal 4 (fuse 24 set:
    // the target is alt_pin[1]); signal 4 has room for 2^1 x 2 terms,
    // more than either sender's 2^0 x 1.
    const std::string records =
        "I 0 1 N\n"
        "O T 0 N M 1 0 24 25 0 4 0 0 0 N N\n"
        "O T 8 N M 1 0 24 25 0 4 0 0 0 N N\n"
        "O T 16 N M 2 1 26 27 0 0 0 0 0 N N\n";
    const device_desc d = read_device_text(device_text("TS", 4, records, 4));
    sim_model m;
    build_model(m, d, "F1* L0 0* L8 0* L24 0*");
    EXPECT_EQ(list_of(m, 4, term_slot::or_sum).terms, (std::vector<int>{0, 1}));
    EXPECT_EQ(list_of(m, 4, term_slot::or_sum).num1, 2);
    EXPECT_EQ(list_of(m, 2, term_slot::or_sum).num1, 0);
}

TEST(devsetup, nodes_driving_a_column_take_it_from_the_pin) {
    captured_messages out;
    // Node 3 drives columns 2/3 of pin 2 while its OE row 0 is always true;
    // node 4 (OE row 2) keeps its columns only while its enable is used.
    const std::string records =
        "I 0 1 N\n"
        "I 2 3 N\n"
        "P 2 3 N T 8 N N 1 Y N T 0 N\n"
        "P 4 5 N T 24 N N 1 Y N T 16 N\n";
    const device_desc d = read_device_text(device_text("TN", 4, records, 2, 2));
    sim_model m;
    build_model(m, d, "F0*" + row(0, {}) + row(2, {0}));
    EXPECT_EQ(m.inputs[1].norm_used, 0);
    EXPECT_EQ(m.inputs[1].inv_used, 0);
    EXPECT_EQ(m.inputs[2].norm_used, 1);
    EXPECT_NE(m.pin(3).list(term_slot::or_sum), nullptr);
    EXPECT_EQ(m.inputs[3].norm_used, 0);
    EXPECT_EQ(m.pin(4).list(term_slot::or_sum), nullptr);
    EXPECT_EQ(m.pin(4).list(term_slot::oe), nullptr);
}

TEST(devsetup, limits_and_column_check) {
    const auto dies = [](const std::string& text, const char* message) {
        EXPECT_EXIT(
            {
                msg_status().message_stream = msg_status().plain_stream = stderr;
                const device_desc d = read_device_text(text);
                sim_model m;
                build_model(m, d, "F0*");
            },
            testing::ExitedWithCode(2), message);
    };
    // No DOS segment limit: more than 3276 terms and 1056 signals build.
    {
        captured_messages out;
        std::string many = "I 0 1 N\nI 2 3 N\nI 4 5 N\n";
        for (int k = 0; k < 1057; ++k) many += "G\n";
        const device_desc d = read_device_text(device_text("TL", 5000, many, 1000, 60));
        sim_model m;
        build_model(m, d, "F0*");
        EXPECT_EQ(m.terms.size(), 5000u);
        EXPECT_EQ(m.signal_count, 1060);
        EXPECT_EQ(out.text(), "");
    }
    dies(device_text("TL", 1, "I 0 1 N\nI 2 1 N\n", 2),
         "Internal Error 6130: Feedback on pins 2 and -1 have the same array offset");
    dies(device_text("TL", 1, "I 0 9 N\n", 1), "Internal error");
    dies(device_text("TL", 1, "I 0 8 N\n", 1), "Internal Error 6131: Invalid array offset 8");
}

TEST(devsetup, term_lookup) {
    const device_desc d = read_device("g22v10");
    sim_model m;
    sim_setup_counts(m, d);
    sim_build b(m, d);
    EXPECT_EQ(fuse_to_term(b, 0), 0);
    EXPECT_EQ(fuse_to_term(b, 87), 1);
    EXPECT_EQ(fuse_to_term(b, 5807), 131);
    EXPECT_EQ(fuse_to_term(b, 5891), 132);  // the signature row: after the AND array's rows
    EXPECT_EQ(input_quadrant(b, 5), 0);
    b.family.e1800 = 1;
    EXPECT_EQ(input_quadrant(b, 5), 1);
    EXPECT_EQ(input_quadrant(b, 30), 2);
    EXPECT_EQ(input_quadrant(b, 270), 3);
    EXPECT_EQ(input_quadrant(b, 61), 4);
    EXPECT_EQ(input_quadrant(b, 50), 0);
}

}  // namespace
