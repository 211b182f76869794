// Tests of the PLA record, the merge and the term utilities.
#include "pla.h"

#include "pla_testing.h"

using namespace pla_testing;

namespace {

using pla_test = pla_fixture;

// Checks what can be done with a PLA record in memory: creating it, merging two, joining equal
// terms, dropping empty ones, counting literals and applying a phase. Most tests build their
// records with make, which writes the planes directly, and compare the result through rows_of and
// names_of, which turn terms and signals into short strings. The functions that change a record in
// place are given a fresh one for each case. Progress dots and messages are collected by the
// fixture and read with shown(), while fatal errors are checked in child processes.
TEST_F(pla_test, new_record_sizes_and_planes) {
    pla_handle a = pla_new(3, 2, 0, 0, 0);
    EXPECT_EQ(a->rows, 500);
    EXPECT_EQ(a->terms, 0);
    // The default number of rows depends on the width: 3 + 2 columns get 500 rows, 100 + 28
    // columns only 250.
    EXPECT_EQ(pla_new(100, 28, 0, 0, 0)->rows, 250);
    // The arguments are inputs, outputs, pins, nodes and terms. A term count other than 0 sets
    // both rows and terms, and the rows start out with every input '-' and every output '~'.
    pla_handle p = pla_new(4, 2, 1, 2, 10);
    EXPECT_EQ(p->rows, 10);
    EXPECT_EQ(p->terms, 10);
    EXPECT_EQ(p->type, pla_type_f);
    EXPECT_EQ(p->in_plane, std::vector<std::string>(10, "----"));
    EXPECT_EQ(p->out_plane, std::vector<std::string>(10, "~~"));
    EXPECT_EQ(p->phase, "11");
    ASSERT_TRUE(p->in_signals);
    ASSERT_EQ(p->in_signals->size(), 4u);
    // Fresh signals are named with a single blank, not an empty string.
    EXPECT_EQ((*p->in_signals)[3].name, " ");
    EXPECT_EQ(p->out_signals->size(), 2u);
    EXPECT_EQ(p->pin_signals.size(), 1u);
    EXPECT_EQ(p->node_signals[1].name, " ");
    EXPECT_FALSE(p->ff_signals);
    EXPECT_FALSE(p->hash_phase);
    EXPECT_FALSE(p->title);
    EXPECT_TRUE(p->statebits.empty());
    EXPECT_EQ(shown(), "");
    // Freeing a null record has to be accepted and do nothing visible.
    pla_free(nullptr);
}

TEST(pla_death, new_record_without_inputs_or_outputs) {
    // The outer parentheses make one comma expression, so the messages are redirected before the
    // record is asked for, and the macro sees a single argument. The cast drops the returned
    // handle.
    EXPECT_EXIT(
        (messages_to_stderr(), static_cast<void>(pla_new(0, 2, 0, 0, 0))),
        ::testing::ExitedWithCode(2),
        "^Fatal Error 0079: no inputs found in PLA. \\(Inputs may have been reduced out.\\)\n$");
    // With both sizes 0 the warning comes first and the missing inputs are reported before the
    // missing outputs.
    EXPECT_EXIT((messages_to_stderr(), static_cast<void>(pla_new(0, 0, 0, 0, 0))),
                ::testing::ExitedWithCode(2),
                "^Warning 0078: Input file is not a correct PLA file.\nFatal Error 0079: ");
    EXPECT_EXIT(
        (messages_to_stderr(), static_cast<void>(pla_new(2, 0, 0, 0, 0))),
        ::testing::ExitedWithCode(2),
        "^Fatal Error 0080: no outputs found in PLA. \\(.o must be declared before terms\\)\n$");
}

// A PLA with the given input names, output names and terms ("in out").
pla_handle make(std::vector<std::string> ins, std::vector<std::string> outs,
                std::vector<std::string> terms) {
    // An empty list of terms passes 0, so the record then has its default rows but no terms.
    pla_handle p = pla_new(static_cast<int>(ins.size()), static_cast<int>(outs.size()), 0, 0,
                           static_cast<int>(terms.size()));
    // The name lists are taken by value because the parser may rewrite the token it is given.
    for (std::size_t i = 0; i < ins.size(); ++i) pla_parse_signal(ins[i], (*p->in_signals)[i]);
    for (std::size_t i = 0; i < outs.size(); ++i) pla_parse_signal(outs[i], (*p->out_signals)[i]);
    for (std::size_t t = 0; t < terms.size(); ++t) {
        // The blank splits the term: in "01 1~" it is at index 2, giving "01" and "1~". The marks
        // are stored as they are, without the changes the reader makes.
        std::size_t blank = terms[t].find(' ');
        p->in_plane[t] = terms[t].substr(0, blank);
        p->out_plane[t] = terms[t].substr(blank + 1);
    }
    return p;
}

std::vector<std::string> rows_of(const pla& p) {
    std::vector<std::string> r;
    // Stops at terms, so spare rows are not shown; a test that cares about them must look at the
    // planes itself.
    for (int t = 0; t < p.terms; ++t) r.push_back(p.in_plane[t] + " " + p.out_plane[t]);
    return r;
}

std::vector<std::string> names_of(const std::vector<pla_signal>& l) {
    std::vector<std::string> r;
    // Joins name, extension and X number, the parts that tell outputs apart in a merge. Polarity
    // and pin are left out and need checks of their own.
    for (const auto& s : l)
        r.push_back(s.name + pla_ext_text(s.ext) + (s.xnum ? ".X" + std::to_string(s.xnum) : ""));
    return r;
}

TEST_F(pla_test, merge_joins_the_signal_lists_and_the_terms) {
    // The lists overlap in part and in another order, so columns of b have to move. Input b goes
    // from column 0 to 1, c from 1 to 2, and a.Q is new because its extension differs from that of
    // a.
    pla_handle a = make({"a", "b"}, {"x", "y.OE"}, {"01 1~", "1- ~1"});
    pla_handle b = make({"b", "c", "a.Q"}, {"y", "x", "x.X1"}, {"011 11~"});
    // Output x is '0' here and '1' in b. The merged phase "0111" shows that a decides for shared
    // outputs and that b adds only those of its own.
    a->phase = "01";
    (*a->in_signals)[1].pin = 7;
    (*b->in_signals)[1].polarity = pla_pol_plus;
    a->pins = 2;
    a->pin_signals = {pla_signal{}, pla_signal{}};
    a->pin_signals[0].name = "a";
    a->pin_signals[1].name = "b";
    b->pins = 2;
    b->pin_signals = {pla_signal{}, pla_signal{}};
    b->pin_signals[0].name = "c";
    // Set so that its loss in the merged pin list can be seen.
    b->pin_signals[0].ext = pla_ext_q;
    b->pin_signals[0].pin = 3;
    b->pin_signals[1].name = "a";
    // Flip-flops and a type other than f are given to b only, to show that neither reaches the
    // result.
    b->flipflops = 1;
    b->ff_signals.emplace(1);
    b->type = pla_type_fr;
    a->title = "t\n";
    a->date = "d\n";
    a->tool = "x\n";
    pla_handle r = merge_PLA(a.get(), b.get());
    // The merge reports its progress as six dots and gives no warning.
    EXPECT_EQ(shown(), "......");
    EXPECT_EQ(names_of(*r->in_signals), (std::vector<std::string>{"a", "b", "c", "a.Q"}));
    EXPECT_EQ((*r->in_signals)[1].pin, 7);
    EXPECT_EQ((*r->in_signals)[2].polarity, pla_pol_plus);
    // Outputs match on extension and X number as well as the name.
    EXPECT_EQ(names_of(*r->out_signals), (std::vector<std::string>{"x", "y.OE", "y", "x.X1"}));
    EXPECT_EQ(r->phase, "0111");
    // The term "011 11~" of b becomes "-011 1~1~": its output y goes to column 2, x to column 0
    // and x.X1 to column 3. Columns a term knew nothing of get '-' or '~'.
    EXPECT_EQ(rows_of(*r), (std::vector<std::string>{"01-- 1~~~", "1--- ~1~~", "-011 1~1~"}));
    // Pins and nodes carry name, polarity and pin number only.
    ASSERT_EQ(r->pins, 3);
    EXPECT_EQ(r->pin_signals[2].name, "c");
    EXPECT_EQ(r->pin_signals[2].pin, 3);
    EXPECT_EQ(r->pin_signals[2].ext, 0);
    EXPECT_EQ(r->flipflops, 0);
    EXPECT_EQ(r->type, pla_type_f);
    EXPECT_EQ(r->title, "t\n");
    EXPECT_EQ(r->date, "d\n");
    // The title and date of a carry over, but its tool text does not.
    EXPECT_FALSE(r->tool);
    // Usage is counted anew.
    EXPECT_EQ((*r->in_signals)[0].usage, 2);
    EXPECT_EQ((*r->out_signals)[0].usage, 2);
    // The arguments are left as they were.
    EXPECT_EQ(rows_of(*a), (std::vector<std::string>{"01 1~", "1- ~1"}));
    // The input count is checked too, since the result has four inputs and a must still have two.
    EXPECT_EQ(a->inputs, 2);
}

// The smallest case of a shared column that moves: in "10" of b the 1 belongs to b and the 0 to c,
// which gives "-10".
TEST_F(pla_test, merge_of_inputs_a_b_with_b_c) {
    pla_handle a = make({"a", "b"}, {"x"}, {"01 1"});
    pla_handle b = make({"b", "c"}, {"x"}, {"10 1"});
    pla_handle r = merge_PLA(a.get(), b.get());
    EXPECT_EQ(names_of(*r->in_signals), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rows_of(*r), (std::vector<std::string>{"01- 1", "-10 1"}));
}

// A PLA without ".ilb" and ".ob" has its columns merged under generated
// names: b's columns land after a's, every column has a name, and the
// result written and read back keeps its outputs.
TEST_F(pla_test, merge_names_the_columns_of_a_pla_without_names) {
    pla_handle a = read_plain(".i 2\n.o 1\n.p 1\n01 1\n.e\n");
    ASSERT_FALSE(a->in_signals);
    // Input in1 has the same name as a generated one, so it must share column 1 of a. Its term
    // "11" then becomes "-11", with only c in a new column.
    pla_handle b = make({"c", "in1"}, {"y"}, {"11 1"});
    pla_handle r = merge_PLA(a.get(), b.get());
    EXPECT_EQ(names_of(*r->in_signals), (std::vector<std::string>{"in0", "in1", "c"}));
    EXPECT_EQ(names_of(*r->out_signals), (std::vector<std::string>{"out0", "y"}));
    EXPECT_EQ(rows_of(*r), (std::vector<std::string>{"01- 1~", "-11 ~1"}));
    // Two PLAs without names meet column by column.
    pla_handle r2 = merge_PLA(a.get(), a.get());
    // Both sides get the same generated names, so no column is doubled.
    EXPECT_EQ(names_of(*r2->in_signals), (std::vector<std::string>{"in0", "in1"}));
    EXPECT_EQ(r2->outputs, 1);

    temp_file f(std::tmpfile());
    pla_write(f.get(), *r);
    // The file was just written, so it is set back to its start before reading.
    std::rewind(f.get());
    pla_handle back = pla_read(f.get(), "test.pla");
    ASSERT_TRUE(back->out_signals);
    EXPECT_EQ(names_of(*back->out_signals), (std::vector<std::string>{"out0", "y"}));
    EXPECT_EQ(rows_of(*back), rows_of(*r));
}

// The text of a survives if b has the same one or none, with an empty text counting as none. If a
// has none the result has none, even when b has a text. Device and state follow the same rule.
TEST_F(pla_test, merge_keeps_a_one_word_text_only_when_both_agree) {
    const struct {
        std::optional<std::string> a, b, result;
    } cases[] = {
        {"P22V10", "P16V8", std::nullopt},     {"P22V10", "", "P22V10"},
        {"P22V10", std::nullopt, "P22V10"},    {"P22V10", "P22V10", "P22V10"},
        {std::nullopt, "P16V8", std::nullopt}, {"", "P16V8", std::nullopt},
    };
    for (const auto& c : cases) {
        pla_handle a = make({"a"}, {"x"}, {"1 1"});
        pla_handle b = make({"a"}, {"x"}, {"0 1"});
        a->device = c.a;
        b->device = c.b;
        a->state = c.a;
        b->state = c.b;
        pla_handle r = merge_PLA(a.get(), b.get());
        EXPECT_EQ(r->device, c.result);
        EXPECT_EQ(r->state, c.result);
    }
}

TEST(pla_death, merge_of_none) {
    pla_handle a = pla_new(1, 1, 0, 0, 0);
    EXPECT_EXIT((messages_to_stderr(), static_cast<void>(merge_PLA(a.get(), nullptr))),
                ::testing::ExitedWithCode(2), "^Internal Error 0081: NULL inputs to merge_PLA\n$");
}

TEST_F(pla_test, join_terms) {
    pla_handle p = make({"a", "b"}, {"x", "y"}, {"01 1~", "01 ~1", "11 1~"});
    pla_join_terms(*p);
    // The two "01" rows join into the first, and "11" moves up to close the gap. The row freed at
    // the end is then blanked, which the next two checks show.
    EXPECT_EQ(rows_of(*p), (std::vector<std::string>{"01 11", "11 1~"}));
    EXPECT_EQ(p->in_plane[2], "--");
    EXPECT_EQ(p->out_plane[2], "~~");
    // Later marks overwrite; three equal terms become one.
    p = make({"a"}, {"x", "y", "z"}, {"1 1-~", "0 ~~1", "1 0~~", "1 ~~0", "0 1~~"});
    pla_join_terms(*p);
    // For input "1" the marks "1-~", "0~~" and "~~0" are laid over each other in turn and give
    // "0-0": a '~' leaves the earlier mark, anything else replaces it. Terms keep the order of
    // their first appearance.
    EXPECT_EQ(rows_of(*p), (std::vector<std::string>{"1 0-0", "0 1~1"}));
}

// Joining and dropping keep what deleting the terms one by one, as the
// joins are written, leaves: the order, the marks and the empty rows freed.
TEST_F(pla_test, join_and_drop_as_one_by_one) {
    // A fixed seed makes every run use the same rows. The sequence relies on unsigned 32-bit
    // wrap-around, and the upper 16 bits are used because the low bits of such a generator repeat
    // quickly.
    std::uint32_t seed = 5;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char ins[] = "01-";
    // '~' is listed twice, so it is drawn two times in five and some rows come out empty for the
    // drop step.
    const char outs[] = "10-~~";
    for (int round = 0; round < 30; ++round) {
        std::vector<std::string> rows;
        const int terms = 1 + static_cast<int>(next(40));
        for (int t = 0; t < terms; ++t) {
            std::string row;
            // Even rounds draw from '0' and '1' only, which leaves 8 input parts for up to 40
            // terms and so forces many repeats. Odd rounds add '-' for 27.
            for (int k = 0; k < 3; ++k) row += ins[next(round % 2 == 0 ? 2 : 3)];
            row += ' ';
            for (int k = 0; k < 3; ++k) row += outs[next(5)];
            rows.push_back(row);
        }
        pla_handle p = make({"a", "b", "c"}, {"x", "y", "z"}, rows);
        // The model: each term i takes the marks of every later equal term
        // j, which is deleted; a deleted row's place at the end is emptied.
        std::vector<std::string> in, out;
        for (const std::string& r : rows) {
            in.push_back(r.substr(0, 3));
            out.push_back(r.substr(4));
        }
        for (std::size_t i = 0; i < in.size(); ++i) {
            // j has no step in the loop head: after a deletion the next term slides into place j
            // and must be looked at before moving on.
            for (std::size_t j = i + 1; j < in.size();) {
                if (in[j] != in[i]) {
                    ++j;
                    continue;
                }
                for (std::size_t k = 0; k < 3; ++k) {
                    if (out[j][k] != '~') out[i][k] = out[j][k];
                }
                in.erase(in.begin() + static_cast<std::ptrdiff_t>(j));
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
        pla_join_terms(*p);
        std::vector<std::string> joined;
        for (std::size_t t = 0; t < in.size(); ++t) joined.push_back(in[t] + " " + out[t]);
        EXPECT_EQ(rows_of(*p), joined) << round;
        // The joined terms are fewer, but the planes keep their length, so the rows left over at
        // the end must be blank.
        for (std::size_t t = in.size(); t < rows.size(); ++t) {
            EXPECT_EQ(p->in_plane[t], "---");
            EXPECT_EQ(p->out_plane[t], "~~~");
        }
        pla_drop_empty_terms(*p);
        std::vector<std::string> kept;
        for (const std::string& r : joined) {
            // Three inputs and a blank come first, so the output part starts at index 4. Only a
            // row of nothing but '~' is dropped.
            if (r.substr(4) != "~~~") kept.push_back(r);
        }
        EXPECT_EQ(rows_of(*p), kept) << round;
    }
}

// A '-' counts as a mark, so "-~" stays although it has no '1'. The rows kept move up in their
// order, and a record may end with no terms at all.
TEST_F(pla_test, drop_empty_terms) {
    pla_handle p = make({"a"}, {"x", "y"}, {"1 ~~", "0 ~1", "- ~~", "1 -~"});
    pla_drop_empty_terms(*p);
    EXPECT_EQ(rows_of(*p), (std::vector<std::string>{"0 ~1", "1 -~"}));
    p = make({"a"}, {"x"}, {"1 ~", "0 ~"});
    pla_drop_empty_terms(*p);
    EXPECT_EQ(p->terms, 0);
}

TEST_F(pla_test, count_literals) {
    pla_handle p = make({"a", "b"}, {"x", "y"}, {"01 10", "1- 4~", "-- 0-"});
    (*p->in_signals)[0].usage = 99;
    (*p->out_signals)[1].usage_zero = 99;
    // The counts of 99 planted above must be replaced, not added to.
    pla_count_literals(*p);
    EXPECT_EQ(shown(), ".");
    EXPECT_EQ((*p->in_signals)[0].usage, 2);
    EXPECT_EQ((*p->in_signals)[1].usage, 1);
    // A '4' in the plane counts like a '1': output x holds 1, 4, 0, giving two ones and one zero.
    // Output y holds 0, ~, - and has only the zero.
    EXPECT_EQ((*p->out_signals)[0].usage, 2);
    EXPECT_EQ((*p->out_signals)[0].usage_zero, 1);
    EXPECT_EQ((*p->out_signals)[1].usage, 0);
    EXPECT_EQ((*p->out_signals)[1].usage_zero, 1);
}

TEST_F(pla_test, apply_phase) {
    pla_handle p = make({"a"}, {"w", "x", "y", "z"}, {});
    (*p->out_signals)[0].polarity = pla_pol_none;
    (*p->out_signals)[1].polarity = pla_pol_minus;
    (*p->out_signals)[2].polarity = pla_pol_plus;
    (*p->out_signals)[3].polarity = pla_pol_minus;
    pla_apply_phase(*p);
    EXPECT_EQ((*p->out_signals)[1].polarity, pla_pol_minus) << "no hash phase: nothing changes";
    p->hash_phase = "0001";
    pla_apply_phase(*p);
    // A '0' in the phase turns the polarity over: none and plus become minus, and minus becomes
    // none. The '1' for z leaves its minus as it was.
    EXPECT_EQ((*p->out_signals)[0].polarity, pla_pol_minus);
    EXPECT_EQ((*p->out_signals)[1].polarity, pla_pol_none);
    EXPECT_EQ((*p->out_signals)[2].polarity, pla_pol_minus);
    EXPECT_EQ((*p->out_signals)[3].polarity, pla_pol_minus);
    // Dropping the phase matters because applying it twice would turn the polarities back.
    EXPECT_FALSE(p->hash_phase) << "applied, the phase is dropped";
    // Without ".ob" the outputs get the names the merge gives them, so an
    // output in negative phase still carries its inversion.
    pla_handle q = pla_new(1, 2, 0, 0, 1);
    // Removes the list that pla_new created, to stand for a file without output names.
    q->out_signals.reset();
    q->hash_phase = "01";
    pla_apply_phase(*q);
    ASSERT_TRUE(q->out_signals);
    EXPECT_EQ((*q->out_signals)[0].name, "out0");
    EXPECT_EQ((*q->out_signals)[0].polarity, pla_pol_minus);
    EXPECT_EQ((*q->out_signals)[1].name, "out1");
    EXPECT_EQ((*q->out_signals)[1].polarity, pla_pol_none);
}

}  // namespace
