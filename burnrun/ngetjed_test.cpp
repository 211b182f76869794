/*
 * Feeds short JEDEC texts to the reader and checks what it leaves behind: fuse values, names,
 * stored vectors, message texts and exit codes. Texts that the reader survives go through
 * reader_run, which makes both reader calls on one stream and keeps the model, the reader and the
 * messages for the checks. Texts that must end the program go through read_dying inside
 * EXPECT_EXIT, so that the exit happens in a child process. The field tests begin their text with
 * '*', which is an empty first field, so the next characters already belong to jedec_read. Near
 * the end, a file from the examples is cut at successive lengths to check that no cut passes as a
 * complete but different file.
 */
#include "ngetjed.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "exit_catcher.h"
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

    // The order matters: the header call consumes the text up to the first '*', the model's counts
    // are then set, and jedec_read goes on from the same stream position. The text is a
    // std::string, so NUL bytes in it reach the reader. The messages are copied out while the
    // capture object still exists.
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
        // A fuse value is 0 or 1, so adding it to '0' gives its digit. The result lists the values
        // from fuse 0 upwards, the reverse of the states written in an L field.
        for (int n = 0; n < count; ++n) s += static_cast<char>('0' + fuse_get(m.fuses, n));
        return s;
    }
    [[nodiscard]] std::string row(int n) const {
        // Vectors are numbered from 1 and lie at that index, so row 0 is not a vector of the file.
        // With 2 pins, vector 4 is the two letters at offsets 8 and 9.
        const auto at = static_cast<std::size_t>(n * m.table.pin_count);
        return std::string(m.table.letters.begin() + static_cast<long>(at),
                           m.table.letters.begin() + static_cast<long>(at) + m.table.pin_count);
    }
};

// Without an F field the fuses read as 1, and a state in the file is stored inverted: L0 0101
// gives 1010 for fuses 0 to 3. A K digit covers four fuses with its high bit first, so K4 A (1010)
// gives 0101 for fuses 4 to 7. Blanks and line ends between states do not move the address. An F
// field takes effect when it is read, which is why F1 after L0 00 clears those fuses too.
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

// The device name is looked up by an exact, case-sensitive key and ends at the first character
// that is not a letter or digit: "P22V10 V1.0" gives P22V10. A text without the key gives an empty
// name, not an error.
TEST(ngetjed, header_names_the_device) {
    const struct {
        const char* header;
        const char* device;
    } cases[] = {
        {"\x02VY-MORV 4.32 Trelvik Corp. JEDEC file for: P22V10 V1.0\r\nCreated on: "
         "x\r\n\r\ntitle*",
         "P22V10"},
        {"JEDEC file for: P16L8*", "P16L8"},
        {"JEDEC file for: ABCDEFGHIJ*", "ABCDEFGHIJ"},  // kept whole
        {"JEDEC file for: AM27C1024 V1.0*", "AM27C1024"},
        {"junk\x02no device here*", ""},
        {"jedec file for: P16L8*", ""},
        {"JEDEC file for:*", ""},  // the key's blank is the one added at the field's end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The ETX is appended because some of these headers hold STX, and a file with STX that
        // ends without ETX would be fatal.
        reader_run run(std::string(c.header) + "\x03", 8, 2, 2);
        EXPECT_EQ(run.device, c.device);
    }
    // STX restarts the header, so the text before it is dropped. The blank added at the field's
    // end shows in this header and in the overlong one, but not in the one that names a device.
    reader_run stx("old text\x02new text*QF8*\x03", 8, 2, 2);
    EXPECT_EQ(stx.r.header, "new text ");
    reader_run key("JEDEC file for: P16L8 V1*", 8, 2, 2);
    EXPECT_EQ(key.r.header, "JEDEC file for: P16L8 V1");
    // Text beyond the limit is cut off without an error: of 500 characters 398 are kept, and the
    // blank follows.
    reader_run longer(std::string(500, 'x') + "*", 8, 2, 2);
    EXPECT_EQ(longer.r.header, std::string(398, 'x') + " ");
}

// The C value is compared as a number, so missing or extra leading zeros make no difference: 081
// and 00000081 both equal 0081. A value that needs more than 16 bits, such as 10081, gets its own
// warning instead of being cut to 0081.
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
        // The checksum field stands on the third line of the text, which is the line number the
        // messages must carry. The ninth fuse reaches into a second byte of the map.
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

// Runs the reader on `text` in a death test's child, messages on stderr.
void read_dying(const std::string& text) {
    // EXPECT_EXIT matches its pattern against the child's stderr, so both message streams are sent
    // there.
    msg_status().message_stream = msg_status().plain_stream = stderr;
    std::istringstream in(text);
    jedec_reader r;
    r.name = "x.jed";
    jedec_read_header(r, in);
    // The model is set up after the header has been read, so a text refused in its first field
    // exits before this point. Eight fuses make 7 the highest legal address in the messages.
    sim_model m;
    sim_model_size(m, 2, 2);
    m.fuses.fuse_count = 8;
    jedec_read(r, m, in, 1);
}

// The reported address is that of the first state that does not fit: L6 000 fills fuses 6 and 7
// and fails at 8, and K4 00 fills 4 to 7 and fails at 8. An address is judged by its value, so
// leading zeros do not hide the 9 in L00000000009.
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
        {"QV65536*", "Fatal Error 6111: QV value '65536' is too large, '65535' vectors allowed."},
        {"V65536 01*",
         "Fatal Error 6127: Vector 65536 is beyond the 65535 vectors a file may hold."},
        {"F0 1*", "Fatal Error 6116: Expecting end of field character '*'."},
        {"V1 "
         "01010101010101010101010101010101010101010101010101010101010101010101010101010101010101010"
         "*",
         "Fatal Error 6116: Expecting end of field character '*'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // The message is used as a regular expression. In the 6116 cases the pattern '*'. still
        // matches the text '*'. because the quote may repeat zero times and the dot matches the
        // star.
        EXPECT_EXIT(read_dying(std::string("*\n") + c.fields), testing::ExitedWithCode(2),
                    std::string("JEDEC File error at line 2.\n") + c.message);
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
    // The count is the highest stored vector number, not the number of V fields kept: 1, 2, 4 and
    // 5 are stored and the count is 5. Vector 6 has one condition for two pins, so it is left out.
    EXPECT_EQ(run.m.table.vector_count, 5);
    EXPECT_EQ(run.row(1), "10");
    EXPECT_EQ(run.row(2), "01");
    EXPECT_EQ(run.row(4), "HL");
    EXPECT_EQ(run.row(5), "CZ");
    EXPECT_EQ(run.m.table.pin_use, (std::vector<int>{7, 3}));

    // Without QV every vector is stored; with QV2 numbers up to 2, and the
    // file must hold as many V fields as QV says.
    std::string many = "*";
    // A large number of vectors without QV checks that the table grows as the fields arrive and
    // that the last row is still right.
    for (int n = 1; n <= 3000; ++n) many += "V" + std::to_string(n) + " 01*";
    reader_run plain(many, 8, 2, 2);
    EXPECT_EQ(plain.messages, "");
    EXPECT_EQ(plain.m.table.vector_count, 3000);
    EXPECT_EQ(plain.row(3000), "01");
    // V3 lies beyond QV2 and is not stored, yet it counts as a field found. That is why the
    // warning speaks of 3 vectors while the table holds 2.
    reader_run limited("*QV2*V1 00*V2 00*V3 11*", 8, 2, 2);
    EXPECT_EQ(limited.m.table.vector_count, 2);
    EXPECT_EQ(limited.messages,
              "JEDEC File error at line 1.\nWarning 6126: QV value '2' incorrect, 3 vectors "
              "found.\n");
    EXPECT_EQ(limited.m.run_failed, 1);

    // With a vector file the V fields are checked but not stored.
    reader_run unstored("*V1 00*V3 1*", 8, 2, 2, 0);
    EXPECT_EQ(unstored.m.table.vector_count, 0);
    EXPECT_EQ(unstored.m.table.rows, 0);
    EXPECT_NE(unstored.messages.find("Warning 6118"), std::string::npos);
}

// QP100 must equal the model's pin count or the run would end there. The row must then come back
// at its full length of 100 conditions.
TEST(ngetjed, vectors_of_a_device_with_more_than_88_pins) {
    const std::string conditions(100, '1');
    reader_run run("*QP100*V1 " + conditions + "*", 8, 100, 100);
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(run.m.table.vector_count, 1);
    EXPECT_EQ(run.row(1), conditions);
}

// Number 1 shows that the two name lists are separate: NOTE PINS gives signal and pin the name A,
// then C from NOTE NODES replaces the signal's name and leaves the pin's. D comes too late and is
// dropped with warning 6120. The number 9 is above the 4 signals, and a name without a number is
// reported as 0. Other notes, even one that mentions pin names, have no effect.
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
    // Number 3 is a signal but not one of the 2 device pins, so M has no pin name to become and N
    // stays. Entries without a name hold one blank, whereas index 0 is empty.
    EXPECT_EQ(pins.m.signal_names, (std::vector<std::string>{"", "A", " ", "N"}));
    EXPECT_EQ(pins.m.device_pin_names, (std::vector<std::string>{"", "B", " "}));
    EXPECT_EQ(pins.m.run_failed, 0);
}

// The A, D, G, P, R, S and T fields are accepted without a message. The X field accepts 0 and 1,
// and its other values draw a warning.
TEST(ngetjed, other_fields) {
    // ETX ends the reading: what follows its checksum is not read.
    reader_run skipped(
        "*A1*D2*G1*P5*R3*S4*T9* X0* X1*\x03"
        "0000 E1* V1 Q*",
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

// A framed file: STX, the fields, ETX and the transmission checksum of
// every byte from STX to ETX.
std::string framed(const std::string& fields, const char* checksum = nullptr) {
    std::string text = "\x02*" + fields + "\x03";
    unsigned sum = 0;
    // The cast keeps bytes above 0x7f from being added as negative numbers where char is signed.
    for (char c : text) sum += static_cast<unsigned char>(c);
    char digits[8];
    // The mask limits the sum to 16 bits, so four digits and the ending NUL fit into the buffer.
    std::snprintf(digits, sizeof digits, "%04X", sum & 0xFFFF);
    return text + (checksum != nullptr ? checksum : digits) + "\r\n";
}

TEST(ngetjed, cut_or_foreign_files_are_refused) {
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "^Fatal Error 6121: File 'x.jed' is not a JEDEC file: it is empty.\n$"},
        {"no field end", "JEDEC file for: P16L8 but no end",
         "Fatal Error 6121: File 'x.jed' is not a JEDEC file: its first field has no end '\\*'."},
        {"binary",
         std::string("\x7f"
                     "ELF\x01\x01*",
                     7),
         "Fatal Error 6121: File 'x.jed' is not a JEDEC file: line 1 holds the byte 0x7f."},
        {"cut in an L field", "*\nL0 0101",
         "JEDEC File error at line 2.\nFatal Error 6122: The file ends inside a field: it is cut "
         "short."},
        {"cut in a V field", "*\nV1 0", "Fatal Error 6122"},
        {"cut in a note", "*\nNOTE PINS a:1", "Fatal Error 6122"},
        {"cut in a C field", "*\nC00", "Fatal Error 6122"},
        {"cut in a Q field", "*\nQF8", "Fatal Error 6122"},
        {"cut by ETX", "*\nL0 01\x03", "Fatal Error 6122"},
        {"STX without ETX", "\x02*\nL0 0101*\r\n",
         "JEDEC File error at line 3.\nFatal Error 6123: The file ends without ETX: it is cut "
         "short."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These patterns are regular expressions too. The anchors in the "empty" case demand that
        // the 6121 message is the whole output, so no line message may come before it.
        EXPECT_EXIT(read_dying(c.text), testing::ExitedWithCode(2), c.message);
    }
}

// The C000A in the fields is the fuse checksum: L0 0101 blows fuses 1 and 3, and 2 + 8 is 0x0A. It
// has to be right so that the transmission checksum alone decides the outcome. In the "a changed
// vector" case the bytes add up to 0161, not the 0240 given.
TEST(ngetjed, transmission_checksum) {
    const std::string fields = "\r\nQF8*\r\nL0 0101*\r\nC000A*\r\n";
    const struct {
        const char* name;
        std::string text;
        const char* message;  // empty: the run does not fail
    } cases[] = {
        {"right", framed(fields), ""},
        {"not computed", framed(fields, "0000"), ""},
        {"absent", framed(fields, ""), ""},
        {"wrong", framed(fields, "1234"), "Warning 6124: File Transmission Checksum = 1234."},
        {"cut short", framed(fields, "0"), ""},
        {"a changed vector", framed("V1 10*", "0240"), "Warning 6124"},
        {"no framing", "*" + fields, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader_run run(c.text, 8, 2, 2);
        if (*c.message == 0) {
            EXPECT_EQ(run.messages, "");
            EXPECT_EQ(run.m.run_failed, 0);
        } else {
            EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
            EXPECT_EQ(run.m.run_failed, 1);
        }
    }
    // The sum counts every byte, the CR of each line end and skipped NULs too.
    reader_run checked(framed(std::string("\r\nN a\0b*\r\n", 10)), 8, 2, 2);
    EXPECT_EQ(checked.messages, "");
}

// A vector with an illegal condition, a missing number or a wrong length is reported and not
// stored, so the engine does not run it. The QV2 case differs: its one vector is good and stays
// stored, but the run still fails. The messages are compared whole, so a second warning would fail
// the test.
TEST(ngetjed, vectors_that_fail_the_run) {
    const struct {
        const char* fields;
        const char* message;
        int stored;  // the vectors the engine runs
    } cases[] = {
        {"V1 0Q*", "Warning 6125: Illegal test condition 'Q' in vector 1.\n", 0},
        {"V1 0h*", "Warning 6125: Illegal test condition 'h' in vector 1.\n", 0},
        {"V1 0\x01*", "Warning 6125: Illegal test condition 0x01 in vector 1.\n", 0},
        {"V 01*", "Warning 6117: Vector 0 is out of sequence.\n", 0},
        {"V1 010*", "Warning 6118: Wrong number of test conditions in vector 1.\n", 0},
        {"QV2*V1 01*", "Warning 6126: QV value '2' incorrect, 1 vectors found.\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        reader_run run(std::string("*") + c.fields, 8, 2, 2);
        EXPECT_EQ(run.messages, std::string("JEDEC File error at line 1.\n") + c.message);
        EXPECT_EQ(run.m.run_failed, 1);
        EXPECT_EQ(run.m.table.vector_count, c.stored);
    }
}

// A fuse map that burnmap wrote, cut at every byte: each cut is refused (it
// ends the run or fails it), or reads as the whole file does (a cut in
// the transmission checksum or its line end).
TEST(ngetjed, every_cut_of_a_written_file_is_refused_or_reads_the_whole_file) {
    const std::string whole =
        burnrun_testing::slurp(std::string(SUITE_SOURCE_DIR) + "/examples/fusemaps/decoder.jed");
    const device_desc d = burnrun_testing::read_device("p16l8");
    // Returns -1 when the reader comes back normally, otherwise the code it tried to exit with, so
    // one process can go through the many cuts.
    auto read = [&](const std::string& text, sim_model& m) {
        return exit_catcher::exit_code_of([&] { burnrun_testing::read_jedec(m, d, text); });
    };
    // The uncut file is the reference. It must read without a failure and hold vectors, or the
    // comparisons below would prove little.
    sim_model full;
    ASSERT_EQ(read(whole, full), -1);
    ASSERT_EQ(full.run_failed, 0);
    ASSERT_EQ(full.table.vector_count, 5);
    int read_whole = 0;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        sim_model m;
        const int code = read(whole.substr(0, n), m);
        if (code != -1) {
            EXPECT_EQ(code, 2);
            continue;
        }
        // A warning that fails the run counts as refusing the cut, so the model's contents no
        // longer matter.
        if (m.run_failed != 0) continue;
        ++read_whole;
        EXPECT_EQ(m.fuses.bytes, full.fuses.bytes);
        EXPECT_EQ(m.table.letters, full.table.letters);
        EXPECT_EQ(m.table.vector_count, full.table.vector_count);
        EXPECT_EQ(m.signal_names, full.signal_names);
    }
    // Four digits, CR and LF make six bytes after the ETX. A cut there keeps 0 to 5 of them, which
    // gives six lengths that may read as the whole file.
    EXPECT_LE(read_whole, 6);  // the checksum's digits and the line end
}

TEST(ngetjed, reads_once_and_releases) {
    reader_run run("*L0 1*V1 01*NOTE PINS a:1*", 8, 2, 2);
    // Release blanks the names but keeps the name list's entries, so index 1 can still be read
    // afterwards. The second release checks that an already released model is accepted.
    jedec_release(run.m);
    EXPECT_TRUE(run.m.fuses.bytes.empty());
    EXPECT_EQ(run.m.table.vector_count, 0);
    EXPECT_EQ(run.m.signal_names[1], "");
    jedec_release(run.m);
    // The same reader object is used again, and that ends the program even though the model was
    // released in between.
    EXPECT_EXIT(
        {
            std::istringstream in("*");
            jedec_read(run.r, run.m, in, 1);
        },
        testing::ExitedWithCode(2), "Internal error");
}

}  // namespace
