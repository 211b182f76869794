// morvc/ofile.cpp: opening, completing and dropping the compiler's outputs.
#include "ofile.h"

#include <cstdio>

#include "error.h"
#include "run.h"

bool names_design_file(const morvc_run& run, const std::string& name) {
    const std::string& source = run.driver.source_name;
    if (source.empty() || name.empty()) return false;
    return platform_native_path(source) == platform_native_path(name) ||
           platform_same_file(source, name);
}

std::FILE* output_open(morvc_run& run, module_output& out) {
    if (names_design_file(run, out.name)) compiler_message(run, 1142, {out.name});
    if (!out.file.open(out.name)) compiler_message(run, 1016, {out.name});
    out.written = true;
    return out.stream();
}

void output_close(morvc_run& run, module_output& out) {
    if (!out.is_open()) return;
    if (!out.file.commit()) compiler_message(run, 1016, {out.name});
}

void output_drop(module_output& out) { out.file.discard(); }

void output_delete(module_output& out) {
    out.file.discard();
    if (!out.name.empty()) std::remove(platform_native_path(out.name).c_str());
}
