// Tests of the model built from a PLA and of its runs through the engine.
#include "plainit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim_testing.h"
#include "tabrun_testing.h"

using namespace tabrun_testing;
using sim_testing::tmv_section;

namespace {

using plainit_test = tabrun_test;

// A term list as text: "-" when none, else its kinds and terms or signal.
std::string list_of(const sim_pin& pin, term_slot slot) {
    const sim_sum* s = pin.list(slot);
    if (s == nullptr) return "-";
    std::string text =
        std::to_string(static_cast<int>(s->arr)) + "/" + std::to_string(static_cast<int>(s->out));
    // For this kind `num1` is the number of the signal read and no count of terms, so it must be
    // handled before the term loop below.
    if (s->arr == array_kind::pin) return text + " on " + std::to_string(s->num1);
    if (s->arr != array_kind::list) return text;
    text += " [";
    // `num1` counts the terms of the first half and `num2` those of the second. The `$` is printed
    // on reaching index `num1`, so a sum with `num2` 0 ends before it: halves of one term each
    // give "[ 0 $ 1 ]", a plain sum of two "[ 0 1 ]".
    for (int k = 0; k < s->num1 + s->num2; ++k) {
        if (k == s->num1) text += " $";
        text += " " + std::to_string(s->terms[static_cast<std::size_t>(k)]);
    }
    return text + " ]";
}

// The text `list_of` gives for a list that reads one signal uncomplemented; deriving the kind from
// the enum spares the expectations a literal number for it.
constexpr int pin_kind = static_cast<int>(array_kind::pin);
std::string on(int signal) { return std::to_string(pin_kind) + "/1 on " + std::to_string(signal); }

// Two inputs give signals 1 and 2 and columns 0 to 3, a true and a complement column each; y and z
// become signals 3 and 4.
TEST_F(plainit_test, terms_and_columns_follow_the_fuse_array) {
    build(pla_text("", "a b", "y z", "1- 1~\n-0 11\n-- ~1\n"));
    ASSERT_EQ(model.terms.size(), 3u);
    EXPECT_EQ(model.column_count, 4);
    EXPECT_EQ(model.terms[1].first_fuse, 6);
    EXPECT_EQ(model.terms[1].width, 4);
    // `connected` counts the literals of a term: "1-" has one, while "--" has none and still stays
    // in the model as a term.
    EXPECT_EQ(model.terms[0].connected, 1);
    EXPECT_EQ(model.terms[2].connected, 0);
    ASSERT_EQ(model.arrays.size(), 1u);
    EXPECT_EQ(model.arrays[0].last_term, 2);
    // `inputs` is indexed from 0 but `pin()` takes the signal number, so `inputs[1]` is signal 2
    // (b) and `inputs[2]` is signal 3, the output y. An output without feedback owns no column,
    // hence the -1.
    EXPECT_EQ(model.inputs[1].norm, 2);
    EXPECT_EQ(model.inputs[1].inv, 3);
    EXPECT_EQ(model.inputs[2].norm, -1);
    EXPECT_EQ(model.pin(1).kind, 0);
    EXPECT_EQ(model.pin(3).kind, 1);
    // Terms are numbered from 0 in row order; y has a 1 in rows 0 and 1, and `~` in row 2 leaves
    // that term out.
    EXPECT_EQ(list_of(model.pin(3), term_slot::or_sum), "13/1 [ 0 1 ]");
    EXPECT_EQ(model.pin(4).list(term_slot::or_sum)->share, 5);
    EXPECT_EQ(list_of(model.pin(4), term_slot::oe), "6/0") << "dropped by the initialisation";
}

TEST_F(plainit_test, a_term_marked_4_is_counted_and_listed) {
    pla_handle p = read(pla_text("", "a b", "y", "1- 1\n-1 1\n"));
    // The mark is written into the plane after reading, so the test depends on the model builder
    // alone and not on what the reader accepts. Row 1 must still count as a member of the sum of
    // y.
    p->out_plane[1] = "4";
    build(*p);
    const sim_sum& sum = *model.pin(3).list(term_slot::or_sum);
    EXPECT_EQ(sum.num1, 2);
    EXPECT_EQ(list_of(model.pin(3), term_slot::or_sum), "13/1 [ 0 1 ]");
}

// (.STATE outputs make a state machine; see below.)
TEST_F(plainit_test, registers_by_extension) {
    const struct {
        const char* ob;
        reg_kind type;
        // Signal numbers of the two data inputs, 0 for registers with a single one. With c as
        // signal 1, "q.J q.C q.K" puts J at 2, the clock at 3 and K at 4. Each case keeps the
        // clock second, which is why the loop can expect signal 3 throughout.
        int in1, in2;
    } cases[] = {
        {"q q.C", reg_kind::comb, 0, 0},
        {"q.REG q.C", reg_kind::dff, 0, 0},
        {"q.D q.C", reg_kind::dff, 0, 0},
        {"q.T q.C", reg_kind::tff, 0, 0},
        {"q.J q.C q.K", reg_kind::jkff, 2, 4},
        {"q.S q.C q.R", reg_kind::rsff, 2, 4},
        {"q.D q.LE", reg_kind::lff, 0, 0},
        {"q.D q.LH", reg_kind::lhff, 0, 0},
        {"q.J q.C q.K q.FC", reg_kind::jkdff, 2, 4},
        {"q.D q.C q.FC", reg_kind::vxff, 0, 0},
        {"q.REG q.C q.FC", reg_kind::dff, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ob);
        const std::string ob = c.ob;
        // One row, with a 1 in the second output column, the clock. "~1" covers two outputs and a
        // list of n outputs has n - 1 spaces, so spaces - 1 columns are left to fill: "q.J q.C
        // q.K" gives "1 ~1~".
        const std::string terms =
            "1 ~1" +
            std::string(static_cast<std::size_t>(std::count(ob.begin(), ob.end(), ' ') - 1), '~') +
            "\n";
        for (char power_up : {'H', 'L'}) {
            build(pla_text("", "c", c.ob, terms), power_up);
            const sim_reg& reg = *model.pin(2).reg;
            EXPECT_EQ(reg.type, c.type);
            EXPECT_EQ(reg.in1, c.in1);
            EXPECT_EQ(reg.in2, c.in2);
            // A COMB output has no state to start from, so asking for high power-up must leave its
            // flag off.
            EXPECT_EQ(reg.power_up, c.type != reg_kind::comb && power_up == 'H');
            EXPECT_EQ(list_of(model.pin(2), term_slot::ck), on(3));
        }
    }
    EXPECT_EQ(console_text(), "");
}

// With c as signal 1 and q.D as 2, the control outputs are numbered in list order from q.C at 3 to
// q.CE at 10. A slot showing another number means an extension went to the wrong control.
TEST_F(plainit_test, control_outputs_are_term_lists_on_their_signals) {
    build(pla_text("", "c", "q.D q.C q.OE q.AR q.AP q.SR q.SP q.LD q.CE", "1 111111111\n"));
    const sim_pin& q = model.pin(2);
    EXPECT_EQ(list_of(q, term_slot::oe), on(4));
    EXPECT_EQ(list_of(q, term_slot::ar), on(5));
    EXPECT_EQ(list_of(q, term_slot::ap), on(6));
    EXPECT_EQ(list_of(q, term_slot::sr), on(7));
    EXPECT_EQ(list_of(q, term_slot::sp), on(8));
    EXPECT_EQ(list_of(q, term_slot::sl), on(9));
    EXPECT_EQ(list_of(q, term_slot::ce), on(10));
    // .RE and .PR must fill the same slots as .AR and .AP.
    build(pla_text("", "c", "q.D q.C q.RE q.PR", "1 1111\n"));
    EXPECT_EQ(list_of(model.pin(2), term_slot::ar), on(4));
    EXPECT_EQ(list_of(model.pin(2), term_slot::ap), on(5));
    EXPECT_EQ(console_text(), "");
}

// The clock list skips the signal of q.C (4) and reads pin c (1) only if the clock equation is one
// term with one true literal, the input has a pin number and no output shares its name. Each later
// case breaks one of these conditions and must fall back to 4.
TEST_F(plainit_test, the_clock_reads_a_plain_pin_directly) {
    const struct {
        const char* what;
        std::string pins, ilb, ob, terms;
        int clock;
    } cases[] = {
        {"one '1' of a pin", "c:1 q:14", "c e", "q.D q.C", "1- ~1\n-1 1~\n", 1},
        {"a '0' of the pin", "c:1 q:14", "c e", "q.D q.C", "0- ~1\n-1 1~\n", 4},
        {"two inputs", "c:1 e:2 q:14", "c e", "q.D q.C", "11 ~1\n-1 1~\n", 4},
        {"two terms", "c:1 e:2 q:14", "c e", "q.D q.C", "1- ~1\n-1 11\n", 4},
        {"an input that is no pin", "q:14", "c e", "q.D q.C", "1- ~1\n-1 1~\n", 4},
        {"an output named like the pin", "c:1 q:14", "c e", "q.D q.C c", "1- ~1~\n-1 1~1\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(pla_text(c.pins, c.ilb, c.ob, c.terms));
        EXPECT_EQ(list_of(model.pin(3), term_slot::ck), on(c.clock));
    }
}

TEST_F(plainit_test, inputs_named_like_an_output_are_its_feedback) {
    // No pin polarity: the fold leaves .Q and .FB alone. With q.Q taking the
    // register's path, the plain q reads the pin.
    build(pla_text("c:1 q:14", "c q q.D q.Q", "q.D q.C", "-1-- 1~\n---1 1~\n--1- 1~\n1--- ~1\n"));
    // Inputs c, q, q.D and q.Q are signals 1 to 4, so the output q.D is 5. A feedback field names
    // the signal whose columns carry the value: the output itself for the plain q, the separate
    // inputs 3 and 4 for .D and .Q.
    const sim_pin& q = model.pin(5);
    EXPECT_EQ(q.fbp, 5);
    EXPECT_EQ(q.fbd, 3);
    EXPECT_EQ(q.fbq, 4);
    EXPECT_EQ(model.inputs[4].norm, 2) << "the output owns the pin's columns";
    EXPECT_EQ(model.inputs[4].inv, 3);
    // Signal 2, the plain q, has handed columns 2 and 3 to the output. It must keep no column or
    // name of its own, or the same pin would appear twice in the model.
    EXPECT_EQ(model.inputs[1].norm, -1);
    EXPECT_EQ(model.inputs[1].norm_used, 0);
    EXPECT_EQ(model.signal_names[2], " ");
    EXPECT_EQ(model.device_pin_names[2], " ");
    EXPECT_EQ(console_text(), "");

    // Alone, the plain input of a registered output reads its register as
    // the pin shows it (Q, or /Q behind an inverted pin), not the pin;
    // .PIN reads the pin.
    const struct {
        const char* pins;
        const char* feedback;
        // An unused register path is 0, but an unused pin path is -1. The output is signal 3 here,
        // after c and q.
        int fbq, fbqn, fbp;
    } alone[] = {
        {"c:1 q:14", "q", 3, 0, -1},
        {"c:1 q-:14", "q", 0, 3, -1},
        {"c:1 q:14", "q.PIN", 0, 0, 3},
    };
    for (const auto& c : alone) {
        SCOPED_TRACE(std::string(c.pins) + " " + c.feedback);
        build(pla_text(c.pins, std::string("c ") + c.feedback, "q.D q.C", "-1 1~\n1- ~1\n"));
        const sim_pin& r = model.pin(3);
        EXPECT_EQ(r.fbq, c.fbq);
        EXPECT_EQ(r.fbqn, c.fbqn);
        EXPECT_EQ(r.fbp, c.fbp);
        EXPECT_EQ(model.inputs[2].norm, 2) << "the output owns the pin's columns";
    }
    EXPECT_EQ(console_text(), "");

    // On a pin that is not inverted .Q and .FB both read the register's true state and so compete
    // for `fbq`. Signal 2 (.Q) is entered first and replaced by signal 3 (.FB); the build carries
    // on after the warning.
    pla_handle p = read(pla_text("c:1 q:14", "c q.Q q.FB", "q.D q.C", "-1- 1~\n--1 1~\n1-- ~1\n"));
    build(*p, 0, ' ', false);
    EXPECT_EQ(model.pin(4).fbq, 3) << "the later feedback wins";
    EXPECT_EQ(console_text(), "Warning 6071: Multiple register feedback specified for 'q'\n");
}

TEST_F(plainit_test, an_inverted_pin_inverts_registered_outputs_only) {
    const struct {
        const char* what;
        std::string pins, ilb, ob;
        // `polarity` belongs to the pin and `sum` to the equation feeding the register. An
        // inverted pin under .REG flips both, so the two inversions cancel and the equation still
        // gives the pin's level; a "-" output starts complemented and is flipped back to normal.
        // Under .D only the pin inverts.
        out_kind polarity, sum;
        // The feedback input is signal 2. .FB follows the pin, so behind an inverted one it moves
        // to the complement path `fbqn`; .Q stays on `fbq` whatever the pin does.
        int fbq, fbqn;
    } cases[] = {
        {".D on an inverted pin", "c:1 q-:14", "c q.FB", "q.D q.C", out_kind::invert,
         out_kind::normal, 0, 2},
        {".REG on an inverted pin swaps its sum", "c:1 q-:14", "c q.Q", "q.REG q.C",
         out_kind::invert, out_kind::invert, 2, 0},
        {".REG of a '-' output on an inverted pin", "c:1 q-:14", "c q.Q", "q.REG- q.C",
         out_kind::invert, out_kind::normal, 2, 0},
        {"a plain output keeps its pin's polarity off", "c:1 q-:14", "c q.FB", "q q.C",
         out_kind::normal, out_kind::normal, 2, 0},
        {".D on a buffered pin", "c:1 q+:14", "c q.FB", "q.D q.C", out_kind::normal,
         out_kind::normal, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(pla_text(c.pins, c.ilb, c.ob, "-1 1~\n1- ~1\n"));
        const sim_pin& q = model.pin(3);
        EXPECT_EQ(q.polarity, c.polarity);
        EXPECT_EQ(q.list(term_slot::or_sum)->out, c.sum);
        EXPECT_EQ(q.fbq, c.fbq);
        EXPECT_EQ(q.fbqn, c.fbqn);
    }
}

// Complementing one half of an XOR complements the result (3 becomes 4), and complementing both
// cancels out (3 again). A first half without its partner is kept as an ordinary sum of its own
// terms.
TEST_F(plainit_test, xor_halves_form_one_sum) {
    const struct {
        const char* ob;
        std::string sum;
        const char* messages;
    } cases[] = {
        {"z.X1 z.X2", "13/3 [ 0 $ 1 ]", ""},
        {"z.X1- z.X2", "13/4 [ 0 $ 1 ]", ""},
        {"z.X1- z.X2-", "13/3 [ 0 $ 1 ]", ""},
        {"z.X1 y.X2", "13/1 [ 0 ]",
         "Warning 6052: Second part of 'z' XOR equation not found in pla."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ob);
        build(pla_text("", "a b", c.ob, "1- 1~\n-1 ~1\n"));
        EXPECT_EQ(list_of(model.pin(3), term_slot::or_sum), c.sum);
        EXPECT_EQ(console_text(), c.messages);
    }
    // The vector 11->0 is the one that tells an XOR from an OR of the two halves.
    const auto r = simulate(pla_text("", "a b", "z.X1 z.X2", "1- 1~\n-1 ~1\n"),
                            tmv_section("a b -> z", {"00->0", "01->1", "10->1", "11->0"}));
    EXPECT_EQ(r.failed, 0) << r.report;
}

TEST_F(plainit_test, outputs_without_primary_equation_are_warned_about) {
    build(pla_text("", "a", "y.OE y.Q", "1 11\n"));
    EXPECT_EQ(console_text(),
              "Warning 6074: 'y.OE' does not have primary equation.\n"
              "Warning 6074: 'y.Q' does not have primary equation.\n");
}

// Errors found per output, such as a missing clock or second input, are warned about first, and
// the fatal 6055 follows; the other cases end at once with their own message.
TEST_F(plainit_test, refuses_designs_it_cannot_simulate) {
    const struct {
        const char* what;
        std::string ilb, ob, message;
    } cases[] = {
        {"two primary outputs", "c", "q q.D q.C",
         "Fatal Error 6070: Conflicting signals 'q' and 'q.D'"},
        {"two clocks", "c", "q.D q.C q.LE",
         "Fatal Error 6051: Multiple .C, .LE, or .LH specified for 'q'"},
        {"no clock", "c", "q.T",
         "Warning 6054: No clock equation found for 'q'\n"
         "Fatal Error 6055: Incomplete design, can not simulate."},
        {"a JK without K", "c", "q.J q.C",
         "Warning 6059: JK and SR flip flops must have two inputs: 'q'\n"
         "Fatal Error 6055: Incomplete design, can not simulate."},
        {"an output .SYNC of a primary's name", "c", "q.D q.C q.SYNC",
         "Internal Error 6066: Unknown extension 'q.SYNC' on pla output."},
        {"an input .ASYNC of a primary's name", "q.ASYNC", "q",
         "Internal Error 6067: Unknown extension 'q.ASYNC' on pla input."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A single term drives every output, one 1 per name: "q q.D q.C" gives "1 111".
        std::string terms =
            "1 " + std::string(std::count(c.ob.begin(), c.ob.end(), ' ') + 1, '1') + "\n";
        // The builder ends the process, so it runs in a child. The exit test matches the message
        // against the child's stderr, which is why the output has to be sent there.
        EXPECT_EXIT(build_to_stderr(pla_text("", c.ilb, c.ob, terms)), testing::ExitedWithCode(2),
                    c.message);
    }
}

// A one-hot machine of three states stepping s0 -> s1 -> s2 -> s0, with
// the outputs `more` after the state bits and their terms `terms`.
std::string machine(const std::string& more, const std::string& terms,
                    const std::string& records = "") {
    // One `~` for each output in `more`, so that the three stepping rows are as wide as the full
    // output list: "k.C k.SYNC r2" gives "~~~".
    const std::string pad(static_cast<std::size_t>(std::count(more.begin(), more.end(), ' ') + 1),
                          '~');
    // Each row reads one state bit and sets the next. The inputs are signals 1 to 5, the state
    // bits 6 to 8, and the outputs of `more` start at 9; the tests below rely on these numbers.
    const std::string steps = "-1--- ~1~" + pad + "\n--1-- ~~1" + pad + "\n---1- 1~~" + pad + "\n";
    return pla_text("clk:1 s0:14 s1:15 s2:16", "clk s0 s1 s2 r",
                    "s0.STATE s1.STATE s2.STATE " + more, steps + terms, records);
}

// The SR, SP, AR and AP lists of a signal: the signal each reads, or '-'.
std::string resets_of(const sim_pin& pin) {
    std::string text;
    for (term_slot slot : {term_slot::sr, term_slot::sp, term_slot::ar, term_slot::ap}) {
        const sim_sum* s = pin.list(slot);
        text +=
            (text.empty() ? "" : " ") + (s == nullptr ? std::string("-") : std::to_string(s->num1));
    }
    return text;
}

TEST_F(plainit_test, a_state_machine_gets_clock_and_initial_state) {
    const std::string plain = machine("clk.C", "1---- ~~~1\n");
    build(plain);
    EXPECT_EQ(model.one_hot.name, "clk");
    // These indexes count from 0, so 5, 6 and 7 are the signals 6, 7 and 8.
    EXPECT_EQ(model.one_hot.indexes, (std::vector<int>{5, 6, 7}));
    for (int n : {6, 7, 8}) {
        SCOPED_TRACE(n);
        // The clock output is named like the pin, so the list reads it.
        EXPECT_EQ(list_of(model.pin(n), term_slot::ck), on(9));
        EXPECT_EQ(model.pin(n).reg->power_up, n == 6) << "the first state bit";
    }
    EXPECT_EQ(console_text(), "");

    // The last vector is wrong on purpose: after s0 the fourth clock leads to s1, not s2. Exactly
    // one failure shows that state names are really compared.
    const auto r = simulate(
        plain, tmv_section("clk -> st", {"0->@s0 ", "C->@s1 ", "C->@s2 ", "C->@s0 ", "C->@s2 "}));
    EXPECT_EQ(r.failed, 1);
    EXPECT_NE(r.report.find("4 out of 5 vectors passed."), std::string::npos) << r.report;
}

TEST_F(plainit_test, state_machine_resets_and_initial_states) {
    const struct {
        const char* what;
        std::string more, terms, records;
        // The reset output is signal 10. The bit of the reset state gets it as a preset and the
        // others as a reset: with r driving s1 and k.SYNC, s1 reads "- 10 - -" and s0 and s2 read
        // "10 - - -". If the reset state is no state bit, all three are reset.
        std::string s0, s1, s2;  // resets_of each state bit
        // Signal number of the bit that powers up high; 0 matches no bit, so none may.
        int power_up_bit;
        const char* messages;
    } cases[] = {
        {"a synchronous reset names the reset and the initial state", "k.C k.SYNC",
         "1---- ~~~1~\n----1 ~1~~1\n", "#$ STATE k\n", "10 - - -", "- 10 - -", "10 - - -", 7, ""},
        {"an asynchronous reset", "k.C k.ASYNC", "1---- ~~~1~\n----1 1~~~1\n", "#$ STATE k\n",
         "- - - 10", "- - 10 -", "- - 10 -", 6, ""},
        {"the property names the initial state", "k.C", "1---- ~~~1\n",
         "#$ STATE k\n#$ PROPERTY Quarnel InitialState S2 more\n", "- - - -", "- - - -", "- - - -",
         8, ""},
        {"a reset state that is no state bit", "k.C k.SYNC r2", "1---- ~~~1~~\n----1 ~~~~11\n",
         "#$ STATE k\n", "10 - - -", "10 - - -", "10 - - -", 0,
         "Warning 6073: Initial state 'r2' not found.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(machine(c.more, c.terms, c.records));
        EXPECT_EQ(resets_of(model.pin(6)), c.s0);
        EXPECT_EQ(resets_of(model.pin(7)), c.s1);
        EXPECT_EQ(resets_of(model.pin(8)), c.s2);
        for (int n : {6, 7, 8}) EXPECT_EQ(model.pin(n).reg->power_up, n == c.power_up_bit) << n;
        // The clock output is called k, unlike the pin clk it is driven by, so the list reads pin
        // signal 1 directly.
        EXPECT_EQ(list_of(model.pin(6), term_slot::ck), on(1));
        EXPECT_EQ(console_text(), c.messages);
    }
    // A property naming an unknown state is fatal, while an unknown state reached through a reset
    // output only warns. The lower-case keywords here and "S2" above must be matched regardless of
    // case.
    EXPECT_EXIT(build_to_stderr(machine("k.C", "1---- ~~~1\n",
                                        "#$ STATE k\n#$ PROPERTY quarnel initialstate s9\n")),
                testing::ExitedWithCode(2),
                "Fatal Error 6000: InitialState of 's9' not found in design");
}

TEST_F(plainit_test, find_states_counts_the_bits_and_names_the_clock) {
    pla_state_machine sm;
    pla_handle p = read(machine("clk.C", "1---- ~~~1\n"));
    EXPECT_EQ(pla_find_states(*p, sm), 3);
    EXPECT_EQ(sm.clock, "clk");
    EXPECT_EQ(sm.initial, "s0");
    // `sm` still holds "clk" from the first scan, so the empty clock below also shows that a scan
    // clears old results.
    p = read(pla_text("", "a", "y", "1 1\n", "#$ STATE clk\n"));
    EXPECT_EQ(pla_find_states(*p, sm), 0);
    EXPECT_EQ(sm.clock, "") << "no state bit, no machine";
}

// t := !t & !r; t.OE = !e; t.C = c.
const char* const toggle_terms = "1--- 1~~\n-0-- ~~1\n--00 ~1~\n";
// Traced through the register: reset to 0, toggled to 1, then to 0 and 1 unseen behind Z, and
// finally to 0 with the output enabled again. The list's backing array lives as long as this
// variable, so several cases can share it.
const std::initializer_list<std::string> toggle_vectors = {"C01->0", "C00->1", "C10->Z", "C10->Z",
                                                           "C00->0"};

// Runs of registered and enabled designs through the engine.
TEST_F(plainit_test, simulates_registers_enables_and_inverted_outputs) {
    const struct {
        const char* what;
        std::string plain, tmv;
    } cases[] = {
        {"a JK flip-flop holds, sets, resets and toggles",
         pla_text("c:1 j:2 k:3 q:14", "c j k", "q.J q.K q.C", "-1- 1~~\n--1 ~1~\n1-- ~~1\n"),
         tmv_section("c j k -> q", {"C00->0", "C10->1", "C00->1", "C01->0", "C11->1", "C11->0"})},
        {"a T flip-flop with an asynchronous reset",
         pla_text("c:1 t:2 r:3 q:14", "c t r", "q.T q.C q.AR", "-1- 1~~\n1-- ~1~\n--1 ~~1\n"),
         tmv_section("c t r -> q", {"C00->0", "C10->1", "C10->0", "C10->1", "001->0"})},
        {"an enabled output reads Z while disabled",
         pla_text("a:1 e:2 y:14", "a e", "y y.OE", "1- 1~\n-1 ~1\n"),
         tmv_section("a e -> y", {"00->Z", "01->0", "11->1", "10->Z"})},
        {"an output stored complemented", pla_text("a:1 b:2 y:14", "a b", "y-", "11 1\n"),
         tmv_section("a b -> y", {"00->1", "01->1", "11->0"})},
        {"a registered counter with pin feedback",
         pla_text("c:1 q0+:14 q1+:15", "c q0 q1", "q0.REG q1.REG q0.C q1.C",
                  "-0- 1~~~\n-10 ~1~~\n-01 ~1~~\n1-- ~~11\n"),
         tmv_section("c -> q1 q0", {"C->01", "C->10", "C->11", "C->00"})},
        // The sums give the pins' levels: the inverted pin's register holds
        // the complement, which powers up 0, so the pins start at 01.
        {"a registered counter with .Q feedback folded into the pins",
         pla_text("c:1 q0-:14 q1+:15", "c q0.FB q1.Q q0.Q q1.FB", "q0.REG q1.REG q0.C q1.C",
                  "---1- 1~~~\n-01-- ~1~~\n---00 ~1~~\n1---- ~~11\n"),
         tmv_section("c -> q1 q0", {"0->01", "C->10", "C->11", "C->00", "C->01"})},
        // While /e is high the pin floats (Z, the -Z value 1), but the
        // register it reads back goes on toggling.
        {"a toggle counts on while its output is disabled",
         pla_text("c:1 e:11 r:2 t:14", "c e r t", "t.C t.REG t.OE", toggle_terms),
         tmv_section("c e r -> t", toggle_vectors)},
        {"the same toggle on an inverted pin",
         pla_text("c:1 e:11 r:2 t-:14", "c e r t", "t.C t.REG t.OE", toggle_terms),
         tmv_section("c e r -> t", toggle_vectors)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = simulate(c.plain, c.tmv);
        EXPECT_EQ(r.failed, 0) << r.report;
    }
}

TEST_F(plainit_test, registers_power_up_high_only_when_asked) {
    // D is the complement of q and the vectors hold c at 0, so no clock edge occurs and the pin
    // shows the power-up value alone.
    const std::string plain = pla_text("c:1 q:14", "c q", "q.D q.C", "-0 1~\n1- ~1\n");
    EXPECT_EQ(simulate(plain, tmv_section("c -> q", {"0->0"})).failed, 0);
    EXPECT_EQ(simulate(plain, tmv_section("c -> q", {"0->1"}), 'H').failed, 0);
}

TEST_F(plainit_test, the_dump_shows_what_the_selector_asks_for) {
    const std::string plain = pla_text("", "a", "y", "1 1\n");
    for (char debug : {'a', 'b', 'c'}) {
        SCOPED_TRACE(debug);
        // Only one stdout capture may be active at a time, so each pass has to fetch its text
        // before the next one starts.
        testing::internal::CaptureStdout();
        build(plain, 0, debug);
        const std::string out = testing::internal::GetCapturedStdout();
        // 'a' prints both sections, 'b' the arrays only and 'c' the signals only, so each section
        // is missing for exactly one selector.
        EXPECT_EQ(out.find("DEBUG INFO ARRAYS") != std::string::npos, debug != 'c');
        EXPECT_EQ(out.find("DEBUG INFO Outputs") != std::string::npos, debug != 'b');
    }
}

}  // namespace
