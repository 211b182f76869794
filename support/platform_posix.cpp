// support/platform_posix.cpp: the Linux implementation of platform.h.
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Temporary outputs not yet committed; removed at exit and on the signals
// that end a run (SIGINT, SIGTERM, SIGHUP).
std::vector<std::string>& uncommitted_temps() {
    // Never destroyed: the exit handler reads it after static destructors.
    static auto* temps = new std::vector<std::string>;
    return *temps;
}

// The ending signals are blocked while the list changes, so the handler
// never walks a list half rewritten.
class ending_signals_blocked {
public:
    ending_signals_blocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~ending_signals_blocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    ending_signals_blocked(const ending_signals_blocked&) = delete;
    ending_signals_blocked& operator=(const ending_signals_blocked&) = delete;

private:
    sigset_t old_;
};

void remove_uncommitted_temps() {
    ending_signals_blocked guard;
    for (const auto& t : uncommitted_temps()) ::unlink(t.c_str());
    uncommitted_temps().clear();
}

void forget_temp(const std::string& t) {
    ending_signals_blocked guard;
    auto& v = uncommitted_temps();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it == t) {
            v.erase(it);
            return;
        }
    }
}

void remember_temp(const std::string& t) {
    ending_signals_blocked guard;
    uncommitted_temps().push_back(t);
}

// Only unlink() runs here (async-signal-safe); then the signal ends the
// program as it would have without the handler.
extern "C" void remove_temps_on_signal(int sig) {
    for (const auto& t : uncommitted_temps()) ::unlink(t.c_str());
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void register_exit_cleanup() {
    static bool done = false;
    if (!done) {
        done = true;
        std::atexit(remove_uncommitted_temps);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            ::sigaction(s, nullptr, &old);
            // A signal the caller chose to ignore (nohup) stays ignored, and
            // a handler of the program's own is kept.
            if (old.sa_handler != SIG_DFL) continue;
            struct sigaction sa {};
            sa.sa_handler = remove_temps_on_signal;
            sigemptyset(&sa.sa_mask);
            ::sigaction(s, &sa, nullptr);
        }
    }
}

std::optional<std::int64_t> source_date_epoch() {
    const char* s = std::getenv("SOURCE_DATE_EPOCH");
    if (s == nullptr || *s == '\0') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return v;
}

}  // namespace

std::size_t platform_name_start(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (platform_is_dir_sep(path[i - 1])) return i;
    }
    return 0;
}

std::string platform_native_path(std::string_view path) {
    std::string p(path);
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    return p;
}

std::string platform_join(std::string_view dir, std::string_view name) {
    std::string p(dir);
    if (!p.empty() && !platform_is_dir_sep(p.back())) p += '/';
    p += name;
    return p;
}

bool platform_same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(platform_native_path(a).c_str(), &sa) != 0) return false;
    if (::stat(platform_native_path(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool platform_file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(platform_native_path(path).c_str(), &st) == 0;
}

std::FILE* platform_open_regular(const std::string& path, const char* mode) {
    std::FILE* f = std::fopen(platform_native_path(path).c_str(), mode);
    if (f == nullptr) return nullptr;
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

std::string platform_exe_dir() {
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return {};
    std::string p(buf, static_cast<std::size_t>(n));
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    return p.substr(0, slash == 0 ? 1 : slash);
}

std::string platform_data_dir() {
    if (auto d = platform_getenv("MORV4DATA"); d && !d->empty()) return *d;
    std::string exe = platform_exe_dir();
    if (exe.empty()) return {};
    return exe + "/../" SUITE_DATA_SUBDIR;
}

bool platform_read_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

bool platform_getline(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool platform_commit(std::FILE* f) {
    if (std::fflush(f) != 0) return false;
    int fd = ::fileno(f);
    if (fd < 0) return false;
    // Pipes and terminals cannot be synced; that is not a failure.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return false;
    return true;
}

std::int64_t platform_now() {
    if (auto e = source_date_epoch()) return *e;
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::tm platform_broken_time(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out {};
    if (source_date_epoch()) {
        ::gmtime_r(&t, &out);
    } else {
        ::localtime_r(&t, &out);
    }
    return out;
}

std::int64_t platform_clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::optional<std::string> platform_getenv(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::vector<std::string> platform_split_search_list(std::string_view list) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : list) {
        if (c == ';' || c == ':') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

void platform_exit(int code) {
    std::exit(code);
}

void platform_exit_now(int code) {
    remove_uncommitted_temps();
    ::_exit(code);
}

// ---- output_file ---------------------------------------------------------

output_file::~output_file() { discard(); }

bool output_file::open(std::string path) {
    discard();
    path_ = std::move(path);
    std::string native = platform_native_path(path_);
    std::size_t start = platform_name_start(native);
    temp_path_ = native.substr(0, start) + "." + native.substr(start) + ".XXXXXX";
    std::vector<char> tmpl(temp_path_.begin(), temp_path_.end());
    tmpl.push_back('\0');
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        temp_path_.clear();
        return false;
    }
    temp_path_ = tmpl.data();
    // mkstemp makes the file private; give it the mode a plain fopen would.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        int e = errno;
        ::close(fd);
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
        errno = e;
        return false;
    }
    register_exit_cleanup();
    remember_temp(temp_path_);
    return true;
}

bool output_file::commit() {
    if (file_ == nullptr) return false;
    bool ok = platform_commit(file_);
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (ok && ::rename(temp_path_.c_str(), platform_native_path(path_).c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp_path_.c_str());
    forget_temp(temp_path_);
    temp_path_.clear();
    return ok;
}

void output_file::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        forget_temp(temp_path_);
        temp_path_.clear();
    }
}

// ---- Child programs ------------------------------------------------------

platform_child_result platform_run(const std::vector<std::string>& argv) {
    platform_child_result r;
    if (argv.empty()) {
        r.ended = platform_child_result::how::not_found;
        r.error = ENOENT;
        return r;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        r.error = rc;
        r.ended = rc == ENOENT ? platform_child_result::how::not_found
                  : rc == EACCES || rc == ENOEXEC ? platform_child_result::how::not_executable
                                                  : platform_child_result::how::start_failed;
        return r;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            r.ended = platform_child_result::how::start_failed;
            r.error = errno;
            return r;
        }
    }
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        // posix_spawnp reports exec failures of the child as exit code 127.
        r.ended = platform_child_result::how::exited;
        r.code = code;
    } else if (WIFSIGNALED(status)) {
        r.ended = platform_child_result::how::signalled;
        r.code = WTERMSIG(status);
    }
    return r;
}
