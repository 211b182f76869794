// tabtrim/workfile.cpp: the files of a run.
#include "workfile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "msg.h"
#include "platform.h"
#include "tabtrim.h"

namespace {

// The result of fclose is dropped here, so this handle suits streams that are only read; written
// files go through output_file, whose finish and commit results are tested.
struct file_closer {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

file_handle open_for_reading(const std::string& path) {
    return file_handle(std::fopen(platform_native_path(path).c_str(), "rb"));
}

// The name up to its last '.' (a '.' in a directory part or at the very
// start of the name does not count).
std::string without_extension(const std::string& name) {
    std::size_t start = platform_name_start(name);
    std::size_t dot = name.rfind('.');
    // In "a.b/design" the last '.' is at 1, before the name's start at 4, so the whole string
    // comes back; "a.b/design.tt1" loses only ".tt1".
    if (dot == std::string::npos || dot < start || dot == 0) return name;
    return name.substr(0, dot);
}

bool ends_in_tt_digit(const std::string& name) {
    std::size_t n = name.size();
    // The length test guards the n - 4 index. Both t's must share their case: ".tt1" and ".TT1"
    // match, ".Tt1" does not.
    return n >= 4 && name[n - 4] == '.' &&
           ((name[n - 3] == 't' && name[n - 2] == 't') ||
            (name[n - 3] == 'T' && name[n - 2] == 'T'));
}

}  // namespace

std::string minimiser_output_name(std::string_view name, minimiser_output_kind kind) {
    // crelo1 reads a name that starts with '-' as its standard input.
    std::string full = !name.empty() && name[0] == '-' ? std::string("Rfile") : std::string(name);
    // Tested before the extension, because don't cares get ".dcs" whatever the input is called:
    // "x.tt1" and "x.pla" both give "x.dcs".
    if (kind == minimiser_output_kind::dont_cares) return without_extension(full) + ".dcs";
    if (!ends_in_tt_digit(full)) return without_extension(full) + ".out";
    // Positions count from the end: in "x.tt1" n is 5, so BLIF overwrites indexes 2 and 3 to give
    // "x.bl1", while a PLA raises index 4 to give "x.tt2".
    std::size_t n = full.size();
    if (kind == minimiser_output_kind::blif) {
        full[n - 3] = 'b';
        full[n - 2] = 'l';
    } else {
        full[n - 1] = static_cast<char>(full[n - 1] + 1);
    }
    return full;
}

void work_start(tabtrim_state& run) {
    // Repeated calls are harmless: the directory is made once and then shared by the whole run.
    if (run.work.exists()) return;
    if (!run.work.create("tabtrim")) {
        // Looked up only to name the place in the message; an empty TMPDIR is treated like an
        // unset one.
        auto tmp = platform_getenv("TMPDIR");
        std::string where = tmp && !tmp->empty() ? *tmp : std::string("/tmp");
        msg_report(msg_fatal, 2005, "Can't make a working directory in '%s'.\n", where.c_str());
    }
}

std::string work_path(const tabtrim_state& run, std::string_view name) {
    return run.work.file(name);
}

std::string shown_name(const tabtrim_state& run, const std::string& path) {
    const std::string& dir = run.work.path();
    // The '/' test keeps a sibling apart: with directory "/tmp/w1", "/tmp/w1/a.tt1" shows as
    // "a.tt1" but "/tmp/w10/a.tt1" stays whole. The size test comes first so that the index is
    // valid.
    if (!dir.empty() && path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
        path[dir.size()] == '/')
        return path.substr(dir.size() + 1);
    return path;
}

std::string work_copy(tabtrim_state& run, const std::string& source, int number, const char* text) {
    file_handle in = open_for_reading(source);
    // The code below uses the stream without another check, so it relies on a fatal report ending
    // the run.
    if (!in) msg_report(msg_fatal, number, text, source.c_str());
    std::string name = source.substr(platform_name_start(source));
    // A name that starts with '-' would be read by crelo1 as an option.
    if (!name.empty() && name[0] == '-') name = "./" + name;
    const std::string path = work_path(run, name);
    output_file out(path);
    bool ok = out.is_open();
    std::vector<char> buf(1 << 16);
    std::size_t n;
    while (ok && (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) {
        ok = std::fwrite(buf.data(), 1, n, out.stream()) == n;
    }
    // fread returns 0 both at the end and on an error, so ferror has to tell them apart. commit()
    // comes last in the chain, so a partial copy is never put in place.
    if (!ok || std::ferror(in.get()) || !out.commit()) {
        msg_report(msg_fatal, 2005, "Can't write working file '%s'.\n", name.c_str());
    }
    return name;
}

pla_handle read_pla_file(const tabtrim_state& run, const std::string& path, int number,
                         const char* text) {
    file_handle in = open_for_reading(path);
    if (!in) msg_report(msg_fatal, number, text, shown_name(run, path).c_str());
    return pla_read(in.get(), shown_name(run, path));
}

namespace {

[[noreturn]] void cannot_write(int number, const std::string& shown, bool opened) {
    msg_report(msg_fatal, number,
               opened ? "Can't write output file '%s'.\n" : "Can't open output file '%s'.\n",
               shown.c_str());
    // Keeps the [[noreturn]] promise even if msg_report were to come back.
    platform_exit(2);
}

// Writes `p` into `out`, opened on `path`, and finishes it (it then waits
// beside its name for commit()).
void write_finished(output_file& out, const std::string& path, pla& p, int number,
                    const std::string& shown) {
    if (!out.open(path)) cannot_write(number, shown, false);
    pla_write(out.stream(), p);
    // Failed writes are picked up from the stream's error flag, before finish() is tried.
    if (std::ferror(out.stream()) || !out.finish()) cannot_write(number, shown, true);
}

// Room for one more kept output, made before the output is, so that an
// output once written always reaches the list.
tabtrim_state::kept_output& new_result(tabtrim_state& run, int number) {
    run.results.emplace_back();
    // Stored because commit() happens later, in put_results_in_place, which reports a failure
    // under this number.
    run.results.back().number = number;
    return run.results.back();
}

}  // namespace

void write_pla_file(const tabtrim_state& run, const std::string& path, pla& p, int number) {
    output_file out;
    const std::string shown = shown_name(run, path);
    write_finished(out, path, p, number, shown);
    // Committed at once, unlike the kept outputs, so the file can be read under its name as soon
    // as this returns.
    if (!out.commit()) cannot_write(number, shown, true);
}

void keep_output_pla(tabtrim_state& run, pla& p, int number) {
    tabtrim_state::kept_output& kept = new_result(run, number);
    write_finished(kept.file, run.output, p, number, run.output);
}

void keep_output_file(tabtrim_state& run, const std::string& from, const std::string& final_name,
                      int number) {
    tabtrim_state::kept_output& kept = new_result(run, number);
    // The source is opened before the output, so a missing working file is reported without
    // starting an output file.
    file_handle in = open_for_reading(from);
    if (!in)
        msg_report(msg_fatal, number, "Can't open input file '%s'.\n",
                   shown_name(run, from).c_str());
    if (!kept.file.open(final_name)) cannot_write(number, final_name, false);
    std::vector<char> buf(1 << 16);
    bool ok = true;
    std::size_t n;
    while (ok && (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0)
        ok = std::fwrite(buf.data(), 1, n, kept.file.stream()) == n;
    if (!ok || std::ferror(in.get()) || !kept.file.finish()) cannot_write(number, final_name, true);
}

void put_results_in_place(tabtrim_state& run) {
    // Stops at the first failure: if the second of three outputs cannot be committed, the first is
    // already in place and the third is not attempted.
    for (tabtrim_state::kept_output& kept : run.results) {
        if (!kept.file.commit()) cannot_write(kept.number, kept.file.path(), true);
    }
}

void remove_file(const std::string& path) { std::remove(platform_native_path(path).c_str()); }
