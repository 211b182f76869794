/*
 * Checks the signal records, feedback records and plane operations on small PLAs written as text.
 * Each test parses such a text, runs the builders or queries on it, and compares the result with
 * columns and counts that can be read off the text. Column numbers follow the order of names after
 * .ilb and .ob, starting at 0. Fatal input is tested in a child process, since it ends the run.
 */
#include "eqnutil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pla_testing.h"

namespace {

class eqnutil : public pla_testing::pla_fixture {
protected:
    // Google Test makes a new fixture object for each test, so the lists start out empty every
    // time.
    signal_lists lists;

    // Fills both record lists but not the pin and node tables, which a test builds itself when it
    // needs them. The handle is returned because the records only hold column numbers into this
    // PLA.
    pla_handle lists_of(const std::string& plain) {
        pla_handle p = read_plain(plain);
        build_signal_list(*p, lists);
        build_feedback_list(*p, lists);
        return p;
    }
};

TEST_F(eqnutil, slots_register_kinds_and_pins_of_output_records) {
    pla_handle p = lists_of(
        "#$ PINS 3 a:2 q+:14 r:15\n"
        "#$ NODES 1 buried:30\n"
        ".i 2\n.o 8\n.type f\n"
        ".ilb a q\n"
        ".ob q.D q r.D r.LE r.OE.X2 buried x.T x.C\n"
        ".p 2\n1- 11111111\n-1 11000000\n.e\n");
    ASSERT_EQ(lists.outputs.size(), 4u);
    const output_signal& q = lists.outputs[0];
    EXPECT_EQ(q.slot[slot_main], 0);
    // The plain q in column 1 leaves the main slot to q.D, because the signal has a register.
    EXPECT_EQ(q.slot[slot_plain], 1);
    EXPECT_EQ(q.regkind, 0x8);
    EXPECT_EQ(q.main, 0);
    EXPECT_EQ(q.pin, 14);
    EXPECT_EQ(q.listkind, 1);
    // Index 1 because q is the second entry of "#$ PINS", after a.
    EXPECT_EQ(q.listidx, 1);
    const output_signal& r = lists.outputs[1];
    EXPECT_EQ(r.regkind, 0x10);  // .D with a latch enable
    EXPECT_EQ(r.slot[slot_clock], 3);
    EXPECT_EQ(r.slot[slot_oe_x2], 4);
    // The .X2 mark sends the enable to its own slot and leaves the ordinary one empty.
    EXPECT_EQ(r.slot[slot_oe], -1);
    const output_signal& buried = lists.outputs[2];
    EXPECT_EQ(buried.pin, 30);
    EXPECT_EQ(buried.listkind, 2);
    EXPECT_EQ(buried.slot[slot_main], 5);
    const output_signal& x = lists.outputs[3];
    EXPECT_EQ(x.pin, 0);
    EXPECT_EQ(x.listidx, -1);
    EXPECT_EQ(x.listkind, 0);
    EXPECT_EQ(x.regkind, 0x4);
}

TEST_F(eqnutil, feedback_records_group_inputs_by_name) {
    pla_handle p = lists_of(
        "#$ PINS 2 q:14 a:2\n"
        ".i 4\n.o 1\n.type f\n"
        ".ilb q.Q a q q.D\n"
        ".ob a\n.p 1\n1111 1\n.e\n");
    ASSERT_EQ(lists.feedbacks.size(), 2u);
    const feedback_record& q = lists.feedbacks[0];
    // The inputs are q.Q, a, q and q.D, so the three q columns 0, 2 and 3 spread over the three
    // kinds of one record, and a makes the second.
    EXPECT_EQ(q.col[2], 0);
    EXPECT_EQ(q.col[0], 2);
    EXPECT_EQ(q.col[1], 3);
    EXPECT_EQ(q.first, 0);
    EXPECT_EQ(q.pin, 14);
    EXPECT_EQ(feedback_by_name(*p, lists, "a"), 1);
    EXPECT_EQ(feedback_by_name(*p, lists, "z"), -1);
    build_node_list(lists, 20);
    // The table is indexed by pin less one: q on pin 14 is at 13, a on pin 2 at 1.
    EXPECT_EQ(feedback_of_pin(lists, 13), 0);
    EXPECT_EQ(feedback_of_pin(lists, 1), 1);
    int both[2];
    feedbacks_of_pin(lists, 14, both);
    EXPECT_EQ(both[0], 0);
    EXPECT_EQ(both[1], -1);
}

TEST_F(eqnutil, two_columns_of_one_slot_are_joined) {
    // q.C and q.CP both land in the clock slot: the first takes the union.
    pla_handle p = lists_of(
        ".i 2\n.o 3\n.type f\n.ilb a b\n.ob q.D q.C q.CP\n"
        ".p 3\n1- 110\n-1 101\n11 100\n.e\n");
    const output_signal& q = lists.outputs[0];
    EXPECT_EQ(q.slot[slot_clock], 1);
    EXPECT_EQ(p->out_plane[0][1], '1');
    EXPECT_EQ(p->out_plane[1][1], '1');
    // Terms 0 and 1 now drive q.C, one from each of the joined columns; term 2 drives neither. The
    // count was 1 before the join.
    EXPECT_EQ((*p->out_signals)[1].usage, 2);
}

TEST_F(eqnutil, invalid_output_extensions_end_the_run) {
    const struct {
        const char* outputs;
        const char* message;
    } cases[] = {
        {"q.Q", "Fatal Error 0100: invalid extension: q.Q"},
        {"q.D q.AR q.RE q.SR",
         "Fatal Error 0100: MORV-PLA syntax error! Signal q has too many extensions!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs);
        std::string ob = c.outputs;
        // Names are separated by single spaces, so the number of outputs is one more than the
        // spaces. It sets both .o and the width of the term's output part, which have to agree.
        const int n = 1 + static_cast<int>(std::count(ob.begin(), ob.end(), ' '));
        const std::string plain = ".i 1\n.o " + std::to_string(n) + "\n.type f\n.ilb a\n.ob " + ob +
                                  "\n.p 1\n1 " + std::string(static_cast<std::size_t>(n), '1') +
                                  "\n.e\n";
        // The statement runs in a child process, so the exit with code 2 is observed without
        // ending the test program.
        EXPECT_EXIT(
            {
                pla_testing::messages_to_stderr();
                pla_handle p = read_plain(plain);
                build_signal_list(*p, lists);
            },
            ::testing::ExitedWithCode(2), c.message);
    }
    // .OE is valid on an output but has no feedback kind, so the same extension fails as an input.
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            pla_handle p = read_plain(".i 1\n.o 1\n.type f\n.ilb a.OE\n.ob b\n.p 1\n1 1\n.e\n");
            build_feedback_list(*p, lists);
        },
        ::testing::ExitedWithCode(2),
        "Internal Error 0101: invalid dot extension is used as feedback");
}

TEST_F(eqnutil, equation_kinds) {
    // Columns: VCC, GND, the literal /b, one term, several terms, several
    // terms without literals (twice, the second marked '-'), the literal /b
    // marked '-', one term marked '-'.
    pla_handle p = read_plain(
        ".i 2\n.o 9\n.type f\n.ilb a b\n.ob v g l t s c d- n- x-\n"
        ".p 5\n-- 100001100\n-- 000001100\n-0 001000010\n11 000110001\n01 000010000\n.e\n");
    // Columns 3 and 8 both have the single term 11 with two literals; only the '-' on x turns 4
    // into 7. Column 1 has no '1' at all, which makes it GND.
    const int kinds[] = {1, 2, 3, 4, 8, 5, 6, 3, 7};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(equation_kind(*p, c, '1'), kinds[c]) << c;
    EXPECT_EQ(equation_kind(*p, -1, '1'), 0);
    int literal = -1, polarity = -1;
    EXPECT_EQ(equation_kind(*p, 2, '1', &literal, &polarity), 3);
    // The only term of column 2 is "-0": input 1 is used, with character '0'.
    EXPECT_EQ(literal, 1);
    EXPECT_EQ(polarity, 0);
    EXPECT_EQ(equation_kind(*p, 7, '1', &literal, &polarity), 3);
    EXPECT_EQ(polarity, 1);  // inverted by the mark
}

TEST_F(eqnutil, plane_queries_and_inversion) {
    pla_handle p = read_plain(
        "#$ PINS 2 a+:2 b:3\n"
        ".i 2\n.o 2\n.type f\n.ilb a b\n.ob x y\n"
        ".p 3\n1- 11\n01 10\n-0 01\n.e\n");
    // Only term 0 has '1' in both columns.
    EXPECT_EQ(term_count_pair(*p, 0, '1', 1, '1'), 1);
    EXPECT_EQ(term_count_pair(*p, 0, '1', 0, '0'), 2);  // one column: its '1' terms
    EXPECT_EQ(term_count_pair(*p, -1, '1', 0, '1'), 0);
    EXPECT_FALSE(columns_equal(*p, 0, 1));
    EXPECT_EQ(count_output_marks(*p, 0, '1'), 3);  // terms 0 and 1 use a
    int polarity = -1;
    // Pin 3 is b. Term 0 drives x but does not use b, so term 1, "01", decides and gives 1.
    ASSERT_TRUE(literal_polarity(*p, 0, 3, polarity, '1'));
    EXPECT_EQ(polarity, 1);
    EXPECT_EQ(pin_polarity(*p, "a"), 2);
    EXPECT_EQ(pin_polarity(*p, "b"), 0);
    invert_columns(*p, {0, -1, -1});
    // Only input a is flipped; the '-' of b stays.
    EXPECT_EQ(p->in_plane[0], "0-");
    EXPECT_EQ(p->in_plane[1], "11");
}

TEST_F(eqnutil, shared_terms_leave_the_sharing_column) {
    // Every term of y lies inside x: they leave x.
    pla_handle p =
        read_plain(".i 2\n.o 2\n.type f\n.ilb a b\n.ob x y\n.p 3\n11 11\n10 11\n01 10\n.e\n");
    // Gives every output column an empty sharing entry, which share_terms needs.
    init_sharing(*p, lists);
    share_terms(*p, lists, 0, '1', 1, '1');
    EXPECT_EQ(p->out_plane[0][0], '~');
    EXPECT_EQ(p->out_plane[1][0], '~');
    EXPECT_EQ(p->out_plane[2][0], '1');
    // x had three terms and gave up the two it has in common with y.
    EXPECT_EQ((*p->out_signals)[0].usage, 1);
    int count = 0;
    EXPECT_EQ(shared_columns(lists, 0, count)[0], 1);
    EXPECT_EQ(count, 1);
    // x's remaining term is not all of y's: nothing changes.
    share_terms(*p, lists, 1, '1', 0, '1');
    // After the first call x and y have no '1' term in common, while x still counts one. 0 differs
    // from 1, so y keeps both terms.
    EXPECT_EQ((*p->out_signals)[1].usage, 2);
}

}  // namespace
