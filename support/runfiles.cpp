// support/runfiles.cpp: the files of one run and the check that no output
// replaces one of them.
#include "runfiles.h"

#include <array>
#include <filesystem>
#include <vector>

#include "msg.h"
#include "platform.h"
#include "strutil.h"

namespace {

struct run_files {
    std::vector<run_file> files;
};

run_files& state() {
    static run_files s;
    return s;
}

// The path as the file system resolves it, as far as its parts exist.
std::string resolved(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(platform_native_path(name), ec);
    if (ec) return platform_native_path(name);
    std::filesystem::path p = std::filesystem::weakly_canonical(whole, ec);
    return ec ? whole.lexically_normal().string() : p.string();
}

// The extensions of the files the suite reads and writes.
constexpr std::array suite_extensions{
    "mrv", "inc", "lst", "dmc", "bat", "prt", "fus", "pat",    "fsm", "xsm", "tmv",
    "ttx", "dcs", "sof", "doc", "sim", "sm1", "sm2", "sm3",    "eqn", "pds", "pld",
    "bee", "pin", "jed", "p82", "p83", "p87", "p88", "pof",    "fmp", "dev", "mnu",
    "mop", "rsp", "err", "sav", "fit", "sel", "chp", "primes", "pi",
};

}  // namespace

const char* run_file::what() const {
    switch (kind) {
    case run_file_kind::input: return "input file";
    case run_file_kind::output: return "output file";
    case run_file_kind::log: return "error log";
    }
    return "file";
}

bool run_files_same(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    // A device or pipe is written in place: it replaces nothing.
    if (platform_exists_not_regular(a) && !platform_is_directory(a)) return false;
    if (platform_native_path(a) == platform_native_path(b)) return true;
    if (platform_same_file(a, b)) return true;
    // A file not yet made has no inode to compare: its resolved path does.
    return resolved(a) == resolved(b);
}

std::optional<run_file> run_file_add(run_file_kind kind, const std::string& name) {
    if (kind != run_file_kind::log) {
        if (const std::optional<std::string> log = msg_log_name();
            log && run_files_same(*log, name)) {
            const std::string log_name = *log;
            msg_discard_log();
            msg_report(msg_fatal, 168, "Couldn't open Error Log file \"%s\": it is the %s \"%s\"\n",
                       log_name.c_str(), run_file{kind, name}.what(), name.c_str());
        }
    }
    std::optional<run_file> clash;
    for (const run_file& f : state().files) {
        // Reading one file twice is no clash.
        if (kind == run_file_kind::input && f.kind == run_file_kind::input) continue;
        if (run_files_same(f.name, name)) {
            clash = f;
            break;
        }
    }
    if (kind == run_file_kind::input || (kind == run_file_kind::output && !clash))
        state().files.push_back(run_file{kind, name});
    return clash;
}

bool run_file_is(run_file_kind kind, const std::string& name) {
    for (const run_file& f : state().files) {
        if (f.kind == kind && run_files_same(f.name, name)) return true;
    }
    return false;
}

void run_files_reset() { state().files.clear(); }

std::string run_output_name(const std::string& name, std::string_view extension) {
    const std::optional<fname_pieces> parts = fname_parts(name);
    if (!parts || !parts->ext.empty()) return name;
    if (platform_exists_not_regular(name)) return name;
    return name + std::string(extension);
}

bool run_file_is_suite_kind(std::string_view name) {
    const std::optional<fname_pieces> parts = fname_parts(name);
    if (!parts || parts->ext.size() < 2) return false;
    const std::string_view ext = std::string_view(parts->ext).substr(1);
    // .tt0 to .tt9 and .bl1 to .bl9 (the minimiser's BLIF files).
    if (ext.size() == 3 &&
        (strncmp_nocase(ext, "tt", 2) == 0 || strncmp_nocase(ext, "bl", 2) == 0) && ext[2] >= '0' &&
        ext[2] <= '9')
        return true;
    for (const char* known : suite_extensions) {
        if (strcmp_nocase(ext, known) == 0) return true;
    }
    return false;
}
