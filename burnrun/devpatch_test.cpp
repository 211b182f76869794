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
