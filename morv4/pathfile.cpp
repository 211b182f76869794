// morv4/pathfile.cpp: finding the shell's files and programs, copying files.
#include "pathfile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "mem.h"
#include "platform.h"
#include "strutil.h"

namespace {

// The unit of reading and of the free-space check: a copy asks for more free bytes than the block
// just read, not for the size of the whole file.
constexpr std::size_t copy_block = 4096;

// The variables of the data-file search, in order.
constexpr const char* data_variables[] = {"MORV4DEV", "MORV4DB", "PATH"};

// One value for the whole process, overwritten when the next copy starts, so a caller has to read
// it right after the copy that failed.
copy_failure& last_failure() {
    static copy_failure f = copy_failure::none;
    return f;
}

bool has_directory(const std::string& name) { return platform_name_start(name) > 0; }

std::string last_part(const std::string& name) { return name.substr(platform_name_start(name)); }

// Opens a regular file for reading; a directory would open too on Linux.
std::FILE* open_readable(const std::string& path) {
    std::string native = platform_native_path(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
    return std::fopen(native.c_str(), "rb");
}

// The order of the result is the search order. The environment is read anew on each call, so a
// changed variable counts from the next search on, and an unset one adds nothing.
std::vector<std::string> data_directories() {
    std::vector<std::string> dirs;
    for (const char* var : data_variables) {
        if (auto value = platform_getenv(var)) {
            for (auto& d : platform_split_search_list(*value)) dirs.push_back(d);
        }
    }
    // Goes last, so a file found along the variables wins over the installed one of the same name.
    std::string installed = platform_data_dir();
    if (!installed.empty()) dirs.push_back(installed);
    return dirs;
}

std::optional<std::uint64_t> disk_free_bytes(const std::string& dir) {
    struct statvfs vfs {};
    if (::statvfs(platform_native_path(dir.empty() ? "." : dir).c_str(), &vfs) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // are 4096000 bytes. The cast comes first so that the product is formed in 64 bits.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Returns false so that a caller can record the reason and leave in one statement.
bool fail(copy_failure why) {
    last_failure() = why;
    return false;
}

// Gives a mem_alloc block back through mem_release on every way out of the copy.
struct block_releaser {
    void operator()(void* p) const { mem_release(p); }
};

}  // namespace

// A directory counts as existing too; callers that need a readable file use file_read_problem.
bool file_exists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(platform_native_path(name).c_str(), &st) == 0;
}

std::string file_read_problem(const std::string& name) {
    std::string native = platform_native_path(name);
    struct stat st {};
    if (name.empty() || ::stat(native.c_str(), &st) != 0) {
        // errno means something only if stat ran. For an empty name the call was skipped, so the
        // old errno is not looked at.
        if (!name.empty() && errno != ENOENT && errno != ENOTDIR) return std::strerror(errno);
        return "it does not exist";
    }
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    // Checked before opening, since opening a named pipe would wait for a writer.
    if (!S_ISREG(st.st_mode)) return "it is not a plain file";
    // stat needs no read permission on the file itself, so only opening it shows whether it can be
    // read.
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (f == nullptr) return std::strerror(errno);
    std::fclose(f);
    return {};
}

std::FILE* search_open(const std::string& name, std::string* found) {
    if (name.empty()) return nullptr;
    // For "/no/such/f.mnu" the tries are that name, then f.mnu here, then f.mnu in each data
    // directory. A bare name covers the current directory with its first try.
    std::vector<std::string> tries{name};
    std::string part = has_directory(name) ? last_part(name) : name;
    if (has_directory(name)) tries.push_back(part);
    for (const auto& dir : data_directories()) tries.push_back(platform_join(dir, part));
    for (const auto& t : tries) {
        if (std::FILE* f = open_readable(t)) {
            if (found != nullptr) *found = t;
            return f;
        }
    }
    return nullptr;
}

std::optional<std::string> find_data_file(const std::string& name) {
    std::string found;
    std::FILE* f = search_open(name, &found);
    if (f == nullptr) return std::nullopt;
    std::fclose(f);
    return found;
}

std::optional<std::string> find_program(const std::string& name) {
    auto executable = [](const std::string& path) {
        std::string native = platform_native_path(path);
        struct stat st {};
        // Directories usually carry the execute bit as well, so the test for a regular file is
        // needed besides access.
        return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(native.c_str(), X_OK) == 0;
    };
    if (name.empty()) return std::nullopt;
    if (has_directory(name)) {
        if (executable(name)) return name;
        return std::nullopt;
    }
    auto path = platform_getenv("PATH");
    if (!path) return std::nullopt;
    for (const auto& dir : platform_split_search_list(*path)) {
        std::string candidate = platform_join(dir, name);
        if (executable(candidate)) return candidate;
    }
    return std::nullopt;
}

bool file_copy_checked(const std::string& source, const std::string& destination,
                       const free_space_probe& probe) {
    last_failure() = copy_failure::none;
    std::string dir = fname_dir(destination);
    auto space = probe(dir);
    // Asked before anything is opened. An empty source never reaches the check in the loop, so
    // this one decides for it. An unknown amount of space does not stop the copy.
    if (space && *space == 0) return fail(copy_failure::no_space);
    std::FILE* in = open_readable(source);
    if (in == nullptr) return fail(copy_failure::not_found);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in_owner(in, std::fclose);
    output_file out;
    if (!out.open(destination)) return fail(copy_failure::not_found);
    std::unique_ptr<void, block_releaser> buffer(mem_alloc(copy_block));
    if (buffer == nullptr) return fail(copy_failure::no_memory);
    char* buf = static_cast<char*>(buffer.get());
    for (;;) {
        std::size_t n = std::fread(buf, 1, copy_block, in);
        if (n == 0) break;
        space = probe(dir);
        // Equality is refused as well: 4096 free bytes are too few for a block of 4096, while 1809
        // are enough for 1808.
        if (space && *space <= n) return fail(copy_failure::no_space);
        if (std::fwrite(buf, 1, n, out.stream()) != n) return fail(copy_failure::no_space);
    }
    // fread returns 0 at the end and on an error alike. The two are told apart before the commit,
    // so a source read in part does not replace the destination.
    if (std::ferror(in)) return fail(copy_failure::not_found);
    // Most full disks show here, when the written blocks reach the disk.
    if (!out.commit()) return fail(copy_failure::no_space);
    return true;
}

bool file_copy_text(const std::string& source, const std::string& destination) {
    return file_copy_checked(source, destination, disk_free_bytes);
}

bool file_copy_binary(const std::string& source, const std::string& destination) {
    return file_copy_checked(source, destination, disk_free_bytes);
}

copy_failure file_copy_last_failure() { return last_failure(); }

// Judges the directory part alone: "sub/x" asks about sub, and a plain name passes. Trailing
// separators are dropped before stat, but a lone "/" is kept.
bool directory_exists(const std::string& path) {
    std::string dir = fname_dir(path);
    if (dir.empty()) return true;
    if (fname_drive(dir) && *fname_drive(dir) == dir) return true;
    while (dir.size() > 1 && platform_is_dir_sep(dir.back())) dir.pop_back();
    struct stat st {};
    return ::stat(platform_native_path(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int free_memory_kb() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    long long kb = 0;
    // A line reads like "MemAvailable: 123456 kB": key and number are taken and the rest is
    // skipped. Without the file or that key the answer is 0.
    while (info >> key >> kb) {
        if (key == "MemAvailable:") return kb > INT_MAX ? INT_MAX : static_cast<int>(kb);
        info.ignore(256, '\n');
    }
    return 0;
}
