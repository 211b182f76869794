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
    } cells324[] = {{3, 1, 0}, {6, 1, 3}, {8, 1, 4}, {16, 1, 11}, {23, 2, 0}, {31, 2, 7}, {36, 2, 11}};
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
// whose fix-up is not built says so and ends the run.
TEST_F(fixups, driver) {
    set_up("p22v10", "#$ PINS 2 a:2 o+:23\n.i 1\n.o 1\n.type f\n.ilb a\n.ob o\n.p 1\n1 1\n.e\n");
    model_fixup(run);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(run.model.sig(23)->out->pt->trmtyp, trm_NORM);

    run.model.fam.fam_e1800 = true;
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            model_fixup(run);
        },
        ::testing::ExitedWithCode(2), "The E1800 fix-up is not built yet.");
}

}  // namespace
