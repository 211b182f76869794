/*
 * Runs small hand-built device models through the evaluator and checks the pin levels, report
 * lines and failure result that come out. The usual path is to build a model with model_builder,
 * adjust it, call finish, and hand the model with a section of test vectors to run_vectors; the
 * register tests start from the shared register_model. The vectors of one section run in order on
 * one model, so register state carries over from each to the next and their order matters.
 * Expected letters in the vectors do most of the checking, and text searches cover the lines the
 * engine must write itself. The sim_set_input test works without a run and inspects the columns
 * directly.
 */
#include "simcalc.h"

#include <functional>

#include "sim_testing.h"

namespace {

using namespace sim_testing;

// Signals of the register models: inputs clk, a, b, c; the register q
// (D = a); A, B, C driven copies of a, b, c for the registers' in1, in2
// and fc.
enum : int { clk = 1, a = 2, b = 3, c = 4, q = 5, A = 6, B = 7, C = 8 };
// Gives the meaning of each letter in the register vectors: in "C110->H" the clock pulses, a and b
// are 1, c is 0, and q must read H.
const char* const register_names = "clk a b c -> q";

// The constructor creates the signals in the order of the enum above, because the builder numbers
// them as they are added. Adding or moving an input or output here shifts those numbers, and with
// them the "q  5" that the report checks look for.
struct register_model {
    model_builder mb;
    // Kept so that a setup can still redirect in1 and in2 or set dyn after construction; such
    // changes have to come before finish.
    sim_reg* reg = nullptr;

    explicit register_model(reg_kind type) {
        for (const char* name : {"clk", "a", "b", "c"}) mb.input(name);
        for (const char* name : {"q", "A", "B", "C"}) mb.output(name);
        const int ta = mb.term({{a, 1}});
        const int tb = mb.term({{b, 1}});
        const int tc = mb.term({{c, 1}});
        // D is the sum of q itself, while in1, in2 and fc name other signals. That is why a
        // reaches the register twice, as q's own sum and through A.
        mb.sum(q, {ta});
        mb.sum(A, {ta});
        mb.sum(B, {tb});
        mb.sum(C, {tc});
        reg = &mb.reg(q, type);
        // With these defaults a plays J or S, b plays K or R, and c selects the mode for the kinds
        // that have one. For a JKFF, C110 therefore means J = K = 1 and toggles q.
        reg->in1 = A;
        reg->in2 = B;
        reg->fc = C;
        mb.pin_list(q, term_slot::ck, clk);
    }
};

class simcalc_test : public engine_test {};

// Each case is a short sequence whose later vectors depend on the state left by the earlier ones.
// The TFF case shows it: the register starts low, C100 toggles it to H, C000 leaves it at H, and
// the second C100 toggles it back to L.
TEST_F(simcalc_test, register_types_follow_their_tables) {
    const struct {
        const char* what;
        reg_kind type;
        // Changes the wiring between construction and finish. An empty function leaves the
        // register as the constructor built it.
        std::function<void(register_model&)> setup;
        // An initializer_list only refers to its strings. They live as long as the cases array
        // because the lists are written directly in its initializer; filling this field by a later
        // assignment would leave it dangling.
        std::initializer_list<std::string> vectors;
    } cases[] = {
        {"DFF takes D on the edge only",
         reg_kind::dff,
         {},
         {"C100->H", "C000->L", "0100->L", "C100->H"}},
        {"TFF toggles on T", reg_kind::tff, {}, {"C100->H", "C000->H", "C100->L"}},
        {"JKFF from two signals",
         reg_kind::jkff,
         {},
         {"C100->H", "C000->H", "C010->L", "C110->H", "C110->L"}},
        {"JKFF whose J is its own sum",
         reg_kind::jkff,
         [](register_model& r) { r.reg->in1 = q; },
         {"C100->H", "C010->L", "C110->H"}},
        {"JKDFF in JK mode (C high) and D mode",
         reg_kind::jkdff,
         {},
         {"C101->H", "C011->L", "C100->H", "C000->L"}},
        {"RSFF from two signals", reg_kind::rsff, {}, {"C100->H", "C000->H", "C010->L"}},
        {"RSFF whose S is its own sum",
         reg_kind::rsff,
         [](register_model& r) { r.reg->in1 = 0; },
         {"C100->H", "C010->L"}},
        {"RAFF: preset, reset, both load the sum",
         reg_kind::raff,
         [](register_model& r) {
             // Reset comes from b and preset from c, so 0010 gives L and 0001 gives H. With both
             // active the register takes its sum, which is a: 0011 loads 0 and 0111 loads 1, all
             // without a clock edge.
             r.mb.pin_list(q, term_slot::ar, b);
             r.mb.pin_list(q, term_slot::ap, c);
         },
         {"0001->H", "0010->L", "0011->L", "0111->H"}},
        {"LFF is transparent while its clock is 0",
         reg_kind::lff,
         {},
         {"0100->H", "0000->L", "1000->L", "1100->L", "0100->H"}},
        {"LHFF is transparent while its clock is 1",
         reg_kind::lhff,
         {},
         {"1100->H", "1000->L", "0100->L", "1100->H"}},
        {"VXFF drives the inverted sum while C is high",
         reg_kind::vxff,
         {},
         {"C100->H", "0101->L", "0001->H", "0000->H"}},
        {"GFF clocks only with its clock enable",
         reg_kind::gff,
         [](register_model& r) { r.mb.pin_list(q, term_slot::ce, c); },
         {"C101->H", "C000->H", "C001->L"}},
        {"MAXFF: both presets load the sum while in2 is high",
         reg_kind::maxff,
         [](register_model& r) {
             r.mb.pin_list(q, term_slot::ar, b);
             r.mb.pin_list(q, term_slot::ap, c);
             // in2 now follows a, the same signal that feeds the sum. So 0111 both raises in2 and
             // makes the loaded value 1, while 0011 has in2 low and q stays at L.
             r.reg->in2 = A;
         },
         {"0011->L", "0111->H", "0010->L", "0001->H"}},
        {"PEEL D to JK",
         reg_kind::peel,
         [](register_model& r) { r.reg->dyn = dyn_kind::d_to_jk; },
         {"C100->H", "C000->L", "C101->H", "C011->L", "C111->H"}},
        {"PEEL JK to D",
         reg_kind::peel,
         [](register_model& r) { r.reg->dyn = dyn_kind::jk_to_d; },
         {"C101->H", "C001->L", "C100->H", "C110->L"}},
        {"PEEL D to T",
         reg_kind::peel,
         [](register_model& r) { r.reg->dyn = dyn_kind::d_to_t; },
         {"C100->H", "C101->L", "C001->L", "C101->H"}},
        {"PEEL T to D",
         reg_kind::peel,
         [](register_model& r) { r.reg->dyn = dyn_kind::t_to_d; },
         {"C101->H", "C100->L", "C100->H", "C001->L"}},
        {"a K pulse clocks", reg_kind::dff, {}, {"0100->L", "K100->H"}},
        {"U and D are single edges", reg_kind::dff, {}, {"U100->H", "D000->H", "U000->L"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // A new model for each case keeps the register state and the rewiring of one case out of
        // the next.
        register_model r(t.type);
        // Calling an empty std::function throws, so cases without a setup must be skipped here.
        if (t.setup) t.setup(r);
        const run_result out = run_vectors(r.mb.finish(), tmv_section(register_names, t.vectors));
        // "found" is part of every mismatch line, so its absence means that no compared pin
        // differed. The check of failed below also catches vectors that fail for another reason,
        // such as a register conflict.
        EXPECT_EQ(out.report.find("found"), std::string::npos) << out.report;
        EXPECT_EQ(out.failed, 0);
    }
}

// The second vector clocks in a = 0 but expects H, so it must fail. The third leaves q at L as
// well, but its X asks for no comparison, so exactly one failure remains.
TEST_F(simcalc_test, a_wrong_expectation_fails_with_its_mismatch_line) {
    register_model r(reg_kind::dff);
    const run_result out =
        run_vectors(r.mb.finish(), tmv_section(register_names, {"C100->H", "C000->H", "C000->X"}));
    EXPECT_NE(out.report.find("\nVector 2\nq  5, 'L' found  'H' expected\n"), std::string::npos)
        << out.report;
    EXPECT_EQ(out.report.find("\nVector 3\n"), std::string::npos) << "X is never compared";
    EXPECT_EQ(out.failed, 1);
    // The console shows one mark per vector, a dot for a pass and a star for a failure: pass,
    // fail, pass.
    EXPECT_NE(out.console.find(".*."), std::string::npos) << out.console;
}

// Registers that sample their own pin: DFFA on the edge, LHFFA while the
// clock is 1, type 18 while it is 0. The pin is an input; its Q reaches
// the output y through the node n.
TEST_F(simcalc_test, pin_sampling_registers) {
    // Each sequence loads a 1, then changes the pin to 0 while the register must hold, then lets
    // the 0 in. For the kind that is open at clock 0 this reads 01->H, 10->H (closed, holds),
    // 00->L.
    const struct {
        reg_kind type;
        std::initializer_list<std::string> vectors;
    } cases[] = {
        {reg_kind::dffa, {"C1->H", "00->H", "C0->L"}},
        {reg_kind::lhffa, {"11->H", "00->H", "10->L"}},
        {reg_kind::lffa, {"01->H", "10->H", "00->L"}},
    };
    for (const auto& t : cases) {
        // The kind is traced as a number because a scoped enum has no conversion to text.
        SCOPED_TRACE(static_cast<int>(t.type));
        model_builder mb;
        const int ck = mb.input("clk");
        const int p = mb.input("p");
        const int n = mb.input("n");
        const int y = mb.output("y");
        mb.sum(y, {mb.term({{n, 1}})});
        mb.reg(p, t.type);
        // The pin's sum is given a kind that uses no product terms, so the H and L seen at y can
        // only come from the level sampled on the pin.
        mb.list(p, term_slot::or_sum, array_kind::gnd, out_kind::normal);
        mb.pin_list(p, term_slot::ck, ck);
        // Without this feedback Q could not be observed, since p is an input and has no expected
        // letter. The node n has no letter in the vectors either; its level comes from Q alone.
        mb.m.pin(p).fbq = n;
        const run_result out = run_vectors(mb.finish(), tmv_section("clk p -> y", t.vectors));
        EXPECT_EQ(out.failed, 0) << out.report;
    }
}

// The clock goes to 1 in the first vector and loads a = 1. It is still 1 in the second, so a = 0
// must not get in; the fall in the third changes nothing, and only the new rise in the fourth
// loads the 0.
TEST_F(simcalc_test, clock_held_high_clocks_once) {
    register_model r(reg_kind::dff);
    const run_result out = run_vectors(
        r.mb.finish(), tmv_section(register_names, {"1100->H", "1000->H", "0000->H", "1000->L"}));
    EXPECT_EQ(out.failed, 0) << out.report;
}

TEST_F(simcalc_test, sums_xor_xnor_and_invert) {
    const struct {
        out_kind out;
        // True puts a and b in separate groups, which the output kind then combines. False puts
        // both terms in one group, so the invert case yields the complement of a OR b.
        bool two_groups;
        const char* y;  // y for ab = 00, 01, 10, 11
    } cases[] = {
        {out_kind::exor, true, "LHHL"},
        {out_kind::nxor, true, "HLLH"},
        {out_kind::normal, true, "LHHH"},
        {out_kind::invert, false, "HLLL"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(static_cast<int>(t.out));
        model_builder mb;
        const int ia = mb.input("a");
        const int ib = mb.input("b");
        const int y = mb.output("y");
        const int ta = mb.term({{ia, 1}});
        const int tb = mb.term({{ib, 1}});
        if (t.two_groups) {
            mb.sum(y, {ta}, {tb}, t.out);
        } else {
            mb.sum(y, {ta, tb}, {}, t.out);
        }
        // The letter at position k belongs to the inputs whose binary value ab is k, matching the
        // order of the four vectors below.
        std::string y_of(t.y);
        const run_result out = run_vectors(
            mb.finish(),
            tmv_section("a b -> y",
                        {std::string("00->") + y_of[0], std::string("01->") + y_of[1],
                         std::string("10->") + y_of[2], std::string("11->") + y_of[3]}));
        EXPECT_EQ(out.failed, 0) << out.report;
    }
}

// An AND over nothing is 1, and an AND that holds a signal together with its complement is 0. Both
// levels of a are run to show that neither output depends on it.
TEST_F(simcalc_test, constant_terms) {
    model_builder mb;
    const int ia = mb.input("a");
    const int y = mb.output("y");
    const int z = mb.output("z");
    mb.sum(y, {mb.term({})});  // nothing connected: always 1
    mb.sum(
        z,
        {mb.term({{ia, 1}, {ia, 0}, {y, 1}, {y, 0}, {z, 1}, {z, 0}})});  // all connected: always 0
    const run_result out = run_vectors(mb.finish(), tmv_section("a -> y z", {"0->HL", "1->HL"}));
    EXPECT_EQ(out.failed, 0) << out.report;
}

TEST_F(simcalc_test, wired_outputs_and_enables) {
    const struct {
        // With 0, y is a plain three-state output: disabled it floats (000->Z). With 1, the driven
        // level is ORed with the letter given to y, so 011 reads H although a is 0. With 2, it is
        // ANDed with that letter, so 110 reads L although a is 1, and an X letter does not pull it
        // down (11X->H).
        int wired;
        std::initializer_list<std::string> vectors;  // "a e y -> y"
    } cases[] = {
        {0, {"000->Z", "110->H", "010->L"}},
        {1, {"000->L", "011->H", "010->L", "110->H"}},
        {2, {"110->L", "111->H", "11X->H", "010->L"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.wired);
        model_builder mb;
        const int ia = mb.input("a");
        const int ie = mb.input("e");
        const int y = mb.output("y");
        mb.sum(y, {mb.term({{ia, 1}})});
        // e enables the driver, so the first vector of the first two kinds, with e = 0, shows the
        // disabled pin: Z for kind 0 and L for kind 1.
        mb.pin_list(y, term_slot::oe, ie);
        mb.m.pin(y).wired = t.wired;
        // y's letter in the input part is what the wired kinds look at.
        const run_result out = run_vectors(mb.finish(), tmv_section("a e y -> y", t.vectors));
        EXPECT_EQ(out.failed, 0) << out.report;
    }
}

// Each case makes exactly two conditions true that exclude one another, in a single vector. The
// synchronous ones use C on the clock because the conflict arises at the edge; the asynchronous
// ones keep the clock at 0 to show that no edge is needed.
TEST_F(simcalc_test, register_conflicts_fail_the_vector) {
    const struct {
        const char* what;
        reg_kind type;
        std::function<void(register_model&)> setup;
        const char* vector;
        // Matched literally, including the blank lines and the one or two spaces before the pin
        // name, so a change in the report's layout shows up here.
        const char* line;
    } cases[] = {
        {"K in D mode",
         reg_kind::jkdff,
         {},
         "C110->.",
         "\nK input high while flip-flop in D mode. q 5\n"},
        {"both RS inputs",
         reg_kind::rsff,
         {},
         "C110->.",
         "\nBoth inputs high on RS flip-flop.  q 5\n"},
        {"synchronous load while enabled", reg_kind::dff,
         [](register_model& r) {
             // b requests the load and c enables the output driver, so C011 does both at once. The
             // next case does the same with the asynchronous load and a clock that stays at 0.
             r.mb.pin_list(q, term_slot::sl, b);
             r.mb.pin_list(q, term_slot::oe, c);
         },
         "C011->.", "\nFlip-flop output enabled during load.  q 5\n"},
        {"asynchronous load while enabled", reg_kind::dff,
         [](register_model& r) {
             r.mb.pin_list(q, term_slot::al, b);
             r.mb.pin_list(q, term_slot::oe, c);
         },
         "0011->.", "\nFlip-flop output enabled during load.  q 5\n"},
        {"synchronous preset and reset", reg_kind::dff,
         [](register_model& r) {
             r.mb.pin_list(q, term_slot::sp, b);
             r.mb.pin_list(q, term_slot::sr, c);
         },
         "C011->.", "\nSynchronous Preset and Reset both active.  q 5\n"},
        {"asynchronous preset and reset", reg_kind::dff,
         [](register_model& r) {
             r.mb.pin_list(q, term_slot::ap, b);
             r.mb.pin_list(q, term_slot::ar, c);
         },
         "0011->.", "\nAsynchronous Preset and Reset both active.  q 5\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        register_model r(t.type);
        if (t.setup) t.setup(r);
        const run_result out = run_vectors(r.mb.finish(), tmv_section(register_names, {t.vector}));
        EXPECT_NE(out.report.find(t.line), std::string::npos) << out.report;
        EXPECT_EQ(out.failed, 1);
        // The line alone is not enough: the conflict must also take the vector out of the passed
        // count.
        EXPECT_NE(out.report.find("\n0 out of 1 vectors passed.\n"), std::string::npos)
            << out.report;
    }
}

// A vector that starts from a state seen before settles as it did then,
// but one whose evaluation wrote to the report writes again.
TEST_F(simcalc_test, repeated_vectors_repeat_their_lines) {
    // Vectors 3 and 5 both start from the state C100 leaves behind, so the second of them could
    // reuse the settled result of the first. It must not, because that evaluation wrote to the
    // report, and skipping it would lose its lines.
    register_model r(reg_kind::dff);
    r.mb.pin_list(q, term_slot::ap, b);
    r.mb.pin_list(q, term_slot::ar, c);
    const run_result out = run_vectors(
        r.mb.finish(), tmv_section(register_names, {"0011->.", "C100->H", "0011->.", "C100->H",
                                                    "0011->.", "C000->L", "C100->H"}));
    const std::string line = "\nAsynchronous Preset and Reset both active.  q 5\n";
    int count = 0;
    for (auto at = out.report.find(line); at != std::string::npos;
         at = out.report.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 6) << out.report;  // two passes of each of three vectors
    // Vectors 1, 3 and 5 fail through the conflict; 2, 4, 6 and 7 pass, which shows that an
    // ordinary clock works again right after each conflict.
    EXPECT_NE(out.report.find("\n4 out of 7 vectors passed.\n"), std::string::npos) << out.report;

    model_builder mb;
    const int ia = mb.input("a");
    const int y = mb.output("y");
    mb.sum(y, {mb.term({{ia, 1}, {y, 0}})});  // y = a & !y: settles for a = 0 only
    const run_result osc =
        run_vectors(mb.finish(), tmv_section("a -> y", {"1->.", "0->L", "1->.", "0->L", "1->."}));
    // Vectors 3 and 5 start from the same settled state with a = 1. Each must run into the pass
    // limit and report it anew rather than take over an earlier outcome.
    for (int v : {1, 3, 5}) {
        EXPECT_NE(osc.report.find("failed to converge on vector " + std::to_string(v) + "\n"),
                  std::string::npos)
            << osc.report;
    }
    EXPECT_NE(osc.report.find("\n2 out of 5 vectors passed.\n"), std::string::npos) << osc.report;
}

// A RAFF loading while enabled, whose AL pin is not driven (X), only warns,
// once per run; the asynchronous load also warns for a pin without a letter.
TEST_F(simcalc_test, load_warnings_once_per_run) {
    // In the first case a carries X and b requests the synchronous load at the clock edge. In the
    // second a has no letter at all and the asynchronous load is used, with the clock at 0. Both
    // run the same vector twice so that a repeated warning would show.
    const struct {
        int number;
        const char* names;
        std::initializer_list<std::string> vectors;
        int unknown;
    } cases[] = {
        {6040, "clk a b c -> q B", {"CX11->.1", "CX11->.1"}, 0},
        {6041, "clk b c -> q B", {"011->.1", "011->.1"}, 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.number);
        register_model r(reg_kind::raff);
        // Constant lists keep reset and preset inactive. A RAFF loads its sum when both are
        // active, and here the load has to come from SL or AL.
        r.mb.list(q, term_slot::ar, array_kind::gnd, out_kind::normal);
        r.mb.list(q, term_slot::ap, array_kind::gnd, out_kind::normal);
        r.mb.pin_list(q, term_slot::al, a);
        // For 6041 this repeats the AL list on pin a and leaves the register without an SL list,
        // so only the asynchronous load can cause the warning.
        r.mb.pin_list(q, t.number == 6040 ? term_slot::sl : term_slot::al,
                      t.number == 6040 ? b : a);
        r.mb.pin_list(q, term_slot::oe, c);
        // Supplies the level of a, which the vectors leave undefined. At 0 the AL list stays
        // inactive and only SL loads; at 1 AL itself becomes active.
        r.mb.m.options.unknown_value = t.unknown;
        const run_result out = run_vectors(r.mb.finish(), tmv_section(t.names, t.vectors));
        const std::string warning = "Warning " + std::to_string(t.number) +
                                    ": Pin 2 must be high for proper flip flop operation.\n";
        const auto first = out.report.find(warning);
        EXPECT_NE(first, std::string::npos) << out.report;
        // If the first search failed, first is npos and first + 1 wraps to 0, so this search
        // covers the whole report again and finds nothing; only the check above then fails.
        EXPECT_EQ(out.report.find(warning, first + 1), std::string::npos) << "warned twice";
        EXPECT_NE(out.console.find(warning), std::string::npos);
        // This is what separates the warning from the load conflict of the DFF cases, which fails
        // its vector.
        EXPECT_EQ(out.failed, 0) << out.report;
    }
}

// With a = 1 the output becomes the complement of its own fed-back level, so each pass changes it
// and no pass is ever quiet. The third vector, with a = 0, must settle again: a failed convergence
// affects only its own vector.
TEST_F(simcalc_test, oscillation_stops_at_the_pass_limit) {
    model_builder mb;
    const int ia = mb.input("a");
    const int y = mb.output("y");
    mb.sum(y, {mb.term({{ia, 1}, {y, 0}})});  // y = a & !y: settles for a = 0 only
    const run_result out =
        run_vectors(mb.finish(), tmv_section("a -> y", {"0->L", "1->.", "0->L"}));
    EXPECT_EQ(out.report.find("converge on vector 1"), std::string::npos);
    EXPECT_NE(out.report.find("\nDevice simulation failed to converge on vector 2\n"),
              std::string::npos)
        << out.report;
    EXPECT_EQ(out.report.find("converge on vector 3"), std::string::npos);
    EXPECT_NE(out.report.find("\n2 out of 3 vectors passed.\n"), std::string::npos);
    EXPECT_EQ(out.failed, 1);
}

// P on the clock loads the register so that its pin shows the value the
// vector gives it, behind a true or an inverting driver, whether the
// vectors come from a file (the value in the output part) or from the
// stored table (the pin's letter).
TEST_F(simcalc_test, preload_makes_the_pin_show_the_value) {
    // The first two vectors preload L and then H while a stays 0. The third gives no clock and
    // still expects H, so the preloaded value must have been stored in the register and not merely
    // shown for one vector.
    for (const out_kind polarity : {out_kind::normal, out_kind::invert}) {
        for (const vec_source source : {vec_source::file, vec_source::table}) {
            SCOPED_TRACE(::testing::Message() << "polarity " << static_cast<int>(polarity)
                                              << ", source " << static_cast<int>(source));
            register_model r(reg_kind::dff);
            r.mb.m.pin(q).polarity = polarity;
            // Q feeds back on the pin's own columns as the pin shows it.
            (polarity == out_kind::invert ? r.mb.m.pin(q).fbqn : r.mb.m.pin(q).fbq) = q;
            sim_model& m = r.mb.finish();
            run_result out;
            if (source == vec_source::file) {
                out =
                    run_vectors(m, tmv_section(register_names, {"P000->L", "P000->H", "0000->H"}));
            } else {
                // A stored row has one letter per pin in pin order, so the value for q is the
                // fifth letter. The remaining X letters belong to A, B and C, which are not
                // compared. Rows are numbered from 1.
                vec_table_start(m.table, m.device_pin_count);
                int number = 0;
                for (const char* row : {"P000LXXX", "P000HXXX", "0000HXXX"})
                    vec_table_store(m.table, ++number, row);
                // The vectors are already in the model's table, so this path has no vector section
                // to pass.
                out = run_table(m);
            }
            EXPECT_EQ(out.failed, 0) << out.report;
        }
    }
}

// q's Q reaches node n1 (fbq), its complement n2 (fbqn), its sum n3 (fbd)
// and its pin level n4 (fbp); y1 to y4 show the four nodes.
TEST_F(simcalc_test, feedback_paths) {
    // The vectors pull D and Q apart to tell the paths apart. In 01 the sum is 1 before any edge,
    // so only y2 and y3 are H; after C1, the vector 00 holds Q at 1 while the sum drops to 0, so
    // y3 goes L and y1 and y4 stay H.
    model_builder mb;
    const int ck = mb.input("clk");
    const int ia = mb.input("a");
    int nodes[4];
    for (int k = 0; k < 4; ++k) nodes[k] = mb.input("n" + std::to_string(k + 1));
    const int qq = mb.output("q");
    int ys[4];
    for (int k = 0; k < 4; ++k) ys[k] = mb.output("y" + std::to_string(k + 1));
    mb.sum(qq, {mb.term({{ia, 1}})});
    mb.reg(qq, reg_kind::dff);
    mb.pin_list(qq, term_slot::ck, ck);
    // Each y copies one node, which makes the otherwise invisible feedback levels comparable in
    // the output part of a vector.
    for (int k = 0; k < 4; ++k) mb.sum(ys[k], {mb.term({{nodes[k], 1}})});
    sim_pin& p = mb.m.pin(qq);
    p.fbq = nodes[0];
    p.fbqn = nodes[1];
    p.fbd = nodes[2];
    p.fbp = nodes[3];
    const run_result out =
        run_vectors(mb.finish(), tmv_section("clk a -> q y1 y2 y3 y4",
                                             {"01->LLHHL", "C1->HHLHH", "00->HHLLH", "C0->LLHLL"}));
    EXPECT_EQ(out.failed, 0) << out.report;
}

// Pin feedback under output enable forces the fed-back level to 1; a
// disabled pin that the vector expects to float reads the -Z value.
TEST_F(simcalc_test, pin_feedback_under_output_enable) {
    // z shows the level fed back from y. In 01->LH the pin drives L and yet z is H, which is the
    // forced 1; in the two vectors with e = 0 the pin floats and z shows the value a floating pin
    // reads as, here also 1.
    model_builder mb;
    const int ia = mb.input("a");
    const int ie = mb.input("e");
    const int n = mb.input("n");
    const int y = mb.output("y");
    const int z = mb.output("z");
    mb.sum(y, {mb.term({{ia, 1}})});
    mb.pin_list(y, term_slot::oe, ie);
    mb.sum(z, {mb.term({{n, 1}})});
    mb.m.pin(y).fbp = n;
    mb.m.switches.pin_fb_oe = 1;
    const run_result out = run_vectors(
        mb.finish(), tmv_section("a e -> y z", {"01->LH", "11->HH", "00->ZH", "10->ZH"}));
    EXPECT_EQ(out.failed, 0) << out.report;
}

TEST(sim_set_input, writes_the_columns_of_the_mode) {
    model_builder mb;
    const int ia = mb.input("a");
    mb.output("y");
    sim_model& m = mb.finish();
    // No run has prepared the model, so the test sizes the columns itself before sim_set_input
    // writes into them.
    m.run.columns.assign(static_cast<std::size_t>(m.column_count) + 1, 0);
    // The function takes the signal number minus 1. Here a's true column is 0 and its complement
    // is column 1, so the two always receive opposite levels.
    sim_set_input(m, ia - 1, 1);
    EXPECT_EQ(m.run.columns[0], 1);
    EXPECT_EQ(m.run.columns[1], 0);
    sim_set_input(m, ia - 1, 0);
    EXPECT_EQ(m.run.columns[0], 0);
    EXPECT_EQ(m.run.columns[1], 1);

    m.inputs[0].inv = -2;  // no true column either
    sim_set_input(m, ia - 1, 1);
    // Column 0 was left at 0 by the previous write, so finding it still 0 after setting level 1
    // shows that the true column was not written.
    EXPECT_EQ(m.run.columns[0], 0);

    m.inputs[0] = sim_input{0, 1, 1, 1, 2};
    // In this mode the level goes to the column vector of the input's own quadrant: with array 1
    // only quadrant 1 changes and quadrant 0 stays 0. Array 0, tried next, stands for all
    // quadrants.
    m.switches.quad_by_input = 1;
    for (auto& v : m.run.quadrants) v.assign(m.run.columns.size(), 0);
    sim_set_input(m, ia - 1, 1);
    EXPECT_EQ(m.run.quadrants[1][0], 1);
    EXPECT_EQ(m.run.quadrants[0][0], 0);
    m.inputs[0].array = 0;
    sim_set_input(m, ia - 1, 1);
    for (const auto& v : m.run.quadrants) EXPECT_EQ(v[0], 1);

    // The model has two signals, so index 5 is out of range. The call ends the program, which is
    // why it is checked in a separate process with exit code 2 and the message on stderr.
    EXPECT_EXIT(sim_set_input(m, 5, 1), testing::ExitedWithCode(2), "Internal error");
}

class sum_kinds_test : public engine_test {};

// and2 and or2 combine two signals directly, without any product term; pinand combines a product
// term with a pin.
TEST_F(sum_kinds_test, pin_and_two_signal_kinds) {
    model_builder mb;
    const int ia = mb.input("a");
    const int ib = mb.input("b");
    const int and2 = mb.output("and2");
    const int or2 = mb.output("or2");
    const int pinand = mb.output("pinand");
    const int ta = mb.term({{ia, 1}});
    for (const auto& [n, kind] :
         {std::pair{and2, array_kind::and2}, std::pair{or2, array_kind::or2}}) {
        sim_sum& s = mb.list(n, term_slot::or_sum, kind, out_kind::normal);
        s.num1 = ia;
        s.num2 = ib;
    }
    // The pin enters complemented: the result is the term a AND NOT b, so the pinand column is H
    // for 10 and L for 11.
    sim_sum& s = mb.list(pinand, term_slot::or_sum, array_kind::pinand, out_kind::normal);
    s.stPT1 = ta;
    s.num1 = 1;
    s.num2 = ib;
    const run_result out = run_vectors(
        mb.finish(),
        tmv_section("a b -> and2 or2 pinand", {"00->LLL", "01->LHL", "10->LHH", "11->HHL"}));
    EXPECT_EQ(out.failed, 0) << out.report;
}

// A PROM: the address is the sum of the set inputs' true columns; each
// output reads its bit of the addressed word.
TEST_F(sum_kinds_test, prom_words) {
    model_builder mb;
    const int a0 = mb.input("a0");
    const int a1 = mb.input("a1");
    const int y0 = mb.output("y0");
    const int y1 = mb.output("y1");
    // finish comes first here; the inputs, terms, fuses and sums of the PROM are then put into the
    // finished model by hand.
    sim_model& m = mb.finish();
    m.inputs[static_cast<std::size_t>(a0 - 1)] = sim_input{1, 1, -1, 0, 0};
    m.inputs[static_cast<std::size_t>(a1 - 1)] = sim_input{2, 1, -1, 0, 0};
    const char* words[] = {"00", "01", "10", "11"};  // fuse 2r holds y1, 2r + 1 holds y0
    for (int r = 0; r < 4; ++r) {
        // One term per word, starting at fuse 2r. For example, a0 = 1 and a1 = 0 give address 1,
        // whose word "01" sits in fuses 2 and 3: y1 reads 0 and y0 reads 1, as in 10->HL.
        m.terms.push_back(sim_term{2 * r, 0, 2, 1, 0, 0, 1});
        for (int k = 0; k < 2; ++k) fuse_set(m.fuses, 2 * r + k, words[r][k] == '1');
    }
    m.arrays[0] = sim_array{2, 0, 3};
    for (int n : {y0, y1}) {
        sim_sum& s = mb.list(n, term_slot::or_sum, array_kind::prom, out_kind::normal);
        // share counts from the end of the word: 0 selects the last fuse, 2r + 1, and 1 the one
        // before it.
        s.share = n == y0 ? 0 : 1;
    }
    // a0 carries address bit 0 (norm 1), a1 bit 1 (norm 2).
    const run_result out =
        run_vectors(m, tmv_section("a0 a1 -> y0 y1", {"00->LL", "10->HL", "01->LH", "11->HH"}));
    EXPECT_EQ(out.failed, 0) << out.report;
}

// The same model, y = a, is run with three ways of getting a's level to the term. The last places
// the input in a quadrant the term does not read, so y stays L even with a = 1.
TEST_F(sum_kinds_test, switch_matrix_and_quadrant_columns) {
    const struct {
        const char* what;
        int blocks, quad_array, input_quadrant;
        const char* y_when_a_is_1;
    } cases[] = {
        {"through a switch-matrix block", 1, 0, 0, "1->H"},
        {"quadrant mode by array, the input's own quadrant", 0, 1, 1, "1->H"},
        {"quadrant mode by array, another quadrant", 0, 1, 2, "1->L"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        model_builder mb;
        const int ia = mb.input("a");
        const int y = mb.output("y");
        mb.sum(y, {mb.term({{ia, 1}})});
        sim_model& m = mb.finish();
        if (t.blocks) {
            // The block feeds a's level into columns 0 and 1 of its vector.
            m.blocks.push_back(sim_block{{ia}, {ia}, {0}, {1}});
        }
        m.switches.quad_by_array = t.quad_array;
        // The quadrant matters only together with quad_by_array: 1 is the quadrant the term reads
        // and 2 is a different one. The switch-matrix case leaves both at 0.
        m.inputs[static_cast<std::size_t>(ia - 1)].array = t.input_quadrant;
        const run_result out = run_vectors(m, tmv_section("a -> y", {"0->L", t.y_when_a_is_1}));
        EXPECT_EQ(out.failed, 0) << out.report;
    }
}

}  // namespace
