/*
 * Feeds device descriptions held in strings to devfile_read and checks what it stores in
 * device_desc for good text, and which fault code and position it returns for bad text. Cases
 * reach it through read_text, which supplies the characters one at a time; read_ok adds the
 * expectation that no fault came back and returns the filled description. device_text and one_pin
 * put a fixed header in front, so a case spells out just the part it is about. Tables of cases
 * drive the record letters, the register connections and the error codes. A seeded random test
 * then damages files from the data directory, and a last test checks the arithmetic of int_power.
 */
#include "devfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace {

// Reads `text` as plain characters.
std::optional<devfile_fault> read_text(const std::string& text, device_desc& d,
                                       bool own_file = true) {
    // The position lives outside the lambda and is captured by reference, so it survives from one
    // call to the next. At the end of the text it stays put, and each further call returns EOF
    // again.
    std::size_t i = 0;
    // Without the cast to unsigned char, a byte such as 0xe9 could reach the reader as a negative
    // number where char is signed, and 0xff could be taken for EOF.
    return devfile_read(
        [&]() -> int { return i < text.size() ? static_cast<unsigned char>(text[i++]) : EOF; },
        own_file, d);
}

// A device of 4096 fuses with one 64 x 64 array, then `rest` (attributes,
// counts, records, optional parts).
std::string device_text(const std::string& rest) {
    // The array must agree with its fuse range: 64 x 64 is 4096, the size of 0 to 4095 inclusive.
    // Changing one number without the others turns each case built on this header into error 29.
    // The closing newline gives the reader a character to end the last number on.
    return "'T' 2 PAL 4096\n1 0 4095 64 64 P\n" + rest + "\n";
}

// The four counts are attributes 0, one pin, no nodes and a third count of 0. With attributes 0 no
// optional part is due, so in an own file anything but blanks and comments after the record is
// error 31.
std::string one_pin(const std::string& record) { return device_text("0 1 0 0\n" + record); }

// Returns the description even when the read failed, because a fatal ASSERT cannot be used in a
// function that returns a value. Callers therefore check the size of a vector first or use at(),
// which throws instead of reading past the end.
device_desc read_ok(const std::string& text, bool own_file = true) {
    device_desc d;
    auto fault = read_text(text, d, own_file);
    // The streamed operands are evaluated only when the expectation fails, so fault is
    // dereferenced only when it holds a value.
    EXPECT_FALSE(fault) << "Device File Error " << fault->code << " at " << fault->line << ":"
                        << fault->column;
    return d;
}

TEST(devfile_read, header_with_revision_and_marker) {
    // The revision is the word after ",v" and lands in short_name. The description leaves out the
    // version number between title and PAL, and it comes out as format 1. The marker line has no
    // closing quote here, while header_variants closes it; both forms are accepted.
    device_desc d = read_ok(
        "\" $Header: p22v10.dev,v 1.5 1991/02/03 12:00:00 xy Exp $\"\n"
        "\"%%A2\n"
        "'P22V10' PAL 5828\n0\n0\n0 0 0\n");
    EXPECT_EQ(d.short_name, "1.5");
    EXPECT_EQ(d.format, 1);
    EXPECT_EQ(d.title, "P22V10");
    EXPECT_EQ(d.kind, 'P');
    EXPECT_EQ(d.fuse_count, 5828);
}

TEST(devfile_read, header_variants) {
    // After the fuse count of 10, the five zeros are the array count, the attributes, the pin
    // count, the node count and the third count. This is the shortest tail that makes a complete
    // description, and other tests reuse it.
    const struct {
        std::string text;
        std::string short_name;
        int format;
    } cases[] = {
        // No revision line: nothing is passed over.
        {"'T' 2 FPLA 10 0 0 0 0 0", "", 2},
        {"\n\t 'T' 1 PROM 10 0 0 0 0 0", "", 1},
        // The revision is cut at 8 characters.
        {"\" $Header: a.dev,v 1.2.3.4.5 x\"\n'T' 2 PAL 10 0 0 0 0 0", "1.2.3.4.", 2},
        // A first line that is not a revision line is passed over whole.
        {"\"%%A2 is not seen here\n'T' 2 PAL 10 0 0 0 0 0", "", 2},
        // A line that starts like the marker is a comment.
        {"\" $Header: b,v 7 $\"\n\"%%B junk ' text\n'T' 2 PAL 10 0 0 0 0 0", "7", 2},
        {"\" $Header: b,v 7 $\"\n\"%%A2\"\n'T' PAL 10 0 0 0 0 0", "7", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        device_desc d = read_ok(c.text + "\n");
        EXPECT_EQ(d.short_name, c.short_name);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.title, "T");
    }
}

TEST(devfile_read, version_other_than_1_or_2_is_an_obsolete_format) {
    device_desc d;
    // X stands where the version number belongs. The outcome is told apart by the fault's kind,
    // not by a Device File Error code, so the kind is what gets compared.
    auto fault = read_text("'T' X PAL 10 0 0 0 0 0\n", d);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, devfile_fault::what::obsolete_format);
}

TEST(devfile_read, title_length) {
    // 127 characters is the longest title accepted; the same title with one more x, 128 in all,
    // gives error 1.
    std::string t127(127, 'x');
    EXPECT_EQ(read_ok("'" + t127 + "' 2 PAL 10 0 0 0 0 0\n").title, t127);
    device_desc d;
    auto fault = read_text("'" + t127 + "x' 2 PAL 10 0 0 0 0 0\n", d);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->code, 1);
}

TEST(devfile_read, end_of_a_member_is_error_14_end_of_an_own_file_the_record_s_error) {
    device_desc d;
    // The same text runs out inside the title in both reads, and own_file alone decides the code:
    // 2 for a file of its own, 14 for a library member.
    auto own = read_text("'unfinished title", d, true);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->code, 2);
    auto member = read_text("'unfinished title", d, false);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->code, 14);
    // A member ends where its grammar ends: one character after its last
    // number is read, nothing beyond.
    EXPECT_FALSE(read_text("'T' 2 PAL 10 0 0 0 0 0\n\x01\x02", d, false));
    // A number ends only when the reader sees the character after it. In the text above that is
    // the newline, so the \x01 behind it stays unread; here the \x01 itself follows the last 0, is
    // read, and gives error 13.
    auto lookahead = read_text("'T' 2 PAL 10 0 0 0 0 0\x01", d, false);
    ASSERT_TRUE(lookahead);
    EXPECT_EQ(lookahead->code, 13);
}

TEST(devfile_read, arrays) {
    device_desc d = read_ok(
        "'T' 2 FPLA 8192\n"
        "3\n"
        "0 2047 64 32 P\n"
        "2048 2111 2 32 I 16\n"
        "&10100 4259 10 10 W 3\n"
        "0\n0 0 0\n");
    ASSERT_EQ(d.array_count, 3);
    ASSERT_EQ(d.arrays.size(), 3u);
    EXPECT_EQ(d.arrays[0].first_fuse, 0);
    EXPECT_EQ(d.arrays[0].last_fuse, 2047);
    EXPECT_EQ(d.arrays[0].rows, 64);
    EXPECT_EQ(d.arrays[0].columns, 32);
    EXPECT_EQ(d.arrays[0].code, 2);
    EXPECT_EQ(d.arrays[0].and_step, 32);
    EXPECT_EQ(d.arrays[1].code, 3);
    EXPECT_EQ(d.arrays[1].and_step, 16);
    EXPECT_EQ(d.arrays[2].first_fuse, 010100);
    EXPECT_EQ(d.arrays[2].code, 4);
    EXPECT_EQ(d.arrays[2].and_step, 3);
    const char* letters = "SRPIWABTM";
    for (int t = 0; t < 9; ++t) {
        std::string text = std::string("'T' 2 PAL 100 1 0 9 1 10 ") + letters[t] +
                           (t == 3 || t == 4 ? " 5" : "") + " 0 0 0 0\n";
        EXPECT_EQ(read_ok(text).arrays.at(0).code, t) << text;
    }
}

// A PROM of 64K words of 16 bits: its row count and the weight of its
// highest address input need more than 16 bits.
TEST(devfile_read, rows_and_address_weights_past_16_bits) {
    // 65536 rows of 16 columns make 1048576 fuses, so the last one is 1048575. A signed 16-bit
    // field would turn the weight 32768 into -32768, and a 16-bit row count would turn 65536 into
    // 0.
    device_desc d =
        read_ok("'T' 2 PROM 1048576 1 0 1048575 65536 16 R 0 2 0 0\nI 32768 -1 N\nI 1 -1 N\n");
    EXPECT_EQ(d.arrays.at(0).rows, 65536);
    EXPECT_EQ(d.pins.at(0).input.positive_column, 32768);
    EXPECT_EQ(d.pins.at(0).input.negative_column, -1);
    EXPECT_EQ(d.pins.at(1).input.positive_column, 1);
}

TEST(devfile_read, numbers) {
    // &17 is octal 15; -0 and negative fuse numbers below the fuse count pass.
    device_desc d = read_ok(one_pin("S &17 -4095 1 -2 3 4 5"));
    ASSERT_EQ(d.pins.size(), 1u);
    EXPECT_EQ(d.pins[0].feedback_fuse[0], 15);
    EXPECT_EQ(d.pins[0].feedback_fuse[1], -4095);
    EXPECT_EQ(d.pins[0].mux_node[0], -2);
    // Attributes are not range-checked.
    EXPECT_EQ(read_ok("'T' 2 PAL 10 0 4294967295 0 0 0 B 0 '' '' '' N 0 A 0\n").attributes,
              0xFFFFFFFFu);
}

TEST(devfile_read, fuse_number_equal_to_the_fuse_count_is_error_30) {
    device_desc d;
    // The limit applies to the magnitude: 4096 and -4096 both fail against a count of 4096, while
    // 4095 and -4095 are in range. The fault carries the offending number with its sign.
    auto fault = read_text(one_pin("S 4096 0 1 2 3 4 5"), d);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->code, 30);
    ASSERT_TRUE(fault->fuse_number);
    EXPECT_EQ(*fault->fuse_number, 4096);
    fault = read_text(one_pin("S -4096 0 1 2 3 4 5"), d);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->code, 30);
    EXPECT_EQ(*fault->fuse_number, -4096);
}

TEST(devfile_read, pins_first_then_nodes) {
    // The counts are two pins, one node and a third count of 4. The record vector holds pins plus
    // nodes, 3 here; the third count is stored but adds no record. The first two records get level
    // 0 and the node gets level 2.
    device_desc d = read_ok(device_text("0 2 1 4\nI 1 2 N\nC 3\nE"));
    EXPECT_EQ(d.pin_count, 2);
    EXPECT_EQ(d.node_count, 1);
    EXPECT_EQ(d.third_count, 4);
    ASSERT_EQ(d.pins.size(), 3u);
    EXPECT_EQ(d.pins[0].level, 0);
    EXPECT_EQ(d.pins[1].level, 0);
    EXPECT_EQ(d.pins[2].level, 2);
    EXPECT_EQ(d.pins[2].kind, 7);
}

// One pin record per case and what it must leave in the record.
TEST(devfile_read, every_record_letter) {
    using check = std::function<void(const device_pin&)>;
    // The output part of a record is read in a fixed order: source letter and first fuse,
    // polarity, term structure, enable, register. In "O F 100 Y N 2 N N" that is F 100, Y, N 2, N
    // and N. A record such as D or P has its input part, here "1 2 N", before that. The numbers in
    // a case differ so that a value stored in the wrong field shows up.
    const struct {
        const char* text;
        int kind;
        check fields;
    } cases[] = {
        {"I 3 4 N", 1,
         [](const device_pin& p) {
             EXPECT_EQ(p.input.positive_column, 3);
             EXPECT_EQ(p.input.negative_column, 4);
             EXPECT_EQ(p.input.third_column, -1);
             EXPECT_EQ(p.input.reg.reg_class, 0);
         }},
        {"B 1 2 N 7", 10, [](const device_pin& p) { EXPECT_EQ(p.clock_number(), 7); }},
        // A leading number is the record's block.
        {"3 I 3 4 N", 1, [](const device_pin& p) { EXPECT_EQ(p.extra, 3); }},
        {"I 3 4 N", 1, [](const device_pin& p) { EXPECT_EQ(p.extra, 0); }},
        {"C 9", 4, [](const device_pin& p) { EXPECT_EQ(p.clock_number(), 9); }},
        {"E", 7, nullptr},
        {"G", 5, nullptr},
        {"V", 6, nullptr},
        {"X", 8, nullptr},
        {"K 5", 9, [](const device_pin& p) { EXPECT_EQ(p.clock_number(), 5); }},
        {"O F 100 Y N 2 N N", 2,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.source, 1);
             EXPECT_EQ(p.output.first_term_fuse, 100);
             EXPECT_EQ(p.output.polarity.polarity_class, 1);
             EXPECT_EQ(p.output.term_code, 0);
             EXPECT_EQ(p.output.term_count, 2);
             EXPECT_EQ(p.output.enable.enable_class, 0);
             EXPECT_EQ(p.output.reg.reg_class, 0);
         }},
        {"D 1 2 N O 0 N X 3 4 N N", 15,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.source, 2);
             EXPECT_EQ(p.output.polarity.polarity_class, 0);
             EXPECT_EQ(p.output.term_code, 1);
             EXPECT_EQ(p.output.term_count, 3);
             EXPECT_EQ(p.output.term_count2, 4);
         }},
        {"P 1 2 N T 64 P 3 I S 5 10 6 7 N N", 3,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.source, 0);
             EXPECT_EQ(p.output.first_term_fuse, 64);
             EXPECT_EQ(p.output.polarity.polarity_class, 2);
             EXPECT_EQ(p.output.polarity.fuse, 3);
             EXPECT_EQ(p.output.polarity.flag, 0);
             EXPECT_EQ(p.output.term_code, 3);
             EXPECT_EQ(p.output.term_count, 5);
             EXPECT_EQ(p.output.alt_fuse[0], 10);
             EXPECT_EQ(p.output.alt_pin[0], 6);
             EXPECT_EQ(p.output.term_count2, 7);
         }},
        {"R 1 2 N T 64 B 3 N P 1 2 10 3 N N", 17,
         [](const device_pin& p) {
             // The polarity classes run N 0, Y 1, P 2, B 3, A 4 and E 5 over these cases. P, B and
             // A take a fuse and a flag letter, while E takes a fuse alone.
             EXPECT_EQ(p.output.polarity.polarity_class, 3);
             EXPECT_EQ(p.output.polarity.flag, 1);
             EXPECT_EQ(p.output.term_code, 4);
             EXPECT_EQ(p.output.term_count, 1);
             EXPECT_EQ(p.output.term_count2, 2);
             EXPECT_EQ(p.output.alt_fuse[0], 10);
             EXPECT_EQ(p.output.alt_pin[0], 3);
         }},
        {"F 1 2 N T 0 A 3 N C 1 2 10 3 N N 10 11 12 .", 12,
         [](const device_pin& p) {
             // The three feedback fuses must be closed by a period. Leaving it out or writing a
             // comma gives error 23, as device_file_errors shows.
             EXPECT_EQ(p.output.polarity.polarity_class, 4);
             EXPECT_EQ(p.output.term_code, 5);
             EXPECT_EQ(p.feedback_fuse[0], 10);
             EXPECT_EQ(p.feedback_fuse[1], 11);
             EXPECT_EQ(p.feedback_fuse[2], 12);
         }},
        {"H T 5 E 9 J 1 2 10 3 N N 42", 22,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.polarity.polarity_class, 5);
             EXPECT_EQ(p.output.polarity.fuse, 9);
             EXPECT_EQ(p.output.term_code, 6);
             EXPECT_EQ(p.owner_pin, 42);
         }},
        {"J T 5 N B 1 2 10 3 N N 77 R", 23,
         [](const device_pin& p) {
             // The trailing fuse goes into feedback_fuse[1], not [0], and its letter gives the
             // sense: R is 0 and N is 1.
             EXPECT_EQ(p.output.term_code, 11);
             EXPECT_EQ(p.feedback_fuse[1], 77);
             EXPECT_EQ(p.feedback_sense(), 0);
         }},
        {"L 1 2 N T 5 N A 1 10 2 11 12 3 13 4 14 N N 78 N", 16,
         [](const device_pin& p) {
             // The nine numbers after the term letter A do not fill the arrays in index order.
             // Read left to right they are term_count, alt_fuse[0], alt_pin[0], alt_fuse[3],
             // second_term_fuse, term_count2, alt_fuse[1], alt_pin[1] and alt_fuse[2].
             EXPECT_EQ(p.output.term_code, 7);
             EXPECT_EQ(p.output.term_count, 1);
             EXPECT_EQ(p.output.alt_fuse[0], 10);
             EXPECT_EQ(p.output.alt_pin[0], 2);
             EXPECT_EQ(p.output.alt_fuse[3], 11);
             EXPECT_EQ(p.output.second_term_fuse, 12);
             EXPECT_EQ(p.output.term_count2, 3);
             EXPECT_EQ(p.output.alt_fuse[1], 13);
             EXPECT_EQ(p.output.alt_pin[1], 4);
             EXPECT_EQ(p.output.alt_fuse[2], 14);
             EXPECT_EQ(p.feedback_fuse[1], 78);
             EXPECT_EQ(p.feedback_sense(), 1);
         }},
        {"M 1 2 N T 5 N E 1 2 10 120N 3 N N 79 R", 18,
         [](const device_pin& p) {
             // In the E structure, alt_pin[1] is used as a flag: the N written directly after 120
             // sets it to 1, and the Q case without that letter leaves it 0. The number after it
             // is alt_pin[0] in both.
             EXPECT_EQ(p.output.term_code, 8);
             EXPECT_EQ(p.output.term_count, 1);
             EXPECT_EQ(p.output.term_count2, 2);
             EXPECT_EQ(p.output.second_term_fuse, 10);
             EXPECT_EQ(p.output.alt_fuse[0], 120);
             EXPECT_EQ(p.output.alt_pin[1], 1);
             EXPECT_EQ(p.output.alt_pin[0], 3);
         }},
        {"Q 1 2 N T 5 N E 1 2 10 120 3 N N 79 R", 19,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.alt_fuse[0], 120);
             EXPECT_EQ(p.output.alt_pin[1], 0);
             EXPECT_EQ(p.output.alt_pin[0], 3);
         }},
        {"P 1 2 N T 5 N R 1 3 N N", 3,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.term_code, 9);
             EXPECT_EQ(p.output.term_count, 1);
             EXPECT_EQ(p.output.alt_pin[0], 3);
         }},
        {"P 1 2 N T 5 N H 3 N N", 3,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.term_code, 10);
             EXPECT_EQ(p.output.alt_pin[0], 3);
         }},
        {"P 1 2 N T 5 N D 10 1 2 11 12 3 4 N N", 3,
         [](const device_pin& p) {
             // Here the second term fuse comes before the two counts, unlike the E structure
             // above, where the counts come first.
             EXPECT_EQ(p.output.term_code, 12);
             EXPECT_EQ(p.output.second_term_fuse, 10);
             EXPECT_EQ(p.output.term_count, 1);
             EXPECT_EQ(p.output.term_count2, 2);
             EXPECT_EQ(p.output.alt_fuse[0], 11);
             EXPECT_EQ(p.output.alt_fuse[1], 12);
             EXPECT_EQ(p.output.alt_pin[0], 3);
             EXPECT_EQ(p.output.alt_pin[1], 4);
         }},
        {"P 1 2 N T 5 N F 10 1 2 N N", 3,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.term_code, 13);
             EXPECT_EQ(p.output.second_term_fuse, 10);
             EXPECT_EQ(p.output.term_count, 1);
             EXPECT_EQ(p.output.term_count2, 2);
         }},
        {"P 1 2 N T 5 N M 1 2 10 11 3 4 5 6 7 N N", 3,
         [](const device_pin& p) {
             // The second term fuse is the seventh of the nine numbers, between the two pins and
             // the last two alternative fuses.
             EXPECT_EQ(p.output.term_code, 14);
             EXPECT_EQ(p.output.term_count, 1);
             EXPECT_EQ(p.output.term_count2, 2);
             EXPECT_EQ(p.output.alt_fuse[0], 10);
             EXPECT_EQ(p.output.alt_fuse[1], 11);
             EXPECT_EQ(p.output.alt_pin[0], 3);
             EXPECT_EQ(p.output.alt_pin[1], 4);
             EXPECT_EQ(p.output.second_term_fuse, 5);
             EXPECT_EQ(p.output.alt_fuse[2], 6);
             EXPECT_EQ(p.output.alt_fuse[3], 7);
         }},
        {"O T 0 N N 1 Y I F 20 N", 2,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.enable.enable_class, 1);
             EXPECT_EQ(p.output.enable.inverted, 1);
             EXPECT_EQ(p.output.enable.kind, 1);
             EXPECT_EQ(p.output.enable.fuse, 20);
         }},
        {"O T 0 N N 1 E N 7 N", 2,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.enable.enable_class, 2);
             EXPECT_EQ(p.output.enable.inverted, 0);
             EXPECT_EQ(p.output.enable.pin, 7);
         }},
        {"O T 0 N N 1 A I 8 O 21 N", 2,
         [](const device_pin& p) {
             EXPECT_EQ(p.output.enable.enable_class, 4);
             EXPECT_EQ(p.output.enable.inverted, 1);
             EXPECT_EQ(p.output.enable.pin, 8);
             EXPECT_EQ(p.output.enable.kind, 2);
             EXPECT_EQ(p.output.enable.fuse, 21);
         }},
        {"S 10 20 1 2 3 4 5", 13,
         [](const device_pin& p) {
             EXPECT_EQ(p.feedback_fuse[0], 10);
             EXPECT_EQ(p.feedback_fuse[1], 20);
             EXPECT_EQ(p.select_default, 1);
             EXPECT_EQ(p.mux_node[0], 2);
             EXPECT_EQ(p.mux_node[1], 3);
             EXPECT_EQ(p.mux_node[2], 4);
             EXPECT_EQ(p.mux_node[3], 5);
         }},
        {"T 1 2 3 Y R 1 2 3 4 5 6 A 7 S N T 0 N N 1 N N", 21,
         [](const device_pin& p) {
             EXPECT_EQ(p.input.third_column, 3);
             EXPECT_EQ(p.input.reg.reg_class, 1);
             EXPECT_EQ(p.input.reg.type_code, 1);
             EXPECT_EQ(p.input.reg.input1_node, 1);
             EXPECT_EQ(p.input.reg.input2_node, 2);
             EXPECT_EQ(p.input.reg.mode_node, -1);
             EXPECT_EQ(p.input.reg.feedback_node, 3);
             EXPECT_EQ(p.input.reg.inverted_feedback_node, 4);
             EXPECT_EQ(p.input.reg.clock_node, 5);
             EXPECT_EQ(p.input.reg.preset_node, 6);
             EXPECT_EQ(p.input.reg.preset_sync, 1);
             EXPECT_EQ(p.input.reg.reset_node, 7);
             EXPECT_EQ(p.input.reg.reset_sync, 0);
             EXPECT_EQ(p.input.reg.load_flag, 0);
             EXPECT_EQ(p.input.reg.load_node, -1);
             EXPECT_EQ(p.output.term_count, 1);
         }},
        {"A 1 2 3 4 5 6 P J 1 2 3 4 5 6 E 7 E T 8 A 30 R", 20,
         [](const device_pin& p) {
             EXPECT_EQ(p.input.positive_column, 1);
             EXPECT_EQ(p.input.negative_column, 2);
             EXPECT_EQ(p.input.third_column, 3);
             EXPECT_EQ(p.input.reg.reg_class, 0);
             EXPECT_EQ(p.output.term_code, 4);
             EXPECT_EQ(p.output.term_count, 5);
             EXPECT_EQ(p.output.term_count2, 6);
             // The register text starts at "P J": class 2, type 2. Load letter T takes a node and
             // a sync letter, so "T 8 A" gives flag 1, node 8 and sync 1, and the class P register
             // ends with its bypass fuse and sense, "30 R".
             EXPECT_EQ(p.output.reg.reg_class, 2);
             EXPECT_EQ(p.output.reg.type_code, 2);
             EXPECT_EQ(p.output.reg.preset_sync, 2);
             EXPECT_EQ(p.output.reg.reset_sync, 2);
             EXPECT_EQ(p.output.reg.load_flag, 1);
             EXPECT_EQ(p.output.reg.load_node, 8);
             EXPECT_EQ(p.output.reg.load_sync, 1);
             EXPECT_EQ(p.output.reg.bypass_fuse, 30);
             EXPECT_EQ(p.output.reg.bypass_sense, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        device_desc d = read_ok(one_pin(c.text));
        // A failed ASSERT leaves the whole test, so the remaining cases are skipped, but it keeps
        // the lines below from indexing an empty vector.
        ASSERT_EQ(d.pins.size(), 1u);
        EXPECT_EQ(d.pins[0].kind, c.kind);
        EXPECT_EQ(d.pins[0].level, 0);
        // Letters without fields of their own have nullptr as their check, which makes an empty
        // std::function; calling that would throw.
        if (c.fields) c.fields(d.pins[0]);
    }
}

// One connection per case, as the first connection of an I record.
TEST(devfile_read, every_connection_type) {
    using check = std::function<void(const device_register&)>;
    const struct {
        const char* text;
        int type;
        check fields;
    } cases[] = {
        {"E T 1 2 3 4 5 6 S 7 A E 9 31 N", 3,
         [](const device_register& k) {
             // Load letter E gives flag 2 and takes a node but no sync letter, unlike T; the next
             // number, 31, is already the bypass fuse.
             EXPECT_EQ(k.type_code, 3);
             EXPECT_EQ(k.preset_sync, 0);
             EXPECT_EQ(k.reset_sync, 1);
             EXPECT_EQ(k.load_flag, 2);
             EXPECT_EQ(k.load_node, 9);
             EXPECT_EQ(k.bypass_fuse, 31);
             EXPECT_EQ(k.bypass_sense, 1);
         }},
        // Type code 4 (M): the mode node takes the feedback node, a negative
        // inverted feedback node moves into the feedback node.
        {"A M 1 2 5 -3 6 0 S 0 S N 32 R 33 G", 4,
         [](const device_register& k) {
             // The nodes are read as 1 2 5 -3 6 0. The third, 5, becomes the mode node; the
             // fourth, -3, is negated into feedback node 3, and the inverted feedback node is left
             // at -1. An A connection then ends with both a bypass fuse and sense, "32 R", and a
             // type fuse with a second type letter, "33 G".
             EXPECT_EQ(k.type_code, 4);
             EXPECT_EQ(k.mode_node, 5);
             EXPECT_EQ(k.feedback_node, 3);
             EXPECT_EQ(k.inverted_feedback_node, -1);
             EXPECT_EQ(k.bypass_fuse, 32);
             EXPECT_EQ(k.bypass_sense, 0);
             EXPECT_EQ(k.type_fuse, 33);
             EXPECT_EQ(k.type_code2, 6);
         }},
        {"B L 1 2 5 3 6 0 S 0 S N 34 X", 5,
         [](const device_register& k) {
             // Type L keeps the plain meaning of the third and fourth node, so the mode node stays
             // -1. A B connection has the type fuse but no bypass fuse.
             EXPECT_EQ(k.type_code, 5);
             EXPECT_EQ(k.mode_node, -1);
             EXPECT_EQ(k.feedback_node, 5);
             EXPECT_EQ(k.inverted_feedback_node, 3);
             EXPECT_EQ(k.type_fuse, 34);
             EXPECT_EQ(k.type_code2, 7);
         }},
        // Type code 7 (X) with a positive inverted feedback node: the feedback
        // node becomes -1.
        {"D X 1 2 5 3 6 0 S 0 S N 35 N", 6,
         [](const device_register& k) {
             EXPECT_EQ(k.type_code, 7);
             EXPECT_EQ(k.mode_node, 5);
             EXPECT_EQ(k.feedback_node, -1);
             EXPECT_EQ(k.inverted_feedback_node, 3);
             EXPECT_EQ(k.clock_node, 6);
             EXPECT_EQ(k.bypass_fuse, 35);
             EXPECT_EQ(k.bypass_sense, 1);
         }},
        {"R 12", 7, [](const device_register& k) { EXPECT_EQ(k.type_code, 12); }},
        {"M 2 40 41 1 A B H D 1 2 3 4 5 6 S 7 S N", 8,
         [](const device_register& k) {
             EXPECT_EQ(k.bypass_fuse, 2);
             EXPECT_EQ(k.select_fuses, (std::vector<std::int32_t>{40, 41}));
             EXPECT_EQ(k.bypass_sense, 1);
             EXPECT_EQ(k.type_code, 11);
             EXPECT_EQ(k.select_types, (std::vector<std::uint8_t>{8, 9, 10, 11}));
             EXPECT_EQ(k.input1_node, 1);
             EXPECT_EQ(k.clock_node, 5);
         }},
        {"I 1 42 0 C V 1 2 3 4 5 6 S 7 S N 43I 9", 9,
         [](const device_register& k) {
             EXPECT_EQ(k.bypass_fuse, 1);
             EXPECT_EQ(k.select_fuses, (std::vector<std::int32_t>{42}));
             EXPECT_EQ(k.bypass_sense, 0);
             EXPECT_EQ(k.select_types, (std::vector<std::uint8_t>{12, 13}));
             EXPECT_EQ(k.type_fuse, 43);
             EXPECT_EQ(k.type_code2, 2);
             EXPECT_EQ(k.mode_node, 9);
         }},
        {"I 0 5 E 1 2 3 4 5 6 S 7 S N 44B -2", 9,
         [](const device_register& k) {
             // With no select fuses there is still 2^0 = 1 type letter. B in the closing pair
             // gives type_code2 1, and a negative mode node is kept as it is.
             EXPECT_EQ(k.select_types, (std::vector<std::uint8_t>{11}));
             EXPECT_EQ(k.type_code2, 1);
             EXPECT_EQ(k.mode_node, -2);
         }},
        {"Y G 1 2 3 4 5 6 S 7 S T 9 S", 1,
         [](const device_register& k) {
             EXPECT_EQ(k.type_code, 6);
             EXPECT_EQ(k.load_flag, 1);
             EXPECT_EQ(k.load_node, 9);
             EXPECT_EQ(k.load_sync, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        device_desc d = read_ok(one_pin(std::string("I 0 0 ") + c.text));
        ASSERT_EQ(d.pins.size(), 1u);
        EXPECT_EQ(d.pins[0].input.reg.reg_class, c.type);
        c.fields(d.pins[0].input.reg);
    }
    const char* letters = "RJTMLGXABHDECV";
    // Lines up with letters by position. D and E share code 11, so the code does not tell which
    // letter was written.
    const int codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13};
    for (int i = 0; i < 14; ++i) {
        std::string text = std::string("I 0 0 Y ") + letters[i] + " 1 2 3 4 5 6 S 7 S N";
        EXPECT_EQ(read_ok(one_pin(text)).pins.at(0).input.reg.type_code, codes[i]) << text;
    }
}

TEST(devfile_read, optional_parts) {
    // Strings 1 to 3, groups, pin names and marked pins (0x2001F).
    device_desc d =
        read_ok(device_text("131103\n"
                            "2 1 0\n"
                            "I 0 0 N\nI 0 0 N\nE\n"
                            "B 1 2  1 10 5 1 2 3  2 11 12 6 1 2 3 4 7\n"
                            "'fuselib' 'simdev' 'third'\n"
                            "N 2 1 'CLK' 3 'NODE'\n"
                            "A 1 2\n"));
    EXPECT_EQ(d.attributes, 0x2001Fu);
    EXPECT_EQ(d.strings[0], "fuselib");
    EXPECT_EQ(d.strings[1], "simdev");
    EXPECT_EQ(d.strings[2], "third");
    ASSERT_EQ(d.block_count, 1);
    ASSERT_EQ(d.blocks.size(), 1u);
    const device_block& b = d.blocks[0];
    ASSERT_EQ(b.entry_count, 2);
    ASSERT_EQ(b.entries.size(), 2u);
    // An entry is a fuse count, that many fuses, the chosen number, 2^count choices and the block
    // node. "1 10 5 1 2 3" therefore has two choices and node 3, and "2 11 12 6 1 2 3 4 7" has
    // four choices and node 7.
    EXPECT_EQ(b.entries[0].fuse_count, 1);
    EXPECT_EQ(b.entries[0].fuses, (std::vector<std::int32_t>{10}));
    EXPECT_EQ(b.entries[0].chosen, 5);
    EXPECT_EQ(b.entries[0].choices, (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(b.entries[0].block_node, 3);
    EXPECT_EQ(b.entries[1].fuses, (std::vector<std::int32_t>{11, 12}));
    EXPECT_EQ(b.entries[1].choices, (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(b.entries[1].block_node, 7);
    // Names and marks count records from 1, with nodes after the pins: name 3 goes to pins[2], the
    // node. "A 1 2" is one mark, for record 2, and raises pins[1] to level 1.
    EXPECT_EQ(d.pins[0].name, "CLK");
    EXPECT_FALSE(d.pins[1].name);
    EXPECT_EQ(d.pins[2].name, "NODE");
    EXPECT_EQ(d.pins[0].level, 0);
    EXPECT_EQ(d.pins[1].level, 1);
    EXPECT_EQ(d.pins[2].level, 2);

    // Each string alone; without its bit a string is none.
    EXPECT_EQ(read_ok(device_text("2 1 0 0 E 'only two'")).strings[1], "only two");
    EXPECT_FALSE(read_ok(device_text("2 1 0 0 E 'only two'")).strings[0]);
    EXPECT_EQ(read_ok(device_text("8 1 0 0 E 'three'")).strings[2], "three");
    // A group table alone after the pins, in a file of its own: no Error 31.
    device_desc groups_only = read_ok(device_text("16 1 0 0 E B 1 1 0 9 4 5"));
    // The entry has zero fuses, so the numbers after the 0 are chosen 9, a single choice 4 and
    // block node 5.
    EXPECT_EQ(groups_only.blocks.at(0).entries.at(0).choices, (std::vector<std::int16_t>{4}));
    // A string of 63 characters is accepted.
    EXPECT_EQ(read_ok(device_text("1 1 0 0 E '" + std::string(63, 's') + "'")).strings[0]->size(),
              63u);
}

TEST(devfile_read, nothing_may_follow_an_own_file_without_optional_parts) {
    device_desc d;
    auto fault = read_text(one_pin("E \"a comment\" \n X"), d);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->code, 31);
    // Comments and blanks are fine; a member is not checked.
    EXPECT_FALSE(read_text(one_pin("E \"a comment\" \n \"another\"\n"), d));
    EXPECT_FALSE(read_text(one_pin("E X\n"), d, false));
}

TEST(devfile_read, device_file_errors) {
    const struct {
        std::string text;
        // These texts are read as own files, so running out of text gives 2 and not 14. Double
        // quotes enclose comments and single quotes strings: "fuselib" in double quotes is skipped
        // and no string is found, error 0, while 'open is a string that never closes, error 2.
        int code;
    } cases[] = {
        {"T' 2 PAL 10 0 0 0 0 0", 0},
        {"'T' 2 PLA 10 0 0 0 0 0", 3},
        {"'T' 2 pal 10 0 0 0 0 0", 3},
        {"'T' 2 PROX 10 0 0 0 0 0", 3},
        {"'T' 2 FPLA 10 0 0 \x01 0 0 0", 13},
        {"'T' 2 FPLA 10 0 0 \xe9 0 0 0", 13},
        {"'T' 2 FPLA x", 15},
        {"'T' 2 FPLA &-x", 15},
        {"'T' 2 PAL 4096 1 0 4095 64 64 Z", 16},
        {"'T' 2 PAL 4096 1 100 50 1 1 P", 28},
        {"'T' 2 PAL 4096 1 0 4095 64 63 P", 29},
        {one_pin("Z"), 4},
        {device_text("0 1 0 0"), 2},
        {one_pin("1"), 2},
        {one_pin("1 -"), 4},
        {one_pin("I 0 0 Z"), 5},
        {one_pin("I 0 0 Y Z 1 2 3 4 5 6 S 7 S N"), 6},
        {one_pin("O Z 0 N N 1 N N"), 7},
        {one_pin("O T 0 P 1 Z N 1 N N"), 8},
        {one_pin("O T 0 Z N 1 N N"), 9},
        {one_pin("O T 0 N N 1 Y Z T 0 N"), 10},
        {one_pin("O T 0 N N 1 Z N"), 11},
        {one_pin("J T 0 N N 1 N N 5 Z"), 12},
        {one_pin("I 0 0 P R 1 2 3 4 5 6 S 7 S N 5 Z"), 12},
        {one_pin("I 0 0 Y R 1 2 3 4 5 6 Z 7 S N"), 17},
        {one_pin("O T 0 N Z 1 N N"), 18},
        {one_pin("I 0 0 Y R 1 2 3 4 5 6 S 7 S T 1 Z"), 19},
        {one_pin("I 0 0 Y R 1 2 3 4 5 6 S 7 S Z"), 20},
        {one_pin("F 1 2 N T 0 N N 1 N N 10 11 12"), 23},
        {one_pin("F 1 2 N T 0 N N 1 N N 10 11 12 ,"), 23},
        {one_pin("I 0 0 I 0 5 E 1 2 3 4 5 6 S 7 S N 44X 1"), devfile_bad_i_pair},
        {one_pin("I 0 0 I 0 5 E 1 2 3 4 5 6 S 7 S N 44 I 1"), devfile_bad_i_pair},
        {device_text("1 1 0 0 E '" + std::string(64, 's') + "'"), 25},
        {device_text("1 1 0 0 E \"comment\" 'open"), 2},
        {device_text("1 1 0 0 E \"fuselib\""), 0},
        {device_text("16 1 0 0 E X"), 0},
        {device_text("131072 1 0 0 E X"), 99},
        {device_text("131072 1 0 0 E N 1 2 'x'"), 32},
        {device_text("4 1 0 0 E Z"), 100},
        {device_text("4 2 1 0 E E E A 1 0"), 32},
        {device_text("4 2 1 0 E E E A 1 4"), 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        device_desc d;
        auto fault = read_text(c.text + "\n", d);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->kind, devfile_fault::what::device_file_error);
        EXPECT_EQ(fault->code, c.code);
    }
}

TEST(devfile_read, errors_give_line_and_column_of_the_current_character) {
    const struct {
        std::string text;
        int code, line, column;
    } cases[] = {
        {"'T' 2\nPAL 4096\n1 0 4095 64 64 Z\n", 16, 3, 16},
        {"'T' 2\nZAP", 3, 2, 1},
        {"'T' 2\nPAL 4096\n0\n0 1 0 0\n  Z", 4, 5, 3},
        {"'T' 2\nPAL\n\x02", 13, 3, 1},
        {std::string("'T' 2\nPAL 10 \x7f\x7f\r\0x", 18), 15, 2, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        device_desc d;
        auto fault = read_text(c.text, d);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->code, c.code);
        EXPECT_EQ(fault->line, c.line);
        EXPECT_EQ(fault->column, c.column);
    }
}

// Counts that the record cannot hold end the reading with an error; none of
// them may reach an allocation or an index.
TEST(devfile_read, bad_counts_are_device_file_errors) {
    // 20000 + 12768 and 30000 + 2768 are both 32768, one more than the records may number, and the
    // second pair shows that the third count is held against the same limit. -64 x -64 is 4096,
    // which would satisfy the size check, so the signs have to be checked by themselves. A select
    // or entry fuse count of 15 would ask for 2^15 letters or choices, which int_power turns into
    // -32768.
    const std::string cases[] = {
        device_text("0 -1 0 0"),
        device_text("0 0 -1 0"),
        device_text("0 0 0 -1"),
        device_text("0 20000 12768 0"),
        device_text("0 30000 0 2768"),
        "'T' 2 PAL 4096 -1 0 0 0 0",
        "'T' 2 PAL 4096 1 0 4095 -64 -64 P 0 0 0 0",
        device_text("16 1 0 0 E B -1"),
        device_text("16 1 0 0 E B 1 -1"),
        device_text("16 1 0 0 E B 1 1 -1"),
        device_text("16 1 0 0 E B 1 1 15"),
        one_pin("I 0 0 M 15"),
        one_pin("I 0 0 I -1"),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        device_desc d;
        auto fault = read_text(text + "\n", d);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->code, devfile_bad_count);
    }
    // The largest tables are read.
    std::string letters;
    // 16384 is 2^14, the number of type letters that 14 select fuses call for. The text gives
    // fuses 0 to 13, then the default 0, then the letters.
    for (int i = 0; i < 16384; ++i) letters += "A ";
    device_desc d = read_ok(one_pin("I 0 0 M 14 0 1 2 3 4 5 6 7 8 9 10 11 12 13 0 " + letters +
                                    " 1 2 3 4 5 6 S 7 S N"));
    EXPECT_EQ(d.pins.at(0).input.reg.select_types.size(), 16384u);
    std::string pins;
    // 32000 pins and 767 nodes make 32767 records, the highest sum accepted.
    for (int i = 0; i < 32767; ++i) pins += "E ";
    EXPECT_EQ(read_ok(device_text("0 32000 767 0 " + pins)).pins.size(), 32767u);
}

// Damaged copies of the test devices: the reader stops with a fault or reads
// them, and never crashes (the sanitizer build checks the rest).
TEST(devfile_read, damaged_descriptions_never_crash) {
    // The seed is fixed and the draws are taken from the generator with %, so the damage is the
    // same on each run and a failing round can be repeated.
    std::mt19937 random(20240611);
    const char noise[] = " \n\"'&-.0123456789ABEINPRSTXYZ\x01\x7f";
    for (const char* name : {"tpal20", "tfpla", "tprom", "tmulti"}) {
        std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/data/devices/" + name + ".dev",
                         std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string original = ss.str();
        // An input file that cannot be opened would leave the text empty, and the modulo by
        // text.size() below would then divide by zero.
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 500; ++round) {
            std::string text = original;
            int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                std::size_t at = random() % text.size();
                switch (random() % 3) {
                // The sizeof counts the terminating NUL of noise, so one is taken off to keep it
                // out of the draw.
                case 0: text[at] = noise[random() % (sizeof noise - 1)]; break;
                // Removes up to 8 characters. erase stops at the end of the string, and since at
                // is below the size it does not throw.
                case 1: text.erase(at, 1 + random() % 8); break;
                default: text.insert(at, 1, noise[random() % (sizeof noise - 1)]); break;
                }
                // An erase can remove the last characters, and the next edit would then take a
                // modulo by zero.
                if (text.empty()) text = "x";
            }
            // Even rounds are read as own files and odd rounds as library members, so both ways of
            // ending are exercised. The result is dropped because either outcome is acceptable;
            // the call just has to return.
            device_desc d;
            (void)read_text(text, d, round % 2 == 0);
        }
    }
}

// Exponents of zero or below give 1. 2^15 is 32768, which wraps to -32768 in 16 bits, and 2^16
// wraps to 0. As a table size such values would be useless, which is why a count of 14 is the
// largest that the reader takes.
TEST(devfile_read, int_power_is_16_bit) {
    EXPECT_EQ(int_power(2, 0), 1);
    EXPECT_EQ(int_power(2, -3), 1);
    EXPECT_EQ(int_power(2, 14), 16384);
    EXPECT_EQ(int_power(2, 15), -32768);
    EXPECT_EQ(int_power(2, 16), 0);
    EXPECT_EQ(int_power(3, 4), 81);
}

}  // namespace
