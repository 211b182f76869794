#include "devpatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devsetup.h"
#include "test_support.h"

namespace {

using burnrun_testing::build_model;
using burnrun_testing::captured_messages;
using burnrun_testing::read_device;

// GAL16V8 in registered mode (attribute 0x40000). Pin 19 (AC1 2120
// intact) is registered: its enable row 0 becomes the first term of its
// sum and /OE (pin 11) enables it. Pin 18 (AC1 2121 blown) is
// combinational and keeps its enable row 8.
TEST(devpatch, registered_outputs_join_their_enable_terms) {
    captured_messages out;
    const device_desc d = read_device("p16v8r");
    sim_model m;
    build_model(
        m, d,
        "F0* L0000 01110111111111111111111111111111* L0032 11011111111111111111111111111111*"
        " L0256 11111111011111111111111111111111* L0288 11111111111111111111111111111101*"
        " L2120 01111111111111111111111111111111111111111111111111111111111111111111111101*");
    EXPECT_EQ(out.text(), "");
    const sim_pin& q = m.pin(19);
    EXPECT_EQ(q.bypass, 0);
    const sim_sum& sum = *q.list(term_slot::or_sum);
    EXPECT_EQ(sum.terms, (std::vector<int>{0, 1}));
    EXPECT_EQ(sum.num1, 2);
    const sim_sum& oe = *q.list(term_slot::oe);
    EXPECT_EQ(oe.arr, array_kind::pin);
    EXPECT_EQ(oe.num1, 11);
    EXPECT_EQ(oe.out, out_kind::invert);
    EXPECT_TRUE(oe.terms.empty());

    const sim_pin& y = m.pin(18);
    EXPECT_EQ(y.bypass, 1);
    EXPECT_EQ(y.list(term_slot::or_sum)->terms, std::vector<int>{9});
    EXPECT_EQ(y.list(term_slot::oe)->arr, array_kind::list);
    EXPECT_EQ(y.list(term_slot::oe)->terms, std::vector<int>{8});
    EXPECT_EQ(y.fbp, 18) << "a combinational cell reads its pin";
}

// A registered cell feeds back /Q, the level its pin shows while enabled,
// on its own columns also while /OE is high: the register drives the
// signal's level (fbq, or fbqn behind an active-low XOR), not the pin.
TEST(devpatch, registered_outputs_feed_back_their_register) {
    const struct {
        const char* what;
        const char* fields;
        std::vector<int> sum;
        int fbq, fbqn;
    } cases[] = {
        {"active low (XOR 0)", "F0* L0000 01110111111111111111111111111111*", {0}, 0, 19},
        {"active high (XOR 1)", "F0* L0000 01110111111111111111111111111111* L2048 1*", {0}, 19, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        captured_messages out;
        const device_desc d = read_device("p16v8r");
        sim_model m;
        build_model(m, d,
                    std::string(t.fields) +
                        " L2120 0111111111111111111111111111111111111111111111111111111111111111"
                        "1111111101*");
        EXPECT_EQ(out.text(), "");
        const sim_pin& q = m.pin(19);
        EXPECT_EQ(q.list(term_slot::or_sum)->terms, t.sum);
        EXPECT_EQ(q.list(term_slot::oe)->arr, array_kind::pin);
        EXPECT_EQ(q.list(term_slot::oe)->num1, 11);
        EXPECT_EQ(q.fbq, t.fbq);
        EXPECT_EQ(q.fbqn, t.fbqn);
        EXPECT_EQ(q.fbp, -1);
        EXPECT_EQ(m.inputs[18].norm, 2) << "the cell keeps its columns";
        EXPECT_EQ(m.inputs[18].norm_used, 1);
    }
}

}  // namespace

namespace {

// A model of `d` from fuse fields, messages to stderr (for death tests).
void build_quietly(const device_desc& d, const std::string& fields) {
    msg_status().message_stream = msg_status().plain_stream = stderr;
    sim_model m;
    build_model(m, d, fields);
}

// The titles choose the patches exactly or by prefix: on a 2048-fuse
// PAL16L8 the patches of the P448 and F9804 families would read fuses
// beyond the device's, which ends the run naming the fuse; a title that is
// not the family's gets no patch and builds.
TEST(devpatch, titles_choose_exactly_or_by_prefix) {
    const struct {
        const char* title;
        const char* message;  // none: the model builds
    } cases[] = {
        {"P448",
         "a P448 device by its title, but a wired-output fuse would be fuse 5098, outside its 2048 "
         "fuses"},
        {"P448Z",
         "a P448 device by its title, but a wired-output fuse would be fuse 5098, outside its 2048 "
         "fuses"},
        {"P448X", nullptr},
        {"F9804",
         "an F9804 device by its title, but a power-up fuse would be fuse 4752, outside its 2048 "
         "fuses"},
        {"F9804QX",
         "an F9804 device by its title, but a power-up fuse would be fuse 4752, outside its 2048 "
         "fuses"},
        {"F980", nullptr},
        {"P18N8X", nullptr},
        {"F20S28",
         "an F20S28 device by its title, but the counter clock would be signal 31, "
         "outside its 20 pins and nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        device_desc d = read_device("p16l8");
        d.title = c.title;
        if (c.message != nullptr) {
            EXPECT_EXIT(build_quietly(d, "F0*"), testing::ExitedWithCode(1),
                        std::string("Device File Error 0047: .*") + c.message);
        } else {
            captured_messages out;
            sim_model m;
            build_model(m, d, "F0*");
            EXPECT_EQ(out.text(), "");
        }
    }
}

// A title that begins "P20XV": each driven pin whose XOR fuse (1619 down)
// is intact becomes an XOR of its enable term and its sum, enabled by the
// pin before the first driven one; a blown XOR fuse leaves the pin alone.
TEST(devpatch, p20xv_prefix_makes_xor_cells) {
    captured_messages out;
    device_desc d = read_device("p16l8");
    d.title = "P20XVTEST";
    sim_model m;
    // Rows 0-2 of pin 19 (enable row 0) and 8-10 of pin 18 programmed;
    // fuse 1613 (pin 18's XOR fuse: 1619 for pin 12, one less per pin) blown.
    build_model(
        m, d,
        "F0* L0000 01111111111111111111111111111111* L0032 10111111111111111111111111111111*"
        " L0064 11011111111111111111111111111111* L0256 01111111111111111111111111111111*"
        " L0288 10111111111111111111111111111111* L0320 11011111111111111111111111111111*"
        " L1613 1*");
    EXPECT_EQ(out.text(), "");
    const sim_pin& x = m.pin(19);
    const sim_sum& sum = *x.list(term_slot::or_sum);
    EXPECT_EQ(sum.out, out_kind::exor);
    EXPECT_EQ(sum.terms, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sum.num1, 2);
    EXPECT_EQ(sum.num2, 1);
    const sim_sum& oe = *x.list(term_slot::oe);
    EXPECT_EQ(oe.arr, array_kind::pin);
    EXPECT_EQ(oe.num1, 11) << "the pin before the first driven pin (12)";
    EXPECT_EQ(oe.out, out_kind::invert);

    const sim_pin& y = m.pin(18);
    EXPECT_NE(y.list(term_slot::or_sum)->out, out_kind::exor);
    EXPECT_EQ(y.list(term_slot::oe)->arr, array_kind::list);
}

// Attribute 0x100000: every driven output reads 'L' while disabled.
TEST(devpatch, wired_low_attribute) {
    captured_messages out;
    device_desc d = read_device("p16l8");
    d.attributes |= device_wired_low;
    sim_model m;
    build_model(m, d, "F0*");
    for (int n = 12; n <= 19; ++n) EXPECT_EQ(m.pin(n).wired, 1) << n;
    EXPECT_EQ(m.pin(2).wired, 0);
}

// String 1 "DSPgal" on a device of another fuse count (2194), mode fuses
// 2192 at 0 and 2193 at 1: signals 12-19 become combinational with fixed
// enables, and the input columns shift towards the middle. The mode
// signals 21 and 28 of the other mode are not needed on this 20-pin device.
TEST(devpatch, dspgal_with_another_fuse_count) {
    captured_messages out;
    device_desc d = read_device("p16v8r");
    d.strings[0] = "DSPgal";
    sim_model before;
    build_model(before, read_device("p16v8r"), "F0* L2192 10*");
    sim_model m;
    build_model(m, d, "F0* L2192 10*");
    EXPECT_EQ(out.text(), "");
    for (int n = 12; n <= 19; ++n) {
        SCOPED_TRACE(n);
        const sim_pin& p = m.pin(n);
        if (p.kind == 0) continue;
        EXPECT_EQ(p.bypass, 1);
        EXPECT_EQ(p.fbp, -1);
        const sim_sum& oe = *p.list(term_slot::oe);
        EXPECT_EQ(oe.out, out_kind::normal);
        const bool was_comb = before.pin(n).bypass != 0;
        EXPECT_EQ(oe.arr, was_comb ? array_kind::gnd : array_kind::pwr);
    }
    for (int n = 12; n <= 14; ++n) EXPECT_EQ(m.inputs[n - 1].norm, before.inputs[n].norm) << n;
    for (int n = 17; n <= 19; ++n) EXPECT_EQ(m.inputs[n - 1].norm, before.inputs[n - 2].norm) << n;
    EXPECT_EQ(m.inputs[14].norm, -1);
    EXPECT_EQ(m.inputs[15].norm, -1);
}

}  // namespace

namespace {

// P29M16 and P29MA16 (by prefix): a register whose variant fuse (its type
// fuse + 1) is intact takes the variant of its type; a type without one is
// Logical Error 6047 with the pin, and the run fails instead of ending
// with an internal error.
TEST(devpatch, p29m_register_variants) {
    const struct {
        const char* title;
        std::int16_t type;
        const char* message;  // none: DFFA
    } cases[] = {
        {"P29M16", type_D, nullptr},
        {"P29MA16X", type_D, nullptr},
        {"P29M16", type_T,
         "Logical Error 6047: Pin 23: fuse 5809 selects a variant that its register type "
         "lacks.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        captured_messages out;
        device_desc d = read_device("p22v10");
        d.title = c.title;
        device_register& r = d.pins[22].output.reg;
        r.type_fuse = 5808;
        r.type_code = c.type;
        sim_model m;
        build_model(m, d, "F0*");
        const sim_pin& p = m.pin(23);
        ASSERT_NE(p.reg, nullptr);
        if (c.message == nullptr) {
            EXPECT_EQ(out.text(), "");
            EXPECT_EQ(p.reg->type, reg_kind::dffa);
            EXPECT_EQ(m.run_failed, 0);
        } else {
            EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
            EXPECT_EQ(m.run_failed, 1);
        }
    }
}

}  // namespace

namespace {

// P18N8: input k's polarity fuse 288 + k at 0 exchanges the true and
// complement columns of signal 19 - k.
TEST(devpatch, p18n8_input_polarity) {
    captured_messages out;
    device_desc d = read_device("p16l8");
    sim_model before;
    build_model(before, d, "F0*");
    d.title = "P18N8";
    sim_model m;
    build_model(m, d, "F0* L0288 1* L0290 1*");
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(m.inputs[18].norm, before.inputs[18].inv) << "signal 19, fuse 288";
    EXPECT_EQ(m.inputs[18].inv, before.inputs[18].norm);
    EXPECT_EQ(m.inputs[16].norm, before.inputs[16].inv) << "signal 17, fuse 290";
    EXPECT_EQ(m.inputs[17].norm, before.inputs[17].norm) << "signal 18, fuse 289 at 1";
}

// P22VP10: a combinational signal reads its pin, not its register.
TEST(devpatch, p22vp10_combinational_feedback) {
    captured_messages out;
    device_desc d = read_device("p22v10");
    d.title = "P22VP10";
    sim_model m;
    build_model(m, d, "F0* L5808 11111111111111111111*");
    EXPECT_EQ(out.text(), "");
    int combinational = 0;
    for (int n = 14; n <= 23; ++n) {
        const sim_pin& p = m.pin(n);
        if (p.kind == 0 || p.bypass == 0) continue;
        ++combinational;
        EXPECT_EQ(p.fbp, n) << n;
        EXPECT_EQ(p.fbqn, -1) << n;
    }
    EXPECT_GT(combinational, 0);
}

}  // namespace
