// morv4/runner.cpp: the program runner on POSIX: fork and exec, a
// pseudo-terminal for the run window.
#include "runner.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

// How the child's standard streams are set up.
enum class child_streams { terminal, null_device, pty };

// Everything the child needs, made before the fork: after it the child
// calls async-signal-safe functions only.
struct child_plan {
    std::string program;
    std::vector<std::string> argv_text, env_text;
    std::vector<char*> argv, env;
    child_streams streams = child_streams::terminal;
    int pty_slave = -1;
    int null_fd = -1;
};

void make_plan(child_plan& p, const std::string& program, const strlist& argv, bool dumb_terminal) {
    p.program = program;
    p.argv_text = argv;
    for (auto& a : p.argv_text) p.argv.push_back(a.data());
    p.argv.push_back(nullptr);
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (dumb_terminal && std::strncmp(*e, "TERM=", 5) == 0) continue;
        p.env_text.emplace_back(*e);
    }
    // The run window understands plain text, line ends and little more.
    if (dumb_terminal) p.env_text.emplace_back("TERM=dumb");
    for (auto& e : p.env_text) p.env.push_back(e.data());
    p.env.push_back(nullptr);
}

constexpr std::array<int, 7> reset_signals = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                              SIGPIPE, SIGTSTP, SIGCHLD};

[[noreturn]] void exec_child(const child_plan& p, int error_pipe) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : reset_signals) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    switch (p.streams) {
    case child_streams::terminal: break;
    case child_streams::null_device:
        ::dup2(p.null_fd, STDIN_FILENO);
        ::dup2(p.null_fd, STDOUT_FILENO);
        ::dup2(p.null_fd, STDERR_FILENO);
        break;
    case child_streams::pty:
        // A session of its own, with the pseudo-terminal as its terminal.
        ::setsid();
        ::ioctl(p.pty_slave, TIOCSCTTY, 0);
        ::dup2(p.pty_slave, STDIN_FILENO);
        ::dup2(p.pty_slave, STDOUT_FILENO);
        ::dup2(p.pty_slave, STDERR_FILENO);
        break;
    }
    ::execve(p.program.c_str(), p.argv.data(), p.env.data());
    int e = errno;
    ssize_t ignored = ::write(error_pipe, &e, sizeof e);
    (void)ignored;
    ::_exit(127);
}

runner_result start_failed(int error) {
    runner_result r;
    r.ended = runner_result::how::not_started;
    r.error = error;
    return r;
}

// Forks and execs; the pid, or -1 with the start's errno in `error` (an
// exec that failed is reported through a pipe closed by the exec).
pid_t start_child(const child_plan& p, int& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    pid_t pid = ::fork();
    if (pid == 0) exec_child(p, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        error = errno;
        ::close(fds[0]);
        return -1;
    }
    int e = 0;
    ssize_t n;
    do {
        n = ::read(fds[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof e)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        error = e;
        return -1;
    }
    return pid;
}

runner_result ended(int status) {
    runner_result r;
    if (WIFEXITED(status)) {
        r.ended = runner_result::how::exited;
        r.code = WEXITSTATUS(status);
    } else {
        r.ended = runner_result::how::signalled;
        r.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return r;
}

// An ending signal that reached the shell goes on to the child (or its
// process group), once.
struct signal_handoff {
    const std::function<int()>& caught;
    pid_t target;
    bool sent = false;
    void check() {
        if (sent || !caught) return;
        if (int sig = caught(); sig != 0) {
            ::kill(target, sig);
            sent = true;
        }
    }
};

// Waits for a child that needs nothing from the shell meanwhile.
runner_result wait_child(pid_t pid, const std::function<int()>& caught) {
    signal_handoff handoff{caught, pid};
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return ended(status);
        if (r < 0 && errno != EINTR) return start_failed(errno);
        handoff.check();
        ::poll(nullptr, 0, 50);
    }
}

// The keyboard's interrupt and quit go to the full-screen child alone.
struct keyboard_signals_ignored {
    struct sigaction old_int {
    }, old_quit{};
    keyboard_signals_ignored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &old_int);
        ::sigaction(SIGQUIT, &ignore, &old_quit);
    }
    ~keyboard_signals_ignored() {
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
    }
    keyboard_signals_ignored(const keyboard_signals_ignored&) = delete;
    keyboard_signals_ignored& operator=(const keyboard_signals_ignored&) = delete;
};

struct fd_closer {
    int fd = -1;
    ~fd_closer() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens a pseudo-terminal pair; the slave without a suspend character (a
// stopped child would leave the shell waiting).
bool open_pty(int rows, int cols, int& master, int& slave, int& error) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        error = errno;
        return false;
    }
    char name[256];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        error = errno;
        ::close(master);
        return false;
    }
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = errno;
        ::close(master);
        return false;
    }
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master, TIOCSWINSZ, &ws);
    struct termios t {};
    if (::tcgetattr(slave, &t) == 0) {
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
}

// Reads what the child wrote; false once the pseudo-terminal has no
// writer left (or fails).
bool read_output(int master, runner_pty_io& io) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            if (io.output) io.output(std::string_view(buf, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

// Hands what was typed to the child; what it cannot take now is dropped.
void pass_input(int input_fd, int master) {
    char buf[256];
    ssize_t n = ::read(input_fd, buf, sizeof buf);
    ssize_t done = 0;
    while (n > 0 && done < n) {
        ssize_t w = ::write(master, buf + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += w;
    }
}

}  // namespace

runner_result runner_full_screen(const std::string& program, const strlist& argv) {
    child_plan plan;
    make_plan(plan, program, argv, false);
    keyboard_signals_ignored guard;
    int error = 0;
    std::fflush(nullptr);
    pid_t pid = start_child(plan, error);
    if (pid < 0) return start_failed(error);
    static const std::function<int()> none;
    return wait_child(pid, none);
}

runner_result runner_quiet(const std::string& program, const strlist& argv) {
    child_plan plan;
    make_plan(plan, program, argv, false);
    plan.streams = child_streams::null_device;
    fd_closer null{::open("/dev/null", O_RDWR | O_CLOEXEC)};
    if (null.fd < 0) return start_failed(errno);
    plan.null_fd = null.fd;
    int error = 0;
    pid_t pid = start_child(plan, error);
    if (pid < 0) return start_failed(error);
    static const std::function<int()> none;
    return wait_child(pid, none);
}

runner_result runner_on_pty(const std::string& program, const strlist& argv, runner_pty_io& io) {
    child_plan plan;
    make_plan(plan, program, argv, true);
    plan.streams = child_streams::pty;
    int master = -1, slave = -1, error = 0;
    if (!open_pty(io.rows, io.cols, master, slave, error)) return start_failed(error);
    fd_closer master_owner{master};
    plan.pty_slave = slave;
    pid_t pid = start_child(plan, error);
    // Only the child holds the slave now: once it (and what it started)
    // has closed it, the master reads as ended.
    ::close(slave);
    if (pid < 0) return start_failed(error);
    signal_handoff handoff{io.caught_signal, -pid};
    bool open = true;
    for (;;) {
        // Once the pseudo-terminal has no writer left, only the child's end
        // is awaited.
        std::array<pollfd, 2> fds{pollfd{master, POLLIN, 0}, pollfd{io.input_fd, POLLIN, 0}};
        nfds_t count = !open ? 0 : io.input_fd >= 0 ? 2 : 1;
        if (::poll(count > 0 ? fds.data() : nullptr, count, 50) > 0) {
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                open = read_output(master, io);
            if (open && count == 2 && (fds[1].revents & POLLIN) != 0)
                pass_input(io.input_fd, master);
        }
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // What it wrote last is still in the pseudo-terminal.
            if (open) read_output(master, io);
            return ended(status);
        }
        if (r < 0 && errno != EINTR) return start_failed(errno);
        handoff.check();
    }
}
