/*
 * Starts real children such as /bin/sh and /bin/sleep through runner_on_pty and runner_quiet, and
 * checks how they ended and what they wrote. The pseudo-terminal tests gather output in a string
 * through the io callback, so they see the bytes as the terminal passed them on. Typed keys come
 * from a pipe and the shell's ending signal from a scripted callback, so no keyboard or real
 * signal to the test is needed.
 */
#include "runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// argv[0] is both the path to start and the child's own name, so the tests pass a full path.
runner_result on_pty(const strlist& argv, std::string& output, int input_fd = -1) {
    runner_pty_io io;
    io.rows = 5;
    io.cols = 40;
    io.input_fd = input_fd;
    io.output = [&](std::string_view bytes) { output += bytes; };
    return runner_on_pty(argv[0], argv, io);
}

TEST(runner_on_pty, the_child_writes_to_a_terminal_of_the_window_size) {
    std::string out;
    runner_result r =
        on_pty({"/bin/sh", "-c", "test -t 1 && stty size && echo $TERM; exit 3"}, out);
    EXPECT_EQ(r.ended, runner_result::how::exited);
    EXPECT_EQ(r.code, 3);
    EXPECT_FALSE(r.succeeded());
    // The terminal turns each newline into carriage return and newline, and stty prints rows
    // before columns.
    EXPECT_EQ(out, "5 40\r\ndumb\r\n");
}

TEST(runner_on_pty, typed_keys_reach_the_child_and_ctrl_c_interrupts_it) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "ok\n", 3), 3);
    std::string out;
    bool interrupted = false;
    runner_pty_io io;
    io.input_fd = fds[0];
    io.output = [&](std::string_view bytes) {
        out += bytes;
        // Ctrl-C once the child has read the line and waits.
        if (!interrupted && out.find("got ok") != std::string::npos) {
            // Set only when the byte was written, so later output sends no second Ctrl-C.
            interrupted = ::write(fds[1], "\x03", 1) == 1;
        }
    };
    runner_result r = runner_on_pty(
        "/bin/sh", {"sh", "-c", "read word; echo got $word; sleep 30; echo late"}, io);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(r.ended, runner_result::how::signalled);
    EXPECT_EQ(r.code, SIGINT);
    EXPECT_NE(out.find("ok\r\n"), std::string::npos);  // echoed as typed
    EXPECT_EQ(out.find("late"), std::string::npos);
}

TEST(runner_on_pty, a_child_ended_by_a_signal_and_one_that_cannot_start) {
    std::string out;
    runner_result r = on_pty({"/bin/sh", "-c", "kill -TERM $$"}, out);
    EXPECT_EQ(r.ended, runner_result::how::signalled);
    EXPECT_EQ(r.code, SIGTERM);
    r = on_pty({"/no/such/program"}, out);
    EXPECT_EQ(r.ended, runner_result::how::not_started);
    EXPECT_EQ(r.error, ENOENT);
}

TEST(runner_on_pty, an_ending_signal_of_the_shell_is_handed_on) {
    std::string out;
    runner_pty_io io;
    io.output = [&](std::string_view bytes) { out += bytes; };
    int polls = 0;
    // Three polls report nothing and the fourth gives SIGHUP, well before the 30 seconds are over.
    io.caught_signal = [&] { return ++polls > 3 ? SIGHUP : 0; };
    runner_result r = runner_on_pty("/bin/sleep", {"sleep", "30"}, io);
    EXPECT_EQ(r.ended, runner_result::how::signalled);
    EXPECT_EQ(r.code, SIGHUP);
}

TEST(runner_quiet, discards_the_output) {
    runner_result r = runner_quiet("/bin/sh", {"sh", "-c", "echo out; echo err >&2; exit 0"});
    EXPECT_TRUE(r.succeeded());
    r = runner_quiet("/bin/sh", {"sh", "-c", "read x; exit 4"});
    EXPECT_EQ(r.code, 4);  // its input is empty
}

}  // namespace
