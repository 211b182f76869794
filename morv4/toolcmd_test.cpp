/*
 * Checks the option builders and the run steps by the exact words they give, with design names
 * such as cnt standing where the flow puts them. The builder tests change option records and
 * compare the returned vector, while the step tests call toolcmd_run_step or run_target_forced and
 * look at what the fixture recorded. A run leaves its vector in runs_ and its mode in modes_, and
 * codes_ sets the result a named tool answers. Steps read files, dates and option texts, so each
 * test must put these in place before its call. Records pile up over several calls, so tests clear
 * runs_ before counting again.
 */
#include "toolcmd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "flow_testing.h"
#include "invoke.h"
#include "kitform.h"
#include "pathfile.h"

namespace {

using toolcmd_test = flow_test;

// Puts a bar between words so that the word boundaries show in the comparison: a file name with a
// space stays in one piece, as in "tfile=my times.txt", while two separate words would read
// "my|times.txt". An empty list gives an empty string.
std::string joined(const strlist& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : "|") + w;
    return out;
}

// Pins the defaults that the option cases below start from. Even untouched options give some
// words: a brief trace with the design's vectors, a log for the fitter and an output list for the
// selector.
TEST_F(toolcmd_test, the_initial_option_states_give_the_plain_command_lines) {
    EXPECT_EQ(joined(compile_options()), "");
    EXPECT_EQ(joined(listing_option()), "");
    EXPECT_EQ(joined(optimiser_options()), "");
    EXPECT_EQ(joined(simulation_options()), "-trace|brief|-ive|cnt.tmv");
    EXPECT_EQ(joined(fitter_options()), "-log|cnt.fit");
    EXPECT_EQ(joined(fit_list_options()), "-idev|cnt.sel|-log|cnt.fit");
    EXPECT_EQ(joined(fusemap_options()), "");
    EXPECT_EQ(joined(fpga_options()), "");
    EXPECT_EQ(joined(translate_command()), "tabspell|cnt.tt2|-lan|vrx");
    EXPECT_EQ(joined(selector_options()), "-o|cnt.sel");
}

// One option change (on top of the initial states) and the words it gives.
TEST_F(toolcmd_test, option_states_give_their_words) {
    // Each row is one case: its name for the failure trace, the change to the options, the builder
    // to call and the joined words expected.
    const struct {
        const char* name;
        std::function<void()> set;
        std::function<strlist()> build;
        const char* words;
    } cases[] = {
        {"listing", [] { check("CLStn", true); }, compile_options, "-list"},
        {"expanded_listing_with_arguments_and_retain",
         [] {
             // Expansion alone brings in "-list" too, although CLStn is never set. The arguments
             // are free words, so " 4  wide " loses its outer and doubled spaces and gives the two
             // words 4 and wide.
             check("CLExp", true);
             option("CArgs").text = " 4  wide ";
             check("CRtan", true);
         },
         compile_options, "-list|expand|-args|4|wide|-retain"},
        {"listing_step_expanded", [] { check("CLExp", true); }, listing_option, "expand"},
        {"no_reduction_alone",
         [] {
             // No reduction overrides the rest: OExct is set as well, yet "exact" must not appear.
             check("ONone", true);
             check("OExct", true);
         },
         optimiser_options, "-reduce|none"},
        {"fixed_group", [] { check("ODflt", false), check("OGrFx", true); }, optimiser_options,
         "-red|fixed|group"},
        {"dt_exact", [] { check("ODflt", false), check("OExct", true); }, optimiser_options,
         "-red|dt|exact"},
        {"default_exact", [] { check("OExct", true); }, optimiser_options, "-red|exact"},
        {"no_trace_alone",
         [] {
             // With tracing off, the watched signal A and the break at 2 are both dropped, and so
             // is the "-ive" pair of the default line.
             check("SmNTr", true);
             option("SmWat").text = "A";
             option("Sm1st").text = "2";
         },
         simulation_options, "-trace|none"},
        {"wave_ascii_clock_signals_and_start_values",
         [] {
             // Each choice is moved by clearing one button and setting another. The signals
             // "A,B,C" come out as three words, so commas separate them as well, and clearing
             // SmTMV removes "-ive" and its file.
             check("SmTbl", false), check("SmAsc", true);
             check("SmBrf", false), check("SmClk", true);
             option("SmWat").text = "A,B,C";
             check("SmPw1", true), check("SmX1_", true), check("SmZ0_", true);
             check("SmTMV", false);
         },
         simulation_options, "-trace|wave|ascii|clock|-signal|A|B|C|-ini|1|-X|1|-Z|0"},
        {"break_at_the_last_vector_only", [] { option("SmLst").text = "20"; }, simulation_options,
         "-trace|brief|-ive|cnt.tmv|-bre|1|20"},
        {"break_from_the_first_vector_only", [] { option("Sm1st").text = " 5 "; },
         simulation_options, "-trace|brief|-ive|cnt.tmv|-bre|5"},
        {"fitter_device_and_strategy",
         [] {
             // The two texts are treated differently: the strategy "slow path" is split into two
             // words, but the times file keeps its space because it names one file.
             option("FDevc").text = "P22V10";
             check("FAtmt", false), check("FKeep", true);
             option("FStra").text = "slow path";
             check("FOpQk", true), check("FOpNn", false), check("FOpSp", true);
             check("FLoop", true), check("FEqn_", true);
             option("FDlMx").text = "5";
             option("FTmFl").text = "my times.txt";
         },
         fitter_options,
         "-dev|P22V10|-pre|keep|-strategy|slow|path|noquick|speed|loops|eqn|dmax=5|tfile=my "
         "times.txt|-log|cnt.fit"},
        {"device_list_of_its_own_first_fit",
         [] {
             // A list named here replaces the design's cnt.sel and stays one word in spite of its
             // space. The log still takes the design's name.
             option("FList").text = "other list.sel";
             check("FStop", true);
         },
         fit_list_options, "-idev|other list.sel|-first|-log|cnt.fit"},
        {"all_four_switches_on_but_lock", [] { check("MLock", true); }, fusemap_options,
         "-con|lock"},
        {"all_four_switches_off",
         [] { check("MTurb", false), check("MMisr", false), check("MBlow", false); },
         fusemap_options, "-con|noturbo|nomiser|ptintact"},
        {"checksum_report_format_signature_and_directory",
         [] {
             // The signature "my sig" stays one word, and the directory "out" gains its closing
             // separator to become "out/".
             check("MFlCh", false), check("MDmCh", true);
             check("MBrDc", false), check("MFlDc", true), check("Mplcc", true);
             check("MXvl0", false), check("MXvl1", true);
             check("MDflt", false), check("MFm87", true);
             option("MUESg").text = "my sig";
             option("MDirJ").text = "out";
         },
         fusemap_options, "-che|dummy|-doc|long|plcc|-X|1|-for|87|-ues|my sig|-o|out/"},
        {"no_checksum_plcc",
         [] { check("MFlCh", false), check("MNoCh", true), check("Mplcc", true); }, fusemap_options,
         "-che|none|-doc|plcc"},
        {"fpga_all",
         [] {
             // Moves all four choices away from their defaults, which give no words at all, so
             // each one now has to show up in the line.
             check("GrLon", false), check("GrBrf", true);
             check("GrPw0", false), check("GrPw1", true);
             check("GrX0_", false), check("GrX1_", true);
             check("GrZ1_", false), check("GrZ0_", true);
         },
         fpga_options, "-doc|brief|-ini|1|-X|1|-Z|0"},
        {"translate_pds", [] { check("XlXPd", false), check("XlPds", true); }, translate_command,
         "tabspell|cnt.tt2|-lan|pds"},
        {"no_language", [] { check("XlXPd", false); }, translate_command, ""},
        {"selector_ranges_and_reports",
         [] {
             // Covers the forms a range text can take. "yes please" gives only its first word, ">
             // 5" and "<3" work with or without a space, and a bare 7 means exact. In "-4 - -1"
             // the middle dash separates the bounds and the other two are signs, hence range, neg
             // 4, neg 1. No report is named, so the log becomes cnt.chp.
             option("Sprld").text = "yes please";
             option("SPins").text = "> 5";
             option("SSped").text = "<3";
             option("SStup").text = "2-8";
             option("SHold").text = "7";
             option("SUsf1").text = "-4 - -1";
             option("SSort").text = "price pins";
         },
         selector_options,
         "-o|cnt.sel|-jam|yes|-pin|greater|5|-spe|less|3|-set|range|2|8|-hol|exact|7|-uf1|range|"
         "neg|4|neg|1|-sort|price|pins|-log|cnt.chp"},
        {"selector_report_and_database",
         [] {
             // A report name takes the place of the design's cnt.chp after "-log", and the
             // database adds its own pair at the end.
             option("SSort").text = "price";
             option("SRprt").text = "rep.txt";
             option("SDbas").text = "db.dbd";
         },
         selector_options, "-o|cnt.sel|-sort|price|-log|rep.txt|-dat|db.dbd"},
    };
    // The tables are reset before each change, so a case never inherits options from the one
    // before and the rows can be reordered freely.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        option_tables_reset();
        c.set();
        EXPECT_EQ(joined(c.build()), c.words);
    }
}

// With amd and lattice selected, "amd..." holds dots and "AMD Lattice" equals the selection apart
// from case, so both leave the selection in force. "intel" differs from the selected amd and wins.
// With nothing selected, " amd " is used without its spaces.
TEST(choice_value, the_typed_text_counts_unless_it_is_the_selection) {
    EXPECT_EQ(joined(choice_value({}, "")), "");
    EXPECT_EQ(joined(choice_value({}, " amd ")), "amd");
    EXPECT_EQ(joined(choice_value({"amd", "lattice"}, "")), "amd|lattice");
    EXPECT_EQ(joined(choice_value({"amd", "lattice"}, "amd...")), "amd|lattice");
    EXPECT_EQ(joined(choice_value({"amd", "lattice"}, "AMD Lattice")), "amd|lattice");
    EXPECT_EQ(joined(choice_value({"amd"}, "intel")), "intel");
}

// Gives the source, the module and the fuse map three different names, so a step that takes its
// name from the wrong one is caught: Morvc must get "my design.mrv", Tabtrim cnt.tt1 and Burnrun
// chip.jed.
TEST_F(toolcmd_test, each_step_runs_its_tool_with_the_design_names) {
    put("cnt.dmc", 0, 0, "#$ MODULE cnt\n#$ JEDECFILE chip\n");
    design_set(0, "my design.mrv");
    put("my design.dmc", 0, 0, "#$ MODULE cnt\n#$ JEDECFILE chip\n");
    dmc_refresh();
    // The simulations of the fuse map refuse to start without this file, so it has to exist before
    // the loop.
    put("chip.jed", 0);
    const struct {
        int id;
        const char* command;
        // A row that names no mode expects run_window; the equations row overrides it with
        // run_quiet.
        int mode = run_window;
    } cases[] = {
        {target_compile, "morvc|my design.mrv"},
        {target_syntax, "morvc|my design.mrv|-syntax"},
        {target_listing, "morvc|my design.mrv|-list"},
        {target_vectors, "morvc|my design.mrv|-vector"},
        {7, "lomnet|my design"},
        {target_optimise, "tabtrim|cnt.tt1"},
        {target_simulate_vectors, "tabrun|cnt.tt1|-trace|brief|-ive|cnt.tmv"},
        {target_simulate_tt2, "tabrun|cnt.tt2|-trace|brief|-ive|cnt.tmv"},
        {target_equations_2, "tabspell|cnt.tt2|-o|cnt.eq2|-sil", run_quiet},
        {target_selector_query, "chippick|-o|cnt.sel"},
        {target_simulate_fuse_map, "burnrun|chip.jed|-trace|brief|-ive|cnt.tmv"},
        {target_fpga_simulation, "gatewalk|chip.jed"},
        {target_translate, "tabspell|cnt.tt2|-lan|vrx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Both records are emptied for each row, so that index 0 is this step's run and a step
        // that starts a second program fails the count.
        runs_.clear();
        modes_.clear();
        EXPECT_EQ(toolcmd_run_step(c.id, 1), 0);
        ASSERT_EQ(runs_.size(), 1u);
        EXPECT_EQ(joined(runs_[0]), c.command);
        EXPECT_EQ(modes_[0], c.mode);
    }
    // Gatewalk and the translation ran after the fuse map simulation, yet neither replaces the
    // remembered id. The bare selector query earlier in the table left mode 0 and its list name in
    // FList.
    EXPECT_EQ(last_simulation_id(), target_simulate_fuse_map);
    EXPECT_EQ(selector_mode(), 0);
    EXPECT_EQ(option("FList").text, "cnt.sel");
    runs_.clear();
    // This step reports success without starting a program.
    EXPECT_EQ(toolcmd_run_step(target_fuse_map_only, 1), 0);
    EXPECT_TRUE(runs_.empty());
}

// Tabrun answers 1, so the target fails and the status line carries that step's title. Morvc comes
// first in the list because the update makes the predecessor before the simulation runs.
TEST_F(toolcmd_test, a_failed_simulation_fails_its_step) {
    codes_["tabrun"] = 1;
    EXPECT_FALSE(run_target_forced(target_simulate_tt1));
    EXPECT_EQ(status(), "Error occured during Tabrun.  Use View-Error.  Esc to edit.");
    EXPECT_EQ(programs(), (std::vector<std::string>{"morvc", "tabrun"}));
}

// The file is looked for before the tool is started: both steps answer 1 with nothing recorded,
// and the message names cnt.jed after the module.
TEST_F(toolcmd_test, a_missing_fuse_map_is_shown_and_simulates_nothing) {
    EXPECT_EQ(toolcmd_run_step(target_simulate_fuse_map, 1), 1);
    EXPECT_NE(keys_.last_screen().find("Couldn't find JEDEC file \"cnt.jed\"."), std::string::npos);
    EXPECT_EQ(toolcmd_run_step(target_fpga_simulation, 1), 1);
    EXPECT_TRUE(runs_.empty());
}

// Follows three runs with the truth tables dated 1. The first fails and leaves the dates alone.
// The second succeeds, but the checksum went from 77 to 78, so the old tables must keep looking
// old. The third finds 78 both times and renews the dates, which spares a rebuild. A missing
// cnt.tt3 is not created by this.
TEST_F(toolcmd_test, the_vectors_step_touches_the_plas_after_a_success_with_the_logic_unchanged) {
    put("cnt.dmc", 0, 0, "#$ MODULE cnt\n#$ CHECKSUM 77\n");
    design_set(0, "cnt.mrv");
    for (const char* f : {"cnt.tt1", "cnt.tt2"}) put(f, 1);
    codes_["morvc"] = 1;
    EXPECT_EQ(toolcmd_run_step(target_vectors, 1), 1);
    EXPECT_EQ(mtime("cnt.tt1"), 1);
    codes_["morvc"] = 0;
    put("cnt.dmc", 0, 0, "#$ MODULE cnt\n#$ CHECKSUM 78\n");  // the logic changed
    EXPECT_EQ(toolcmd_run_step(target_vectors, 1), 0);
    EXPECT_EQ(mtime("cnt.tt1"), 1);
    EXPECT_EQ(toolcmd_run_step(target_vectors, 1), 0);  // 78 again: unchanged
    EXPECT_GT(mtime("cnt.tt1"), 1000);
    EXPECT_GT(mtime("cnt.tt2"), 1000);
    EXPECT_FALSE(file_exists("cnt.tt3"));
}

// Pins assigned in the source make the fitter needless within an update (flag 0), but asking for
// the target itself (flag 1) still runs it. No "-dev" is given, as the device comes from the
// source. Setting DAFit makes the update run it too.
TEST_F(toolcmd_test, the_fitter_is_skipped_for_assigned_pins_within_an_update) {
    put("cnt.dmc", 0, 0, "#$ MODULE cnt\n#$ DEVICE 'P16R8' ASSIGNED\n");
    design_set(0, "cnt.mrv");
    EXPECT_EQ(toolcmd_run_step(target_fit, 0), 0);
    EXPECT_TRUE(runs_.empty());
    EXPECT_EQ(toolcmd_run_step(target_fit, 1), 0);
    EXPECT_EQ(joined(runs_.at(0)), "tessera|cnt.tt2|-log|cnt.fit");
    runs_.clear();
    check("DAFit", true);
    EXPECT_EQ(toolcmd_run_step(target_fit, 0), 0);
    EXPECT_EQ(runs_.size(), 1u);
}

// Neither the source nor FDevc names a device at first, so the step stops with a message before
// any run. Filling in FDevc is enough to let it go on.
TEST_F(toolcmd_test, the_fitter_needs_a_device) {
    EXPECT_EQ(toolcmd_run_step(target_fit, 1), 1);
    EXPECT_NE(keys_.last_screen().find("No device specfied in source or on Fitter Options"),
              std::string::npos);
    EXPECT_TRUE(runs_.empty());
    option("FDevc").text = "P22V10";
    EXPECT_EQ(toolcmd_run_step(target_fit, 1), 0);
    EXPECT_EQ(joined(runs_.at(0)), "tessera|cnt.tt2|-dev|P22V10|-log|cnt.fit");
}

// Once a field is registered for the list, a tool code of 0 is not enough: without cnt.fit the
// step fails. A log with one device line makes it succeed even though that device did not fit and
// the list shows 0 rows.
TEST_F(toolcmd_test, a_fitter_run_succeeds_when_its_log_lists_devices) {
    option("FDevc").text = "P22V10";
    kit_field field;
    fitter_list_register_field(&field);
    EXPECT_EQ(toolcmd_run_step(target_fit, 1), 1);  // no log
    put("cnt.fit", 0, 0, "fitting\n$DEVICE P22V10 nofit\n");
    EXPECT_EQ(toolcmd_run_step(target_fit, 1), 0);
    ASSERT_NE(fitter_list(), nullptr);
    EXPECT_EQ(mfile_rows(*fitter_list()), 0u);
    // The good log is still there, so this failure comes from the tool's code alone; the step
    // turns the 2 into 1.
    codes_["tessera"] = 2;
    EXPECT_EQ(toolcmd_run_step(target_fit_list, 1), 1);
}

TEST_F(toolcmd_test, without_a_fitter_its_step_succeeds_running_nothing) {
    const char* path = std::getenv("PATH");
    // Copied before setenv, because changing the variable may invalidate the pointer that getenv
    // returned.
    std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", dir_.path().c_str(), 1);
    kit_item item;
    // The lookup happens while PATH holds only the test's directory, where no fitter is found. The
    // result outlasts the restored PATH, and the step below relies on it.
    item_available(45, item);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(fitter_unavailable());
    option("FDevc").text = "P22V10";
    EXPECT_EQ(toolcmd_run_step(target_fit, 1), 0);
    EXPECT_TRUE(runs_.empty());
}

// The .tt2 is dated 5 and the .tt3 2, so the older file is overwritten before Burnmap reads it;
// otherwise the map would be made from "old".
TEST_F(toolcmd_test, the_fuse_map_step_copies_an_outdated_tt3_first) {
    put("cnt.tt2", 5, 0, "optimised\n");
    put("cnt.tt3", 2, 0, "old\n");
    EXPECT_EQ(toolcmd_run_step(target_fuse_map, 1), 0);
    EXPECT_EQ(slurp("cnt.tt3"), "optimised\n");
    EXPECT_EQ(joined(runs_.at(0)), "burnmap|cnt.tt3");
    // A copy that cannot be made (here: no .tt2) leaves no stale .tt3 and
    // runs nothing.
    runs_.clear();
    put("cnt.tt3", 2, 0, "old\n");
    std::remove("cnt.tt2");
    EXPECT_EQ(toolcmd_run_step(target_fuse_map, 1), 1);
    EXPECT_FALSE(file_exists("cnt.tt3"));
    EXPECT_TRUE(runs_.empty());
    EXPECT_NE(keys_.last_screen().find("Couldn't copy file \"cnt.tt2\" to \"cnt.tt3\"."),
              std::string::npos);
}

// A missing .tt3 is treated like an outdated one: it is filled from the .tt2 first, and the
// equations are then written from the copy.
TEST_F(toolcmd_test, the_third_equations_copy_the_tt2_when_the_tt3_is_missing) {
    put("cnt.tt2", 5, 0, "optimised\n");
    EXPECT_EQ(toolcmd_run_step(target_equations_3, 1), 0);
    EXPECT_EQ(slurp("cnt.tt3"), "optimised\n");
    EXPECT_EQ(joined(runs_.at(0)), "tabspell|cnt.tt3|-o|cnt.eq3|-sil");
}

// This language needs no tool, so success shows in the copied file and the status line while runs_
// stays empty. Without a .tt2 to copy, the step fails.
TEST_F(toolcmd_test, translating_to_a_pla_copies_the_tt2) {
    check("XlXPd", false);
    check("XlPla", true);
    EXPECT_EQ(toolcmd_run_step(target_translate, 1), 1);  // no .tt2
    put("cnt.tt2", 5, 0, "optimised\n");
    EXPECT_EQ(toolcmd_run_step(target_translate, 1), 0);
    EXPECT_EQ(slurp("cnt.pla"), "optimised\n");
    EXPECT_EQ(status(), "Copied file \"cnt.tt2\" to \"cnt.pla\".");
    EXPECT_TRUE(runs_.empty());
}

// Unlike the bare query, this run passes cnt.tt2 as input and sets the mode to 1. Both store the
// list's name in FList, from where the fitter's list options can take it.
TEST_F(toolcmd_test, the_selector_on_the_design_names_its_list) {
    EXPECT_EQ(toolcmd_run_step(target_selector, 1), 0);
    EXPECT_EQ(joined(runs_.at(0)), "chippick|cnt.tt2|-o|cnt.sel");
    EXPECT_EQ(selector_mode(), 1);
    EXPECT_EQ(option("FList").text, "cnt.sel");
}

}  // namespace
