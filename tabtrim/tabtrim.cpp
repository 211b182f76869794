// tabtrim/tabtrim.cpp: the PLA optimiser driver: options, file names, the
// default strategy, the pre-steps and the completion report.
#include "tabtrim.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "flags.h"
#include "fold.h"
#include "mem.h"
#include "msg.h"
#include "reduce.h"
#include "runfiles.h"
#include "strutil.h"
#include "workfile.h"
#include "version.h"

namespace {

constexpr const char* version_text = suite_version;
constexpr const char* maker_notice = suite_maker_notice;

// The working pair: the prepared PLA and what crelo1 makes of it.
constexpr const char* prepared_name = "tabtrim.tt1";

// Help text, printed line by line; the first line names the program.
constexpr const char* usage_first = "Usage: %s [-i] input_file[.tt1] [options]\n";
constexpr const char* usage_lines[] = {
    "Options:\n",
    "  -errlog err_file\n",
    "  -help\n",
    "  -o output_file[.tt2]\n",
    "  -silent\n",
    "  -reduce none | [group|bypin] [fixed|choose] [exact]\n",
    "    group  Term sharing optimization (FPLA)\n",
    "    bypin  Single output optimization\n",
    "    fixed  Polarity determined by 'pos' and 'neg'\n",
    "    choose Automatic polarity selection\n",
    "    dt     Automatic D or T flip flop selection\n",
    "    exact  Exact minimization algorithm\n\n",
    "Group Fixed is default for FPLA, Bypin Choose for other PLDs\n",
    "Example: TABTRIM file -reduce group choose exact\n",
};

void print_usage() {
    msg_report(msg_plain, 0, usage_first, "TABTRIM");
    for (const char* line : usage_lines) msg_report(msg_plain, 0, "%s", line);
}

// Input, default output and output names (steps 3 and 4).
void set_names(tabtrim_state& run, const std::string& value) {
    fname_pieces in = fname_parts(value).value_or(fname_pieces{});
    run.input = in.dir + in.base + (in.ext.empty() ? ".tt1" : in.ext);
    std::string default_ext = ".tt2";
    if (!in.ext.empty()) {
        const std::string& name = run.input;
        std::size_t n = name.size();
        if (n < 4 || (name.compare(n - 4, 3, ".tt") != 0 && name.compare(n - 4, 3, ".TT") != 0)) {
            msg_report(msg_fatal, 2001, "Requires an input file with a .TTn extension\n");
        }
        default_ext = std::string(".tt") + static_cast<char>(name.back() + 1);
    }
    run.default_output = in.dir + in.base + default_ext;
    run.output = run.default_output;
    if (auto o = flag_value(flag_id::o)) run.output = run_output_name(*o, ".tt2");
    // Names of one file as the file system tells them apart (M.TT1 and
    // m.tt1 are two files); the response files are noted by the flag parser.
    (void)run_file_add(run_file_kind::input, run.input);
    if (auto clash = run_file_add(run_file_kind::output, run.output)) {
        msg_report(msg_fatal, 2002, "Input and Output file names are the same '%s'.\n",
                   clash->name.c_str());
    }
}

// The input's "#$" records: the default strategy, the auxiliary PLA and
// the state bits (step 5).
void read_records(tabtrim_state& run) {
    std::FILE* f = std::fopen(platform_native_path(run.input).c_str(), "rb");
    if (f == nullptr)
        msg_report(msg_fatal, 2003, "Can't open input file '%s'.\n", run.input.c_str());
    pla_handle p = pla_read_comments(f, run.input);
    // The compiler writes a module whose only logic is a symbolic state
    // machine as a PLA without columns that names the transition matrix:
    // that matrix is for the fitter, and there is nothing to optimise.
    if (p->onehotpla && !p->onehotpla->empty()) {
        std::rewind(f);
        pla_handle whole = pla_read(f, run.input);
        if (whole->inputs == 0 && whole->outputs == 0) {
            msg_report(msg_fatal, 2042,
                       "'%s' is only a symbolic state machine: its transitions are in '%s', "
                       "which needs the fitter.\n",
                       run.input.c_str(), p->onehotpla->c_str());
        }
    }
    std::fclose(f);
    const std::string device = p->device.value_or("");
    bool fpla = !device.empty() && strncmp_nocase(device, "FPGA", 4) != 0 &&
                (device[0] == 'F' || device[0] == 'f');
    run.group = fpla;
    run.choose = !fpla;
    if (p->auxpla && !p->auxpla->empty()) {
        run.aux = *p->auxpla;
        run.has_aux = true;
        if (run_file_add(run_file_kind::input, run.aux)) {
            msg_report(msg_fatal, 2004, "AUXPLA and Output file names are the same '%s'.\n",
                       run.aux.c_str());
        }
    }
    run.has_statebits = !p->statebits.empty();
}

// The -reduce keywords, in the order given (step 6).
void apply_keywords(tabtrim_state& run) {
    const strlist* words = flag_values(flag_id::reduce);
    if (words == nullptr) return;
    for (const auto& w : *words) {
        if (strcmp_nocase(w, "group") == 0) run.group = true;
        else if (strcmp_nocase(w, "bypin") == 0) run.group = false;
        else if (strcmp_nocase(w, "choose") == 0) run.choose = true;
        else if (strcmp_nocase(w, "fixed") == 0) run.choose = false;
        else if (strcmp_nocase(w, "exact") == 0) run.exact = true;
        else if (strcmp_nocase(w, "none") == 0) run.none = true;
        else if (strcmp_nocase(w, "dt") == 0) run.dt = true;
    }
}

// The strategies read the prepared PLA from now on.
void use_prepared(tabtrim_state& run) {
    run.input = work_path(run, prepared_name);
    run.work_input = prepared_name;
}

// The auxiliary PLA merged into the input, with its OFF-sets (and the don't
// cares of the state bits), the feedback folded.
void merge_auxiliary(tabtrim_state& run) {
    if (run.has_statebits) {
        extract_dont_cares(run);
        use_prepared(run);
        msg_report(msg_plain, 0, "Generating Offsets for '%s'...\n",
                   shown_name(run, run.input).c_str());
        run_minimiser(run, {"-Dsof", "-ofr", minimiser_input(run)});
    } else {
        msg_report(msg_plain, 0, "Generating Offsets for '%s'...\n",
                   shown_name(run, run.input).c_str());
        run_minimiser(run, {"-Decho", "-ofr", minimiser_input(run)});
    }
    const std::string minimised = minimiser_output(run);
    msg_report(msg_plain, 0, "Merging '%s' and '%s'.\n", shown_name(run, minimised).c_str(),
               run.aux.c_str());
    pla_handle first = read_pla_file(run, minimised, 2006);
    // The auxiliary PLA's terms are the outputs' own: the outputs first
    // stand in their own phase again.
    settle_phase(*first);
    pla_handle aux = read_pla_file(run, run.aux, 2007, "Can't open aux_pla file '%s'.\n");
    // The result no longer names the auxiliary file.
    first->auxpla = "";
    pla_handle merged = merge_PLA(first.get(), aux.get());
    first.reset();
    aux.reset();
    if (pla_merge_feedback(*merged)) {
        msg_report(msg_plain, 0, "Merging .Q and .FB feedbacks for '%s'...\n",
                   shown_name(run, run.input).c_str());
    }
    pla_join_terms(*merged);
    write_pla_file(run, work_path(run, prepared_name), *merged, 2008);
    use_prepared(run);
    msg_report(msg_plain, 0, "\n");
}

// Without an auxiliary PLA only a fold changes the input.
void fold_input(tabtrim_state& run) {
    pla_handle p = read_pla_file(run, run.input, 2006);
    if (pla_merge_feedback(*p) == 0) return;
    msg_report(msg_plain, 0, "Merging .Q and .FB feedbacks for '%s'...\n", run.input.c_str());
    write_pla_file(run, work_path(run, prepared_name), *p, 2008);
    use_prepared(run);
}

void run_strategy(tabtrim_state& run) {
    if (run.none) reduce_none(run);
    else if (run.dt) reduce_dt(run);
    else if (run.group && run.choose) reduce_group_choose(run, run.exact);
    else if (run.group) reduce_group_fixed(run, run.exact);
    else if (run.choose) reduce_bypin_choose(run, run.exact);
    else reduce_bypin_fixed(run, run.exact);
}

// The signals of a PLA's inputs, named as the merge names unnamed columns.
std::vector<pla_signal> input_signals(const pla& p) {
    if (p.in_signals) return *p.in_signals;
    std::vector<pla_signal> named(static_cast<std::size_t>(p.inputs));
    for (int k = 0; k < p.inputs; ++k)
        named[static_cast<std::size_t>(k)].name = pla_column_name(false, k);
    return named;
}

// Name (when it has one), polarity mark and pin number; with `full` also
// the extension and .X number.
void copy_signal(pla_signal& to, const pla_signal& from, bool full = true) {
    if (!from.name.empty()) to.name = from.name;
    to.polarity = from.polarity;
    to.pin = from.pin;
    if (full) {
        to.ext = from.ext;
        to.xnum = from.xnum;
    }
}

}  // namespace

int tabtrim_main(int argc, char** argv) {
    mem_start();
    auto owned = std::make_unique<tabtrim_state>();
    tabtrim_state& run = *owned;
    run.start_time = platform_now();
    {
        std::string banner =
            std::string("\nTABTRIM  PLA Optimizer\n") + version_text + " " + maker_notice + "\n";
        int failed = flags_parse(argc, argv, banner.c_str());
        msg_report(msg_plain, 0, "\n");
        if (failed != 0 || flag_given(flag_id::help) || flag_given(flag_id::usage) ||
            !flag_given(flag_id::i)) {
            print_usage();
            flags_release();
            return 1;
        }
    }
    set_names(run, flag_value(flag_id::i).value_or(""));
    read_records(run);
    apply_keywords(run);
    run.blif = flag_is_set(flag_id::blif);
    run.echo = flag_is_set(flag_id::dash_a);
    run.silent = flag_is_set(flag_id::silent);
    flags_release();
    msg_report(msg_plain, 0, "Input file: '%s'.\n", run.input.c_str());
    if (!run.none) {
        msg_report(
            msg_plain, 0,
            "Minimisation by crelo1, %s's derivative of a published two-level logic minimiser.\n",
            "Trelvik Corp.");
    }

    work_start(run);
    if (run.blif) {
        write_blif(run, run.has_aux);
    } else {
        if (run.has_aux) merge_auxiliary(run);
        else fold_input(run);
        run_strategy(run);
    }

    // The completion line is made before the results are put in place: once
    // they are, no allocation may fail and end the run.
    std::string complete;
    msg_format_to(&complete, msg_plain, 0, "\n%s complete.  Time: %ld seconds\n", "TABTRIM",
                  static_cast<long>(platform_now() - run.start_time));
    msg_check_writes();
    put_results_in_place(run);
    run.work.remove();
    msg_emit(complete, msg_plain);
    mem_stop();
    return 0;
}

int extract_dont_cares(tabtrim_state& run) {
    msg_report(msg_plain, 0, "Don't Care Extraction...\n");
    const std::string aux_copy = work_copy(run, run.aux, 2007, "Can't open aux_pla file '%s'.\n");
    int result = run_minimiser(run, {"-Ddcs", "-ofd", aux_copy});
    remove_file(work_path(run, aux_copy));
    // crelo1 names the don't cares after the auxiliary PLA it was given.
    const std::string dont_cares =
        work_path(run, minimiser_output_name(aux_copy, minimiser_output_kind::dont_cares));
    msg_report(msg_plain, 0, "Merging '%s' and '%s'.\n", shown_name(run, run.input).c_str(),
               shown_name(run, dont_cares).c_str());
    pla_handle input = read_pla_file(run, run.input, 2006);
    pla_handle dc = read_pla_file(run, dont_cares, 2007);
    pla_handle merged = tabtrim_merge_pla(input.get(), dc.get());
    input.reset();
    dc.reset();
    write_pla_file(run, work_path(run, prepared_name), *merged, 2008);
    remove_file(dont_cares);
    msg_report(msg_plain, 0, "\n");
    return result;
}

pla_handle tabtrim_merge_pla(const pla* a, const pla* b) {
    if (a == nullptr || b == nullptr) msg_report(msg_internal, 2031, "NULL inputs to merge_PLA\n");
    const std::vector<pla_signal> a_ins = input_signals(*a);
    const std::vector<pla_signal> b_ins = input_signals(*b);
    // Each input of b goes to a's input of the same extension and name, or
    // to a new column after a's.
    std::vector<int> column(b_ins.size(), -1);
    std::vector<std::size_t> extra;
    for (std::size_t j = 0; j < b_ins.size(); ++j) {
        for (std::size_t i = 0; i < a_ins.size(); ++i) {
            if (a_ins[i].ext == b_ins[j].ext && a_ins[i].name == b_ins[j].name) {
                column[j] = static_cast<int>(i);
                break;
            }
        }
        if (column[j] < 0) {
            column[j] = a->inputs + static_cast<int>(extra.size());
            extra.push_back(j);
        }
    }
    pla_handle r = pla_new(a->inputs + static_cast<int>(extra.size()), a->outputs, a->pins,
                           a->nodes, a->terms + b->terms);
    r->device = a->device;
    r->jedecfile = a->jedecfile;
    r->fusefile = a->fusefile;
    r->vectorfile = a->vectorfile;
    r->module = a->module;
    r->auxpla = a->auxpla;
    r->onehotpla = a->onehotpla;
    r->state = a->state;
    r->title = a->title;
    r->property = a->property;
    r->date = a->date;
    r->type = pla_type_fd;

    auto& ins = *r->in_signals;
    for (std::size_t i = 0; i < a_ins.size(); ++i) copy_signal(ins[i], a_ins[i]);
    for (std::size_t k = 0; k < extra.size(); ++k)
        copy_signal(ins[a_ins.size() + k], b_ins[extra[k]]);
    if (a->out_signals) {
        for (std::size_t k = 0; k < a->out_signals->size(); ++k)
            copy_signal((*r->out_signals)[k], (*a->out_signals)[k]);
    }
    if (a->phase) *r->phase = *a->phase;
    // The phase a's covers stand in: the don't cares hold in either.
    r->hash_phase = a->hash_phase;
    for (std::size_t k = 0; k < a->pin_signals.size(); ++k)
        copy_signal(r->pin_signals[k], a->pin_signals[k], false);
    for (std::size_t k = 0; k < a->node_signals.size(); ++k)
        copy_signal(r->node_signals[k], a->node_signals[k], false);

    for (int t = 0; t < a->terms; ++t) {
        auto row = static_cast<std::size_t>(t);
        r->in_plane[row].replace(0, a->in_plane[row].size(), a->in_plane[row]);
        r->out_plane[row] = a->out_plane[row];
    }
    for (int t = 0; t < b->terms; ++t) {
        const std::string& from = b->in_plane[static_cast<std::size_t>(t)];
        auto row = static_cast<std::size_t>(a->terms + t);
        for (std::size_t j = 0; j < column.size() && j < from.size(); ++j) {
            r->in_plane[row][static_cast<std::size_t>(column[j])] = from[j];
        }
        r->out_plane[row].assign(static_cast<std::size_t>(a->outputs), '2');
    }
    pla_count_literals(*r);
    return r;
}
