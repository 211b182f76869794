// tabrun/tabrun.cpp: the PLA simulator's driver: options, file names, the
// merged PLA, the model and the engine's run.
#include "tabrun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "flags.h"
#include "fold.h"
#include "getcmdp.h"
#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "plafuse.h"
#include "plainit.h"
#include "platform.h"
#include "runfiles.h"
#include "simmodel.h"
#include "siminit.h"
#include "simvec.h"
#include "strutil.h"
#include "version.h"

namespace {

constexpr const char* version_text = suite_version;
constexpr const char* maker_notice = suite_maker_notice;

constexpr const char* input_is_output = "Input and Output file names are the same '%s'.\n";
constexpr const char* vector_is_output = "Vector and Output file names are the same '%s'.\n";

// The usage text, beside the options it describes.
constexpr const char* usage_lines[] = {
    "Usage: TABRUN [-i] input_file[.tt1] [options]\n",
    "Options\n",
    "  -ivector vector_file.tmv\n",
    "  -o output_file\n",
    "  -trace pins|table|wave|macro\n",
    "  -trace none|brief|clock|detail\n",
    "  -break first_vector [last_vector]\n",
    "  -signal {name} {pin_number}\n",
    "  -X 1|0\n",
    "  -Z 1|0\n",
    "  -initial 1|0\n",
};

// An input stream, closed when it goes out of scope.
using input_handle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

input_handle open_input(const std::string& name) {
    return input_handle(std::fopen(platform_native_path(name).c_str(), "r"), &std::fclose);
}

int finish(int code) {
    flags_release();
    msg_close();
    mem_stop();
    return code;
}

void print_usage() {
    for (const char* line : usage_lines) msg_report(msg_plain, 0, "%s", line);
}

std::string with_extension(const std::string& name, const std::string& ext) {
    const fname_pieces parts = fname_parts(name).value_or(fname_pieces{});
    return parts.ext.empty() ? name + ext : name;
}

std::string base_of(const std::string& name) {
    return fname_parts(name).value_or(fname_pieces{}).base;
}

// A file the run reads is not the report, which would replace it once
// written (nor the error log: the support library ends the run then).
void note_input(const std::string& name, const char* text) {
    if (run_file_add(run_file_kind::input, name)) msg_report(msg_fatal, 6056, text, name.c_str());
}

// Columns without names get the names the merge gives them (in0.., out0..),
// so every signal of the model has one.
void name_columns(pla& p) {
    if (!p.in_signals) {
        p.in_signals.emplace(static_cast<std::size_t>(p.inputs));
        for (int i = 0; i < p.inputs; ++i)
            (*p.in_signals)[static_cast<std::size_t>(i)].name = pla_column_name(false, i);
    }
    if (!p.out_signals) {
        p.out_signals.emplace(static_cast<std::size_t>(p.outputs));
        for (int k = 0; k < p.outputs; ++k)
            (*p.out_signals)[static_cast<std::size_t>(k)].name = pla_column_name(true, k);
    }
}

pla_handle read_pla(const std::string& name, int number, const char* text) {
    input_handle f = open_input(name);
    if (!f) msg_report(msg_fatal, number, text, name.c_str());
    pla_handle p = pla_read(f.get(), name);
    name_columns(*p);
    return p;
}

// Merges the PLA file `name` into `p`; with `sm` its state machine is
// found first. `name` is a copy: the record that holds it goes with `p`.
void merge_file(pla_handle& p, std::string name, const char* progress, pla_state_machine* sm) {
    msg_report(msg_plain, 0, progress, name.c_str());
    note_input(name, input_is_output);
    pla_handle second = read_pla(name, 6062, "Could not open input file '%s'.\n");
    if (sm != nullptr) pla_find_states(*second, *sm);
    pla_handle merged = merge_PLA(p.get(), second.get());
    p = std::move(merged);
}

}  // namespace

void tabrun_name_files(tabrun_files& files, const std::string& input,
                       const std::optional<std::string>& output) {
    files.input = with_extension(input, ".tt1");
    const std::string ext = fname_parts(files.input).value_or(fname_pieces{}).ext;
    files.digit = ext.size() >= 4 ? ext[3] : '1';
    const std::string sm_ext = std::string(".sm") + files.digit;
    files.report = output ? run_output_name(*output, sm_ext) : base_of(files.input) + sm_ext;
}

std::string tabrun_vector_name(const std::optional<std::string>& ivector, const pla& p,
                               const std::string& input) {
    if (ivector) return with_extension(*ivector, ".tmv");
    if (p.vectorfile && !p.vectorfile->empty()) return with_extension(*p.vectorfile, ".tmv");
    return base_of(input) + ".tmv";
}

int tabrun_main(int argc, char** argv) {
    mem_start();
    {
        const std::string banner = std::string("\nTABRUN    MORV PLA Simulator\n") + version_text +
                                   " " + maker_notice + "\n";
        const int failed = flags_parse(argc, argv, banner.c_str());
        if (failed != 0 || flag_given(flag_id::help) || flag_given(flag_id::usage) ||
            !flag_value(flag_id::i)) {
            print_usage();
            return finish(1);
        }
    }
    sim_model m;
    m.run_failed = 0;
    sim_options(m.options);

    tabrun_files files;
    tabrun_name_files(files, *flag_value(flag_id::i), flag_value(flag_id::o));
    // The response files are noted by the flag parser.
    note_input(files.input, input_is_output);
    if (auto clash = run_file_add(run_file_kind::output, files.report))
        msg_report(msg_fatal, 6056, input_is_output, clash->name.c_str());

    pla_handle p;
    {
        input_handle f = open_input(files.input);
        if (!f)
            msg_report(msg_fatal, 6057, "Could not open input file '%s'.\n", files.input.c_str());
        msg_report(msg_plain, 0, "PLA file: '%s'\n", files.input.c_str());
        p = pla_read(f.get(), files.input);
        name_columns(*p);
    }
    pla_state_machine sm;
    const int state_bits = pla_find_states(*p, sm);

    files.vectors = tabrun_vector_name(flag_value(flag_id::ivector), *p, files.input);
    note_input(files.vectors, vector_is_output);

    // The report is written beside its name and put in place at the end,
    // so a run that stops on a fatal error leaves no report.
    output_file report;
    if (!report.open(files.report))
        msg_report(msg_fatal, 6058, "Could not open output file '%s'.\n", files.report.c_str());
    // A directory opens as a stream that reads nothing: it is no vector file.
    std::error_code is_dir_error;
    std::ifstream vectors;
    if (!std::filesystem::is_directory(platform_native_path(files.vectors), is_dir_error))
        vectors.open(platform_native_path(files.vectors), std::ios::binary);
    if (!vectors.is_open())
        msg_report(msg_fatal, 6061, "Could not open vector file %s\n", files.vectors.c_str());
    msg_report(msg_plain, 0, "Vector file: '%s'\n", files.vectors.c_str());

    if (p->auxpla && !p->auxpla->empty()) {
        merge_file(p, *p->auxpla, "Merging PLA file: '%s'\n", nullptr);
    }
    if (state_bits == 0 && p->onehotpla && !p->onehotpla->empty()) {
        merge_file(p, *p->onehotpla, "Merging onehot file: '%s'\n", &sm);
    }

    msg_report(msg_plain, 0, "Building model...\n");
    pla_merge_feedback(*p);
    pla_set_counts(m, *p);
    pla_build_fuses(m, *p);
    pla_build_model(m, *p, sm, m.options.debug);
    p.reset();

    m.input_name = files.input;
    m.vector_name = files.vectors;
    m.start_time = msg_start_time();
    m.source = vec_source::file;
    m.report = report.stream();
    tmv_read(m, vectors, 1);
    msg_report(msg_plain, 0, "Simulating PLA...\n");
    sim_run(m);
    pla_release_model(m);
    pla_release_fuses(m);
    flags_release();

    vectors.close();
    m.report = nullptr;
    // The closing lines are made before the report is put in place: once it
    // is, no allocation may fail and end the run.
    std::string results, complete;
    msg_format_to(&results, msg_plain, 0, "Simulation results in '%s'.\n", files.report.c_str());
    const long seconds = static_cast<long>(msg_elapsed_seconds());
    msg_format_to(&complete, msg_plain, 0, "\nTABRUN complete. Time: %ld second%c\n", seconds,
                  seconds == 1 ? ' ' : 's');
    msg_check_writes();
    if (!report.commit()) msg_report(msg_fatal, 6002, "Error writing to output.\n");
    msg_emit(results, msg_plain);
    msg_emit(complete, msg_plain);
    return finish(m.run_failed != 0 ? 1 : 0);
}
