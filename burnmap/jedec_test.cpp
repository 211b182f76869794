#include "jedec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jedec_checker.h"
#include "outfuse.h"
#include "test_support.h"

namespace {

using burnmap_testing::check_jedec;
using burnmap_testing::checked_jedec;
using burnmap_testing::equations_of;
using burnmap_testing::have_jedutil;
using burnmap_testing::row_layout;
using burnmap_testing::run_captured;
using burnmap_testing::tool_run;

// A small PAL of 62 fuses: rows of 10 (five inputs on pins 1-5, columns
// 2(p-1) and 2(p-1)+1), pin 7 active low with OE row 0 and sum rows 1-2,
// pin 8 active high with OE row 3 and sum rows 4-5, and a 2-fuse
// architecture array.
const char* const small_pal =
    "\" $Header: tj10.dev,v 2.5 $\"\n\"%%A2\"\n'TJ10'\nPAL\n62\n2\n0 59 6 10 P\n60 61 1 2 S\n0\n9 "
    "0 0\n"
    "I 0 1 N\nI 2 3 N\nI 4 5 N\nI 6 7 N\nI 8 9 N\nG\n"
    "O T 10 Y N 2 Y N T 0 N\nO T 40 N N 2 Y N T 30 N\nV\n";

// x (pin 7, active low) = a & !b, enabled by c; y (pin 8) = d # e.
const char* const small_design =
    "#$ TITLE two*gates\n#$ PINS 7 a:1 b:2 c:3 d:4 e:5 x-:7 y:8\n"
    ".i 5\n.o 3\n.type f\n.ilb a b c d e\n.ob x- x.OE y\n.p 4\n"
    "10--- 100\n--1-- 010\n---1- 001\n----1 001\n.e\n";

// The 22V10: q := a & b (active high) with AR = c and SP = a & c; r := q
// on an active-low cell, which reads pin 14's register through its /Q
// column; o = a # b; p = !(b # !a).
const char* const pal22v10_design =
    "#$ PINS 8 clk+:1 a+:2 b+:3 c+:4 q+:14 r-:15 o+:23 p-:22\n.i 5\n.o 8\n.type f\n.ilb clk a b c "
    "q\n"
    ".ob q.REG q.AR q.SP r.REG- o p- q.C r.C\n.p 8\n-11-- 10000000\n---1- 01000000\n-1-1- "
    "00100000\n"
    "----0 00010000\n--1-- 00001100\n-1--- 00001000\n-0--- 00000100\n1---- 00000011\n.e\n";
const char* const pal22v10_equations =
    "rf14 := i2 & i3\nrf14.oe = vcc\n\n/rf15 := rf14\nrf15.oe = vcc\n\n"
    "/o22 = i3 +\n       /i2\no22.oe = vcc\n\no23 = i3 +\n      i2\no23.oe = vcc\n\n"
    "Synchronous Preset:\n\ni2 & i4\n\nAsynchronous Reset:\n\ni4\n\n";

class jedec : public burnmap_testing::run_fixture {
protected:
    void SetUp() override {
        run_fixture::SetUp();
        ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);  // Sat Jan 01 00:00:00 2000
    }
    void TearDown() override {
        ::unsetenv("SOURCE_DATE_EPOCH");
        run_fixture::TearDown();
    }

    /// The JEDEC file of the mapped run.
    std::string write(int format, int vectors = 0) {
        std::FILE* f = std::tmpfile();
        jedec_write(run, f, format, vectors);
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }

    [[nodiscard]] std::vector<row_layout> layout() const {
        std::vector<row_layout> rows;
        for (const PARR& a : run.model.arrays) rows.push_back({a.stfuse, a.numPT, a.inc});
        return rows;
    }

    /// Checks a file with the independent reader: sound, and holding the
    /// fuse array.
    checked_jedec expect_sound(const std::string& bytes, int mode) {
        checked_jedec c = check_jedec(bytes, mode, layout());
        EXPECT_EQ(c.problems, "");
        EXPECT_EQ(c.qf, run.model.total_fuses);
        EXPECT_EQ(c.qp, run.model.pin_count);
        std::string want, got;
        for (std::int32_t n = 0; n < run.fuse_map.count; ++n)
            want += run.fuse_map.blown(n) ? '1' : '0';
        for (int v : c.fuses) got += v < 0 ? '?' : static_cast<char>('0' + v);
        EXPECT_EQ(got, want);
        return c;
    }
};

TEST(jedec_numbers, plain_and_fuse_forms) {
    const struct {
        std::int32_t n;
        const char* plain;
        const char* fuse;
    } cases[] = {
        {0, "0", "0000"},
        {7, "7", "0007"},
        {9998, "9998", "9998"},
        {9999, "9999", "09999"},
        {99998, "99998", "99998"},
        {99999, "99999", "099999"},
        {123456, "123456", "123456"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jedec_number(c.n), c.plain);
        EXPECT_EQ(jedec_fuse_number(c.n), c.fuse);
    }
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            (void)jedec_fuse_number(-1);
        },
        ::testing::ExitedWithCode(2), "Internal Error 5085: negative jedec number");
}

// The whole brief file, byte for byte: the title's '*' as a blank, the
// pin table, the rows with a blown fuse only, both checksums.
TEST_F(jedec, brief_file_byte_for_byte) {
    set_up_text(small_pal, small_design);
    map_and_program();
    ASSERT_EQ(shown(), "");
    const std::string file = write(load_jedec_brief);
    EXPECT_EQ(file,
              "\x02VY-MORV 4.32 Trelvik Corp. JEDEC file for: TJ10 V2.5\r\n"
              "Created on: Sat Jan 01 00:00:00 2000\r\n"
              "\r\n"
              "two gates\r\n"
              "*\r\n"
              "QP9* QF62* QV0* F0*\r\n"
              " X0*\r\n"
              "NOTE Table of pin names and numbers*\r\n"
              "NOTE PINS a:1 b:2 c:3 d:4 e:5 x:7 y:8*\r\n"
              "L0000 1111011111*\r\n"  // x.OE = c
              "L0010 0110111111*\r\n"  // x: a & !b, the complement of the active-low pin
              "L0030 1111111111*\r\n"  // y always enabled
              "L0040 1111110111*\r\n"  // y = d # e
              "L0050 1111111101*\r\n"
              "C0561*\r\n"
              "\x03"
              "49F3\r\n");
    expect_sound(file, checksum_full);
}

// Every format in every checksum mode reads back as the fuse array; the
// framing follows the mode.
TEST_F(jedec, formats_and_checksum_modes) {
    set_up("p22v10", pal22v10_design);
    map_and_program();
    ASSERT_EQ(shown(), "");
    for (int mode : {checksum_none, checksum_dummy, checksum_full, checksum_crlf}) {
        for (int format : {load_jedec_full, load_jedec_brief, load_jedec_hex}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " format " << format);
            run.options.checksum_mode = mode;
            const std::string file = write(format);
            const checked_jedec c = expect_sound(file, mode);
            EXPECT_EQ(c.default_fuse, format == load_jedec_full ? -1 : 0);
            const char letter = format == load_jedec_hex ? 'K' : 'L';
            const std::string fields = format == load_jedec_full ? "LL" : std::string(13, letter);
            EXPECT_EQ(c.fuse_fields, fields);
            const std::size_t line_ends = std::count(file.begin(), file.end(), '\n');
            if (mode == checksum_dummy) {
                EXPECT_EQ(file.substr(file.size() - 6, 4), "0000");
            }
            if (mode == checksum_none) {
                EXPECT_EQ(file.substr(file.size() - 8), "C4138*\r\n");
            }
            if (format == load_jedec_full) {
                // 8 header lines; "L0000 ", 132 rows and "L5808 ", 1 row;
                // the C field and, framed, the checksum's line.
                EXPECT_EQ(line_ends,
                          8u + (1 + 132) + (1 + 1) + 1 + (mode == checksum_none ? 0 : 1));
            }
        }
    }
}

// The G and X fields, the title's lines, and note tables that wrap
// once their counted length passes 72.
TEST_F(jedec, header_fields_and_note_tables) {
    set_up_text(small_pal, small_design);
    map_and_program();
    run.options.lock = 1;
    run.options.dont_care_fuses = 1;
    run.p->title = "first*line\nsecond\n";
    std::vector<pla_signal> long_names(8);
    for (int k = 0; k < 8; ++k) {
        long_names[static_cast<std::size_t>(k)].name = std::string(10, static_cast<char>('a' + k));
        long_names[static_cast<std::size_t>(k)].pin = k + 10;
    }
    long_names[1].ext = pla_ext_q;
    long_names[2].pin = 0;  // no pin: not listed
    run.p->node_signals = long_names;
    const std::string file = write(load_jedec_brief);
    const std::size_t from = file.find("\r\n\r\n") + 4;
    EXPECT_EQ(
        file.substr(from, file.find("L0000") - from),
        "first line\r\nsecond\r\n*\r\n"
        "QP9* QF62* QV0* F0*\r\n"
        "G1* X1*\r\n"
        "NOTE Table of pin names and numbers*\r\n"
        "NOTE PINS a:1 b:2 c:3 d:4 e:5 x:7 y:8*\r\n"
        "NOTE Table of node names and numbers*\r\n"
        "NOTE NODES aaaaaaaaaa:10 bbbbbbbbbb.Q:11 dddddddddd:13 eeeeeeeeee:14 ffffffffff:15*\r\n"
        "NOTE NODES gggggggggg:16 hhhhhhhhhh:17*\r\n");
}

// A design that programs nothing: no fuse field, the F0 default, C0000.
TEST_F(jedec, nothing_programmed) {
    set_up_text(small_pal, "#$ PINS 1 a:1\n.i 1\n.o 1\n.type f\n.ilb a\n.ob a\n.p 1\n1 1\n.e\n");
    fuse_array_build(run);
    const std::string file = write(load_jedec_brief);
    const checked_jedec c = expect_sound(file, checksum_full);
    EXPECT_EQ(c.fuse_fields, "");
    EXPECT_NE(file.find("QP9* QF62* QV0* F0*\r\n X0*\r\nNOTE"), std::string::npos);
    EXPECT_NE(file.find("NOTE PINS a:1*\r\nC0000*\r\n\x03"), std::string::npos);
}

// Hex: one digit per four fuses, the first fuse the digit's 8; the last
// digit of a 10-fuse row takes fuses 8 and 9 and the next row's 0 and 1,
// and past the device's last fuse the digits read intact.
TEST_F(jedec, hex_rows) {
    set_up_text(small_pal, small_design);
    fuse_array_build(run);
    for (std::int32_t n : {10, 13, 18, 20, 21, 60}) run.fuse_map.set(n, true);
    const std::string file = write(load_jedec_hex);
    expect_sound(file, checksum_full);
    EXPECT_NE(file.find("F0*\r\n X0*\r\nNOTE"), std::string::npos);
    const std::size_t from = file.find("K");
    EXPECT_EQ(file.substr(from, file.find("\r\nC", from) + 2 - from),
              "K0010 90B*\r\n"  // 1001 0000 10|11
              "K0020 C00*\r\n"  // 1100 0000 00|00
              "K0060 8*\r\n");
}

// A character the file does not take ends the run with 5084 naming it; a
// control character is shown by its escape, so the message keeps its line.
TEST_F(jedec, write_failure) {
    set_up_text(small_pal, small_design);
    fuse_array_build(run);
    const struct {
        int checksum_mode;
        const char* message;
    } cases[] = {
        {checksum_none, "^Fatal Error 5084: EOF found when writing V to JEDEC file\n$"},
        {checksum_full, "^Fatal Error 5084: EOF found when writing \\\\x02 to JEDEC file\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checksum_mode);
        run.options.checksum_mode = c.checksum_mode;
        EXPECT_EXIT(
            {
                pla_testing::messages_to_stderr();
                std::FILE* full = std::fopen("/dev/full", "w");
                std::setvbuf(full, nullptr, _IONBF, 0);
                jedec_write(run, full, load_jedec_brief, 0);
            },
            ::testing::ExitedWithCode(2), c.message);
    }
}

// ---- Test vectors ------------------------------------------------------------------

class jedec_vectors : public jedec {
protected:
    void TearDown() override {
        if (run.files.vectors != nullptr) std::fclose(run.files.vectors);
        run.files.vectors = nullptr;
        jedec::TearDown();
    }

    /// Opens `text` as the vector file "v.tmv" of the mapped small PAL.
    void vectors(const std::string& text) {
        if (run.files.vectors == nullptr) {
            set_up_text(small_pal, small_design);
            map_and_program();
            ASSERT_EQ(shown(), "");
        } else {
            std::fclose(run.files.vectors);
        }
        run.files.vectors = std::tmpfile();
        run.files.vector_name = "v.tmv";
        std::fputs(text.c_str(), run.files.vectors);
        std::rewind(run.files.vectors);
    }

    /// The file as the dispatch writes it: the vectors counted, then written.
    std::string with_vectors() {
        return write(load_jedec_brief, vectors_count(run, run.files.vectors));
    }

    void expect_ends(const std::string& text, const char* message) {
        vectors(text);
        EXPECT_EXIT(
            {
                pla_testing::messages_to_stderr();
                (void)with_vectors();
            },
            ::testing::ExitedWithCode(2), message);
    }
};

// One V field per vector line, numbered across the blocks, one condition
// per pin: an input's letter as it stands (V as D), an output's 1 H, 0 L,
// X N; pins the vectors leave out X, ground and power N. The D texts are N
// fields ('*' as a blank), also in a file without vectors; T records,
// header lines and parenthesised groups are passed over, and a symbol
// that is no pin of the design is read and dropped.
TEST_F(jedec_vectors, fields_of_the_vector_file) {
    const struct {
        const char* text;
        long qv;
        std::vector<std::string> notes, rows;
        const char* shown;
    } cases[] = {
        {"#$ TOOL t\n#$ MODULE m\nD5\"a*b c\nS2;\na -> x \n$\n$\n", 0, {" a b c"}, {}, ""},
        {"T2;\na -> x\n$\nS5;\na b (1) zz -> x y \n$\n1V0->X0;\n$\nD2\"on\nS2;\nc -> y\n$\n0 -> 1 "
         ";\n$\n",
         2,
         {" on"},
         {"1DXXXNNLN", "XX0XXNXHN"},
         ""},
        // A pin given an input value keeps it; an output that disagrees is
        // pointed out.
        {"S2; a -> a $\n1->0;\n0->0;\n1->1;\n0->Z;\n$\n",
         4,
         {},
         {"1XXXXNXXN", "0XXXXNXXN", "1XXXXNXXN", "0XXXXNXXN"},
         "Warning 5117: Test vector has conflicting input and output values for pin 1\n"
         "Warning 5117: Test vector has conflicting input and output values for pin 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        vectors(c.text);
        const checked_jedec j = expect_sound(with_vectors(), checksum_full);
        EXPECT_EQ(j.qv, c.qv);
        // The N fields after the NOTE tables.
        EXPECT_EQ(std::vector<std::string>(j.notes.begin() + 2, j.notes.end()), c.notes);
        EXPECT_EQ(j.vectors, c.rows);
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(jedec_vectors, broken_vector_files_end_the_run) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"S2; a -> x $\n1->1$\n",
         "Fatal Error 5091: ';' expected, '\\$' found while reading v.tmv"},
        {"S2; a -> x $\n11;\n$\n", "Fatal Error 5091: '-' expected, '1' found while reading v.tmv"},
        {"S3; a b -> x $\n1$->1;\n$\n",
         "Internal Error 5090: Illegal character '\\$' found while reading v.tmv"},
        {"S3; a b -> x $\n11->;;\n$\n",
         "Internal Error 5090: Illegal character ';' found while reading v.tmv"},
        {"D3\"abc\n$\n", "Internal Error 5086: No symbol found in v.tmv"},
        {"S; a -> x $\n", "Fatal Error 5093: Bad symbol count in v.tmv"},
        {"S3; a -> x $\n1->1;\n$\n", "Fatal Error 5093: Bad symbol count in v.tmv"},
        {"S1; a x $\n", "Fatal Error 5091: '\\$' expected, 'x' found while reading v.tmv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expect_ends(c.text, c.message);
    }
    expect_ends("S2; " + std::string(60, 'n') + " -> x $\n",
                "Fatal Error 5095: Symbol name 'n+\\.\\.\\.' too long in v.tmv");
}

// ---- Real devices read back by jedutil -------------------------------------------

struct device_case {
    std::string device;   ///< the library device
    std::string decoder;  ///< jedutil's name for it
    std::string pla;
    std::string equations;  ///< what jedutil prints
};

// `text` with every "@1" and "@2" replaced by the numbers.
std::string with_pins(std::string text, int first, int second) {
    for (auto [mark, pin] : {std::pair{"@1", first}, std::pair{"@2", second}}) {
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, 2, std::to_string(pin));
    }
    return text;
}

// The designs on the pins they are given, and their equations as jedutil
// prints them, by pin: iN inputs, oN combinational outputs, rfN registers
// (a register's true column is its /Q, the pin level of these active-low
// cells), a leading '/' an active-low output.
//
// y (@1) = !(a & b) enabled by en; z (@2) = !(!a # b).
device_case combinational(const char* device, const char* decoder, int y, int z) {
    return {device, decoder,
            with_pins("#$ PINS 5 a:2 b:3 en:4 y-:@1 z-:@2\n.i 3\n.o 3\n.type f\n.ilb a b en\n.ob "
                      "y- y.OE z-\n.p 4\n"
                      "11- 100\n--1 010\n0-- 001\n-1- 001\n.e\n",
                      y, z),
            with_pins("/o@2 = /i2 +\n       i3\no@2.oe = vcc\n\n/o@1 = i2 & i3\no@1.oe = i4\n\n", y,
                      z)};
}

// q (@1) := !(a & b), enabled by the /OE pin; y (@2) = !(q # !a).
device_case registered(const char* device, const char* decoder, int q, int y) {
    return {
        device, decoder,
        with_pins("#$ PINS 5 clk:1 a:2 b:3 q-:@1 y-:@2\n.i 4\n.o 3\n.type f\n.ilb clk a b q\n.ob "
                  "q.REG- q.C y-\n"
                  ".p 4\n-11- 100\n1--- 010\n---1 001\n-0-- 001\n.e\n",
                  q, y),
        with_pins("/rf@1 := i2 & i3\nrf@1.oe = OE\n\n/o@2 = rf@1 +\n       /i2\no@2.oe = vcc\n\n",
                  q, y)};
}

// A two-bit counter q1 q0 (@2 @1) counting while en is high.
device_case counter(const char* device, const char* decoder, int q0, int q1) {
    return {
        device, decoder,
        with_pins("#$ PINS 4 clk+:1 en+:2 q0-:@1 q1-:@2\n.i 4\n.o 4\n.type f\n.ilb clk en q0 q1\n"
                  ".ob q0.REG- q1.REG- q0.C q1.C\n"
                  ".p 6\n-00- 1000\n-11- 1000\n-0-0 0100\n--00 0100\n-111 0100\n1--- 0011\n.e\n",
                  q0, q1),
        with_pins("/rf@2 := /i2 & /rf@2 +\n         /rf@2 & /rf@1 +\n         i2 & rf@2 & "
                  "rf@1\nrf@2.oe = OE\n\n"
                  "/rf@1 := /i2 & /rf@1 +\n         i2 & rf@1\nrf@1.oe = OE\n\n",
                  q0, q1)};
}

const device_case device_cases[] = {
    combinational("p16l8", "PAL16L8", 19, 18),
    registered("p16r4", "PAL16R4", 17, 19),
    registered("p16r6", "PAL16R6", 17, 19),
    counter("p16r8", "PAL16R8", 19, 18),
    combinational("p20l8", "PAL20L8", 22, 21),
    registered("p20r4", "PAL20R4", 19, 22),
    registered("p20r6", "PAL20R6", 19, 22),
    counter("p20r8", "PAL20R8", 22, 21),
    {"p22v10", "PAL22V10", pal22v10_design, pal22v10_equations},
    {"g22v10", "GAL22V10", pal22v10_design, pal22v10_equations},
};

void PrintTo(const device_case& c, std::ostream* os) { *os << c.device; }

class jedec_devices : public jedec, public testing::WithParamInterface<device_case> {};

// Every file the tests write for a real device passes jedutil's checksums
// (the K fields of the hex form are not read by it, so only the full and
// brief forms go to it), and its equations are the design's.
TEST_P(jedec_devices, read_back_by_jedutil) {
    if (!have_jedutil()) GTEST_SKIP() << "jedutil (mame-tools) is not installed";
    const device_case& c = GetParam();
    set_up(c.device, c.pla);
    map_and_program();
    ASSERT_EQ(shown(), "");
    ASSERT_EQ(msg_status().error_count, 0);
    const std::string path = testing::TempDir() + "burnmap-jedec-" + c.device + ".jed";
    for (int mode : {checksum_dummy, checksum_full, checksum_crlf}) {
        for (int format : {load_jedec_full, load_jedec_brief}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " format " << format);
            run.options.checksum_mode = mode;
            const std::string file = write(format);
            expect_sound(file, mode);
            std::ofstream(path, std::ios::binary) << file;
            const tool_run r = run_captured({"jedutil", "-view", path, c.decoder});
            EXPECT_EQ(r.code, 0) << r.output;
            EXPECT_EQ(equations_of(r.output), c.equations);
        }
    }
    std::remove(path.c_str());
}

// The 22V10's register feeds back /Q whatever the polarity fuse says, so
// an active-high register read by another cell takes the complement
// column: a shift through two active-high registers and an active-low one
// keeps the value pin for pin, as jedutil decodes the columns and as
// burnrun simulates the file, in the brief and the hex form.
TEST_F(jedec, pal22v10_shift_keeps_the_pin_level) {
    set_up("p22v10",
           "#$ PINS 5 clk:1 a:2 q0+:14 q1+:15 q2-:16\n.i 4\n.o 6\n.type f\n.ilb clk a q0 q1\n"
           ".ob q0.REG q1.REG q2.REG- q0.C q1.C q2.C\n.p 4\n"
           "-1-- 100000\n--1- 010000\n---0 001000\n1--- 000111\n.e\n");
    map_and_program();
    ASSERT_EQ(shown(), "");
    // q1 := q0 reads column 39 (Q of pin 14); q2 := q1 on the active-low
    // cell programs !q1, which is column 34 (/Q of pin 15).
    EXPECT_EQ(fuse_text(4928, 44), burnmap_testing::row_with(44, {39}));
    EXPECT_EQ(fuse_text(4356, 44), burnmap_testing::row_with(44, {34}));
    const std::string file = write(load_jedec_brief);
    expect_sound(file, checksum_full);

    std::string dir = (std::filesystem::temp_directory_path() / "burnmap-shift.XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::ofstream(dir + "/shift.jed", std::ios::binary) << file;
    if (have_jedutil()) {
        const tool_run r = run_captured({"jedutil", "-view", dir + "/shift.jed", "PAL22V10"});
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(equations_of(r.output),
                  "rf14 := i2\nrf14.oe = vcc\n\n"
                  "rf15 := /rf14\nrf15.oe = vcc\n\n"
                  "/rf16 := rf15\nrf16.oe = vcc\n\n");
    }
    std::ofstream(dir + "/shift.tmv") << "S5; clk a -> q0 q1 q2 $\n"
                                         "C1 -> 1 X X;\nC0 -> 0 1 X;\nC0 -> 0 0 1;\n"
                                         "C1 -> 1 0 0;\nC0 -> 0 1 0;\nC0 -> 0 0 1;\n$\n";
    // burnrun reads the brief form and the hex form alike.
    std::ofstream(dir + "/hex.jed", std::ios::binary) << write(load_jedec_hex);
    for (const char* name : {"shift", "hex"}) {
        SCOPED_TRACE(name);
        const platform_child_result r =
            platform_run_in(std::string(SUITE_BIN_DIR) + "/burnrun",
                            {"burnrun", name, "-ivector", "shift", "-silent"}, dir);
        EXPECT_EQ(r.ended, platform_child_result::how::exited);
        EXPECT_EQ(r.code, 0);
        std::ifstream in(dir + "/" + name + ".sim");
        std::stringstream report;
        report << in.rdbuf();
        EXPECT_NE(report.str().find("6 out of 6 vectors passed."), std::string::npos)
            << report.str();
    }
    std::filesystem::remove_all(dir);
}

// A file with N and V fields is read by jedutil as one without.
TEST_F(jedec_vectors, read_by_jedutil) {
    if (!have_jedutil()) GTEST_SKIP() << "jedutil (mame-tools) is not installed";
    set_up(device_cases[0].device, device_cases[0].pla);
    map_and_program();
    ASSERT_EQ(shown(), "");
    run.files.vectors = std::tmpfile();
    std::fputs("D4\"gate\nS5; a b en -> y z $\n111 -> 0 0;\n001 -> 1 1;\n$\n", run.files.vectors);
    const std::string file = with_vectors();
    EXPECT_EQ(expect_sound(file, checksum_full).vectors,
              (std::vector<std::string>{"X111XXXXXNXXXXXXXLLN", "X001XXXXXNXXXXXXXHHN"}));
    const std::string path = testing::TempDir() + "burnmap-vectors.jed";
    std::ofstream(path, std::ios::binary) << file;
    const tool_run r = run_captured({"jedutil", "-view", path, device_cases[0].decoder});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(equations_of(r.output), device_cases[0].equations);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(real, jedec_devices, testing::ValuesIn(device_cases),
                         [](const testing::TestParamInfo<device_case>& info) {
                             return info.param.device;
                         });

}  // namespace
