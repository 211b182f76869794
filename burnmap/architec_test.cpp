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
                         {0, row_with(32, {8})},    // y0.OE = en
                         {32, row_with(32, {4})},   // y0: b
                         {64, row_with(32, {0})},   //     a
                         {256, row_with(32, {8})},  // y1.OE = en
                         {288, row_with(32, {4})},  // y1: b
                         {320, row_with(32, {1})},  //     !a
                         {512, row_with(32, {})},   // y2 always enabled
                         {544, row_with(32, {0})},  // y2: a
                         {576, row_with(32, {5})},  //     !b
                         {768, row_with(32, {})},   // y3 always enabled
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
                         {0, row_with(32, {1, 3})},       // q0 := !(q0 $ en): !en & !q0
                         {32, row_with(32, {0, 2})},      //                  en & q0
                         {256, row_with(32, {1, 7})},     // q1: !en & !q1
                         {288, row_with(32, {3, 7})},     //     !q0 & !q1
                         {320, row_with(32, {0, 2, 6})},  //  en & q0 & q1
                     });
    EXPECT_EQ(run.terms_used, 5);
    EXPECT_NE(run.model.sig(1)->sigATT & sigatt_input_used,
              0);  // the clock pin feeds both registers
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
    expect_fuses(44,
                 {
                     {0, row_with(44, {12})},  // AR = c
                     {44, row_with(44, {})},   // o always enabled
                     {88, row_with(44, {8})},  // o = b # a
                     {132, row_with(44, {4})},
                     {440, row_with(44, {})},   // p always enabled
                     {484, row_with(44, {8})},  // p = a & !b: the sum b # !a, active low
                     {528, row_with(44, {5})},
                     {4884, row_with(44, {})},    // r always enabled
                     {4928, row_with(44, {38})},  // r := q, active low: its sum is !q, /Q of pin 14
                     {5368, row_with(44, {})},    // q always enabled
                     {5412, row_with(44, {4, 8})},   // q := a & b
                     {5764, row_with(44, {4, 12})},  // SP = a & c
                     {5808,
                      "1101"
                      "000000000000"
                      "0010"},  // S0 S1 of pins 23, 22, ..., 15, 14
                 });
    EXPECT_EQ(run.terms_used, 12);
}

}  // namespace

// Every mapping message names the equation and the pin as the design has
// them; each is counted and the mapping goes on.
TEST_F(mapping, messages) {
    const struct {
        const char* device;
        const char* pla;
        const char* shown;
    } cases[] = {
        {"p16l8", "#$ PINS 2 a:3 q:2\n.i 1\n.o 1\n.type f\n.ilb a\n.ob q\n.p 1\n1 1\n.e\n",
         "Logical Error 5001: q pin 2 can't be used as output\n"},
        {"p16l8",
         "#$ PINS 3 clk:1 a:2 q-:19\n.i 2\n.o 2\n.type f\n.ilb clk a\n.ob q.D q.C\n.p 2\n-1 10\n1- "
         "01\n.e\n",
         "Logical Error 5005: Equation q.C can't be mapped to pin 19; Pin has no register\n"
         "Logical Error 5024: q pin 19 is not a registered pin\n"},
        {"p16r8", "#$ PINS 2 a:2 o-:19\n.i 1\n.o 1\n.type f\n.ilb a\n.ob o-\n.p 1\n1 1\n.e\n",
         "Logical Error 5027: Register of o pin 19 can't be bypassed\n"},
        {"p16l8",
         "#$ PINS 3 a:2 b:3 y-:19\n.i 2\n.o 2\n.type f\n.ilb a b\n.ob y- y.OE\n.p 2\n1- 11\n-1 "
         "01\n.e\n",
         "Logical Error 5044: 1 too many terms for output y.OE pin 19\n"},
        {"p16r8",
         "#$ PINS 3 oe:11 a:2 q-:19\n.i 2\n.o 2\n.type f\n.ilb oe a\n.ob q.REG- q.OE\n.p 2\n-1 "
         "10\n1- 01\n.e\n",
         "Logical Error 5022: Polarity of pin 19's OE doesn't match with q.OE\n"},
        {"p16r8",
         "#$ PINS 2 a:2 q-:19\n.i 1\n.o 2\n.type f\n.ilb a\n.ob q.REG- q.OE\n.p 1\n1 11\n.e\n",
         "Logical Error 5019: q.OE can't map to OE of pin 19, only pin 11 allowed\n"},
        {"p16r8",
         "#$ PINS 3 clk:1 a:2 q-:19\n.i 2\n.o 2\n.type f\n.ilb clk a\n.ob q.REG- q.C\n.p 2\n-1 "
         "10\n0- 01\n.e\n",
         "Logical Error 5070: q.C requires pin 1 as its input\n"},
        {"p16r8",
         "#$ PINS 3 clk:1 a:2 q-:19\n.i 2\n.o 2\n.type f\n.ilb clk a\n.ob q.REG- q.C\n.p 2\n11 "
         "10\n1- 01\n.e\n",
         "Logical Error 5134: Hardwired clock signal: clk pin 1, can not be used as input to "
         "signal q.REG\n"},
        {"p16r8",
         "#$ PINS 2 oe:11 q-:19\n.i 1\n.o 2\n.type f\n.ilb oe\n.ob q.REG- q.OE\n.p 2\n1 10\n0 "
         "01\n.e\n",
         "Logical Error 5133: Hardwired enable: oe pin 11 can't be used as pterm input to signal "
         "q.\n"},
        {"p16l8", "#$ PINS 3 a:2 y-:19 z-:18\n.i 1\n.o 1\n.type f\n.ilb y\n.ob z-\n.p 1\n1 1\n.e\n",
         "Logical Error 5003: y pin 19 can't be used as input nor feedback\n"},
        {"p16l8",
         "#$ PINS 3 a:2 x:3 y-:19\n.i 2\n.o 1\n.type f\n.ilb a x\n.ob y-\n.p 1\n1- 1\n.e\n",
         "Warning 5062: Input/feedback x has been reduced out\n"},
        // Two registers whose shared reset term would need two equations.
        {"p22v10",
         "#$ PINS 5 a+:2 c+:4 q+:14 r+:15 clk:1\n.i 3\n.o 6\n.type f\n.ilb a c clk\n"
         ".ob q.REG q.AR r.REG r.AR q.C r.C\n.p 4\n1-- 101000\n-1- 010000\n1-- 000100\n--1 "
         "000011\n.e\n",
         "Logical Error 5076: r.AR can't be mapped to node 25; its product term is taken by "
         "q.AR\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pla);
        set_up(c.device, c.pla);
        map_design();
        EXPECT_EQ(shown(), c.shown);
        restart();
    }
}

// Two registers with the same reset equation share the AR term, and it is
// counted once.
TEST_F(mapping, equal_equations_share_the_ar_term) {
    set_up("p22v10",
           "#$ PINS 5 a+:2 c+:4 q+:14 r+:15 clk:1\n.i 3\n.o 6\n.type f\n.ilb a c clk\n"
           ".ob q.REG q.AR r.REG r.AR q.C r.C\n.p 3\n1-- 101000\n-1- 010100\n--1 000011\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(fuse_text(0, 44), row_with(44, {12}));
}

// The cell of pin 14 read as a pin: no output equation, so its register is
// bypassed (S1 blown), its output disabled and its pin read on column 38.
// Read both as a pin and as .Q on its one feedback path, a registered cell
// gives both its pin level: Q (column 39) when active high, /Q (column 38)
// when active low.
TEST_F(mapping, pal22v10_feedback_paths) {
    set_up("p22v10", "#$ PINS 2 x:14 o+:23\n.i 1\n.o 1\n.type f\n.ilb x\n.ob o\n.p 1\n1 1\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(fuse_text(5826, 2), "01");
    EXPECT_EQ(fuse_text(5368, 44), std::string(44, '0'));
    EXPECT_EQ(fuse_text(88, 44), row_with(44, {38}));

    for (const char* mark : {"+", "-"}) {
        SCOPED_TRACE(mark);
        restart();
        set_up("p22v10", std::string("#$ PINS 4 clk:1 a:2 q") + mark +
                             ":14 o+:23\n.i 3\n.o 3\n.type f\n.ilb clk q q.Q\n.ob q.REG" +
                             (*mark == '-' ? "-" : "") +
                             " q.C o\n.p 3\n-1- 100\n1-- 010\n-11 001\n.e\n");
        map_and_program();
        EXPECT_EQ(shown(),
                  "Warning 5087: Mapping q to q.FB; only one feedback path is allowed on pin 14\n");
        EXPECT_EQ(msg_status().error_count, 0);
        const int column = *mark == '+' ? 39 : 38;
        EXPECT_EQ(fuse_text(88, 44), row_with(44, {column}));
        EXPECT_EQ(fuse_text(5412, 44), row_with(44, {column}));
    }
}

// On an fr PLA an output without a polarity mark takes the phase with fewer
// terms: o = a # b # c is programmed from its OFF-set !a & !b & !c on the
// active-low cell (S0 intact), as its complement.
TEST_F(mapping, pal22v10_offset_of_an_fr_pla) {
    set_up("p22v10",
           "#$ PINS 4 a:2 b:3 c:4 o:23\n.i 3\n.o 1\n.type fr\n.ilb a b c\n.ob o\n.p 4\n"
           "1-- 1\n-1- 1\n--1 1\n000 0\n.e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(run.phase, "0");
    EXPECT_EQ(fuse_text(5808, 2), "01");
    EXPECT_EQ(fuse_text(88, 44), row_with(44, {5, 9, 13}));
    EXPECT_EQ(fuse_text(132, 44), std::string(44, '0'));
}

// Eight terms for a cell of seven: the mapping reports it with the output's
// name, and the rows past the cell's group are never written.
TEST_F(mapping, too_many_terms_stop_at_the_group) {
    set_up("p16l8",
           "#$ PINS 4 a:2 b:3 c:4 y-:19\n.i 3\n.o 1\n.type f\n.ilb a b c\n.ob y-\n.p 8\n"
           "000 1\n001 1\n010 1\n011 1\n100 1\n101 1\n110 1\n111 1\n.e\n");
    map_design();
    EXPECT_EQ(shown(), "Logical Error 5044: 1 too many terms used for output y pin 19\n");
    fuse_array_build(run);
    fuse_list_apply(run);
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            arrays_program(run);
        },
        ::testing::ExitedWithCode(2), "Internal Error 5058: Too many product terms on pin y");
}

// ---- Register configuration ----------------------------------------------------

namespace {

// TRG: a PAL of rows of 10 fuses whose cells have every register control:
// inputs a-d on pins 1-4 (columns 0-7); pin 5 an FC-bypassed D register
// (RCvx, FC term node 14), pin 6 bypassed by its preset and reset terms
// (RCra, nodes 15 and 16), pin 7 a D register or latch with an in2 term
// (type 5, node 17), pins 8 and 9 sharing one bypass fuse 220 (blown:
// combinatorial), pin 10 a register-type select fuse 221 (D, or the type
// with bit 0x40), pin 11 a JK+D register with the type fuse 222 (J) and
// its FC term node 19, pin 12 a D register on an XOR pair of rows whose
// feedback node 20 is on columns 8/9. Node 18 is a spare control term.
const char* const register_device =
    "\" $Header: trg.dev,v 1.0 $\"\n\"%%A2\"\n'TRG register test PAL'\nPAL\n223\n2\n"
    "0 219 22 10 P\n220 222 1 3 S\n0\n13 7 0\n"
    "I 0 1 N\nI 2 3 N\nI 4 5 N\nI 6 7 N\n"
    "O T 0 N N 2 N Y X 0 17 14 0 1 15 S 16 A N\n"
    "O T 20 N N 2 N Y A 0 17 0 0 1 15 S 16 A N\n"
    "O T 40 N N 2 N Y B 0 17 0 0 1 15 S 16 A N\n"
    "O T 60 N N 2 N P D 0 -1 0 0 1 -1 S -1 S N 220 R\n"
    "O T 80 N N 2 N P D 0 -1 0 0 1 -1 S -1 S N 220 R\n"
    "O T 100 N N 2 N M 1 221 0 D C 0 -1 0 0 1 -1 S -1 S N\n"
    "O T 120 N N 2 N B M 0 -1 19 0 1 -1 S -1 S N 222 J\n"
    "O T 140 N X 1 1 N Y D 0 -1 0 20 1 -1 S -1 S N\n"
    "G\n"
    "O T 160 N N 1 N N\nO T 170 N N 1 N N\nO T 180 N N 1 N N\nO T 190 N N 1 N N\n"
    "O T 200 N N 1 N N\nO T 210 N N 1 N N\nI 8 9 N\n";

// One output o on `pin` with the columns `outputs`, one term each: the
// clock and latch-enable columns take the clock pin c (pin 1), the others
// the input b (pin 2).
std::string register_design(int pin, const std::vector<std::string>& outputs) {
    auto ends_with = [](const std::string& s, const char* tail) {
        const std::size_t n = std::char_traits<char>::length(tail);
        return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
    };
    auto is_clock = [&](const std::string& o) { return ends_with(o, ".C") || ends_with(o, ".LE"); };
    bool clocked = false;
    for (const std::string& o : outputs) clocked = clocked || is_clock(o);
    std::string s = std::string("#$ PINS ") + (clocked ? "3 c:1 " : "2 ") +
                    "b:2 o:" + std::to_string(pin) + "\n.i " + (clocked ? "2" : "1") + "\n.o " +
                    std::to_string(outputs.size()) + "\n.type f\n.ilb" + (clocked ? " c" : "") +
                    " b\n.ob";
    for (const std::string& o : outputs) s += " " + o;
    s += "\n.p " + std::to_string(outputs.size()) + "\n";
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (clocked) s += is_clock(outputs[k]) ? "1" : "-";
        s += is_clock(outputs[k]) ? "- " : "1 ";
        for (std::size_t j = 0; j < outputs.size(); ++j) s += j == k ? '1' : '0';
        s += "\n";
    }
    return s + ".e\n";
}

}  // namespace

// What each bypass and register-type control programs, and the messages
// of the kinds a cell cannot take; every case on its own run.
TEST_F(mapping, register_configuration) {
    using fuse_states = std::vector<std::pair<std::int32_t, fuse_state>>;
    const struct {
        int pin;
        std::vector<std::string> outputs;
        std::string shown;
        fuse_states fuses;
    } cases[] = {
        // RCvx: a combinatorial output without FC takes the FC term true.
        {5, {"o"}, "", {{160, fuse_BLOWN}}},
        {5, {"o", "o.FC"}, "", {{160, fuse_UNPROGRAMMED}}},
        // RCra: without preset and reset both terms are true.
        {6, {"o"}, "", {{170, fuse_BLOWN}, {180, fuse_BLOWN}}},
        // Type 5: combinatorial takes preset and reset false and in2 true; a
        // register takes the unused ones true; a latch or a combinatorial
        // output refuses them.
        {7, {"o"}, "", {{170, fuse_INTACT}, {180, fuse_INTACT}, {190, fuse_BLOWN}}},
        {7, {"o.D", "o.AR", "o.C"}, "", {{170, fuse_BLOWN}, {180, fuse_UNPROGRAMMED}}},
        {7,
         {"o", "o.AR"},
         "Logical Error 5111: PR/RE is not allowed for combinatorial output o.AR\n\n",
         {}},
        {7,
         {"o.D", "o.AR", "o.LE"},
         "Logical Error 5111: PR/RE is not allowed for latched output o.AR\n\n",
         {}},
        // A shared bypass fuse: the second cell of the group cannot change it.
        // (Pin 9 is mapped by a second design below.)
        // Select fuses: combinatorial by bit 0x40, D by its own bit.
        {10, {"o"}, "", {{221, fuse_BLOWN}}},
        {10, {"o.D", "o.C"}, "", {{221, fuse_INTACT}}},
        // PRG159: D needs FC low, JK sets the type fuse by FC, D/JK needs FC.
        {11, {"o.D", "o.C"}, "", {{210, fuse_INTACT}, {222, fuse_INTACT}}},
        {11, {"o.J", "o.C"}, "", {{222, fuse_BLOWN}}},
        {11, {"o.J", "o.FC", "o.C"}, "", {{222, fuse_INTACT}}},
        {11,
         {"o.D", "o.J", "o.C"},
         "Logical Error 5030: Dynamic register type of o pin 11 requires FC equation\n",
         {}},
        {11,
         {"o.D", "o.FC", "o.C"},
         "Logical Error 5031: FC equation of o pin 11 must be low to use D flip flop\n",
         {}},
        {11, {"o"}, "Logical Error 5027: Register of o pin 11 can't be bypassed\n", {}},
        // T on a D register: the XOR pair's second row reads the register.
        {12, {"o.T", "o.C"}, "", {{150, fuse_BLOWN}}},
        {12,
         {"o.T", "o.T.X2", "o.C"},
         "Logical Error 5112: o.XR can't be used with o.T\n\n",
         {{150, fuse_UNPROGRAMMED}}},
        {5, {"o.T", "o.C"}, "Logical Error 5029: Register type of o pin 5 is invalid\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(register_design(c.pin, c.outputs));
        restart();
        set_up_text(register_device, register_design(c.pin, c.outputs));
        map_design();
        EXPECT_EQ(shown(), c.shown);
        for (const auto& [number, state] : c.fuses)
            EXPECT_EQ(fuse(number), state) << "fuse " << number;
    }
}

// Two cells of one bypass fuse that want different states: the second is
// refused and the first one's state stays.
TEST_F(mapping, shared_bypass_fuse) {
    set_up_text(register_device,
                "#$ PINS 4 c:1 b:2 p:8 q:9\n.i 2\n.o 3\n.type f\n.ilb c b\n.ob p.D p.C q\n.p 2\n-1 "
                "101\n1- 010\n.e\n");
    map_design();
    EXPECT_EQ(shown(),
              "Logical Error 5025: status of q register has already been set for this group\n");
    EXPECT_EQ(fuse(220), fuse_INTACT);
}

// A T equation on the D register of an XOR pair: the pair's second row
// is the register's Q, so the sum toggles it.
TEST_F(mapping, t_register_on_an_xor_pair) {
    set_up_text(register_device, register_design(12, {"o.T", "o.C"}));
    map_and_program();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(fuse_text(140, 10), burnmap_testing::row_with(10, {2}));  // T = b
    EXPECT_EQ(fuse_text(150, 10),
              burnmap_testing::row_with(10, {9}));  // Q, the true column of /Q turned round
}

// The controls no shipped device record gives: a clock term that bypasses
// (RC5ac), the mode fuse and two type fuses (PRG7024), and the P330's pin
// 14, whose register may be bypassed.
TEST_F(mapping, register_controls_set_by_families) {
    auto reg_of = [&](int pin) { return run.model.sig(pin)->out->reg; };

    set_up_text(register_device, register_design(6, {"o"}));
    reg_of(6)->PRGbypass = RC5ac;
    reg_of(6)->clk = 18;
    map_design();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(fuse(200), fuse_BLOWN);
    EXPECT_EQ(fuse(170), fuse_UNPROGRAMMED);

    const struct {
        std::vector<std::string> outputs;
        const char* shown;
        fuse_state mode, type0, type1;
    } prg7024[] = {
        {{"o.J", "o.C"}, "", fuse_INTACT, fuse_BLOWN, fuse_INTACT},
        {{"o.D", "o.C"}, "", fuse_INTACT, fuse_INTACT, fuse_BLOWN},
        {{"o.D", "o.J", "o.C"},
         "Logical Error 5032: Dynamic register type of o pin 11 requires FC equation\n",
         fuse_BLOWN,
         fuse_UNPROGRAMMED,
         fuse_BLOWN},
    };
    for (const auto& c : prg7024) {
        SCOPED_TRACE(c.outputs[0]);
        restart();
        set_up_text(register_device, register_design(11, c.outputs));
        REG& r = *reg_of(11);
        r.PRGregtyp = PRG7024;
        r.MODE->fcfuse = fuse_find_or_add(run.model, 221);
        r.regtypfus[1] = fuse_find_or_add(run.model, 220);
        r.regtypPAT[0] = 0x02;
        r.regtypPAT[1] = 0x08;
        map_design();
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(fuse(221), c.mode);
        EXPECT_EQ(fuse(222), c.type0);
        EXPECT_EQ(fuse(220), c.type1);
    }

    restart();
    set_up("p16r8", "#$ PINS 2 a:2 x:14\n.i 1\n.o 1\n.type f\n.ilb a\n.ob x\n.p 1\n1 1\n.e\n");
    run.model.fam.fam_p330 = true;
    for (int pin : {14, 15}) regcom(run, reg_of(pin), 0, 0, nullptr, pin, "x");
    EXPECT_EQ(shown(), "Logical Error 5027: Register of x pin 15 can't be bypassed\n");
}
