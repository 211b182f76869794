/*
 * Checks how a built model is completed for a run and how the run loop judges and traces vectors.
 * Some tests call sim_init directly and inspect the run state it leaves; others run whole vector
 * sets through helpers and search the report and console text. Cases that must end the program run
 * as death tests in a child process, so the exit does not stop the test program.
 */
#include "siminit.h"

#include "sim_testing.h"

namespace {

using namespace sim_testing;

class siminit_test : public engine_test {};

TEST_F(siminit_test, init_completes_the_model) {
    model_builder mb;
    const int ia = mb.input("a");
    const int x = mb.output("x");
    const int y = mb.output("y");
    const int t0 = mb.term({});
    const int t1 = mb.term({{ia, 1}});
    // Three signals give six columns, and this term connects them all. A signal and its complement
    // are never both 1, so the term is constantly 0.
    const int t2 = mb.term({{ia, 1}, {ia, 0}, {x, 1}, {x, 0}, {y, 1}, {y, 0}});
    mb.sum(x, {t1});
    mb.sum(y, {t0});
    // The ce list is made before the oe list, yet the table expected below has oe first: the order
    // follows the slots, not the creation.
    mb.pin_list(x, term_slot::ce, ia);
    mb.pin_list(x, term_slot::oe, ia);
    mb.list(y, term_slot::ar, array_kind::pwr, out_kind::unused);  // left out and released
    mb.list(y, term_slot::ap, array_kind::na, out_kind::normal);   // kept, never evaluated
    mb.reg(x, reg_kind::comb).power_up = 1;
    sim_model& m = mb.finish();
    // A row wider than 16 columns with one column unconnected is constant.
    m.terms.push_back(sim_term{0, 17, 18, 1, 0, 0, 1});
    // The array must cover the row just added by hand, which is term 3.
    m.arrays[0].last_term = 3;
    sim_init(m);
    const sim_pin& px = m.pin(x);
    const sim_pin& py = m.pin(y);
    EXPECT_EQ(m.run.sums,
              (std::vector<sim_sum*>{px.list(term_slot::or_sum), px.list(term_slot::oe),
                                     px.list(term_slot::ce), py.list(term_slot::or_sum)}));
    EXPECT_EQ(py.list(term_slot::ar), nullptr);
    EXPECT_NE(py.list(term_slot::ap), nullptr);
    // In order: the empty term is constantly 1, the one-input term is live and starts at 0, and
    // the full row and the wide row are constantly 0. Only the live term is marked as used.
    const int values[] = {1, 0, 0, 0};
    const int used[] = {0, 1, 0, 0};
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(m.terms[static_cast<std::size_t>(t)].value, values[t]);
        EXPECT_EQ(m.terms[static_cast<std::size_t>(t)].used, used[t]);
    }
    (void)t2;
    EXPECT_EQ(m.run.levels, "000");
    EXPECT_EQ(m.run.out_letters, "...");
    EXPECT_EQ(px.reg->state, 1);
    EXPECT_EQ(m.run.columns.size(), static_cast<std::size_t>(m.column_count) + 1);
    // The first call has left trace_allocated set, and nothing released the run state in between.
    EXPECT_EXIT(sim_init(m), testing::ExitedWithCode(2), "Internal error")
        << "the trace list exists";
}

TEST_F(siminit_test, registers_need_their_term_lists) {
    // Each row breaks one rule: the first lacks only the clock list, the second only the in2
    // signal, and the third has everything but a type that check_register knows.
    const struct {
        const char* what;
        reg_kind type;
        bool ck, in2;
    } cases[] = {
        {"DFF without a clock", reg_kind::dff, false, true},
        {"JKFF without K", reg_kind::jkff, true, false},
        {"type 9", static_cast<reg_kind>(9), true, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        model_builder mb;
        const int ia = mb.input("a");
        const int q = mb.output("q");
        mb.sum(q, {mb.term({{ia, 1}})});
        sim_reg& r = mb.reg(q, t.type);
        // in1 is valid in all cases, so the JKFF row can fail only through in2.
        r.in1 = q;
        if (t.in2) r.in2 = ia;
        if (t.ck) mb.pin_list(q, term_slot::ck, ia);
        sim_model& m = mb.finish();
        // The file name in the message shows that the check in siminit caught the model, not one
        // in another module.
        EXPECT_EXIT(sim_init(m), testing::ExitedWithCode(2),
                    "Internal error: line [0-9]+ in file 'siminit'");
    }
}

// Stored vectors without -signal: the pins the vectors use, inputs before
// outputs only in pin order, as many as the mode shows.
TEST_F(siminit_test, default_trace_pins_of_stored_vectors) {
    // In the wave row with 30 inputs and 2 outputs, the limit of 25 leaves 23 inputs, so the first
    // output sits at index 23. In the last row the 30 outputs fill all 25 places and no input is
    // traced; 99 turns the index check off there.
    const struct {
        trace_mode mode;
        int inputs, outputs;
        std::size_t traced, first_output;  // first_output: index of the first driven pin
    } cases[] = {
        {trace_mode::macro, 3, 2, 1, 0},    {trace_mode::table, 3, 2, 5, 3},
        {trace_mode::table, 70, 2, 60, 58}, {trace_mode::wave, 30, 2, 25, 23},
        {trace_mode::wave, 3, 30, 25, 99},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(t.mode)) + " " + std::to_string(t.inputs) +
                     "+" + std::to_string(t.outputs));
        model_builder mb;
        for (int k = 0; k < t.inputs; ++k) mb.input("i");
        for (int k = 0; k < t.outputs; ++k) mb.output("o");
        // This pin gets the letter X in the stored vector and must not be traced. The size check
        // would notice it: 3 inputs and 2 outputs have to give 5 traced pins, not 6.
        mb.input("unused");
        sim_model& m = mb.finish();
        m.options.mode_inside = t.mode;
        // sim_init picks default pins only for this source, so it has to be set when no helper
        // runs the table.
        m.source = vec_source::table;
        vec_table_start(m.table, m.device_pin_count);
        std::string row(static_cast<std::size_t>(t.inputs), '1');
        row += std::string(static_cast<std::size_t>(t.outputs), 'H');
        row += 'X';
        vec_table_store(m.table, 1, row);
        sim_init(m);
        const auto& trace = m.run.trace;
        EXPECT_EQ(trace.size(), t.traced);
        // Counts the inputs at the front of the trace. The loop further down then requires outputs
        // from there on, which together proves that no input follows an output.
        std::size_t k = 0;
        while (k < trace.size() && trace[k] <= t.inputs) ++k;
        if (t.first_output != 99) {
            EXPECT_EQ(k, t.first_output);
        }
        for (std::size_t j = k; j < trace.size(); ++j) EXPECT_GT(trace[j], t.inputs);
    }
}

// A clock pin (C, K, U, D) is an input of the stored vectors, whatever the
// mode: the macro view draws the first compared pin, not the clock.
TEST_F(siminit_test, clock_pins_of_stored_vectors_are_inputs) {
    for (const trace_mode mode : {trace_mode::macro, trace_mode::table}) {
        SCOPED_TRACE(static_cast<int>(mode));
        model_builder mb;
        mb.input("clk");
        mb.input("a");
        mb.output("q");
        sim_model& m = mb.finish();
        m.options.mode_inside = mode;
        m.source = vec_source::table;
        vec_table_start(m.table, m.device_pin_count);
        vec_table_store(m.table, 1, "C1H");
        vec_table_store(m.table, 2, "U0L");
        sim_init(m);
        // q is pin 3 and the only compared pin, so the macro view takes it alone; the table has
        // room for all three pins.
        const std::vector<int> expected =
            mode == trace_mode::macro ? std::vector<int>{3} : std::vector<int>{1, 2, 3};
        EXPECT_EQ(m.run.trace, expected);
    }
}

// A run with no vectors still writes its summary, and then fails because nothing was compared. The
// error has to reach both the report and the console.
TEST_F(siminit_test, stored_table_without_vectors) {
    model_builder mb;
    mb.input("a");
    mb.output("x");
    sim_model& m = mb.finish();
    const run_result out = run_table(m);  // the table was never started
    EXPECT_NE(out.report.find("\n0 out of 0 vectors passed.\nLogical Error 6046: No vector "
                              "compared an output: the run tested nothing.\n"),
              std::string::npos)
        << out.report;
    EXPECT_NE(out.console.find("Logical Error 6046"), std::string::npos) << out.console;
    EXPECT_EQ(out.failed, 1);
}

// Vectors that expect only unknown or unknown-value letters test nothing.
TEST_F(siminit_test, vectors_that_compare_nothing_fail_the_run) {
    model_builder mb;
    mb.input("a");
    mb.output("x");
    sim_model& m = mb.finish();
    vec_table_start(m.table, 2);
    vec_table_store(m.table, 1, "0X");
    vec_table_store(m.table, 2, "1.");
    const run_result out = run_table(m);
    EXPECT_NE(out.report.find("\n2 out of 2 vectors passed.\nLogical Error 6046"),
              std::string::npos)
        << out.report;
    EXPECT_EQ(out.failed, 1);
}

TEST_F(siminit_test, stored_vectors_run_and_compare) {
    model_builder mb;
    const int ia = mb.input("a");
    const int x = mb.output("x");
    // x is the inverse of a, so the first vector gives H as expected and the second gives L
    // against an expected H.
    mb.sum(x, {mb.term({{ia, 0}})});
    sim_model& m = mb.finish();
    vec_table_start(m.table, 2);
    vec_table_store(m.table, 1, "0H");
    vec_table_store(m.table, 2, "1H");
    const run_result out = run_table(m);
    EXPECT_NE(out.report.find("Fuse file: 'test.jed'  Vector file: 'test.jed'"), std::string::npos)
        << out.report;
    EXPECT_NE(out.report.find("\nVector 2\nx  2, 'L' found  'H' expected\n"), std::string::npos)
        << out.report;
    EXPECT_NE(out.report.find("\n1 out of 2 vectors passed.\n"), std::string::npos);
    EXPECT_EQ(out.failed, 1);
}

TEST_F(siminit_test, break_range_traces_only_its_vectors) {
    // First 5 without a last bound traces to the end, 5 to 7 includes both bounds, and a first
    // bound of 0 keeps the outside mode for all vectors.
    const struct {
        int first, last;
        const char* shown;  // vectors with table lines
    } cases[] = {
        {5, 0, "56789"},
        {5, 7, "567"},
        {0, 0, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.first) + " " + std::to_string(t.last));
        model_builder mb;
        const int ia = mb.input("a");
        const int x = mb.output("x");
        mb.sum(x, {mb.term({{ia, 1}})});
        sim_model& m = mb.finish();
        m.options.mode_outside = trace_mode::none;
        m.options.break_first = t.first;
        m.options.break_last = t.last;
        // x follows a, so only the second vector is wrong: a is 1 but L is expected. It lies
        // outside each range, which shows that mismatch lines appear even for vectors that are not
        // traced.
        const run_result out =
            run_vectors(m, tmv_section("a -> x", {"0->L", "1->L", "0->L", "1->H", "0->L", "1->H",
                                                  "0->L", "1->H", "0->L"}));
        std::string shown;
        // A table line starts with V and a four-digit vector number, so the nine vectors differ
        // only in the last digit.
        for (char v = '1'; v <= '9'; ++v) {
            if (out.report.find(std::string("\nV000") + v + " ") != std::string::npos) shown += v;
        }
        EXPECT_EQ(shown, t.shown);
        EXPECT_NE(out.report.find("\nVector 2\nx  2, 'H' found  'L' expected\n"),
                  std::string::npos);
        EXPECT_NE(out.report.find("\n8 out of 9 vectors passed.\n"), std::string::npos);
    }
}

TEST_F(siminit_test, report_write_error_is_fatal) {
    model_builder mb;
    mb.input("a");
    sim_model& m = mb.finish();
    // Writing to a stream opened for reading fails and sets its error flag, which is what
    // sim_check_write tests; no full disk is needed.
    m.report = std::fopen("/dev/null", "r");
    ASSERT_NE(m.report, nullptr);
    std::fputc('x', m.report);
    EXPECT_EXIT(
        {
            msg_status().message_stream = stderr;
            sim_check_write(m);
        },
        testing::ExitedWithCode(2), "Fatal Error 6002: Error writing to output.");
    std::fclose(m.report);
    // The stream is closed, so the model must not keep a pointer to it.
    m.report = nullptr;
}

}  // namespace
