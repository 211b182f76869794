// support/platform_posix.cpp: the Linux implementation of platform.h.
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <mutex>
#include <utility>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Temporary outputs not yet committed; at exit and on every signal that
// ends a run each is removed, or, when it is marked to be kept, moved into
// place.
struct pending_output {
    std::string temp;
    std::string final_path;
    bool keep = false;            // moved into place at exit
    bool keep_on_signal = false;  // and on an ending signal
};

// Made by the first output and never destroyed: the exit handler reads it
// after static destructors.
std::vector<pending_output>* uncommitted = nullptr;

// The signals whose default action ends the program and that can be caught
// (SIGKILL and SIGSTOP cannot be): the user's and the system's (interrupt,
// quit, termination, hang-up, a closed pipe, a file or CPU limit, alarms,
// the user and real-time signals) and those of a crash, so a program that
// faults still takes its temporary files with it.
constexpr int fixed_ending_signals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

template <class F>
void for_each_ending_signal(F f) {
    for (int s : fixed_ending_signals) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// The ending signals are blocked while the list changes, so the handler
// never walks a list half rewritten.
class ending_signals_blocked {
public:
    ending_signals_blocked() {
        sigset_t set;
        sigemptyset(&set);
        for_each_ending_signal([&](int s) { sigaddset(&set, s); });
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~ending_signals_blocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    ending_signals_blocked(const ending_signals_blocked&) = delete;
    ending_signals_blocked& operator=(const ending_signals_blocked&) = delete;

private:
    sigset_t old_;
};

// unlink() and rename() only: this also runs in the signal handler.
void end_pending_outputs(bool signalled) {
    if (uncommitted == nullptr) return;
    for (const auto& t : *uncommitted) {
        if (t.keep && (t.keep_on_signal || !signalled)) {
            ::rename(t.temp.c_str(), t.final_path.c_str());
        } else {
            ::unlink(t.temp.c_str());
        }
    }
}

void remove_uncommitted_temps() {
    ending_signals_blocked guard;
    end_pending_outputs(false);
    if (uncommitted != nullptr) uncommitted->clear();
}

void forget_temp(const std::string& t) {
    ending_signals_blocked guard;
    if (uncommitted == nullptr) return;
    auto& v = *uncommitted;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->temp == t) {
            v.erase(it);
            return;
        }
    }
}

// Makes room for one more entry before the temporary file exists, so that
// recording it cannot run out of memory and leave the file behind.
void reserve_temp() {
    ending_signals_blocked guard;
    if (uncommitted == nullptr) uncommitted = new std::vector<pending_output>;
    uncommitted->reserve(uncommitted->size() + 1);
}

// Takes no memory: the room was reserved and the names' storage is moved.
void remember_temp(pending_output&& t) {
    ending_signals_blocked guard;
    uncommitted->push_back(std::move(t));
}

void keep_temp(const std::string& t, bool on_signal) {
    ending_signals_blocked guard;
    if (uncommitted == nullptr) return;
    for (auto& p : *uncommitted) {
        if (p.temp == t) {
            p.keep = true;
            p.keep_on_signal = on_signal;
        }
    }
}

// Private working directories, each with an open descriptor so that the
// signal handler can empty it. Made by the first one and never destroyed.
struct work_dir_entry {
    std::string path;
    int fd;
};
std::vector<work_dir_entry>* work_dirs = nullptr;

// The child program platform_run_in waits for, 0 when none.
volatile sig_atomic_t running_child = 0;

// Unlinks every entry of the directory, then the directory. Only system
// calls that are async-signal-safe (getdents64 is one system call).
void empty_and_remove_dir(const char* path, int fd) {
    alignas(8) char buf[4096];
    // Entries move while others are unlinked: read again until a pass
    // removes nothing.
    for (int pass = 0; pass < 16; ++pass) {
        if (::lseek(fd, 0, SEEK_SET) < 0) break;
        bool removed = false;
        ssize_t n;
        while ((n = ::getdents64(fd, buf, sizeof buf)) > 0) {
            for (ssize_t off = 0; off < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
                off += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (::unlinkat(fd, name, 0) == 0) removed = true;
            }
        }
        if (!removed) break;
    }
    ::rmdir(path);
}

void remove_work_dirs() {
    ending_signals_blocked guard;
    if (work_dirs == nullptr) return;
    for (const auto& d : *work_dirs) {
        empty_and_remove_dir(d.path.c_str(), d.fd);
        ::close(d.fd);
    }
    work_dirs->clear();
}

// An ending signal is handed to the running child, which is awaited, so it
// neither outlives this program nor writes into a removed directory.
void hand_signal_to_child(int sig) {
    pid_t child = running_child;
    if (child <= 0) return;
    ::kill(child, sig);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Only async-signal-safe calls run here (kill, waitpid and the file
// removals); then the signal ends the program as it would have without
// the handler (the handler was reset on entry, and the signal, held back
// while it runs, is taken once it returns).
extern "C" void remove_temps_on_signal(int sig) {
    hand_signal_to_child(sig);
    if (work_dirs != nullptr) {
        for (const auto& d : *work_dirs) empty_and_remove_dir(d.path.c_str(), d.fd);
    }
    end_pending_outputs(true);
    ::raise(sig);
}

void register_exit_cleanup() {
    static bool done = false;
    if (!done) {
        done = true;
        std::atexit(remove_uncommitted_temps);
        std::atexit(remove_work_dirs);
        for_each_ending_signal([](int s) {
            struct sigaction old {};
            ::sigaction(s, nullptr, &old);
            // A signal the caller chose to ignore (nohup, a closed pipe) stays
            // ignored, and a handler of the program's own (or a sanitizer's)
            // is kept.
            if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
            struct sigaction sa {};
            sa.sa_handler = remove_temps_on_signal;
            sa.sa_flags = SA_RESETHAND;
            // Every other ending signal waits while the files are removed.
            sigemptyset(&sa.sa_mask);
            for_each_ending_signal([&](int other) { sigaddset(&sa.sa_mask, other); });
            ::sigaction(s, &sa, nullptr);
        });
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
    struct stat sa {
    }, sb{};
    if (::stat(platform_native_path(a).c_str(), &sa) != 0) return false;
    if (::stat(platform_native_path(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool platform_file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(platform_native_path(path).c_str(), &st) == 0;
}

bool platform_exists_not_regular(const std::string& path) {
    struct stat st {};
    return ::stat(platform_native_path(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool platform_is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(platform_native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
    std::tm out{};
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

namespace {
platform_exit_hook exit_hook = nullptr;
}  // namespace

platform_exit_hook platform_set_exit_hook(platform_exit_hook hook) {
    platform_exit_hook old = exit_hook;
    exit_hook = hook;
    return old;
}

void platform_exit(int code) {
    if (exit_hook != nullptr) exit_hook(code, false);
    std::exit(code);
}

void platform_exit_now(int code) {
    if (exit_hook != nullptr) exit_hook(code, true);
    remove_uncommitted_temps();
    remove_work_dirs();
    ::_exit(code);
}

// ---- output_file ---------------------------------------------------------

output_file::~output_file() { discard(); }

output_file::output_file(output_file&& other) noexcept
    : path_(std::move(other.path_)),
      native_(std::move(other.native_)),
      temp_path_(std::move(other.temp_path_)),
      file_(std::exchange(other.file_, nullptr)),
      direct_(std::exchange(other.direct_, false)),
      finished_(std::exchange(other.finished_, false)) {
    other.temp_path_.clear();
}

output_file& output_file::operator=(output_file&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        native_ = std::move(other.native_);
        temp_path_ = std::move(other.temp_path_);
        other.temp_path_.clear();
        file_ = std::exchange(other.file_, nullptr);
        direct_ = std::exchange(other.direct_, false);
        finished_ = std::exchange(other.finished_, false);
    }
    return *this;
}

bool output_file::open(std::string path) {
    discard();
    path_ = std::move(path);
    native_ = platform_native_path(path_);
    const std::string& native = native_;
    // A device, pipe or other special file (/dev/null, /dev/stderr) is
    // written in place: renaming a file over it would replace it.
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file_ = std::fopen(native.c_str(), "w");
        direct_ = file_ != nullptr;
        return direct_;
    }
    std::size_t start = platform_name_start(native);
    temp_path_ = native.substr(0, start) + "." + native.substr(start) + ".XXXXXX";
    std::vector<char> tmpl(temp_path_.begin(), temp_path_.end());
    tmpl.push_back('\0');
    // Everything that takes memory happens before the file is made: the
    // cleanup, the list's room and the entry (the names keep their length).
    // An ending signal then waits until the new file is remembered, so that
    // the handler finds it.
    register_exit_cleanup();
    reserve_temp();
    pending_output entry{temp_path_, native, false, false};
    ending_signals_blocked guard;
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
    entry.temp = temp_path_;
    remember_temp(std::move(entry));
    return true;
}

bool output_file::finish() {
    if (file_ == nullptr) return false;
    bool ok = direct_ ? std::fflush(file_) == 0 && std::ferror(file_) == 0 : platform_commit(file_);
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok) {
        discard();
        return false;
    }
    finished_ = true;
    return true;
}

bool output_file::commit() {
    if (file_ != nullptr && !finish()) return false;
    if (!finished_) return false;
    finished_ = false;
    if (direct_) {
        direct_ = false;
        return true;
    }
    bool ok = ::rename(temp_path_.c_str(), native_.c_str()) == 0;
    if (!ok) ::unlink(temp_path_.c_str());
    forget_temp(temp_path_);
    temp_path_.clear();
    return ok;
}

output_file* output_files_commit(std::initializer_list<output_file*> outputs) {
    output_file* failed = nullptr;
    for (output_file* out : outputs) {
        if (out->is_open() && !out->finish()) {
            failed = out;
            break;
        }
    }
    if (failed != nullptr) {
        for (output_file* out : outputs) out->discard();
        return failed;
    }
    ending_signals_blocked guard;
    for (output_file* out : outputs) {
        if (out->is_finished() && !out->commit() && failed == nullptr) failed = out;
    }
    return failed;
}

void output_file::keep_at_exit(bool on_signal) {
    if (!temp_path_.empty()) keep_temp(temp_path_, on_signal);
}

void output_file::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    direct_ = false;
    finished_ = false;
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        forget_temp(temp_path_);
        temp_path_.clear();
    }
}

// ---- Child programs ------------------------------------------------------

namespace {

// Where a child's standard input comes from (a pipe's read end, or -1 for
// this program's), and whether its output goes to /dev/null.
struct child_io {
    int input = -1;
    bool quiet = false;
};

// Writes `input` into the pipe's write end and closes it; a reader that
// went away ends the writing (SIGPIPE is ignored meanwhile).
void feed_pipe(int fd, std::string_view input) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);
    std::size_t done = 0;
    while (done < input.size()) {
        ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    ::sigaction(SIGPIPE, &old, nullptr);
}

// Starts `file` (looked up along PATH with `search`) in `dir` and waits;
// with `feed`, `io.input` is the read end of a pipe whose write end `feed`
// fills once the child runs.
platform_child_result run_child(const char* file, bool search, const std::vector<std::string>& argv,
                                const std::string& dir, const child_io& io = {}, int feed = -1,
                                std::string_view input = {}) {
    platform_child_result r;
    if (argv.empty()) {
        if (io.input >= 0) ::close(io.input);
        if (feed >= 0) ::close(feed);
        r.ended = platform_child_result::how::not_found;
        r.error = ENOENT;
        return r;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!dir.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (io.input >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, io.input, STDIN_FILENO);
        ::posix_spawn_file_actions_addclose(&actions, io.input);
        if (feed >= 0) ::posix_spawn_file_actions_addclose(&actions, feed);
    }
    if (io.quiet) {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    int rc;
    {
        // An ending signal that arrives while the child starts waits until
        // the child is known, so it is handed on; the child itself starts
        // with the signal mask this program had.
        sigset_t mask;
        ::sigprocmask(SIG_SETMASK, nullptr, &mask);
        ending_signals_blocked guard;
        posix_spawnattr_t attr;
        ::posix_spawnattr_init(&attr);
        ::posix_spawnattr_setsigmask(&attr, &mask);
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
        rc = search ? ::posix_spawnp(&pid, file, &actions, &attr, args.data(), environ)
                    : ::posix_spawn(&pid, file, &actions, &attr, args.data(), environ);
        ::posix_spawnattr_destroy(&attr);
        if (rc == 0) running_child = pid;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    if (io.input >= 0) ::close(io.input);
    if (feed >= 0) {
        if (rc == 0) feed_pipe(feed, input);
        else ::close(feed);
    }
    if (rc != 0) {
        r.error = rc;
        r.ended = rc == ENOENT                    ? platform_child_result::how::not_found
                  : rc == EACCES || rc == ENOEXEC ? platform_child_result::how::not_executable
                                                  : platform_child_result::how::start_failed;
        return r;
    }
    // The child is awaited without being reaped first, so the signal
    // handler never hands a signal to a process number already reused.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    running_child = 0;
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

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buf[PATH_MAX + 1];
    if (::getcwd(buf, sizeof buf) == nullptr) return path;
    return platform_join(buf, path);
}

}  // namespace

platform_child_result platform_run(const std::vector<std::string>& argv) {
    return run_child(argv.empty() ? "" : argv[0].c_str(), true, argv, "");
}

platform_child_result platform_run_piped(const std::vector<std::string>& argv,
                                         std::string_view input) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        platform_child_result r;
        r.error = errno;
        return r;
    }
    child_io io;
    io.input = fds[0];
    io.quiet = true;
    return run_child(argv.empty() ? "" : argv[0].c_str(), true, argv, "", io, fds[1], input);
}

platform_child_result platform_run_in(const std::string& program,
                                      const std::vector<std::string>& argv,
                                      const std::string& dir) {
    return run_child(program.c_str(), false, argv, dir);
}

std::string platform_find_program(const std::string& name, const std::string& first_dir) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos)
        return is_executable_file(name) ? absolute(name) : std::string();
    if (!first_dir.empty()) {
        std::string p = platform_join(first_dir, name);
        if (is_executable_file(p)) return absolute(p);
    }
    auto path = platform_getenv("PATH");
    for (const auto& dir : platform_split_search_list(path ? *path : std::string())) {
        std::string p = platform_join(dir, name);
        if (is_executable_file(p)) return absolute(p);
    }
    return {};
}

// ---- work_dir ------------------------------------------------------------

bool work_dir::create(std::string_view prefix) {
    remove();
    auto tmp = platform_getenv("TMPDIR");
    std::string base = tmp && !tmp->empty() ? *tmp : std::string("/tmp");
    std::string templ = platform_join(base, std::string(prefix) + ".XXXXXX");
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // Everything that takes memory comes first (the clean-up, the list's
    // room, both copies of the name), so once the directory exists nothing
    // can fail before it is on the list and an exit finds it.
    register_exit_cleanup();
    {
        ending_signals_blocked guard;
        if (work_dirs == nullptr) work_dirs = new std::vector<work_dir_entry>;
        work_dirs->reserve(work_dirs->size() + 1);
    }
    work_dir_entry entry{templ, -1};
    std::string path = templ;
    ending_signals_blocked guard;
    if (::mkdtemp(buf.data()) == nullptr) return false;
    // Of the template's length: the strings keep their storage.
    entry.path.assign(buf.data(), templ.size());
    path.assign(buf.data(), templ.size());
    entry.fd = ::open(entry.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (entry.fd < 0) {
        int e = errno;
        ::rmdir(entry.path.c_str());
        errno = e;
        return false;
    }
    work_dirs->push_back(std::move(entry));
    path_ = std::move(path);
    return true;
}

void work_dir::remove() {
    if (path_.empty()) return;
    // With the signals blocked throughout, the handler finds the directory
    // either whole on the list or gone.
    ending_signals_blocked guard;
    for (auto it = work_dirs->begin(); it != work_dirs->end(); ++it) {
        if (it->path == path_) {
            empty_and_remove_dir(it->path.c_str(), it->fd);
            ::close(it->fd);
            work_dirs->erase(it);
            break;
        }
    }
    path_.clear();
}
