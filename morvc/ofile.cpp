// morvc/ofile.cpp: opening, completing and dropping the compiler's outputs,
// and the check of inputs against outputs.
#include "ofile.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "error.h"
#include "msg.h"
#include "run.h"

namespace {

// The path as the file system resolves it, as far as its parts exist.
std::string resolved(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(platform_native_path(name), ec);
    return ec ? platform_native_path(name) : p.string();
}

const std::string* find_named(const strlist& names, const std::string& name) {
    for (const std::string& n : names) {
        if (names_same_file(n, name)) return &n;
    }
    return nullptr;
}

}  // namespace

bool names_same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (platform_native_path(a) == platform_native_path(b)) return true;
    if (platform_same_file(a, b)) return true;
    // An output not yet in place has no file to compare: its path is.
    return resolved(a) == resolved(b);
}

void note_input(morvc_run& run, const std::string& name) {
    if (find_named(run.driver.inputs, name) == nullptr) run.driver.inputs.push_back(name);
}

const std::string* input_named_by(const morvc_run& run, const std::string& name) {
    return find_named(run.driver.inputs, name);
}

void check_input(morvc_run& run, const std::string& name) {
    driver_state& d = run.driver;
    const std::optional<std::string> log = msg_log_name();
    const bool is_log = log && names_same_file(*log, name);
    const bool is_listing = d.listing_file.is_open() && names_same_file(d.listing_name, name);
    const bool is_output = find_named(d.outputs, name) != nullptr;
    note_input(run, name);
    if (is_log || is_listing || is_output) {
        // The kept outputs would still be moved into place at the end.
        if (is_log) msg_discard_log();
        if (is_listing) {
            d.listing_file.discard();
            run.listing.stream = nullptr;
        }
        compiler_message(run, msg_input_is_output, {name});
    }
}

std::FILE* output_open(morvc_run& run, module_output& out) {
    if (input_named_by(run, out.name) != nullptr) compiler_message(run, 1142, {out.name});
    if (!out.file.open(out.name)) compiler_message(run, 1016, {out.name});
    out.written = true;
    if (find_named(run.driver.outputs, out.name) == nullptr) run.driver.outputs.push_back(out.name);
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
    // Kept on every end but running out of memory, as a committed file was.
    out.file.keep_at_exit();
    finished.push_back(std::move(out.file));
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
        if (out->name.empty() || input_named_by(run, out->name) != nullptr) continue;
        bool finished = false;
        for (const output_file& f : d.finished)
            finished = finished || names_same_file(f.path(), out->name);
        if (!finished) remove_stale_file(out->name);
    }
}
