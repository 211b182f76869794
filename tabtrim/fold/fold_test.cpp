// Tests of the feedback fold.
#include "fold.h"

#include <string>
#include <vector>

#include "pla_testing.h"

using namespace pla_testing;

namespace {

using fold_test = pla_fixture;

// Only the first p.terms rows are in use; in_plane may hold spare rows after them, so its size
// must not bound the loop. Each entry has the shape of a term line in the PLA text, "10 1", which
// lets the tables below write expected rows as they would write input.
std::vector<std::string> rows_of(const pla& p) {
    std::vector<std::string> r;
    for (int t = 0; t < p.terms; ++t) r.push_back(p.in_plane[t] + " " + p.out_plane[t]);
    return r;
}

// Needs a PLA with input names: in_signals is dereferenced without a test, so the text read must
// have an ".ilb" line.
std::string inputs_of(const pla& p) {
    std::string r;
    for (const auto& s : *p.in_signals) r += (r.empty() ? "" : " ") + s.name + pla_ext_text(s.ext);
    return r;
}

// Folds a PLA given as text with the pins "#$ PINS 2 a <q>" and the inputs
// `ilb`; checks the result, the inputs, the rows and the messages.
TEST_F(fold_test, folds_each_pair_by_the_pin_polarity) {
    // The trace for the inverted pin: "11-" has q.Q at 1, so q.FB becomes 0 and q.Q '-', giving
    // "1-0"; the blank middle column then goes and leaves "10". In "0-1" q.Q is unspecified, so
    // its .FB literal stays and the result is "01". One contradicting term keeps the whole pair:
    // "10-" blocks the fold although "1-1" agrees. The expected "." comes from the calls that
    // follow a successful fold, so a pair left alone prints none.
    const struct {
        const char* what;
        const char* q_pin;  // the PINS token of signal q
        const char* ilb;
        std::vector<std::string> terms;
        int result;
        const char* inputs;
        std::vector<std::string> rows;
        const char* messages;
    } cases[] = {
        {"a .FB column without its .Q is left alone",
         "q-:14",
         "a q.FB",
         {"11 1"},
         0,
         "a q.FB",
         {"11 1"},
         ""},
        {"inverted pin: .Q 1 becomes .FB 0 and .Q goes",
         "q-:14",
         "a q.Q q.FB",
         {"11- 1", "0-1 1"},
         1,
         "a q.FB",
         {"10 1", "01 1"},
         "."},
        {"buffered pin: .Q and .FB both 1 fold",
         "q+:14",
         "q.Q q.FB a",
         {"111 1", "1-0 1"},
         1,
         "q.FB a",
         {"11 1", "10 1"},
         "."},
        {"buffered pin: .Q 1 and .FB 0 conflict",
         "q+:14",
         "q.Q q.FB a",
         {"10- 1", "1-1 1"},
         0,
         "q.Q q.FB a",
         {"10- 1", "1-1 1"},
         "Warning 0091: Conflicting .Q and .FB specified for 'q'\n"},
        {"inverted pin: equal .Q and .FB conflict",
         "q-:14",
         "q.Q q.FB",
         {"00 1"},
         0,
         "q.Q q.FB",
         {"00 1"},
         "Warning 0091: Conflicting .Q and .FB specified for 'q'\n"},
        {"a pin without polarity",
         "q:14",
         "q.Q q.FB",
         {"1- 1"},
         0,
         "q.Q q.FB",
         {"1- 1"},
         "Warning 0090: 'INVERT' or 'BUFFER' not specified for 'q'\n"},
        {"an unused .Q is not folded and stays",
         "q-:14",
         "a q.Q q.FB",
         {"1-0 1"},
         0,
         "a q.Q q.FB",
         {"1-0 1"},
         ""},
        {"a blank column outside the pair goes once a pair folds",
         "q+:14",
         "a b q.Q c q.FB",
         {"1-1-- 1", "0---1 1"},
         1,
         "a q.FB",
         {"11 1", "01 1"},
         "."},
        {"equal terms after the fold are joined",
         "q+:14",
         "q.Q q.FB",
         {"1- 10", "-1 01"},
         1,
         "q.FB",
         {"1 11"},
         "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ilb = c.ilb;
        // Names in `ilb` are separated by single blanks, so there is one input more than there are
        // blanks.
        int inputs = 1;
        for (char ch : ilb) inputs += ch == ' ' ? 1 : 0;
        // The output count is what the first term has left after its input part and the blank: "1-
        // 10" with two inputs gives 5 - 2 - 1 = 2. All terms of a case must therefore have the
        // same shape.
        std::string text =
            std::string("#$ PINS 2 a:1 ") + c.q_pin + "\n.i " + std::to_string(inputs) + "\n.o " +
            std::to_string(c.terms[0].size() - static_cast<std::size_t>(inputs) - 1) + "\n.ilb " +
            ilb + "\n.p " + std::to_string(c.terms.size()) + "\n";
        for (const auto& t : c.terms) text += t + "\n";
        pla_handle p = read_plain(text + ".e\n");
        msg_reset_for_tests();  // each case starts at the line's start
        // The returned text is dropped, so that the comparison below sees only what the fold
        // reports.
        shown();
        EXPECT_EQ(pla_merge_feedback(*p), c.result);
        EXPECT_EQ(inputs_of(*p), c.inputs);
        EXPECT_EQ(rows_of(*p), c.rows);
        EXPECT_EQ(shown(), c.messages);
    }
}

TEST_F(fold_test, usage_is_recounted_after_a_fold) {
    pla_handle p =
        read_plain("#$ PINS 1 q-:14\n.i 3\n.o 1\n.ilb a q.Q q.FB\n.p 2\n11- 1\n1-0 1\n.e\n");
    ASSERT_EQ(pla_merge_feedback(*p), 1);
    // Stops here on failure, because the next check indexes the second input record.
    ASSERT_EQ(p->inputs, 2);
    EXPECT_EQ((*p->in_signals)[1].usage, 1);  // the two terms joined into one
    EXPECT_EQ(p->terms, 1);
}

// Columns 0, 1 and 3 are blank. The neighbours 0 and 1 check that the scan looks at the same index
// again after a removal, and the pin of c and the polarity of e.FB show that each record moved
// together with its column.
TEST_F(fold_test, blank_inputs_go_with_their_records) {
    pla_handle p = read_plain(".i 5\n.o 1\n.ilb a b.Q c:3 d e.FB-\n.p 2\n--1-0 1\n----1 1\n.e\n");
    drop_blank_inputs(*p);
    EXPECT_EQ(inputs_of(*p), "c e.FB");
    EXPECT_EQ((*p->in_signals)[0].pin, 3);
    EXPECT_EQ((*p->in_signals)[1].polarity, pla_pol_minus);
    EXPECT_EQ(rows_of(*p), (std::vector<std::string>{"10 1", "-1 1"}));
    // Unused rows keep the plane's width.
    for (const auto& row : p->in_plane) EXPECT_EQ(row.size(), 2u);
}

// The names differ in case only, so Q and q must find different records. For q the '-' record
// stands before the '+' one and decides.
TEST_F(fold_test, pin_polarity_takes_the_first_record_of_the_exact_name) {
    pla_handle p = read_plain("#$ PINS 3 Q+:1 q-:2 q+:3\n.i 1\n.o 1\n.p 1\n1 1\n.e\n");
    EXPECT_EQ(pin_polarity(*p, "q"), pla_pol_minus);
    EXPECT_EQ(pin_polarity(*p, "Q"), pla_pol_plus);
    EXPECT_EQ(pin_polarity(*p, "x"), pla_pol_none);
}

}  // namespace
