// morv4/runner.h: the program runner: starting a child program and waiting
// for it, in the three ways the shell runs programs.
//
// Every child is started from its path with an argument vector, never
// through a command interpreter. Full screen, the child has the shell's
// terminal while the shell waits (the caller gives the screen up first);
// quietly, it reads nothing and its output goes nowhere; in the run window
// it runs on a pseudo-terminal of its own, as the leader of a new session:
// what it writes is handed to the caller, what is typed on the shell's
// terminal is written to it (so Ctrl-C interrupts it through the
// pseudo-terminal's line discipline), and the shell keeps its own screen.
// A hang-up, termination or interrupt signal that reaches the shell while
// a child runs is handed on to the child, which is awaited; the caller then
// ends as the signal asks.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "strutil.h"

/// How a child program ended.
struct runner_result {
    enum class how { exited, signalled, not_started };
    how ended = how::not_started;
    int code = 0;   ///< the exit code, or the signal that ended it
    int error = 0;  ///< errno of a start that failed
    /// True when the child ran and returned 0.
    [[nodiscard]] bool succeeded() const { return ended == how::exited && code == 0; }
};

/// What the run window hands the runner.
struct runner_pty_io {
    int rows = 24, cols = 80;  ///< the child's terminal size
    int input_fd = -1;         ///< what is typed for the child; -1: nothing
    /// The child's output, as it comes.
    std::function<void(std::string_view bytes)> output;
    /// An ending signal that reached the shell, 0 for none; polled.
    std::function<int()> caught_signal;
};

/// Runs `program` (a path) with `argv` on the shell's terminal and waits.
/// The shell ignores the keyboard's interrupt and quit signals meanwhile.
runner_result runner_full_screen(const std::string& program, const strlist& argv);
/// Runs it with its input from and its output to /dev/null, and waits.
runner_result runner_quiet(const std::string& program, const strlist& argv);
/// Runs it on a new pseudo-terminal of `io.rows` by `io.cols` (TERM=dumb)
/// and waits, passing output and typed bytes through `io`. A start that
/// fails (no pseudo-terminal, no process, an exec error) is not_started
/// with its errno.
runner_result runner_on_pty(const std::string& program, const strlist& argv, runner_pty_io& io);
