#include "array.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class fuse_array : public burnmap_testing::run_fixture {
protected:
    /// The first `count` words of the 4-bit PROM table, data bit 3 first.
    std::string prom_words(int count) const {
        std::string words;
        for (int addr = 0; addr < count; ++addr) {
            for (int bit = 3; bit >= 0; --bit) words += run.prom.get(bit, addr) ? '1' : '0';
            words += ' ';
        }
        return words;
    }
};

// A small FPLA: 4 rows of 4 AND fuses (inputs a and b) and 3 OR fuses
// (outputs x, y, z at OR columns 4, 5, 6).
const char* const small_fpla =
    "\" $Header: tf7.dev,v 1.0 $\"\n\"%%A2\"\n'TF7 small FPLA'\nFPLA\n28\n1\n0 27 4 7 I 4\n0\n6 0 "
    "0\n"
    "I 0 1 N\nI 2 3 N\nG\nO T 4 N N 4 N N\nO T 5 N N 4 N N\nO T 6 N N 4 N N\n";

// A PROM of 8 words of 4 bits; the address inputs a and b weigh 1 and 2.
const char* const small_prom =
    "\" $Header: tp8.dev,v 1.0 $\"\n\"%%A2\"\n'TP8 small PROM'\nPROM\n32\n1\n0 31 8 4 R\n0\n7 0 0\n"
    "I 1 -1 N\nI 2 -1 N\nG\nO T 0 N N 8 N N\nO T 1 N N 8 N N\nO T 2 N N 8 N N\nO T 3 N N 8 N N\n";

TEST_F(fuse_array, writes_only_fuses_of_the_device) {
    fuse_bits f;
    f.count = 10;
    f.bytes.assign(2, 0);
    EXPECT_FALSE(f.set(-1, true));
    EXPECT_FALSE(f.set(10, true));
    EXPECT_TRUE(f.set(9, true));
    EXPECT_TRUE(f.blown(9));
    EXPECT_FALSE(f.blown(10));
    EXPECT_EQ(f.bytes[0], 0);
    EXPECT_EQ(f.bytes[1], 0x02);
}

// The signature is written 8 fuses a character, most significant bit
// first; a text longer than the array is cut with a warning.
TEST_F(fuse_array, signature_and_special_arrays) {
    set_up("g22v10", "#$ PINS 1 a:2\n.i 1\n.o 1\n.type f\n.ilb a\n.ob a\n.p 1\n1 1\n.e\n");
    run.options.signature = "ABCDEFGHIJ";
    fuse_array_build(run);
    EXPECT_EQ(shown(), "Warning 5057: Only the first 8 signature chars will be programmed\n");
    EXPECT_EQ(run.options.signature, "ABCDEFGH");
    EXPECT_EQ(fuse_text(5828, 16), "0100000101000010");
    EXPECT_EQ(fuse_text(5884, 8), "01001000");
    EXPECT_EQ(fuse_text(0, 5828), std::string(5828, '0'));

    // tmulti: an ARCH1 array starts blown; TURBO and MISER follow the options.
    restart();
    set_up("tmulti", "#$ PINS 1 a:1\n.i 1\n.o 1\n.type f\n.ilb a\n.ob a\n.p 1\n1 1\n.e\n");
    run.options.turbo = 0;
    fuse_array_build(run);
    EXPECT_EQ(fuse_text(64, 128), std::string(128, '1'));
    EXPECT_EQ(fuse_text(256, 128), std::string(128, '0'));
    EXPECT_EQ(fuse_text(384, 128), std::string(128, '1'));
    EXPECT_EQ(fuse_text(0, 64), std::string(64, '0'));
}

// Two constant-true outputs share one always-true row; a term that drives
// no output takes no row; the unused rows keep their OR fuses blown, or
// intact with -config ptintact. The terms used, the same either way, count
// each constant output and each row taken.
TEST_F(fuse_array, fpla_rows) {
    for (int powerup_blown : {1, 0}) {
        SCOPED_TRACE(powerup_blown);
        restart();
        set_up_text(small_fpla,
                    "#$ PINS 5 a:1 b:2 x:4 y:5 z:6\n.i 2\n.o 3\n.type f\n.ilb a b\n.ob x y z\n"
                    ".p 3\n-- 110\n10 001\n11 000\n.e\n");
        run.options.powerup_blown = powerup_blown;
        map_and_program();
        EXPECT_EQ(shown(), "");
        const std::string unused = powerup_blown != 0 ? "0000111" : "0000000";
        EXPECT_EQ(fuse_text(0, 28),
                  "1111001"
                  "0110110" +
                      unused + unused);
        EXPECT_EQ(run.terms_used, 4);
    }
}

// A PROM output is the OR of its terms' address sets; an output without
// terms is 0, one never mapped stays 1, and the addresses the input pins
// cannot reach are 0. For a JEDEC file fuse n is data bit 3 - n % 4 of
// address n / 4, intact for a 1.
TEST_F(fuse_array, prom_words) {
    set_up_text(small_prom,
                "#$ PINS 5 a:1 b:2 d0:4 d1:5 d3:7\n.i 2\n.o 3\n.type f\n.ilb a b\n.ob d0 d1 d3\n"
                ".p 2\n1- 100\n11 001\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(prom_words(8), "0100 0101 0100 1101 0000 0000 0000 0000 ");
    prom_to_fuses(run);
    EXPECT_EQ(fuse_text(0, 32),
              "1011"
              "1010"
              "1011"
              "0010"
              "1111"
              "1111"
              "1111"
              "1111");
}

// A word bit is the level the design asks of the pin. A '-' column (the
// pin shows its complement) is programmed complemented on a PROM's true
// outputs, so its OFF-set terms give the pin's level as they stand: d0 is
// !a, d1 is a & b, d3 (nothing in its ON-set) is 1.
TEST_F(fuse_array, prom_words_of_active_low_outputs) {
    set_up_text(small_prom,
                "#$ PINS 5 a:1 b:2 d0:4 d1:5 d3:7\n.i 2\n.o 3\n.type fr\n.ilb a b\n"
                ".ob d0- d1 d3-\n.p 5\n1- 1~~\n0- 00~\n11 ~1~\n-0 ~0~\n-- ~~0\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(run.phase, "010");
    EXPECT_EQ(prom_words(4), "1101 1100 1101 1110 ");
}

}  // namespace
