#include "ngetjed.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "msg.h"
#include "simmodel.h"
#include "test_support.h"

namespace {

using burnrun_testing::captured_messages;

// A model sized for the reader alone: fuses, device pins and signals.
struct reader_run {
    sim_model m;
    jedec_reader r;
    std::string device;
    std::string messages;

    reader_run(const std::string& text, int fuses, int pins, int signals, int store = 1) {
        captured_messages out;
        std::istringstream in(text);
        device = jedec_read_header(r, in);
        sim_model_size(m, signals, pins);
        m.fuses.fuse_count = fuses;
        jedec_read(r, m, in, store);
        messages = out.text();
    }
    [[nodiscard]] std::string fuses(int count) const {
        std::string s;
        for (int n = 0; n < count; ++n) s += static_cast<char>('0' + fuse_get(m.fuses, n));
        return s;
    }
    [[nodiscard]] std::string row(int n) const {
        const auto at = static_cast<std::size_t>(n * m.table.pin_count);
        return std::string(m.table.letters.begin() + static_cast<long>(at),
                           m.table.letters.begin() + static_cast<long>(at) + m.table.pin_count);
    }
};

TEST(ngetjed, fuse_fields_set_fuse_values) {
    const struct {
        const char* fields;
        const char* values;  // fuse values 0 to 7 ('0' of the file is value 1)
    } cases[] = {
        {"", "11111111"},          {"L0 0101*", "10101111"},   {"L0002 \r\n 1 1*", "11001111"},
        {"K0 5*", "10101111"},     {"K4 A*", "11110101"},      {"F1*", "00000000"},
        {"F1* L1 0*", "01000000"}, {"L0 00* F1*", "00000000"}, {"F0* K0 F*", "00001111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        reader_run run(std::string("*") + c.fields, 8, 2, 2);
        EXPECT_EQ(run.fuses(8), c.values);
        EXPECT_EQ(run.m.run_failed, 0) << run.messages;
    }
}

TEST(ngetjed, hex_digits) {
    EXPECT_EQ(hex_digit_value('0'), 0);
    EXPECT_EQ(hex_digit_value('9'), 9);
    EXPECT_EQ(hex_digit_value('a'), 10);
    EXPECT_EQ(hex_digit_value('F'), 15);
    EXPECT_EQ(hex_digit_value('g'), -1);
}

TEST(ngetjed, header_names_the_device) {
    const struct {
        const char* header;
        const char* device;
    } cases[] = {
        {"\x02VY-MORV 4.32 Trelvik Corp. JEDEC file for: P22V10 V1.0\r\nCreated on: "
         "x\r\n\r\ntitle*",
         "P22V10"},
        {"JEDEC file for: P16L8", "P16L8"},
        {"JEDEC file for: ABCDEFGHIJ", "ABCDEFGHIJ"},  // kept whole
        {"JEDEC file for: AM27C1024 V1.0*", "AM27C1024"},
        {"junk\x02no device here*", ""},
        {"jedec file for: P16L8*", ""},
        {"JEDEC file for:*", ""},  // the key's blank is the one added at the field's end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        reader_run run(c.header, 8, 2, 2);
        EXPECT_EQ(run.device, c.device);
    }
    reader_run stx("old text\x02new text*QF8*", 8, 2, 2);
    EXPECT_EQ(stx.r.header, "new text ");
    reader_run key("JEDEC file for: P16L8 V1*", 8, 2, 2);
    EXPECT_EQ(key.r.header, "JEDEC file for: P16L8 V1");
    reader_run longer(std::string(500, 'x') + "*", 8, 2, 2);
    EXPECT_EQ(longer.r.header, std::string(398, 'x') + " ");
}

TEST(ngetjed, checksums) {
    // Fuses 0-7 as blown ('1') bits: L0 10000001 gives byte 0x81; fuse 8
    // (byte 1) stays intact.
    const struct {
        const char* checksum;
        const char* message;  // empty: the run does not fail
    } cases[] = {
        {"C0081*", ""},
        {"C081*", ""},
        {"C00000081*", ""},
        {"C0082*", "Warning 6112: File Fuse Checksum = 0082.  RAM Fuse Checksum = 0081.\n"},
        {"C*", "Warning 6114: Hex number expected.\n"},
        {"C10081*", "Warning 6115: Hex number too large.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checksum);
        reader_run run(std::string("*\nL0 10000001*\n") + c.checksum, 9, 2, 2);
        if (*c.message == 0) {
            EXPECT_EQ(run.messages, "");
            EXPECT_EQ(run.m.run_failed, 0);
        } else {
            EXPECT_NE(run.messages.find(std::string("JEDEC File error at line 3.\n") + c.message),
                      std::string::npos)
                << run.messages;
            EXPECT_EQ(run.m.run_failed, 1);
        }
    }
}

TEST(ngetjed, faults_that_change_the_fuse_map_are_fatal) {
    const struct {
        const char* fields;
        const char* message;
    } cases[] = {
        {"L8 0*", "Fatal Error 6101: L field address exceeds fuse limit '7'."},
        {"L00000000009 0*", "Fatal Error 6101: L field address exceeds fuse limit '7'."},
        {"L6 000*", "Fatal Error 6102: Fuse address '8' exceeds fuse limit '7'."},
        {"L0 0x*", "Fatal Error 6103: Illegal fuse state 'x' at fuse address '1'."},
        {"K9 0*", "Fatal Error 6104: K field address exceeds fuse limit '7'."},
        {"K4 00*", "Fatal Error 6105: Fuse address '8' exceeds fuse limit '7'."},
        {"K0 G*", "Fatal Error 6106: Illegal fuse state 'G' at fuse address '0'."},
        {"F2*", "Fatal Error 6107: Illegal default fuse state '2'."},
        {"QF9*", "Fatal Error 6109: QF value '9' incorrect, '8' fuses expected."},
        {"QP 3*", "Fatal Error 6110: QP value '3' incorrect, '2' pins expected."},
        {"QV32751*", "Fatal Error 6111: QV value '32751' is too large, '32750' vectors allowed."},
        {"F0 1*", "Fatal Error 6116: Expecting end of field character '*'."},
        {"V1 "
         "01010101010101010101010101010101010101010101010101010101010101010101010101010101010101010"
         "*",
         "Fatal Error 6116: Expecting end of field character '*'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        EXPECT_EXIT(
            {
                msg_status().message_stream = msg_status().plain_stream = stderr;
                std::istringstream in(std::string("*\n") + c.fields);
                jedec_reader r;
                jedec_read_header(r, in);
                sim_model m;
                sim_model_size(m, 2, 2);
                m.fuses.fuse_count = 8;
                jedec_read(r, m, in, 1);
            },
            testing::ExitedWithCode(2), std::string("JEDEC File error at line 2.\n") + c.message);
    }
}

TEST(ngetjed, stored_vectors) {
    // Numbers 1, 2, 4: 4 is out of sequence and the counter goes on from it.
    reader_run run("*V1 10*V2 0 1* V4 HL*V5 CZ*V6 1*", 8, 2, 2);
    EXPECT_EQ(run.messages,
              "JEDEC File error at line 1.\nWarning 6117: Vector 4 is out of sequence.\n"
              "JEDEC File error at line 1.\nWarning 6118: Wrong number of test conditions in "
              "vector 6.\n");
    EXPECT_EQ(run.m.run_failed, 1);
    EXPECT_EQ(run.m.table.vector_count, 5);
    EXPECT_EQ(run.row(1), "10");
    EXPECT_EQ(run.row(2), "01");
    EXPECT_EQ(run.row(4), "HL");
    EXPECT_EQ(run.row(5), "CZ");
    EXPECT_EQ(run.m.table.pin_use, (std::vector<int>{7, 3}));

    // Without QV numbers up to 511 are stored; with QV20 up to 20.
    reader_run plain("*V511 00*V512 11*", 8, 2, 2);
    EXPECT_EQ(plain.m.table.vector_count, 511);
    reader_run limited("*QV20*V20 00*V21 11*", 8, 2, 2);
    EXPECT_EQ(limited.m.table.vector_count, 20);

    // With a vector file the V fields are checked but not stored.
    reader_run unstored("*V1 00*V3 1*", 8, 2, 2, 0);
    EXPECT_EQ(unstored.m.table.vector_count, 0);
    EXPECT_EQ(unstored.m.table.rows, 0);
    EXPECT_NE(unstored.messages.find("Warning 6118"), std::string::npos);
}

TEST(ngetjed, vectors_of_a_device_with_more_than_88_pins) {
    const std::string conditions(100, '1');
    reader_run run("*QP100*V1 " + conditions + "*", 8, 100, 100);
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(run.m.table.vector_count, 1);
    EXPECT_EQ(run.row(1), conditions);
}

TEST(ngetjed, note_fields_name_signals_and_pins) {
    reader_run run(
        "*N a note*NOTE Table of pin names and numbers*"
        "NOTE PINS A:1 B:2 Q.REG:3 bad:9 none*NOTE NODES C:1 D:1 E:4*",
        8, 3, 4);
    const auto& s = run.m.signal_names;
    const auto& p = run.m.device_pin_names;
    EXPECT_EQ(s, (std::vector<std::string>{"", "C", "B", "Q.REG", "E"}));
    EXPECT_EQ(p, (std::vector<std::string>{"", "A", "B", "Q.REG"}));
    EXPECT_EQ(run.messages,
              "JEDEC File error at line 1.\nWarning 6119: PIN or NODE 'bad' has invalid or missing "
              "number '9'\n"
              "JEDEC File error at line 1.\nWarning 6119: PIN or NODE 'none' has invalid or "
              "missing number '0'\n"
              "JEDEC File error at line 1.\nWarning 6120: Pin or node '1' has multiple names 'D' "
              "and 'C'\n");

    // A second name in NOTE PINS becomes the pin name; a further one, or a
    // second for a node, is dropped without failing the run.
    reader_run pins("*NOTE PINS A:1 B:1 N:3 M:3*", 8, 2, 3);
    EXPECT_EQ(pins.m.signal_names, (std::vector<std::string>{"", "A", " ", "N"}));
    EXPECT_EQ(pins.m.device_pin_names, (std::vector<std::string>{"", "B", " "}));
    EXPECT_EQ(pins.m.run_failed, 0);
}

TEST(ngetjed, other_fields) {
    reader_run skipped(
        "*A1*D2*G1*P5*R3*S4*T9* X0* X1*\x03"
        "1234",
        8, 2, 2);
    EXPECT_EQ(skipped.messages, "");
    EXPECT_EQ(skipped.m.run_failed, 0);

    reader_run unknown("*\nE101*\nX2*\nL0 0*", 8, 2, 2);
    EXPECT_EQ(unknown.messages,
              "JEDEC File error at line 2.\nWarning 6100: Skipping unknown JEDEC field 'E'.\n"
              "JEDEC File error at line 3.\nWarning 6108: Illegal default test condition '2'.\n");
    EXPECT_EQ(unknown.m.run_failed, 1);
    EXPECT_EQ(unknown.fuses(2), "11");
}

TEST(ngetjed, reads_once_and_releases) {
    reader_run run("*L0 1*V1 01*NOTE PINS a:1*", 8, 2, 2);
    jedec_release(run.m);
    EXPECT_TRUE(run.m.fuses.bytes.empty());
    EXPECT_EQ(run.m.table.vector_count, 0);
    EXPECT_EQ(run.m.signal_names[1], "");
    jedec_release(run.m);
    EXPECT_EXIT(
        {
            std::istringstream in("*");
            jedec_read(run.r, run.m, in, 1);
        },
        testing::ExitedWithCode(2), "Internal error");
}

}  // namespace
