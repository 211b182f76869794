#include "fuseset.h"

#include <gtest/gtest.h>

#include <string>

#include "array.h"
#include "test_support.h"

namespace {

const char* const pal_design =
    "#$ PINS 3 a:2 b:3 y-:19\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob y-\n.p 1\n11 1\n.e\n";

// A PROM of 8 words of 4 bits; the address inputs a and b weigh 1 and 2.
const char* const small_prom =
    "\" $Header: tp8.dev,v 1.0 $\"\n\"%%A2\"\n'TP8 small PROM'\nPROM\n32\n1\n0 31 8 4 R\n0\n7 0 0\n"
    "I 1 -1 N\nI 2 -1 N\nG\nO O 0 N N 8 N N\nO O 1 N N 8 N N\nO O 2 N N 8 N N\nO O 3 N N 8 N N\n";

class fuse_sets : public burnmap_testing::run_fixture {
protected:
    /// Reads `text` as the fuse file "t.fus" (the first `length` bytes of
    /// it when that is not negative).
    void read(const std::string& text, std::int64_t length = -1) {
        std::FILE* f = std::tmpfile();
        std::fputs(text.c_str(), f);
        std::rewind(f);
        fuse_sets_read(run, f, "t", length);
        std::fclose(f);
    }

    /// On the PAL16L8, the array programmed and every fuse then blown.
    void on_blown_pal() {
        set_up("p16l8", pal_design);
        map_and_program();
        ASSERT_EQ(shown(), "");
        for (std::int32_t n = 0; n < run.fuse_map.count; ++n) run.fuse_map.set(n, true);
    }

    void expect_ends(const std::string& text, const char* message) {
        EXPECT_EXIT(
            {
                pla_testing::messages_to_stderr();
                read(text);
            },
            ::testing::ExitedWithCode(2), message);
    }
};

// Each set overrides the array: bit 0 of the value is the last fuse, a set
// bit blows it. Comments, other records, lines of anything else and a
// keyword that only begins like FUSES are passed over; CR LF line ends
// read as LF; a 16-bit value's sign reaches the fuses past bit 15.
TEST_F(fuse_sets, values_spread_from_the_last_fuse) {
    on_blown_pal();
    read(
        "# a comment #$ FUSES 0:0;\r\n"
        "#$ FUSES 10, 11 ,12 : 5 ;\r\n"
        "#$ TITLE FUSES 20:0;\n"
        "#$ FUSESANDMOREFUSESANDMORE 30:0;\n"
        "junk #$ FUSES 40:0;\n"
        "  #$ FUSES 100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116:-2;\n"
        "#$ FUSES 200:0;");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(fuse_text(0, 1), "1");
    EXPECT_EQ(fuse_text(10, 3), "101");
    EXPECT_EQ(fuse_text(20, 1) + fuse_text(30, 1) + fuse_text(40, 1), "111");
    EXPECT_EQ(fuse_text(100, 17), "11111111111111110");
    EXPECT_EQ(fuse_text(200, 1), "0");
    EXPECT_FALSE(run.options.signature);  // the PAL16L8 has no signature array
}

// 31 fuses in a set are taken; the 32nd ends the run.
TEST_F(fuse_sets, at_most_31_fuses_in_a_set) {
    on_blown_pal();
    std::string list = "0";
    for (int n = 1; n < 31; ++n) list += "," + std::to_string(n);
    read("#$ FUSES " + list + ":0;\n");
    EXPECT_EQ(fuse_text(0, 32), std::string(31, '0') + "1");
    expect_ends("#$ FUSES " + list + ",31:0;\n",
                "Fatal Error 5080: 32 fuses in a set; exceed 32 limit in t.fus");
}

TEST_F(fuse_sets, broken_records_end_the_run) {
    on_blown_pal();
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"#$ FUSES 1,2 5;\n", "Internal Error 5081: ':' expected, '5' found while reading t.fus"},
        {"#$ FUSES 1:5\n#$ FUSES 2:0;\n",
         "Internal Error 5081: ';' expected, '#' found while reading t.fus"},
        {"#$ FUSES 1:", "Internal Error 5081: '0' expected, ' ' found while reading t.fus"},
        {"#$ FUSES ,1:1;", "Internal Error 5081: '0' expected, ',' found while reading t.fus"},
        {"#$\n#$ FUSES 1:1;\n", "Internal Error 5079: Missing keyword FUSES in t.fus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expect_ends(c.text, c.message);
    }
}

// A fuse outside the device is reported with the file and not written;
// the other fuses and the sets after it are.
TEST_F(fuse_sets, fuses_outside_the_device_are_reported) {
    on_blown_pal();
    read("#$ FUSES -1,5,2048:0;\n#$ FUSES 6:0;\n");
    EXPECT_EQ(shown(),
              "Logical Error 5082: Fuse -1 is not a fuse of the device in t.fus\n"
              "Logical Error 5082: Fuse 2048 is not a fuse of the device in t.fus\n");
    EXPECT_EQ(msg_status().error_count, 2);
    EXPECT_EQ(fuse_text(5, 2), "00");
}

// On a PROM fuse n is data bit 3 - n % 4 of word n / 4: a blown fuse is a 0.
TEST_F(fuse_sets, prom_fuses_are_data_bits) {
    set_up_text(small_prom,
                "#$ PINS 3 a:1 b:2 d0:4\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob d0\n.p 1\n11 1\n.e\n");
    map_and_program();
    ASSERT_EQ(shown(), "");
    read("#$ FUSES 0,7,8:5;\n#$ FUSES 32:1;\n");
    EXPECT_EQ(shown(), "Logical Error 5082: Fuse 32 is not a fuse of the device in t.fus\n");
    EXPECT_FALSE(run.prom.get(3, 0));  // fuse 0 blown
    EXPECT_TRUE(run.prom.get(0, 1));   // fuse 7 intact
    EXPECT_FALSE(run.prom.get(3, 2));  // fuse 8 blown
}

// A set inside the signature array adds its value as a character, when the
// run had no signature text as the file's reading began; a set that
// reaches outside it adds nothing.
TEST_F(fuse_sets, signature_text_from_the_sets) {
    set_up("g22v10", "#$ PINS 2 a:2 y:23\n.i 1\n.o 1\n.type f\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n");
    map_and_program();
    const std::string sets =
        "#$ FUSES 5828,5829,5830,5831,5832,5833,5834,5835:65;\n"
        "#$ FUSES 5836,5837,5838,5839,5840,5841,5842,5843:66;\n"
        "#$ FUSES 5827,5828:0;\n";
    read(sets);
    EXPECT_EQ(run.options.signature, "AB");
    EXPECT_EQ(fuse_text(5828, 16), "0100000101000010");
    read("#$ FUSES 5844,5845,5846,5847,5848,5849,5850,5851:67;\n");
    EXPECT_EQ(run.options.signature, "AB");

    run.options.signature = "Z";
    read(sets);
    EXPECT_EQ(run.options.signature, "Z");
}

// A member of the indexed library ends at its length.
TEST_F(fuse_sets, a_library_member_ends_at_its_length) {
    on_blown_pal();
    const std::string member = "#$ FUSES 1:0;\n";
    read(member + "#$ FUSES 2:0;\n", static_cast<std::int64_t>(member.size()));
    EXPECT_EQ(fuse_text(1, 2), "01");
}

}  // namespace
