#include "polarity.h"

#include <gtest/gtest.h>

#include "patch1.h"
#include "test_support.h"

namespace {

class polarity : public burnmap_testing::run_fixture {
protected:
    /// The output record of `name`.
    output_signal& record(const std::string& name) {
        for (output_signal& r : run.lists.outputs) {
            if ((*run.p->out_signals)[static_cast<std::size_t>(r.main)].name == name) return r;
        }
        ADD_FAILURE() << "no record " << name;
        return run.lists.outputs.front();
    }
    int column_pin(int column) const {
        return (*run.p->out_signals)[static_cast<std::size_t>(column)].pin;
    }
    std::int64_t errors() const { return msg_status().error_count; }
};

// PAL16L8: every output is fixed active low. A column the PLA holds
// complemented ('-') is programmed as written; a '+' pin is refused; an
// unmarked pin defaults to active low, and its plain column would need its
// OFF-set, which an f PLA lacks.
TEST_F(polarity, fixed_active_low_outputs_of_the_16l8) {
    set_up("p16l8",
           "#$ PINS 5 a:2 b:3 lo-:19 hi+:18 plain:17\n"
           ".i 2\n.o 4\n.type f\n.ilb a b\n.ob lo- lo.OE hi plain\n"
           ".p 2\n11 1111\n0- 1011\n.e\n");
    choose_polarities(run);
    EXPECT_EQ(run.phase, "1110");
    EXPECT_EQ(column_pin(0), 19);
    EXPECT_EQ(column_pin(1), 0);  // an OE row takes no node of its own
    EXPECT_NE(run.model.sig(19)->sigATT & sigatt_inverted, 0);
    EXPECT_EQ(shown(),
              "Logical Error 5109: hi istype 'BUFFER' is not allowed on pin 18\n"
              "Logical Error 5107: plain can't map to pin 17; wrong polarity\n");
    EXPECT_EQ(errors(), 2);
}

// GAL22V10: S0 is blown for an active-high output and left intact for an
// active-low one; an output without a mark takes the phase with fewer terms.
TEST_F(polarity, programmable_outputs_of_the_22v10) {
    set_up("g22v10",
           "#$ PINS 6 a:2 b:3 hi+:23 lo-:22 free:21 reg+:14\n"
           ".i 2\n.o 5\n.type fr\n.ilb a b\n.ob hi lo free reg.REG reg.C\n"
           ".p 4\n11 11000\n10 00100\n01 00111\n00 01100\n.e\n");
    choose_polarities(run);
    EXPECT_EQ(fuse(5808), fuse_BLOWN);   // pin 23 active high
    EXPECT_EQ(fuse(5810), fuse_INTACT);  // pin 22 active low
    EXPECT_EQ(fuse(5812), fuse_INTACT);  // pin 21: fewer OFF-set terms, so active low
    EXPECT_EQ(fuse(5826), fuse_BLOWN);   // pin 14 active high
    EXPECT_EQ(run.phase, "10011");
    EXPECT_EQ(run.model.sig(23)->sigATT & sigatt_inverted, 0);
    EXPECT_NE(run.model.sig(22)->sigATT & sigatt_inverted, 0);
    EXPECT_EQ(column_pin(4), 1);  // the clock equation lands on pin 1
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(shown(), "");
}

// An output whose enable is the dedicated /OE pin gets that pin as the
// node of its .OE equation.
TEST_F(polarity, enable_from_the_dedicated_pin_of_the_16r8) {
    set_up("p16r8",
           "#$ PINS 4 clk:1 a:2 oe:11 q-:19\n"
           ".i 3\n.o 3\n.type f\n.ilb clk a oe\n.ob q.REG- q.C q.OE\n"
           ".p 3\n-1- 100\n1-- 010\n--0 001\n.e\n");
    choose_polarities(run);
    EXPECT_EQ(column_pin(0), 19);
    EXPECT_EQ(column_pin(1), 1);
    EXPECT_EQ(column_pin(2), 11);
    EXPECT_EQ(run.phase, "111");
    EXPECT_EQ(errors(), 0);
}

// A registered output without a mark takes the cell's polarity, with a warning.
TEST_F(polarity, unmarked_register_takes_the_default_with_a_warning) {
    set_up("p16r8", "#$ PINS 2 a:2 q:19\n.i 1\n.o 1\n.type f\n.ilb a\n.ob q.REG-\n.p 1\n1 1\n.e\n");
    choose_polarities(run);
    EXPECT_EQ(shown(),
              "Warning 5103: Polarity of pin 'q.REG' is not specified, set to neg polarity\n");
    EXPECT_EQ(run.p->pin_signals[1].polarity, pla_pol_minus);
    EXPECT_EQ(run.phase, "1");
    EXPECT_EQ(errors(), 0);
}

// A buried node whose polarity cannot be given is taken inverted: its
// feedback columns are inverted and its mark and phase turned.
TEST_F(polarity, node_with_the_wrong_polarity_is_read_inverted) {
    set_up("g22v10",
           "#$ PINS 1 a:2\n#$ NODES 1 n:25\n"
           ".i 2\n.o 1\n.type f\n.ilb a n\n.ob n-\n"
           ".p 2\n1- 1\n-1 1\n.e\n");
    choose_polarities(run);
    EXPECT_EQ(run.phase, "1");
    EXPECT_EQ((*run.p->out_signals)[0].polarity, pla_pol_plus);
    EXPECT_EQ(run.p->in_plane[1], "-0");
    EXPECT_EQ(errors(), 0);
}

TEST_F(polarity, pin_equations_and_bad_pins) {
    set_up("g22v10",
           "#$ PINS 2 a:2 q+:23\n"
           ".i 1\n.o 2\n.type f\n.ilb a\n.ob q q.PIN\n.p 1\n1 11\n.e\n");
    choose_polarities(run);
    EXPECT_EQ(shown(),
              "Logical Error 5002: Equation q.PIN can't be mapped to pin 23; .PIN is an input\n");
    EXPECT_EQ(errors(), 1);

    // An output on an input pin is not chosen; one on no pin is fatal.
    set_up("g22v10", "#$ PINS 2 a:2 q+:3\n.i 1\n.o 1\n.type f\n.ilb a\n.ob q\n.p 1\n1 1\n.e\n");
    EXPECT_EQ(choose_for_signal(run, &run.lists.outputs[0], 3), 1);
    set_up("g22v10", "#$ PINS 1 a:2\n.i 1\n.o 1\n.type f\n.ilb a\n.ob q\n.p 1\n1 1\n.e\n");
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            choose_polarities(run);
        },
        ::testing::ExitedWithCode(2), "Fatal Error 5046: Invalid pin number assigned to signal q");
}

TEST_F(polarity, get_node_by_slot) {
    set_up("g22v10", "#$ PINS 1 a:2\n.i 1\n.o 1\n.type f\n.ilb a\n.ob a\n.p 1\n1 1\n.e\n");
    const struct {
        int pin, slot, code, result, node;
    } cases[] = {
        {23, slot_main, pla_ext_d, node_ok, 23},
        {23, slot_clock, pla_ext_c, node_ok, 1},
        {23, slot_reset, pla_ext_ar, node_ok, 25},
        {23, slot_reset, pla_ext_sr, node_reset_not_sync, 25},
        {23, slot_preset, pla_ext_sp, node_ok, 26},
        {23, slot_preset, pla_ext_ap, node_preset_not_async, 26},
        {23, slot_second, pla_ext_k, node_no_second_input, 0},
        {23, slot_fc, pla_ext_fc, node_no_mode, 0},
        {23, slot_load, pla_ext_ld, node_no_load, 0},
        {23, slot_oe, pla_ext_oe, node_output_enable, 23},
        {23, slot_pin, pla_ext_pin, node_pin_equation, 0},
        {2, slot_main, pla_ext_none, node_no_output, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        int node = 0, reg_used = 0;
        EXPECT_EQ(get_node(run, c.slot, c.pin, c.code, node, reg_used), c.result);
        EXPECT_EQ(node, c.node);
    }
    // A combinational 16L8 output has no register.
    set_up("p16l8", "#$ PINS 1 a:2\n.i 1\n.o 1\n.type f\n.ilb a\n.ob a\n.p 1\n1 1\n.e\n");
    int node = 0, reg_used = 0;
    EXPECT_EQ(get_node(run, slot_clock, 19, pla_ext_c, node, reg_used), node_no_register);
    EXPECT_EQ(reg_used, 1);
}

}  // namespace
