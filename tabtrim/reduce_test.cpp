// Tests of the strategies: the command lines each one gives crelo1 (shown
// by a stand-in that records them), the runner's failures, the working
// files, and the D/T steps.
#include "reduce.h"

#include <csignal>
#include <thread>

#include "msg.h"
#include "pla_testing.h"
#include "tabtrim.h"
#include "test_support.h"
#include "workfile.h"

using namespace tabtrim_testing;

namespace {

using lines = std::vector<std::string>;

// A module with a D flip-flop q and a combinational output y.
std::string module_text(const std::string& records = "") {
    // `records` is placed between two record lines, so each line in it must end with its own
    // newline. The input q has no extension, so there is no .Q/.FB pair to fold and crelo1 gets a
    // copy under the module's own name.
    return "#$ MODULE m\n" + records +
           "#$ PINS 4 a:1 b:2 q+:14 y:15\n.i 3\n.o 2\n.ilb a b q\n.ob q.D y\n.p 3\n11- 10\n0-1 "
           "10\n1-1 01\n.e\n";
}

// Has the same inputs and outputs as module_text, so the two can be merged; its single term lists
// only OFF marks.
constexpr const char* aux_text =
    "#$ MODULE m\n.i 3\n.o 2\n.ilb a b q\n.ob q.D y\n.type fr\n.p 1\n000 00\n.e\n";

// A module testing q through its register (.Q) and its pin (.FB).
constexpr const char* feedback_text =
    "#$ PINS 3 a:1 q+:14 y:15\n.i 3\n.o 2\n.ilb a q.Q q.FB\n.ob q.D y\n.p 2\n11- 10\n0-1 01\n.e\n";

// Runs the whole program for each case, so the table covers the choice of strategy from switches
// and device records as well as the argument lists built in reduce.cpp.
TEST(strategies, give_crelo1_the_arguments_of_each_strategy) {
    // With no -reduce switch the device decides: F100 leads to the group strategy, fpga3 and
    // P22V10 to by-pin. With "exact", -S1 stands right after the first option, and -silent stands
    // right before the file. When an auxiliary PLA is merged first, the strategy itself runs on
    // tabtrim.tt1 and no longer on the user's file name, while the result keeps the user's name.
    const struct {
        const char* what;
        lines args;
        std::string records;  // extra "#$" lines of m.tt1
        lines calls;
        const char* result;  // the file left as the result
    } cases[] = {
        {"no device: by pin, choose", {"m"}, "", {"-Dsofr -ofr m.tt1"}, "m.tt2"},
        {"an FPLA: group, fixed", {"m"}, "#$ DEVICE F100\n", {"-DPLA m.tt1"}, "m.tt2"},
        {"an FPGA: by pin, choose", {"m"}, "#$ DEVICE fpga3\n", {"-Dsofr -ofr m.tt1"}, "m.tt2"},
        {"another device: by pin, choose",
         {"m"},
         "#$ DEVICE P22V10\n",
         {"-Dsofr -ofr m.tt1"},
         "m.tt2"},
        {"group fixed", {"m", "-reduce", "group", "fixed"}, "", {"-DPLA m.tt1"}, "m.tt2"},
        {"group fixed exact",
         {"m", "-red", "group", "fixed", "exact"},
         "",
         {"-DPLA -S1 m.tt1"},
         "m.tt2"},
        {"group choose", {"m", "-reduce", "group", "choose"}, "", {"-Dopo m.tt1"}, "m.tt2"},
        {"group choose exact",
         {"m", "-reduce", "group", "choose", "exact"},
         "",
         {"-Dopo -S1 m.tt1"},
         "m.tt2"},
        {"bypin fixed", {"m", "-reduce", "bypin", "fixed"}, "", {"-Dsof m.tt1"}, "m.tt2"},
        {"bypin fixed exact",
         {"m", "-reduce", "BYPIN", "FIXED", "EXACT"},
         "",
         {"-Dsof -S1 m.tt1"},
         "m.tt2"},
        {"bypin choose", {"m", "-reduce", "bypin", "choose"}, "", {"-Dsofr -ofr m.tt1"}, "m.tt2"},
        {"bypin choose exact", {"m", "-reduce", "exact"}, "", {"-Dsofr -S1 -ofr m.tt1"}, "m.tt2"},
        {"a later keyword wins",
         {"m", "-reduce", "group", "bypin", "fixed"},
         "",
         {"-Dsof m.tt1"},
         "m.tt2"},
        {"default changes nothing",
         {"m", "-reduce", "default"},
         "",
         {"-Dsofr -ofr m.tt1"},
         "m.tt2"},
        {"none wins over dt", {"m", "-reduce", "dt", "none"}, "", {}, "m.tt2"},
        {"dt",
         {"m", "-reduce", "dt"},
         "",
         {"-Dsofr -ofr m.tt1", "-Dsof -epos ton$$.tt1", "-Dsof -epos toff$$.tt1",
          "-Dsofr -ofr both$$.tt1"},
         "m.tt2"},
        {"silent goes before the file",
         {"m", "-silent", "-reduce", "group", "fixed"},
         "",
         {"-DPLA -silent m.tt1"},
         "m.tt2"},
        {"silent, exact",
         {"m", "-silent", "-reduce", "group", "exact"},
         "#$ DEVICE F1\n",
         {"-DPLA -S1 -silent m.tt1"},
         "m.tt2"},
        {"blif", {"m", "-blif"}, "", {"-Dsof -oblif m.tt1"}, "m.bl1"},
        {"blif with an auxiliary PLA",
         {"m", "-blif"},
         "#$ AUXPLA a.tt0\n",
         {"-Dsof -oblif m.tt1", "-Dsof -oblif a.tt0"},
         "a.bl0"},
        {"an auxiliary PLA: its OFF-sets first",
         {"m", "-reduce", "group", "fixed"},
         "#$ AUXPLA a.tt0\n",
         {"-Decho -ofr m.tt1", "-DPLA tabtrim.tt1"},
         "m.tt2"},
        {"an auxiliary PLA and state bits: its don't cares first",
         {"m", "-reduce", "group", "fixed"},
         "#$ AUXPLA a.tt0\n#$ STATEBITS 1 q\n",
         {"-Ddcs -ofd a.tt0", "-Dsof -ofr tabtrim.tt1", "-DPLA tabtrim.tt1"},
         "m.tt2"},
        {"another output name",
         {"m", "-o", "x", "-reduce", "group", "fixed"},
         "",
         {"-DPLA m.tt1"},
         "x.tt2"},
        {"input m.tt3 gives m.tt4",
         {"m.tt3", "-reduce", "bypin", "fixed"},
         "",
         {"-Dsof m.tt3"},
         "m.tt4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s("args");
        // A first argument without a dot is a module name and stands for its ".tt1" file; one with
        // a dot is the file itself.
        const std::string input =
            c.args[0].find('.') == std::string::npos ? c.args[0] + ".tt1" : c.args[0];
        write_scrambled(s.work(input), module_text(c.records));
        // Written in every case, though only the cases with an AUXPLA record name it.
        write_scrambled(s.work("a.tt0"), aux_text);
        run_result r = s.tabtrim(c.args);
        EXPECT_EQ(r.code, 0) << r.out;
        // Compares the whole list in order, so an extra or missing run fails as well; for "none"
        // the list must be empty.
        EXPECT_EQ(s.calls(), c.calls);
        EXPECT_TRUE(fs::exists(s.work(c.result))) << r.out;
        // Nothing is left of the working files.
        EXPECT_EQ(entries(s.path("tmp")), lines{});
    }
}

// In the first term q.Q is 1 and the pin is buffered, so q.FB becomes 1 and the inputs "11-" turn
// into "11" once the .Q column is gone. The input is no longer the user's text, which is why
// crelo1 must be given tabtrim.tt1.
TEST(strategies, a_folded_input_is_minimised_as_the_working_pla) {
    scratch s("fold");
    write_scrambled(s.work("m.tt1"), feedback_text);
    run_result r = s.tabtrim({"m", "-reduce", "group", "fixed"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Merging .Q and .FB feedbacks for 'm.tt1'...\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(s.calls(), lines{"-DPLA tabtrim.tt1"});
    pla_handle out = read_pla(s.work("m.tt2"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->inputs, 2);  // q.Q folded into q.FB
}

// The blank before the newline belongs to the expected text: run_minimiser puts one after every
// word.
TEST(strategies, echo_prints_every_command_line) {
    scratch s("echo");
    write_scrambled(s.work("m.tt1"), module_text());
    run_result r = s.tabtrim({"m", "--a"});
    EXPECT_NE(r.out.find("Choose ByPin Reduction\ncrelo1 -Dsofr -ofr m.tt1 \n"), std::string::npos)
        << r.out;
}

// Each text spans adjacent lines, so anything printed between a step and its result makes the case
// fail.
TEST(strategies, report_each_step_and_the_result) {
    const struct {
        lines args;
        const char* text;
    } cases[] = {
        {{"m", "-reduce", "none"}, "No Reduction\nResults in 'm.tt2'.\n"},
        {{"m", "-reduce", "group", "fixed"}, "Group Reduction...\nGroup results in 'm.tt2'.\n"},
        {{"m", "-reduce", "group", "choose", "exact"},
         "Choose Group Reduction (Exact)...\nGroup results in 'm.tt2'.\n"},
        {{"m", "-reduce", "bypin", "fixed", "exact"},
         "ByPin Reduction (Exact)...\nCompressing PLA...\nON-SET results in 'm.tt2'.\n"},
        {{"m", "-o", "x.pla"},
         "Choose ByPin Reduction\nCompressing PLA...\nTABTRIM results in 'x.pla'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        scratch s("report");
        write_scrambled(s.work("m.tt1"), module_text());
        run_result r = s.tabtrim(c.args);
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        // The time is part of the expected text, so a run slow enough to count a second fails
        // here.
        EXPECT_NE(r.out.find("\nTABTRIM complete.  Time: 0 seconds\n"), std::string::npos) << r.out;
    }
}

// A result that cannot be written is reported under the user's name
// before anything claims it (issue 40: "Group results in" used to come
// first, then the working file's rename failed).
TEST(strategies, an_output_that_cannot_be_written_fails_before_its_result_line) {
    // The numbers tell which write failed. The two by-pin strategies share 2017 because both end
    // in compress_to_output.
    const struct {
        lines reduce;
        const char* message;
    } cases[] = {
        {{"none"}, "Fatal Error 2010: Can't open output file 'missing/x.tt2'.\n"},
        {{"group", "fixed"}, "Fatal Error 2041: Can't open output file 'missing/x.tt2'.\n"},
        {{"group", "choose"}, "Fatal Error 2014: Can't open output file 'missing/x.tt2'.\n"},
        {{"bypin", "fixed"}, "Fatal Error 2017: Can't open output file 'missing/x.tt2'.\n"},
        {{"bypin", "choose"}, "Fatal Error 2017: Can't open output file 'missing/x.tt2'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        scratch s("unwritable");
        write_scrambled(s.work("m.tt1"), module_text());
        // The directory "missing" is never created, so the output cannot be opened whatever the
        // strategy.
        lines args{"m", "-o", "missing/x.tt2", "-reduce"};
        args.insert(args.end(), c.reduce.begin(), c.reduce.end());
        run_result r = s.tabtrim(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // Both spellings are needed: reduce_none prints "Results in", the other strategies
        // "results in".
        EXPECT_EQ(r.out.find("results in"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Results in"), std::string::npos) << r.out;
        EXPECT_EQ(entries(s.path("work")), lines{"m.tt1"});
        EXPECT_EQ(entries(s.path("tmp")), lines{});
    }
}

// An output of a minimiser's result in negative phase ("#.phase" 0) is its
// complement: the result is put back as the output, the phase dropped.
TEST(settle_phase, turns_an_output_back_by_its_polarity_or_its_two_sets) {
    // In the first case both marks turn, w to "w-" and "x-" to x, while the rows stay as they are.
    // In the fr case phase "01" makes only w negative, so its column is exchanged, "11" to "01"
    // and "00" to "10", and no polarity changes.
    const struct {
        const char* what;
        const char* text;
        const char* outputs;  // the .ob names with their polarity marks
        lines rows;
    } cases[] = {
        {"an ON-set: the polarity turns",
         ".i 1\n.o 2\n.ob w x-\n#.phase 00\n.p 1\n1 11\n.e\n",
         "w- x",
         {"1 11"}},
        {"no names: named to carry it",
         ".i 1\n.o 2\n#.phase 01\n.p 1\n1 11\n.e\n",
         "out0- out1",
         {"1 11"}},
        {"both sets: they change places",
         ".i 1\n.o 2\n.type fr\n.ob w x\n#.phase 01\n.p 2\n1 11\n0 00\n.e\n",
         "w x",
         {"1 01", "0 10"}},
        {"every output positive: nothing changes",
         ".i 1\n.o 1\n.ob w\n#.phase 1\n.p 1\n1 1\n.e\n",
         "w",
         {"1 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pla_testing::temp_file f = pla_testing::scrambled(c.text);
        pla_handle p = pla_read(f.get(), "r.tt2");
        settle_phase(*p);
        // Holds for every case, the all-positive one included: the phase string must be gone even
        // when nothing had to turn.
        EXPECT_FALSE(p->hash_phase);
        std::string names;
        // Only a minus mark is shown, so a plus mark and no mark look the same in this comparison.
        for (const pla_signal& o : *p->out_signals)
            names += (names.empty() ? "" : " ") + o.name + (o.polarity == pla_pol_minus ? "-" : "");
        EXPECT_EQ(names, c.outputs);
        EXPECT_EQ(rows_of(*p), c.rows);
    }
}

TEST(run_minimiser, a_failed_crelo1_is_fatal_and_leaves_no_output) {
    scratch s("fails");
    write_scrambled(s.work("m.tt1"), module_text());
    run_result r = s.tabtrim({"m"}, {"CRELO1_EXIT=3"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("Fatal Error 0205: Program 'crelo1' returned error code 3.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(entries(s.path("work")), lines{"m.tt1"});
    EXPECT_EQ(entries(s.path("tmp")), lines{});
}

TEST(run_minimiser, crelo1_is_found_along_path_when_not_beside_tabtrim) {
    scratch s("path", false);
    write_scrambled(s.work("m.tt1"), module_text());
    run_result r = s.tabtrim({"m"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(s.calls(), lines{"-Dsofr -ofr m.tt1"});
    // Nowhere to be found.
    fs::remove(s.path("path/crelo1"));
    r = s.tabtrim({"m"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("Fatal Error 0205: Program 'crelo1' was not found.\n"), std::string::npos)
        << r.out;
}

TEST(working_files, cannot_meet_the_design_s_files) {
    // A module named like a working file keeps its input, and gets its result.
    scratch s("names");
    // tabtrim.tt1 is also the name of the working PLA that the fold writes, so this run would
    // overwrite its own input if working files were made beside it.
    write_scrambled(s.work("tabtrim.tt1"), feedback_text);
    run_result r = s.tabtrim({"tabtrim", "-reduce", "group", "fixed"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(entries(s.path("work")), (lines{"tabtrim.tt1", "tabtrim.tt2"}));
    ASSERT_TRUE(read_pla(s.work("tabtrim.tt1")));
    // The working PLA has two inputs after the fold, so three inputs show that the user's file was
    // not replaced by it.
    EXPECT_EQ(read_pla(s.work("tabtrim.tt1"))->inputs, 3);  // the input, unfolded
}

TEST(working_files, another_output_leaves_the_default_one_alone) {
    scratch s("other");
    write_scrambled(s.work("m.tt1"), module_text("#$ AUXPLA a.tt0\n"));
    write_scrambled(s.work("a.tt0"), aux_text);
    // m.tt2 is the name crelo1 gives its output for m.tt1. The marker text survives only if crelo1
    // writes in the working directory and nothing but the requested x.tt2 is brought back.
    std::ofstream(s.work("m.tt2")) << "mine";
    run_result r = s.tabtrim({"m", "-o", "x", "-reduce", "group", "fixed"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read_text(s.work("m.tt2")), "mine");
    EXPECT_EQ(entries(s.path("work")), (lines{"a.tt0", "m.tt1", "m.tt2", "x.tt2"}));
}

TEST(working_files, an_output_that_is_a_special_file_is_written_into_it) {
    // The output names /dev/null through a link: the result goes there and
    // the link stays, whether crelo1's file is the result or it is written.
    for (const char* strategy : {"fixed", "none"}) {
        SCOPED_TRACE(strategy);
        scratch s(std::string("special_") + strategy);
        write_scrambled(s.work("m.tt1"), module_text());
        fs::create_symlink("/dev/null", s.work("null.tt2"));
        // The two words take different routes to the output: "group fixed" hands over crelo1's
        // file through keep_output_file, whereas "group none" means no reduction and writes a
        // record through keep_output_pla.
        run_result r = s.tabtrim({"m", "-o", "null.tt2", "-reduce", "group", strategy});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(fs::is_symlink(s.work("null.tt2")));
    }
}

TEST(working_files, the_dont_cares_are_read_from_crelo1_s_file) {
    // The auxiliary PLA is named apart from the input; a stale m.dcs beside
    // the input is neither read nor removed.
    scratch s("dcs");
    // The STATEBITS record is what brings the don't-care step into the run. Its file is named
    // after the auxiliary PLA, aux.tt0 giving aux.dcs, and the name in the merge message shows
    // which file was read.
    write_scrambled(s.work("m.tt1"), module_text("#$ AUXPLA aux.tt0\n#$ STATEBITS 1 q\n"));
    write_scrambled(s.work("aux.tt0"), aux_text);
    std::ofstream(s.work("m.dcs")) << "stale";
    run_result r = s.tabtrim({"m", "-reduce", "group", "fixed"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Merging 'm.tt1' and 'aux.dcs'.\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_text(s.work("m.dcs")), "stale");
    EXPECT_EQ(entries(s.path("work")), (lines{"aux.tt0", "m.dcs", "m.tt1", "m.tt2"}));
}

// The default result is M.tt2 with a small extension, although crelo1's own rule turns M.TT1 into
// M.TT2 in the working directory. The result must be fetched under crelo1's name and stored under
// tabtrim's.
TEST(working_files, an_upper_case_input_gets_its_result) {
    scratch s("upper");
    write_scrambled(s.work("M.TT1"), module_text());
    run_result r = s.tabtrim({"M.TT1", "-reduce", "group", "fixed"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(s.calls(), lines{"-DPLA M.TT1"});
    EXPECT_EQ(entries(s.path("work")), (lines{"M.TT1", "M.tt2"}));
    // M.TT1 and m.tt1 are two files here: one may be the other's output.
    r = s.tabtrim({"M.TT1", "-o", "m.tt1", "-reduce", "group", "fixed"});
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(working_files, go_when_a_signal_ends_the_run) {
    scratch s("signal");
    write_scrambled(s.work("m.tt1"), module_text());
    run_result r = s.tabtrim_with({"m"}, {"CRELO1_SLEEP=30"}, [&](pid_t pid) {
        // Once crelo1 has started, the working directory exists.
        for (int i = 0; i < 500 && !fs::exists(s.path("log")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, SIGTERM);
    });
    // The run must end by the signal itself and not by an ordinary exit, and still have removed
    // its working directory.
    EXPECT_EQ(r.signal, SIGTERM) << r.out;
    EXPECT_EQ(entries(s.path("tmp")), lines{});
    EXPECT_EQ(entries(s.path("work")), lines{"m.tt1"});
}

// The check sits in dt_convert, which reads the minimised file, so the first crelo1 run is always
// made. Exactly one recorded call shows that the program stopped before the partial reductions.
TEST(dt, a_design_without_d_or_t_flip_flops_stops_after_the_first_run) {
    scratch s("nodt");
    write_scrambled(s.work("m.tt1"), ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n");
    run_result r = s.tabtrim({"m", "-reduce", "dt"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("Fatal Error 2027: Design must use D or T flip flops\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(s.calls(), lines{"-Dsofr -ofr m.tt1"});
    EXPECT_EQ(entries(s.path("work")), lines{"m.tt1"});
    EXPECT_EQ(entries(s.path("tmp")), lines{});
}

// ---- The D/T steps on records ------------------------------------------------

using dt_steps = pla_testing::pla_fixture;

// With mark '1' the outputs "0-" hold nothing to keep and the third term goes; with mark '0' the
// same term becomes "1~". A '-' is kept in neither case.
TEST_F(dt_steps, keep_phase_keeps_one_set_as_the_on_set) {
    const char* text = ".i 2\n.o 2\n.type fr\n.p 3\n11 10\n00 01\n01 0-\n.e\n";
    pla_handle on = read_plain(text);
    keep_phase(*on, '1');
    EXPECT_EQ(rows_of(*on), (lines{"11 1~", "00 ~1"}));
    pla_handle off = read_plain(text);
    keep_phase(*off, '0');
    EXPECT_EQ(rows_of(*off), (lines{"11 ~1", "00 1~", "01 1~"}));
    EXPECT_EQ(off->type, pla_type_f);
}

// y is neither D nor T, so r, the third output of the source, moves to column 1. The polarity of
// the output record, from "r.T-", and that of the pin record, from "r+", are separate values, and
// the minus of the output must be the one copied.
TEST_F(dt_steps, feedback_pla_has_one_term_per_flip_flop) {
    pla_handle p = read_plain(
        "#$ PINS 2 q-:14 r+:15\n#$ NODES 1 n:30\n.i 1\n.o 3\n.ilb a\n.ob q.D y r.T-\n.p 1\n1 "
        "111\n.e\n");
    pla_handle f = ff_feedback_pla(*p, '0');
    ASSERT_TRUE(f);
    EXPECT_EQ(f->inputs, 2);
    EXPECT_EQ((*f->in_signals)[1].name, "r");
    EXPECT_EQ((*f->in_signals)[1].ext, pla_ext_q);
    EXPECT_EQ((*f->out_signals)[1].ext, pla_ext_t);
    EXPECT_EQ((*f->out_signals)[1].polarity, pla_pol_minus);
    EXPECT_EQ(rows_of(*f), (lines{"0- 1~", "-0 ~1"}));
    EXPECT_EQ(f->pin_signals[0].polarity, pla_pol_minus);
    EXPECT_EQ(f->node_signals[0].pin, 30);
    pla_handle none = read_plain(".i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n");
    EXPECT_FALSE(ff_feedback_pla(*none, '1'));
}

// Term counts of base against converted: q has 1 and 1, r has 2 and 1, y has 3 and 1. So y is
// refused although its converted form is shorter, because only D and T outputs may change.
TEST_F(dt_steps, the_converted_form_must_need_strictly_fewer_terms) {
    pla_handle base = read_plain(".i 1\n.o 3\n.ob q.D r.T y\n.p 3\n1 111\n0 011\n- 001\n.e\n");
    pla_handle conv = read_plain(".i 1\n.o 3\n.ob q.T r.D y\n.p 2\n1 11~\n0 ~~1\n.e\n");
    EXPECT_EQ(dt_converted_better(*base, *conv, 0), 0);  // a tie keeps the base
    EXPECT_EQ(dt_converted_better(*base, *conv, 1), 1);  // 1 term against 2
    EXPECT_EQ(dt_converted_better(*base, *conv, 2), 0);  // not a flip-flop
}

// For a PLA result the digit of the extension goes up by one and the letters keep their case, so
// "TT3" gives "TT4". A BLIF name keeps the digit but has a small "bl" even after "TT0". Dots in
// directory names are not taken for an extension: "a.b/m" has none, so ".dcs" is appended. An
// extension without the numbered form, as in m.pla, gives ".out".
TEST(minimiser_output_name, follows_crelo1_s_rule) {
    const struct {
        const char* in;
        minimiser_output_kind kind;
        const char* out;
    } cases[] = {
        {"m.tt1", minimiser_output_kind::pla, "m.tt2"},
        {"M.TT3", minimiser_output_kind::pla, "M.TT4"},
        {"m.tt1", minimiser_output_kind::blif, "m.bl1"},
        {"M.TT0", minimiser_output_kind::blif, "M.bl0"},
        {"a/b.c/m.tt0", minimiser_output_kind::dont_cares, "a/b.c/m.dcs"},
        {"a.b/m", minimiser_output_kind::dont_cares, "a.b/m.dcs"},
        {"m.pla", minimiser_output_kind::pla, "m.out"},
        {"./-m.tt1", minimiser_output_kind::pla, "./-m.tt2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(minimiser_output_name(c.in, c.kind), c.out);
    }
}

}  // namespace
