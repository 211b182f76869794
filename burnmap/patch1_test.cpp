#include "patch1.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class fixups : public burnmap_testing::run_fixture {};

TEST(macrocells, pins_of_the_5ac312_and_5ac324) {
    const struct {
        int pin, half, cell;
    } cells312[] = {{10, 1, 0}, {17, 1, 5}, {19, 2, 0}, {18, 2, 1}, {1, 2, 4}, {22, 2, 5}};
    for (const auto& c : cells312) {
        int half = 0;
        EXPECT_EQ(Pin2MC(c.pin, half), c.cell) << c.pin;
        EXPECT_EQ(half, c.half) << c.pin;
    }
    const struct {
        int pin, half, cell;
    } cells324[] = {{3, 1, 0},  {6, 1, 3},  {8, 1, 4},  {16, 1, 11},
                    {23, 2, 0}, {31, 2, 7}, {36, 2, 11}};
    for (const auto& c : cells324) {
        int half = 0;
        EXPECT_EQ(Pin2MC324(c.pin, half), c.cell) << c.pin;
        EXPECT_EQ(half, c.half) << c.pin;
    }
    int half = 0;
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            (void)Pin2MC324(7, half);
        },
        ::testing::ExitedWithCode(2), "Internal Error 5052: Pin2MC324\\(\\): Pin 7");
}

// Following the first neighbours walks every macrocell of a half once.
TEST(macrocells, rings) {
    auto walk = [](const std::vector<ring_node>& ring) {
        std::string order;
        int k = 0;
        do {
            order += std::to_string(k) + " ";
            k = ring[static_cast<std::size_t>(k)].first;
        } while (k != 0 && order.size() < 100);
        return order;
    };
    const std::vector<ring_node> r324 = ring_build(2, 12);
    EXPECT_EQ(walk(r324), "0 1 2 3 4 5 11 10 9 8 7 6 ");
    EXPECT_EQ(r324[0].pin, 23);
    EXPECT_EQ(r324[11].pin, 36);
    for (int k = 0; k < 12; ++k) {
        const ring_node& n = r324[static_cast<std::size_t>(k)];
        EXPECT_EQ(r324[static_cast<std::size_t>(n.first)].second, k) << k;  // the two links agree
        EXPECT_TRUE(n.a_free && n.b_free && n.column == -1);
    }
    const std::vector<ring_node> r312 = ring_build(1, 6);
    EXPECT_EQ(walk(r312), "0 5 4 3 2 1 ");
    EXPECT_EQ(r312[1].pin, 13);
}

// A device of no special family passes the fix-ups untouched; a family
// switch runs its step (here the E1800 step, which finds no select
// multiplexer behind the enable).
TEST_F(fixups, driver) {
    set_up("p22v10", "#$ PINS 2 a:2 o+:23\n.i 1\n.o 1\n.type f\n.ilb a\n.ob o\n.p 1\n1 1\n.e\n");
    model_fixup(run);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(run.model.sig(23)->out->pt->trmtyp, term_NORM);

    set_up("p22v10",
           "#$ PINS 3 clk:1 a:2 q:23\n.i 2\n.o 2\n.type f\n.ilb clk a\n.ob q.REG q.C\n.p 2\n"
           "-1 10\n1- 01\n.e\n");
    run.model.fam.fam_e1800 = true;
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            model_fixup(run);
        },
        ::testing::ExitedWithCode(2),
        "Internal Error 5056: E1800_fixup\\(\\): OE has to be a select mux");
}

// Attribute 0x40000: a registered output's enable row becomes the first of
// its sum rows and the /OE pin enables it; a combinational output keeps its
// enable row.
TEST_F(fixups, enable_term_join) {
    set_up("p16v8r",
           "#$ PINS 4 clk:1 a:2 q:17 y:18\n.i 2\n.o 3\n.type f\n.ilb clk a\n.ob q.REG q.C y\n.p 2\n"
           "-1 101\n1- 010\n.e\n");
    ASSERT_TRUE(run.model.fam.fam_attr40000);
    model_fixup(run);
    EXPECT_EQ(shown(), "");
    const OUT& q = *run.model.sig(17)->out;
    EXPECT_EQ(run.model.fuses[static_cast<std::size_t>(q.pt->stfuse[0])].num, 16 * 32);
    EXPECT_EQ(q.pt->pterm0, 8);
    EXPECT_EQ(q.ena->enatyp, ena_PIN);
    EXPECT_EQ(q.ena->enaNum, 11);
    EXPECT_EQ(q.ena->enainv, 1);
    EXPECT_EQ(q.ena->enaPT, nullptr);
    const OUT& y = *run.model.sig(18)->out;
    EXPECT_EQ(run.model.fuses[static_cast<std::size_t>(y.pt->stfuse[0])].num, 9 * 32);
    EXPECT_EQ(y.pt->pterm0, 7);
    EXPECT_EQ(y.ena->enatyp, ena_PAL);

    // Without an /OE pin the join has nothing to enable with.
    run.model.sig(11)->pinty = pinty_INPUT;
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            enable_term_join(run);
        },
        ::testing::ExitedWithCode(2), "Internal error: line [0-9]+ in file 'patch1'");
}

}  // namespace
