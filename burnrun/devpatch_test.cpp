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
}

}  // namespace
