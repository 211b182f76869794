// Tests of the PLA, BLIF and KISS writer.
#include "plawrite.h"

#include <gtest/gtest.h>

#include "crelo1.h"
#include "cube.h"
#include "msg.h"
#include "plaread.h"
#include "test_support.h"

namespace {

using test::read_pla_text;

// The text a writer call leaves in a plain stream, messages switched off.
template <class Write>
std::string written(Write write) {
    msg_init(1);
    std::FILE* f = std::tmpfile();
    // With false the text bypasses the scrambler, so the PLA and KISS output can be compared as
    // plain strings too.
    write(pla_sink{f, false});
    std::string text = test::contents(f);
    // Closing a tmpfile deletes it, so the text has to be read before this.
    std::fclose(f);
    msg_init(0);
    return text;
}

TEST(write_pla, type_f_and_type_fr) {
    auto r = read_pla_text(".i 2\n.o 2\n.ilb a b\n.ob y z\n01 10\n1- 11\n.e\n", false, true);
    std::string name = "x.tt2";
    EXPECT_EQ(written([&](const pla_sink& out) { write_pla(out, &name, *r.pla, output_f); }),
              ".i 2\n.o 2\n.ilb a b\n.ob y z\n.p 2\n01 10\n1- 11\n.e\n");
    // The count 4 is two ON-set and two OFF-set cubes. The map "~1" prints the outputs 10 as 1~,
    // and "~0" prints an OFF cube holding only z as ~0. This type closes with .end, plain type f
    // with .e.
    EXPECT_EQ(
        written([&](const pla_sink& out) { write_pla(out, &name, *r.pla, output_f | output_r); }),
        ".type fr\n.i 2\n.o 2\n.ilb a b\n.ob y z\n.p 4\n01 1~\n1- 11\n00 00\n0- ~0\n.end\n");
}

TEST(write_pla, header_of_multiple_valued_pla_with_names_and_phase) {
    // The size -2 marks a symbolic variable: it is written back as 2, and its part names follow in
    // a .label line.
    auto r = read_pla_text(".mv 3 1 -2 2\n.ilb A.BLIF\n.ob p q\n.phase 10\n1 x 11\n0 y 10\n.e\n");
    EXPECT_EQ(
        written([&](const pla_sink& out) { write_pla_header(out, *r.pla, output_f | output_d); }),
        ".type fd\n.mv 3 1 2 2\n.ilb A\n.ob p q\n.label var=1 x y\n#.phase 10\n");
}

TEST(write_pla_with_records, puts_back_the_records_in_list_order) {
    auto r = read_pla_text(
        "#$ STATEBITS 1 a\n#$ STATEBITS 2 a b\n#$ DEVICE P16L8\n#$ PINS 3 a b y\n#$ NODES 1 n\n"
        ".i 2\n.o 1\n.ilb a b\n.ob y\n11 1\n.e\n");
    std::string name = "x.tt2";
    // The two STATEBITS records come out last read first, and each name is followed by a blank,
    // even at the end of a line.
    EXPECT_EQ(
        written([&](const pla_sink& out) { write_pla_with_records(out, name, *r.pla, output_f); }),
        "#$ STATEBITS 2 a b \n#$ STATEBITS 1 a \n#$ DEVICE P16L8\n#$ PINS 3 a b y \n"
        "#$ NODES 1 n \n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n");
}

TEST(write_blif, names_blocks_with_the_support_of_each_output) {
    // Both cubes drive y and their AND is 10, so neither input stays a don't care and both join
    // its block. No cube drives z, so its block has no inputs and no rows, which BLIF reads as
    // constant 0.
    auto r = read_pla_text(
        "#$ PINS 4 A.BLIF b y z\n.i 2\n.o 2\n.ilb A.BLIF b\n.ob y z\n1- 10\n10 10\n.e\n");
    std::string name = "dir/x.bl1";
    EXPECT_EQ(written([&](const pla_sink& out) {
                  EXPECT_TRUE(write_pla_with_records(out, name, *r.pla, output_blif));
              }),
              ".model x_bl1\n.inputs A.BLIF b \n.outputs y z \n.names A.BLIF b y\n1- 1\n10 1\n"
              ".names z\n.end\n");
}

TEST(write_blif, refuses_multiple_valued_variables) {
    auto r = read_pla_text(".mv 3 1 2 1\n1 10 1\n.e\n");
    ::testing::internal::CaptureStdout();
    std::string text = written(
        [&](const pla_sink& out) { EXPECT_FALSE(write_pla(out, nullptr, *r.pla, output_blif)); });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Multi-valued format not allowed in BLIF.\n");
    EXPECT_EQ(text, "");
}

TEST(write_kiss, writes_state_names_and_stops_on_two_parts) {
    // The output - puts the second line in the DC-set, which KISS text shows as 2.
    auto r = read_pla_text(".mv 3 1 -2 1\n0 s0 1\n1 s1 -\n.e\n");
    EXPECT_EQ(written([&](const pla_sink& out) { write_kiss(out, *r.pla); }), "0 s0 1\n1 s1 2\n");
    // The fatal error ends the process, so the statement runs in a child process and reads its own
    // PLA there.
    EXPECT_EXIT(
        {
            auto t = read_pla_text(".mv 3 1 2 1\n0 11 1\n.e\n");
            (void)written([&](const pla_sink& out) { write_kiss(out, *t.pla); });
        },
        ::testing::ExitedWithCode(1), "\\? crelo1: more than 1 part in a symbolic variable");
}

TEST(blif_model_name, replaces_the_dot_of_the_extension) {
    std::string a = "x.bl1";
    blif_model_name(a);
    EXPECT_EQ(a, "x_bl1");
    // Four places before the end stands x, not a dot, so the name stays.
    std::string b = "xbl1";
    blif_model_name(b);
    EXPECT_EQ(b, "xbl1");
}

}  // namespace
