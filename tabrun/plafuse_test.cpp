// Tests of the PLA's fuse array and the signal names.
#include "plafuse.h"

#include <string>
#include <vector>

#include "tabrun_testing.h"

using namespace tabrun_testing;

namespace {

using plafuse_test = tabrun_test;

// Writes the store as '0' and '1' in fuse order, so a whole layout compares as one string.
std::string fuses_of(const sim_model& m) {
    std::string s;
    for (int n = 0; n < m.fuses.fuse_count; ++n) s += static_cast<char>('0' + fuse_get(m.fuses, n));
    return s;
}

// Skips entry 0, which belongs to no signal.
std::vector<std::string> names_of(const sim_model& m) {
    return {m.signal_names.begin() + 1, m.signal_names.end()};
}

TEST_F(plafuse_test, lays_each_term_out_as_input_pairs_then_outputs) {
    const struct {
        const char* what;
        std::string ilb, ob, terms, fuses;
    } cases[] = {
        {"one input, one output, term '1 1'", "a", "y", "1 1\n", "101"},
        {"'0' connects the complement, '-' neither", "a b", "y z", "0- 1~\n-1 ~1\n",
         "010010"
         "001001"},
        // The reader keeps '4' as an ON-set mark; it drives the output.
        {"'4' drives the output like '1'", "a", "y z", "1 41\n", "1011"},
        {"a term of only '-' connects no column", "a b", "y", "-- 1\n", "00001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pla_handle p = read(pla_text("", c.ilb, c.ob, c.terms));
        sim_model m;
        pla_set_counts(m, *p);
        pla_build_fuses(m, *p);
        EXPECT_EQ(fuses_of(m), c.fuses);
    }
}

TEST_F(plafuse_test, an_output_plane_built_in_memory_may_hold_4) {
    pla_handle p = read(pla_text("", "a", "y", "1 1\n"));
    // Writing the plane directly bypasses the reader, so the '4' reaches pla_build_fuses as it
    // stands.
    p->out_plane[0] = "4";
    sim_model m;
    pla_set_counts(m, *p);
    pla_build_fuses(m, *p);
    EXPECT_EQ(fuses_of(m), "101");
}

TEST_F(plafuse_test, names_inputs_with_and_outputs_without_register_extensions) {
    pla_handle p =
        read(pla_text("", "q.Q q.FB c", "x.D x.OE y.T y.C z.X1 z.X2 w.J w.K v.S v.STATE u.REG",
                      "--- 11111111111\n"));
    sim_model m;
    pla_set_counts(m, *p);
    pla_build_fuses(m, *p);
    // Three inputs and eleven outputs make fourteen names. Both v.S and v.STATE come out as "v",
    // since a register extension is dropped even when that leaves two equal names.
    const std::vector<std::string> expected{"q.Q", "q.FB", "c", "x",   "x.OE", "y", "y.C",
                                            "z",   "z_X",  "w", "w.K", "v",    "v", "u"};
    EXPECT_EQ(names_of(m), expected);
    EXPECT_EQ(m.device_pin_names, m.signal_names);
    EXPECT_EQ(m.signal_names[0], " ");
    EXPECT_EQ(m.signal_count, 14);
    EXPECT_EQ(m.device_pin_count, 14);
    EXPECT_EQ(m.compared_count, 14);
    EXPECT_EQ(m.part_name, "PLA");
}

TEST_F(plafuse_test, the_title_is_the_header_text_and_a_fuse_file_is_ignored) {
    const std::string title(450, 't');
    pla_handle p =
        read(pla_text("", "a", "y", "1 1\n", "#$ TITLE " + title + "\n#$ FUSEFILE d.fus\n"));
    sim_model m;
    // The title cut and the warning both come from the counts step, so no fuses are built here.
    pla_set_counts(m, *p);
    EXPECT_EQ(m.header_text, std::string(pla_header_max, 't'));
    EXPECT_EQ(console_text(), "Warning 6068: FUSEFILE 'd.fus' ignored.\n");
}

TEST_F(plafuse_test, refuses_only_fuses_beyond_their_numbers) {
    // 2 x 200 + 100 fuses a row: 1049 rows need 65564 bytes, more than the
    // DOS block; the store takes them. 2^31 fuses and more cannot be numbered.
    std::string ilb, ob;
    for (int i = 0; i < 200; ++i) ilb += (i ? " i" : "i") + std::to_string(i);
    for (int k = 0; k < 100; ++k) ob += (k ? " o" : "o") + std::to_string(k);
    pla_handle p = read(pla_text("", ilb, ob, ""));
    // The term count and both planes are set together, because the fill loop reads one row of each
    // plane for every term.
    p->terms = 1049;
    p->in_plane.assign(1049, std::string(200, '-'));
    p->out_plane.assign(1049, std::string(100, '~'));
    sim_model m;
    pla_set_counts(m, *p);
    pla_build_fuses(m, *p);
    EXPECT_EQ(m.fuses.fuse_count, 1049 * 500);
    // The planes still hold only 1049 rows. The size check must therefore stop the build before
    // the fill loop reads any row.
    p->terms = 4294968;  // 500 fuses a row: above 2^31 - 1
    // The exit check matches its pattern against the child's standard error, so the message has to
    // go there.
    pla_testing::messages_to_stderr();
    EXPECT_EXIT(pla_build_fuses(m, *p), testing::ExitedWithCode(2),
                "Fatal Error 6072: PLA is too large");
}

}  // namespace
