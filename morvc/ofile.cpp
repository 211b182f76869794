// morvc/ofile.cpp: opening, completing and dropping the compiler's outputs,
// and the check of inputs against outputs.
#include "ofile.h"

#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include "error.h"
#include "msg.h"
#include "run.h"
#include "runfiles.h"

void note_input(const std::string& name) { (void)run_file_add(run_file_kind::input, name); }

bool is_input(const std::string& name) { return run_file_is(run_file_kind::input, name); }

void check_input(morvc_run& run, const std::string& name) {
    driver_state& d = run.driver;
    const std::optional<run_file> clash = run_file_add(run_file_kind::input, name);
    if (!clash) return;
    // A kept listing would still be moved into place at the end.
    if (d.listing_file.is_open() && run_files_same(d.listing_name, clash->name)) {
        d.listing_file.discard();
        run.listing.stream = nullptr;
    }
    compiler_message(run, msg_input_is_output, {name});
}

void check_output(morvc_run& run, const std::string& name) {
    const std::optional<run_file> clash = run_file_add(run_file_kind::output, name);
    if (!clash) return;
    if (clash->kind == run_file_kind::input) compiler_message(run, 1142, {name});
    // Modules whose names share their first 8 characters write one set of
    // files (as the compiler always did); the run's own outputs are never
    // shared.
    const driver_state& d = run.driver;
    for (const std::string* own : {&d.catalogue.name, &d.batch.name, &d.listing_name}) {
        if (run_files_same(*own, clash->name) || run_files_same(*own, name))
            compiler_message(run, msg_output_is_output, {name, clash->name});
    }
}

std::FILE* output_open(morvc_run& run, module_output& out) {
    check_output(run, out.name);
    if (!out.file.open(out.name)) compiler_message(run, 1016, {out.name});
    out.written = true;
    return out.stream();
}

void output_close(morvc_run& run, module_output& out) {
    if (!out.is_open()) return;
    if (!out.file.commit()) compiler_message(run, 1016, {out.name});
}

void output_finish(morvc_run& run, module_output& out) {
    if (!out.is_open()) return;
    // Room first: once kept, the file must reach the list without taking
    // memory, or running out would leave it kept but out of reach.
    std::vector<output_file>& finished = run.driver.finished;
    if (finished.size() == finished.capacity()) finished.reserve(2 * finished.size() + 4);
    if (!out.file.finish()) compiler_message(run, 1016, {out.name});
    finished.push_back(std::move(out.file));
}

void outputs_keep_finished(morvc_run& run) {
    // An ending signal leaves only the run's messages (log and listing).
    for (output_file& f : run.driver.finished) f.keep_at_exit(false);
}

void outputs_commit_finished(morvc_run& run) {
    for (output_file& f : run.driver.finished) {
        if (!f.commit()) compiler_message(run, 1016, {f.path()});
    }
    run.driver.finished.clear();
}

void outputs_drop_finished(morvc_run& run) {
    for (output_file& f : run.driver.finished) f.discard();
}

void output_drop(module_output& out) { out.file.discard(); }

void output_delete(module_output& out) {
    out.file.discard();
    remove_stale_file(out.name);
}

void remove_stale_file(const std::string& name) {
    if (name.empty()) return;
    const std::string native = platform_native_path(name);
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(native.c_str());
}

void remove_stale_module_outputs(morvc_run& run) {
    driver_state& d = run.driver;
    if (d.module == nullptr) return;
    module_record& m = *d.module;
    for (module_output* out : {&m.pla, &m.aux_pla, &m.extra_pla, &m.state_machine, &m.netlist}) {
        output_drop(*out);
        if (out->name.empty() || is_input(out->name)) continue;
        bool finished = false;
        for (const output_file& f : d.finished)
            finished = finished || run_files_same(f.path(), out->name);
        if (!finished) remove_stale_file(out->name);
    }
}
