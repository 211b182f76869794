/*
 * Checks the register setup of driven signals by building whole models and inspecting the
 * resulting pins. One small made-up device, written as description text, serves the three tests;
 * each reads it, builds a model from a few fuse fields and looks at register type, bypass,
 * feedback, control lists and power-up state. The device record must outlive the build that uses
 * it, and anything that steers the build, such as an option, has to be in the model beforehand.
 */
#include "regsetup.h"

#include <gtest/gtest.h>

#include <string>

#include "devsetup.h"
#include "test_support.h"

namespace {

using burnrun_testing::build_model;
using burnrun_testing::captured_messages;
using burnrun_testing::read_device_text;

// Six rows of eight columns; fuses 40 and 41 (row 5) are a type selection
// and a bypass fuse.
std::string registers(int attributes = 0) {
    // The attribute word is the only part that varies, so a test can change it without disturbing
    // signal numbers or fuse addresses. The signals are numbered by their order here, and the
    // records and assertions refer to those numbers, so inserting a line shifts them.
    return "'TR'\n2\nPAL\n48\n1\n0 47 6 8 P\n" + std::to_string(attributes) +
           "\n8 0 0\n"
           "I 0 1 N\n"                                            // 1
           "O T 0 N N 1 N Y J 3 3 0 0 4 3 A -3 E N\n"             // 2: JK, J and K from 3
           "I 2 3 N\n"                                            // 3
           "C 5\n"                                                // 4: paired with clock 5
           "C 5\n"                                                // 5
           "O T 8 N N 1 N M 1 40 0 D C 0 -1 0 0 5 -1 S -1 S N\n"  // 6: D or C by fuse 40
           "O T 16 N N 1 N P D 0 -1 8 0 5 -1 S -1 S N 41 R\n"     // 7: bypassed by fuse 41
           "I 4 5 N\n";                                           // 8: feedback of 7
}

TEST(regsetup, jk_register_with_paired_clock_and_controls) {
    captured_messages out;
    const device_desc d = read_device_text(registers());
    sim_model m;
    build_model(m, d, "F0*");
    const sim_pin& p = m.pin(2);
    EXPECT_EQ(p.reg->type, reg_kind::jkff);
    EXPECT_EQ(p.reg->in1, 3);
    EXPECT_EQ(p.reg->in2, 3);
    // J comes from another signal: the OR list is not used.
    EXPECT_EQ(p.list(term_slot::or_sum)->out, out_kind::unused);
    EXPECT_EQ(p.list(term_slot::or_sum)->arr, array_kind::na);
    const sim_sum* ck = p.list(term_slot::ck);
    // Stops the test on a missing list, since the next lines dereference it.
    ASSERT_NE(ck, nullptr);
    EXPECT_EQ(ck->arr, array_kind::or2);
    EXPECT_EQ(ck->num1, 4);
    EXPECT_EQ(ck->num2, 5);
    const sim_sum* ap = p.list(term_slot::ap);
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->arr, array_kind::pin);
    // Preset and reset both take signal 3 but with opposite polarity, so one level of that signal
    // selects preset and the other selects reset.
    EXPECT_EQ(ap->num1, 3);
    EXPECT_EQ(ap->out, out_kind::normal);
    const sim_sum* ar = p.list(term_slot::ar);
    ASSERT_NE(ar, nullptr);
    EXPECT_EQ(ar->num1, 3);
    EXPECT_EQ(ar->out, out_kind::invert);
    EXPECT_EQ(p.list(term_slot::sr), nullptr);
    EXPECT_EQ(p.reg->power_up, 0);
}

TEST(regsetup, fuses_choose_type_and_bypass) {
    const struct {
        const char* fuses;  // fuses 40 and 41
        reg_kind type6;
        bool clock6;
        int bypass7;
    } cases[] = {
        {"00", reg_kind::dff, true, 0},    // both intact: D register, registered cell
        {"11", reg_kind::comb, false, 1},  // C selected; bypassed cell keeps its clock for fbq
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuses);
        captured_messages out;
        const device_desc d = read_device_text(registers());
        sim_model m;
        // F0 clears the whole map and L40 then overwrites two fuses, so "11" changes fuse 40 for
        // signal 6 and fuse 41 for signal 7 in one build.
        build_model(m, d, std::string("F0* L40 ") + c.fuses + "*");
        EXPECT_EQ(m.pin(6).reg->type, c.type6);
        EXPECT_EQ(m.pin(6).list(term_slot::ck) != nullptr, c.clock6);
        EXPECT_EQ(m.pin(7).bypass, c.bypass7);
        EXPECT_EQ(m.pin(7).fbq, 8);
        EXPECT_EQ(m.pin(7).reg->type, reg_kind::dff);
        ASSERT_NE(m.pin(7).list(term_slot::ck), nullptr);
        EXPECT_EQ(m.pin(7).list(term_slot::ck)->arr, array_kind::pin);
    }
}

// The initial option wins over the device attribute: with 0 the attribute 0x2000 decides, while
// 'H' gives 1 without the attribute and 'L' gives 0 despite it.
TEST(regsetup, power_up_state) {
    const struct {
        char initial;
        int attributes;
        int power_up;
    } cases[] = {{0, 0, 0}, {0, 0x2000, 1}, {'H', 0, 1}, {'L', 0x2000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        captured_messages out;
        const device_desc d = read_device_text(registers(c.attributes));
        sim_model m;
        // Set before the build, because the build is what stores power_up in the registers.
        m.options.power_up = c.initial;
        build_model(m, d, "F0*");
        EXPECT_EQ(m.pin(2).reg->power_up, c.power_up);
        EXPECT_EQ(m.pin(6).reg->power_up, c.power_up);
    }
}

}  // namespace
