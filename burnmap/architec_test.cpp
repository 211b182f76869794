#include "architec.h"

#include <gtest/gtest.h>

#include "array.h"
#include "test_support.h"

namespace {

using burnmap_testing::row_with;

class mapping : public burnmap_testing::run_fixture {
protected:
    std::int64_t errors() const { return msg_status().error_count; }
};

// The fuse arrays below are worked out from the devices' fuse-map facts:
// fuse = row x columns + column, a term's literals are its intact fuses,
// an always-enabled OE row is all blown, every row left alone is intact.

// PAL16L8 (32 columns): pin 19 owns rows 0-7 (row 0 its OE term), pin 18
// rows 8-15, pin 17 rows 16-23, pin 16 rows 24-31; pins 2, 3, 4 are
// columns 0/1, 4/5, 8/9. The outputs are active low: each column holds the
// complement of its output (y0 = !a & !b is the sum a # b).
TEST_F(mapping, pal16l8_decoder) {
    set_up("p16l8",
           "#$ PINS 7 a:2 b:3 en:4 y0-:19 y1-:18 y2-:17 y3-:16\n"
           ".i 3\n.o 6\n.type f\n.ilb a b en\n.ob y0- y1- y2- y3- y0.OE y1.OE\n.p 5\n"
           "-1- 110000\n1-- 101000\n0-- 010100\n-0- 001100\n--1 000011\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(errors(), 0);
    expect_fuses(32, {
                         {0, row_with(32, {8})},  // y0.OE = en
                         {32, row_with(32, {4})},  // y0: b
                         {64, row_with(32, {0})},  //     a
                         {256, row_with(32, {8})},  // y1.OE = en
                         {288, row_with(32, {4})},  // y1: b
                         {320, row_with(32, {1})},  //     !a
                         {512, row_with(32, {})},  // y2 always enabled
                         {544, row_with(32, {0})},  // y2: a
                         {576, row_with(32, {5})},  //     !b
                         {768, row_with(32, {})},  // y3 always enabled
                         {800, row_with(32, {1})},  // y3: !a
                         {832, row_with(32, {5})},  //     !b
                     });
    EXPECT_EQ(run.terms_used, 12);
}

// PAL16R8: the counter's registers on pins 19 (rows 0-7) and 18 (rows
// 8-15) feed back /Q, the pin level, on columns 2/3 and 6/7; en is pin 2
// (columns 0/1). Without an .OE equation the /OE pin 11 enables the
// outputs and nothing is programmed for it.
TEST_F(mapping, pal16r8_counter_without_oe) {
    set_up("p16r8",
           "#$ PINS 4 clk+:1 en+:2 q0-:19 q1-:18\n"
           ".i 4\n.o 4\n.type f\n.ilb clk en q0 q1\n.ob q0.REG- q1.REG- q0.C q1.C\n.p 6\n"
           "-00- 1000\n-11- 1000\n-0-0 0100\n--00 0100\n-111 0100\n1--- 0011\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(errors(), 0);
    expect_fuses(32, {
                         {0, row_with(32, {1, 3})},  // q0 := !(q0 $ en): !en & !q0
                         {32, row_with(32, {0, 2})},  //                  en & q0
                         {256, row_with(32, {1, 7})},  // q1: !en & !q1
                         {288, row_with(32, {3, 7})},  //     !q0 & !q1
                         {320, row_with(32, {0, 2, 6})},  //  en & q0 & q1
                     });
    EXPECT_EQ(run.terms_used, 5);
    EXPECT_NE(run.model.sig(1)->sigATT & sigatt_input_used, 0);  // the clock pin feeds both registers
}

// PAL22V10 (44 columns): AR is row 0 and SP row 131; pin 23 owns rows 1-9,
// pin 22 rows 10-20, pin 15 rows 111-121, pin 14 rows 122-130, the first
// of each its OE term. Pins 2, 3, 4 are columns 4/5, 8/9, 12/13; pin 14's
// register feeds back /Q on column 38 and Q on 39. S0 (blown: active high)
// and S1 (blown: combinatorial) of the cell of pin 23 - k are fuses
// 5808 + 2k and 5809 + 2k.
TEST_F(mapping, pal22v10_registers_and_combinatorial_outputs) {
    set_up("p22v10",
           "#$ PINS 8 clk+:1 a+:2 b+:3 c+:4 q+:14 r-:15 o+:23 p-:22\n"
           ".i 5\n.o 8\n.type f\n.ilb clk a b c q\n.ob q.REG q.AR q.SP r.REG- o p- q.C r.C\n.p 8\n"
           "-11-- 10000000\n---1- 01000000\n-1-1- 00100000\n----0 00010000\n"
           "--1-- 00001100\n-1--- 00001000\n-0--- 00000100\n1---- 00000011\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(errors(), 0);
    expect_fuses(44, {
                         {0, row_with(44, {12})},  // AR = c
                         {44, row_with(44, {})},  // o always enabled
                         {88, row_with(44, {8})},  // o = b # a
                         {132, row_with(44, {4})},
                         {440, row_with(44, {})},  // p always enabled
                         {484, row_with(44, {8})},  // p = a & !b: the sum b # !a, active low
                         {528, row_with(44, {5})},
                         {4884, row_with(44, {})},  // r always enabled
                         {4928, row_with(44, {38})},  // r := q, active low: its sum is !q, /Q of pin 14
                         {5368, row_with(44, {})},  // q always enabled
                         {5412, row_with(44, {4, 8})},  // q := a & b
                         {5764, row_with(44, {4, 12})},  // SP = a & c
                         {5808, "1101" "000000000000" "0010"},  // S0 S1 of pins 23, 22, ..., 15, 14
                     });
    EXPECT_EQ(run.terms_used, 12);
}

}  // namespace
