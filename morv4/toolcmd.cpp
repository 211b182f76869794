// morv4/toolcmd.cpp: the tools' command lines and the steps of the flow.
#include "toolcmd.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "dialogs.h"
#include "dmcparse.h"
#include "fitlist.h"
#include "formread.h"
#include "globals.h"
#include "invoke.h"
#include "kitglue.h"
#include "menuerr.h"
#include "menuread.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "pathfile.h"
#include "picklist.h"
#include "platform.h"
#include "update.h"

namespace {

// What outlives a single step: the runner set by toolcmd_set_runner, and the last simulation and
// selector mode that last_simulation_id and selector_mode hand out. The initial values are what
// those two return before any step has run.
struct toolcmd_state {
    toolcmd_runner runner;
    int last_simulation = target_simulate_tt1;
    int selector = 1;
};

toolcmd_state& state() {
    // Built at the first call, so it is ready however early a caller comes.
    static toolcmd_state s;
    return s;
}

bool on(std::string_view key) { return option_selected_or_set(key); }

void append(strlist& to, const strlist& more) { to.insert(to.end(), more.begin(), more.end()); }

// An option word and a text that is one word, when the text is not blank.
void add_value(strlist& to, const char* flag, std::string_view key, std::string prefix = {}) {
    std::string v = option_value(key);
    // An empty value adds nothing, not even the flag, so no flag is left without its value. A text
    // with blanks inside stays one argument.
    if (v.empty()) return;
    if (flag != nullptr) to.emplace_back(flag);
    to.push_back(prefix + v);
}

std::string module_file(const char* extension) { return current_module().base + extension; }

int run(int mode, const strlist& argv) {
    const toolcmd_state& s = state();
    // A runner that was set gets the same mode and arguments in place of run_program, so a step's
    // command line can be watched without starting the tool.
    return s.runner ? s.runner(mode, argv) : run_program(mode, argv);
}

// The file of a step with a directory when the user named one.
std::string with_slash(std::string dir) {
    // An empty text stays empty; with a slash added it would name the root directory.
    if (!dir.empty() && !platform_is_dir_sep(dir.back())) dir += '/';
    return dir;
}

// Copies one of the module's PLA files onto another; a failed copy is
// shown and leaves no out-of-date destination behind.
bool copy_module_file(const std::string& from, const std::string& to) {
    if (file_copy_text(from, to)) return true;
    // The result is ignored: when there is no destination, there is nothing to remove.
    std::remove(platform_native_path(to).c_str());
    show_message(msg_text, 0, "Couldn't copy file \"%s\" to \"%s\".", from.c_str(), to.c_str());
    return false;
}

// The first word of a text (the jam-load and erasable criteria).
std::string first_word(std::string_view key) {
    strlist w = free_words(option(key).text);
    // A blank text gives "", which selector_options takes as no criterion.
    return w.empty() ? std::string() : w.front();
}

int compile_step(const strlist& extra, const strlist& options, bool refresh) {
    strlist argv{"morvc", design_source().path};
    append(argv, extra);
    append(argv, options);
    int r = run(run_window, argv);
    // Refreshed only after a compile that returned 0; the syntax check passes false and never
    // refreshes.
    if (r == 0 && refresh) dmc_refresh();
    return r;
}

// Gives the module's PLA files that exist the current time, so that they
// stay newer than a source whose logic did not change.
void touch_pla_files() {
    for (const char* ext : {".tt1", ".tt2", ".tt3"}) {
        std::string name = module_file(ext);
        // Null times set both the access and the modification time to now.
        if (file_exists(name))
            ::utimensat(AT_FDCWD, platform_native_path(name).c_str(), nullptr, 0);
    }
}

int vectors_step() {
    int r = compile_step({"-vector"}, compile_options(), true);
    // After a failed compile the files keep their times, so the touch cannot make them look newer
    // than they are.
    if (r == 0 && logic_unchanged()) touch_pla_files();
    return r;
}

int simulate_step(int id, const char* extension) {
    strlist argv{"tabrun", module_file(extension)};
    append(argv, simulation_options());
    // Recorded before the run, so a simulation that fails still counts as the last one.
    state().last_simulation = id;
    return run(run_window, argv);
}

// The digit ends both names: '1' reads .tt1 and writes .eq1.
int equations_step(char digit) {
    std::string pla = module_file(".tt");
    pla += digit;
    if (digit == '3' && !file_exists(pla) && !copy_module_file(module_file(".tt2"), pla)) return 1;
    std::string out = module_file(".eq");
    out += digit;
    return run(run_quiet, {"tabspell", pla, "-o", out, "-sil"});
}

// A fitter run succeeds when the fitter did and its new log lists devices
// (once the Burnmap Options device field offers that list).
int fitter_result(int run_result) {
    // Any non-zero result of the run becomes 1, and the log is not looked at.
    if (run_result != 0) return 1;
    if (fitter_list_field() != nullptr && !fitter_list_build()) return 1;
    return 0;
}

// The checks run from error to shortcut. No device at all is shown and fails; an unavailable
// fitter gives 0 with nothing run. The skip for assigned pins needs run_flag 0, DAFit unchecked
// and no typed device, so a typed device or any other run_flag makes the fitter run.
int fitter_step(int run_flag) {
    bool device_typed = !option_value("FDevc").empty();
    if (!module_device() && !device_typed) {
        show_message(msg_text, 0, generic_message(gm_no_device));
        return 1;
    }
    if (fitter_unavailable()) return 0;
    // Pins assigned in the source: the fitter is skipped within an update.
    if (run_flag == 0 && item_checked(option("DAFit").item) == 0 && !device_typed &&
        module_device() && module_assigned())
        return 0;
    strlist argv{fitter_program(), module_file(".tt2")};
    append(argv, fitter_options());
    return fitter_result(run(run_window, argv));
}

int fit_list_step() {
    strlist argv{fitter_program(), module_file(".tt2")};
    append(argv, fit_list_options());
    return fitter_result(run(run_window, argv));
}

int selector_step(bool on_design) {
    option_record& list = option("FList");
    // Written through the reference into the FList option itself, where fit_list_options looks for
    // its list. It is set before the run and stays even if the selector fails.
    list.text = depend_file_name(target_selector);
    strlist argv{"chippick"};
    // A query without the design differs only in leaving out this file; the options are the same.
    if (on_design) argv.push_back(module_file(".tt2"));
    append(argv, selector_options());
    state().selector = on_design ? 1 : 0;
    return run(run_window, argv);
}

int fusemap_step() {
    std::string tt3 = module_file(".tt3");
    // When the fit target needs an update, .tt3 is overwritten with .tt2 before burnmap reads it.
    // A failed copy ends the step before burnmap starts.
    if (target_needs_update(target_fit) && !copy_module_file(module_file(".tt2"), tt3)) return 1;
    strlist argv{"burnmap", tt3};
    append(argv, fusemap_options());
    return run(run_window, argv);
}

// The steps that read the fuse map; a missing one is shown in a box and
// fails the step (nothing was simulated).
bool fuse_map_present(std::string& name) {
    // Set even when the file is missing, since the message below names it.
    name = depend_file_name(target_fuse_map);
    if (file_exists(name)) return true;
    show_message(msg_text, 0, generic_message(gm_no_jedec_file), name.c_str());
    return false;
}

int simulate_fuse_map_step() {
    std::string jed;
    // Set before the file is looked for, so a step stopped by a missing fuse map still counts as
    // the last simulation.
    state().last_simulation = target_simulate_fuse_map;
    if (!fuse_map_present(jed)) return 1;
    strlist argv{"burnrun", jed};
    append(argv, simulation_options());
    return run(run_window, argv);
}

int fpga_step() {
    std::string jed;
    // Unlike simulate_fuse_map_step, this step leaves the last simulation as it was.
    if (!fuse_map_present(jed)) return 1;
    strlist argv{"gatewalk", jed};
    append(argv, fpga_options());
    return run(run_window, argv);
}

int translate_step() {
    // This choice only copies the file under another extension and starts no program; the others
    // run tabspell.
    if (on("XlPla")) {
        std::string from = module_file(".tt2"), to = module_file(".pla");
        if (!copy_module_file(from, to)) return 1;
        show_message(msg_plain, 0, generic_message(gm_copied), from.c_str(), to.c_str());
        return 0;
    }
    strlist argv = translate_command();
    // No language option is on, so there is no program to start and the step fails.
    if (argv.empty()) return 1;
    return run(run_window, argv);
}

}  // namespace

strlist free_words(std::string_view text) {
    // Leading, trailing and repeated white space gives no empty words. Quotes have no meaning
    // here: "a b" in quotes becomes two words.
    std::istringstream in{std::string(text)};
    strlist out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

strlist compile_options() {
    strlist o;
    // CLStn wins when both are on.
    if (on("CLStn")) o = {"-list"};
    else if (on("CLExp")) o = {"-list", "expand"};
    if (std::string args = option_value("CArgs"); !args.empty()) {
        o.emplace_back("-args");
        // Split, so each word of the text is an argument of its own behind a single -args.
        append(o, free_words(args));
    }
    if (on("CRtan")) o.emplace_back("-retain");
    return o;
}

// Only the word, because the listing step already puts -list in front of it.
strlist listing_option() { return on("CLExp") ? strlist{"expand"} : strlist{}; }

strlist optimiser_options() {
    // Overrides every other reduction option, exact included.
    if (on("ONone")) return {"-reduce", "none"};
    strlist o;
    if (!on("ODflt")) {
        o.emplace_back("-red");
        if (on("OByCh")) append(o, {"choose", "bypin"});
        else if (on("OByFx")) append(o, {"fixed", "bypin"});
        else if (on("OGrCh")) append(o, {"choose", "group"});
        else if (on("OGrFx")) append(o, {"fixed", "group"});
        else o.emplace_back("dt");
    }
    if (on("OExct")) {
        // Added only when the block above has not done so, to keep a single -red. ODflt with OExct
        // gives "-red exact"; OByCh with OExct and no ODflt gives "-red choose bypin exact".
        if (on("ODflt")) o.emplace_back("-red");
        o.emplace_back("exact");
    }
    return o;
}

strlist simulation_options() {
    // Returns at once, so the signals, start values and break range below are left out as well.
    if (on("SmNTr")) return {"-trace", "none"};
    strlist o{"-trace"};
    if (on("SmPin")) o.emplace_back("pins");
    else if (on("SmWav")) o.emplace_back("wave");
    else if (on("SmAsc")) append(o, {"wave", "ascii"});
    else if (on("SmMro")) o.emplace_back("macro");
    if (on("SmBrf")) o.emplace_back("brief");
    else if (on("SmDtd")) o.emplace_back("detail");
    else if (on("SmClk")) o.emplace_back("clock");
    if (std::string watch = option_value("SmWat"); !watch.empty()) {
        for (char& c : watch) {
            // Turned into blanks so that free_words splits there too: "a,b c" gives a, b and c.
            if (c == ',') c = ' ';
        }
        o.emplace_back("-signal");
        append(o, free_words(watch));
    }
    if (on("SmPw1")) append(o, {"-ini", "1"});
    if (on("SmX1_")) append(o, {"-X", "1"});
    if (on("SmZ0_")) append(o, {"-Z", "0"});
    if (on("SmTMV")) append(o, {"-ive", module_file(".tmv")});
    std::string first = option_value("Sm1st"), last = option_value("SmLst");
    if (!first.empty() || !last.empty()) {
        o.emplace_back("-bre");
        // The two numbers are told apart by their place, so a last one alone needs a 1 before it:
        // 20 gives "-bre 1 20", while a first of 5 alone gives "-bre 5".
        o.push_back(first.empty() ? "1" : first);
        if (!last.empty()) o.push_back(last);
    }
    return o;
}

strlist fitter_options() {
    strlist o;
    add_value(o, "-dev", "FDevc");
    append(o, strategy_options());
    return o;
}

strlist fit_list_options() {
    strlist o{"-idev"};
    std::string list = option_value("FList");
    // Falls back to the .sel file, the one selector_options names as the selector's output.
    o.push_back(list.empty() ? module_file(".sel") : list);
    if (on("FStop")) o.emplace_back("-first");
    append(o, strategy_options());
    return o;
}

strlist strategy_options() {
    strlist o;
    if (on("FIgnr")) append(o, {"-pre", "ignore"});
    else if (on("FKeep")) append(o, {"-pre", "keep"});
    // Collected apart from the options, so -strategy goes in once before all the words, or not at
    // all when there are none.
    strlist strategy = free_words(option_value("FStra"));
    if (on("FOpQk")) strategy.emplace_back("noquick");
    if (on("FOpAr")) strategy.emplace_back("area");
    else if (on("FOpSp")) strategy.emplace_back("speed");
    if (on("FLoop")) strategy.emplace_back("loops");
    if (on("FEqn_")) strategy.emplace_back("eqn");
    // Without a flag the prefix and the value form one word: 5 gives dmax=5.
    add_value(strategy, nullptr, "FDlMx", "dmax=");
    add_value(strategy, nullptr, "FArMx", "amax=");
    add_value(strategy, nullptr, "FTmFl", "tfile=");
    if (!strategy.empty()) {
        o.emplace_back("-strategy");
        append(o, strategy);
    }
    // Added whatever else is chosen; fitter_result looks for devices in the new log.
    append(o, {"-log", module_file(".fit")});
    return o;
}

strlist fusemap_options() {
    strlist o;
    add_value(o, "-dev", "FDevc");
    if (on("MNoCh")) append(o, {"-che", "none"});
    else if (on("MDmCh")) append(o, {"-che", "dummy"});
    if (on("MFlDc") || on("Mplcc")) {
        // One -doc serves both settings, with long, plcc or both behind it.
        o.emplace_back("-doc");
        if (on("MFlDc")) o.emplace_back("long");
        if (on("Mplcc")) o.emplace_back("plcc");
    }
    if (on("MXvl1")) append(o, {"-X", "1"});
    // With these four settings -con is left out altogether. Otherwise only those that differ are
    // named: MTurb off and the rest unchanged gives "-con noturbo".
    bool defaults = on("MTurb") && on("MMisr") && on("MBlow") && !on("MLock");
    if (!defaults) {
        o.emplace_back("-con");
        if (!on("MTurb")) o.emplace_back("noturbo");
        if (!on("MMisr")) o.emplace_back("nomiser");
        if (!on("MBlow")) o.emplace_back("ptintact");
        if (on("MLock")) o.emplace_back("lock");
    }
    static const struct {
        const char* key;
        const char* format;
    } formats[] = {{"MFmHx", "hex"}, {"MBref", "brief"}, {"MFmFl", "full"}, {"MFm82", "82"},
                   {"MFm83", "83"},  {"MFm87", "87"},    {"MFm88", "88"},   {"MFPOF", "pof"}};
    for (const auto& f : formats) {
        if (on(f.key)) {
            append(o, {"-for", f.format});
            // The first format in table order wins, so at most one -for is given.
            break;
        }
    }
    add_value(o, "-ues", "MUESg");
    // The slash marks the text as a directory: "out" gives "-o out/".
    if (std::string dir = option_value("MDirJ"); !dir.empty()) append(o, {"-o", with_slash(dir)});
    return o;
}

strlist selector_options() {
    strlist o{"-o", module_file(".sel")};
    if (std::string jam = first_word("Sprld"); !jam.empty()) append(o, {"-jam", jam});
    if (std::string era = first_word("SEras"); !era.empty()) append(o, {"-era", era});
    static const struct {
        const char* key;
        const char* flag;
    } choices[] = {{"SDvic", "-dev"},
                   {"SMnfc", "-man"},
                   {"SSpc_", "-spc"},
                   {"STchn", "-tec"},
                   {"SPckg", "-pac"}};
    for (const auto& c : choices) {
        // The picked entries and the typed text are weighed against each other; an empty outcome
        // drops the flag too.
        strlist value = choice_value(choice_selection(c.key), choice_typed_text(c.key));
        if (value.empty()) continue;
        o.emplace_back(c.flag);
        append(o, value);
    }
    static const struct {
        const char* key;
        const char* flag;
    } ranges[] = {{"SPins", "-pin"}, {"SSped", "-spe"}, {"SStup", "-set"},
                  {"SHold", "-hol"}, {"SPric", "-pri"}, {"SUtlz", "-uti"},
                  {"SPowr", "-pow"}, {"SUsf1", "-uf1"}, {"SUsf2", "-uf2"}};
    for (const auto& r : ranges) {
        strlist value = range_words(option(r.key).text);
        // Blank text and text that parse_range does not accept both come back empty, so neither
        // leaves a flag behind.
        if (value.empty()) continue;
        o.emplace_back(r.flag);
        append(o, value);
    }
    if (std::string sort = option_value("SSort"); !sort.empty()) {
        o.emplace_back("-sort");
        append(o, free_words(sort));
        // A sorted list is logged to the module's .chp file unless SRprt names a report; the
        // emptiness check keeps this from doubling the -log added below.
        if (option_value("SRprt").empty()) append(o, {"-log", module_file(".chp")});
    }
    add_value(o, "-log", "SRprt");
    add_value(o, "-dat", "SDbas");
    return o;
}

strlist fpga_options() {
    strlist o;
    if (on("GrBrf")) append(o, {"-doc", "brief"});
    if (on("GrPw1")) append(o, {"-ini", "1"});
    if (on("GrX1_")) append(o, {"-X", "1"});
    if (on("GrZ0_")) append(o, {"-Z", "0"});
    return o;
}

strlist translate_command() {
    static const struct {
        const char* key;
        const char* language;
    } languages[] = {{"XlPds", "pds"},  {"XlXPd", "vrx"},  {"XlAcP", "act"},
                     {"XlPls", "plus"}, {"XlSnp", "snap"}, {"XlMEq", "miseqn"}};
    for (const auto& l : languages) {
        // The first language in table order that is on decides; when none is, the empty result
        // tells translate_step to stop.
        if (on(l.key)) return {"tabspell", module_file(".tt2"), "-lan", l.language};
    }
    return {};
}

strlist range_words(std::string_view text) {
    if (text.find_first_not_of(" \t") == std::string_view::npos) return {};
    std::optional<range_spec> r = parse_range(text);
    if (!r) return {};
    auto number = [](int n) -> strlist {
        // A negative number becomes two words, so none begins with '-' like a flag: -5 gives neg
        // 5.
        if (n < 0) return {"neg", std::to_string(-n)};
        return {std::to_string(n)};
    };
    strlist o;
    switch (r->kind) {
    case range_spec::greater: o = {"greater"}; break;
    case range_spec::less: o = {"less"}; break;
    case range_spec::range: o = {"range"}; break;
    default: o = {"exact"}; break;
    }
    append(o, number(r->low));
    // Only a range has an upper end: from 3 to 7 gives "range 3 7", while the other kinds stop
    // after the first number.
    if (r->kind == range_spec::range) append(o, number(r->high));
    return o;
}

strlist choice_value(const strlist& selected, std::string_view typed) {
    std::string text(typed);
    std::size_t a = text.find_first_not_of(" \t");
    // An all-blank text is caught first, because substr throws when given npos as its start.
    text = a == std::string::npos ? std::string()
                                  : text.substr(a, text.find_last_not_of(" \t") - a + 1);
    std::string joined;
    for (const auto& s : selected) joined += (joined.empty() ? "" : " ") + s;
    // Typed text wins when nothing is selected, or when it differs from the joined selection by
    // more than case and holds no "...". With A and B selected, "a b" keeps the selection and "C"
    // replaces it.
    bool use_typed = !text.empty() && (selected.empty() || (text.find("...") == std::string::npos &&
                                                            strcmp_nocase(text, joined) != 0));
    return use_typed ? free_words(text) : selected;
}

// Maps an id of the flow to its step and returns that step's result, 0 for success. Several ids
// share a step where one run serves them all; run_flag matters only to the fitter.
int toolcmd_run_step(int id, int run_flag) {
    const file_name_parts& s = design_source();
    switch (id) {
    case target_compile:
    case target_catalogue:
    case 6: return compile_step({}, compile_options(), true);
    case target_syntax: return compile_step({"-syntax"}, compile_options(), false);
    case target_listing: return compile_step({"-list"}, listing_option(), true);
    case target_vectors: return vectors_step();
    case 7: return run(run_window, {"lomnet", s.base});
    case target_optimise: {
        strlist argv{"tabtrim", module_file(".tt1")};
        append(argv, optimiser_options());
        return run(run_window, argv);
    }
    case target_simulate_tt1:
    // Both ids are recorded as target_simulate_tt1, so last_simulation_id does not tell them
    // apart.
    case target_simulate_vectors: return simulate_step(target_simulate_tt1, ".tt1");
    case target_simulate_tt2: return simulate_step(target_simulate_tt2, ".tt2");
    case target_simulate_tt3: return simulate_step(target_simulate_tt3, ".tt3");
    case target_equations_1: return equations_step('1');
    case target_equations_2: return equations_step('2');
    case target_equations_3: return equations_step('3');
    case target_fit:
    case target_fit_log: return fitter_step(run_flag);
    case target_fit_list: return fit_list_step();
    case target_selector: return selector_step(true);
    case target_selector_query: return selector_step(false);
    case target_fuse_map:
    case target_report:
    case target_fuse_map_vectors: return fusemap_step();
    case target_simulate_fuse_map:
    case target_simulate_from_vectors: return simulate_fuse_map_step();
    case target_fpga_simulation: return fpga_step();
    case target_translate: return translate_step();
    // Nothing is run for this id, and it counts as done.
    case target_fuse_map_only: return 0;
    // An id without a case is a fault in the calling code, not in the user's input; the report
    // ends the shell, so no value is returned.
    default: consistency_report("toolcmd", __LINE__);
    }
}

int last_simulation_id() { return state().last_simulation; }
int selector_mode() { return state().selector; }

// Setting an empty runner brings run_program back.
void toolcmd_set_runner(toolcmd_runner runner) { state().runner = std::move(runner); }
