// fuzz/driver.cpp: the shared part of the fuzz targets.
#include "driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "crypt.h"
#include "flags.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"

namespace fuzz {

namespace {

struct driver_state {
    bool replay = false;
    bool started = false;
    std::string work_folder;
    std::set<int> start_descriptors;
};

// Built on the first call, so no static object in another file has to exist before it. The same
// object serves the whole process.
driver_state& state() {
    static driver_state s;
    return s;
}

// An exit of the program's code, carried back to run().
struct program_exit {
    int code;
};

// Serves as the exit hook only while run() or run_program() has its try block open, because the
// exception needs that handler. Throwing unwinds the program's frames, so their destructors run,
// unlike in a real exit.
void exit_by_exception(int code, bool immediate) {
    // The internal-error report has been written: a consistency check
    // failed, which the fuzzer must see.
    if (immediate) std::abort();
    throw program_exit{code};
}

void remove_work_folder() {
    const std::string& dir = state().work_folder;
    if (dir.empty()) return;
    // With an error_code a failed removal is ignored; an exception leaving an atexit handler would
    // terminate the process.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The entries of /proc/self/fd are named by descriptor number. The one opendir holds is listed
// too, although it is closed by the time the set is returned.
std::set<int> open_descriptors() {
    std::set<int> fds;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
        }
        ::closedir(d);
    }
    return fds;
}

// The cast keeps a char above 127 from reaching crypt_putc as a negative int.
void scramble_into(std::FILE* out, std::string_view plain) {
    crypt_write_header(out, 0);
    for (char c : plain) crypt_putc(static_cast<unsigned char>(c), out);
}

}  // namespace

void set_replay_mode() { state().replay = true; }
bool replaying() { return state().replay; }

void start() {
    driver_state& s = state();
    if (s.started) return;
    s.started = true;
    mem_start();
    ::setenv("MORV4DATA", SUITE_DATA_DIR, 0);
    std::string tmpl =
        platform_join(platform_getenv("TMPDIR").value_or("/tmp"), "morv4-fuzz-XXXXXX");
    // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
    // ending in NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr || ::chdir(buf.data()) != 0) {
        std::perror("fuzz: no working folder");
        std::abort();
    }
    s.work_folder = buf.data();
    // Registered after state() has built its static object, so at exit it runs before that object
    // is destroyed and can still read work_folder.
    std::atexit(remove_work_folder);
    // Taken last, so whatever the set-up above opened belongs to the baseline and is left open
    // between runs.
    s.start_descriptors = open_descriptors();
}

void run(const std::function<int()>& body) {
    if (replaying()) platform_exit(body());
    platform_exit_hook before = platform_set_exit_hook(exit_by_exception);
    try {
        (void)body();
    } catch (const program_exit&) {
    }
    platform_set_exit_hook(before);
}

namespace {

// The oracle of the run under way.
std::function<std::string()> missing_output;

// Code 1 returns before the oracle is asked; code 0 with the oracle naming "design.doc" prints
// that name and aborts.
void check_success(int code) {
    if (code != 0 || !missing_output) return;
    const std::string name = missing_output();
    if (name.empty()) return;
    std::fprintf(stderr, "fuzz: exit code 0 without the output '%s'\n", name.c_str());
    std::abort();
}

// In the replay program an exit of the program's code ends the replay: the
// oracle is asked on the way out.
void check_on_exit(int code, bool immediate) {
    if (!immediate) check_success(code);
}

}  // namespace

void run_program(const std::function<int()>& body, const std::function<std::string()>& missing) {
    // Kept at namespace scope because check_on_exit receives only the code and the flag.
    missing_output = missing;
    if (replaying()) {
        platform_set_exit_hook(check_on_exit);
        platform_exit(body());
    }
    platform_exit_hook before = platform_set_exit_hook(exit_by_exception);
    int code = 0;
    try {
        code = body();
    } catch (const program_exit& e) {
        // An exit deep in the program and a plain return from body end up in the same variable, so
        // both are judged alike below.
        code = e.code;
    }
    platform_set_exit_hook(before);
    check_success(code);
    // Drops the callable, which may refer to objects of the caller that end with this run.
    missing_output = nullptr;
}

void run_main(int (*main_fn)(int, char**), std::vector<std::string> words,
              const std::function<std::string()>& missing) {
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must therefore not be resized or
    // reassigned until the run is over.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    run_program(
        [&] {
            reset_messages();
            flags_release();
            return main_fn(static_cast<int>(words.size()), argv.data());
        },
        missing);
    close_new_descriptors();
}

run_input run_input_of(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    run_input in;
    if (size == 0) {
        // Even empty input yields one empty part, so callers may read parts[0] unchecked.
        in.parts.emplace_back();
        return in;
    }
    in.choice = data[0];
    std::string text = local_names_only(data + 1, size - 1);
    for (char& c : text) c = static_cast<char>(c & 0x7f);
    std::string_view rest(text);
    std::size_t end;
    // One place is held back for the remainder. With limit 3, the text A NUL B NUL C NUL D gives
    // "A", "B" and "C NUL D". Since the bytes are already masked, 0x80 separates parts as well.
    while (in.parts.size() + 1 < limit && (end = rest.find('\0')) != std::string_view::npos) {
        in.parts.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    in.parts.emplace_back(rest);
    return in;
}

// A directory of that name does not count, but an empty file does.
bool made(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

file memory_stream(std::string_view bytes) {
    if (bytes.empty()) return file(std::fopen("/dev/null", "rb"));
    // The buffer lives as long as the stream: fmemopen with no buffer owns
    // one. It has room for the NUL that glibc writes after the data on the
    // flush before reading; in a buffer just large enough that NUL would
    // replace the last byte.
    std::FILE* f = ::fmemopen(nullptr, bytes.size() + 1, "w+b");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Switching a stream from writing to reading requires a flush or a reposition; this does both
    // and returns to the first byte.
    std::rewind(f);
    return file(f);
}

file scrambled_stream(std::string_view plain) {
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buf, &size);
    if (out == nullptr) std::abort();
    scramble_into(out, plain);
    // buf and size are only dependable after a flush or close, so the stream is closed before they
    // are read.
    std::fclose(out);
    file in = memory_stream(std::string_view(buf, size));
    // memory_stream has made its own copy, and a buffer from open_memstream is the caller's to
    // free.
    std::free(buf);
    return in;
}

file null_stream() { return file(std::fopen("/dev/null", "wb")); }

// For example, 0xC1 becomes 0x41, the letter A.
std::string seven_bit(const std::uint8_t* data, std::size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    for (char& c : s) c = static_cast<char>(c & 0x7f);
    return s;
}

std::string local_names_only(const std::uint8_t* data, std::size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    for (char& c : s) {
        if (platform_is_dir_sep(c)) c = '_';
    }
    return s;
}

void write_file(const std::string& name, std::string_view text) {
    file f(std::fopen(name.c_str(), "wb"));
    if (f == nullptr) std::abort();
    // An empty view may have a null data pointer, so nothing is written, but the open has already
    // created the empty file.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f.get());
}

void write_scrambled(const std::string& name, std::string_view plain) {
    file f(std::fopen(name.c_str(), "wb"));
    if (f == nullptr) std::abort();
    scramble_into(f.get(), plain);
}

// With limit 2 the line "-o  x y" gives "-o" and "x"; the rest is dropped. Runs of blanks never
// produce empty words, and there is no quoting.
std::vector<std::string> words_of(std::string_view line, std::size_t limit) {
    std::vector<std::string> words;
    std::size_t k = 0;
    while (words.size() < limit) {
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        if (k == line.size()) break;
        const std::size_t from = k;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
        words.emplace_back(line.substr(from, k - from));
    }
    return words;
}

// Removes the entries but keeps the folder, which is the process's current directory.
void clear_work_folder() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(state().work_folder, ec)) {
        std::filesystem::remove_all(e.path(), ec);
    }
}

void reset_messages() {
    msg_state& s = msg_status();
    if (s.log != nullptr) std::fclose(s.log);
    msg_reset_for_tests();
}

void close_new_descriptors() {
    // The set is complete before the first close, so closing does not disturb the listing it came
    // from.
    for (int fd : open_descriptors()) {
        if (state().start_descriptors.count(fd) == 0) ::close(fd);
    }
}

}  // namespace fuzz
