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
    if (dot == std::string::npos || dot < start || dot == 0) return name;
    return name.substr(0, dot);
}

bool ends_in_tt_digit(const std::string& name) {
    std::size_t n = name.size();
    return n >= 4 && name[n - 4] == '.' &&
           ((name[n - 3] == 't' && name[n - 2] == 't') ||
            (name[n - 3] == 'T' && name[n - 2] == 'T'));
}

}  // namespace

std::string minimiser_output_name(std::string_view name, minimiser_output_kind kind) {
    // crelo1 reads a name that starts with '-' as its standard input.
    std::string full = !name.empty() && name[0] == '-' ? std::string("Rfile") : std::string(name);
    if (kind == minimiser_output_kind::dont_cares) return without_extension(full) + ".dcs";
    if (!ends_in_tt_digit(full)) return without_extension(full) + ".out";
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
    if (run.work.exists()) return;
    if (!run.work.create("tabtrim")) {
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
    if (!dir.empty() && path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
        path[dir.size()] == '/')
        return path.substr(dir.size() + 1);
    return path;
}

std::string work_copy(tabtrim_state& run, const std::string& source, int number, const char* text) {
    file_handle in = open_for_reading(source);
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

void write_pla_file(const tabtrim_state& run, const std::string& path, pla& p, int number) {
    output_file out(path);
    const std::string shown = shown_name(run, path);
    if (!out.is_open())
        msg_report(msg_fatal, number, "Can't open output file '%s'.\n", shown.c_str());
    pla_write(out.stream(), p);
    if (std::ferror(out.stream()) || !out.commit()) {
        msg_report(msg_fatal, number, "Can't write output file '%s'.\n", shown.c_str());
    }
}

void remove_file(const std::string& path) { std::remove(platform_native_path(path).c_str()); }
