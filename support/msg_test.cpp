/*
 * Runs the message module against temporary files and compares the exact text and counts it
 * leaves. The module keeps its state in one record reached through msg_status(), so the fixture
 * resets it before and after each test. A typical test calls start() to choose a mode and redirect
 * the console, reports messages, then reads the screen or log back. Tests of named logs work on
 * real paths instead, and cases that end the program run in a child process whose exit code is
 * checked.
 */
#include "msg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// Captures the three console streams and the log in memory files.
class msg_test : public ::testing::Test {
protected:
    std::FILE* screen = nullptr;
    std::FILE* log = nullptr;

    void SetUp() override { msg_reset_for_tests(); }
    void TearDown() override {
        // The module must let go of the log before the file is closed below, or its state would
        // keep a pointer to a closed stream.
        msg_status().log = nullptr;
        msg_reset_for_tests();
        if (screen) std::fclose(screen);
        if (log) std::fclose(log);
    }
    // Output mode `mode` with the screen redirected (when the mode has one)
    // and, if asked, an open log.
    void start(int mode, bool with_log) {
        screen = std::tmpfile();
        if (with_log) {
            log = std::tmpfile();
            msg_set_log(log);
        }
        // The log is set before the mode is chosen, the order kept by every test here that has a
        // log.
        msg_init(mode);
        msg_state& s = msg_status();
        // Takes the state's pointer by reference so the stream itself is swapped. Only a pointer
        // equal to stdout changes: one that the mode left null stays null, so a silent mode is
        // still silent under test.
        auto redirect = [&](std::FILE*& f) {
            if (f == stdout) f = screen;
        };
        redirect(s.message_stream);
        redirect(s.plain_stream);
        redirect(s.char_stream);
    }
    static std::string read_all(std::FILE* f) {
        if (f == nullptr) return {};
        // Flushes first so that buffered text is in the file. Reading to the end leaves the
        // position there, so a test may look at the screen, report more and look again.
        std::fflush(f);
        std::rewind(f);
        std::string out;
        // An int, so that EOF stays distinct from a byte of value 0xFF.
        int c;
        while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
        return out;
    }
    std::string screen_text() { return read_all(screen); }
    std::string log_text() { return read_all(log); }
};

TEST_F(msg_test, prefixes_and_counts_by_class) {
    start(0, false);
    // The counts are running totals, not per message: class 1 raises warnings to 1, classes 2 and
    // 3 raise errors to 2, and the remaining classes, 4 and 5 among them, change neither. Number
    // 12 is padded to 0012, and classes 8, 12 and 0 print the bare text.
    const struct {
        int cls;
        const char* text;
        int warnings, errors;
    } cases[] = {
        {1, "Warning 0012: x\n", 1, 0},
        {2, "Logical Error 0012: x\n", 1, 1},
        {3, "Syntax Error 0012: x\n", 1, 2},
        {4, "Command Line Error 0012: x\n", 1, 2},
        {5, "Device File Error 0012: x\n", 1, 2},
        {9, "Note 0012: x\n", 1, 2},
        {8, "x\n", 1, 2},
        {12, "x\n", 1, 2},
        {0, "x\n", 1, 2},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        msg_report(c.cls, 12, "x\n");
        expected += c.text;
        EXPECT_EQ(msg_status().warning_count, c.warnings);
        EXPECT_EQ(msg_status().error_count, c.errors);
    }
    EXPECT_EQ(screen_text(), expected);
}

TEST_F(msg_test, a_message_after_progress_starts_a_new_line) {
    start(0, false);
    // The dots leave their line open, so the first message is preceded by a newline. The second
    // finds the line already ended and gets none.
    for (int i = 0; i < 3; ++i) msg_putc('.');
    msg_report(1, 1, "a\n");
    msg_report(1, 2, "b\n");
    EXPECT_EQ(screen_text(), "...\nWarning 0001: a\nWarning 0002: b\n");
}

TEST_F(msg_test, progress_lines_hold_71_characters) {
    start(0, false);
    // 75 dots fill one line of 71 and leave 4 on the next, which stays open.
    for (int i = 0; i < 75; ++i) msg_putc('.');
    EXPECT_EQ(screen_text(), std::string(71, '.') + "\n....");
}

TEST_F(msg_test, log_modes) {
    // mode 2: class 0 on screen only, class 8 on both.
    start(2, true);
    msg_report(0, 0, "plain\n");
    msg_report(8, 0, "text\n");
    EXPECT_EQ(screen_text(), "plain\ntext\n");
    EXPECT_EQ(log_text(), "text\n");
}

TEST_F(msg_test, mode_3_writes_only_the_log_and_mode_1_nothing) {
    start(3, true);
    msg_report(1, 5, "w\n");
    msg_putc('.');
    // The dot must turn up in neither file: progress has no stream in this mode, and the log holds
    // the warning alone.
    EXPECT_EQ(screen_text(), "");
    EXPECT_EQ(log_text(), "Warning 0005: w\n");
    EXPECT_EQ(msg_status().message_stream, nullptr);
    msg_reset_for_tests();
    msg_init(1);
    EXPECT_EQ(msg_status().message_stream, nullptr);
    EXPECT_EQ(msg_status().plain_stream, nullptr);
    EXPECT_EQ(msg_status().char_stream, nullptr);
}

TEST_F(msg_test, mode_6_sends_everything_to_the_log_and_ends_it_with_eof) {
    // A writable array, because mkstemp puts the real name in place of the X's. Only the name is
    // needed, so the descriptor is closed at once.
    char path[] = "/tmp/msgtestXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // This stream is not kept in the fixture's `log`, so TearDown leaves it alone; msg_close() has
    // to finish it before the path is read.
    msg_set_log(std::fopen(path, "w"));
    msg_init(6);
    msg_report(0, 0, "banner\n");
    msg_putc('.');
    msg_report(1, 3, "w\n");
    msg_close();
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    // The newline after the dot comes from the warning starting a fresh line; closing adds an
    // empty line and "EOF" without a final newline.
    EXPECT_EQ(ss.str(), "banner\n.\nWarning 0003: w\n\nEOF");
    std::remove(path);
}

TEST_F(msg_test, a_log_that_cannot_be_written_is_noted) {
    // /dev/full can be opened, but writes to it fail for lack of space, so the failure shows only
    // once text is written.
    ASSERT_TRUE(msg_open_log("/dev/full"));
    msg_init(2);
    msg_status().message_stream = nullptr;
    EXPECT_FALSE(msg_log_failed());
    msg_report(1, 3, "w\n");
    EXPECT_TRUE(msg_log_failed());
    msg_close();
    EXPECT_TRUE(msg_log_failed());
}

// In the child blocks, code 9 marks a setup that failed and code 0 a check that let the run go on,
// so neither can pass for the expected 2.
TEST_F(msg_test, a_failed_write_of_the_console_or_the_log_ends_the_run_with_2) {
    // The console: told on standard error, which can still be read.
    EXPECT_EXIT(
        {
            if (std::freopen("/dev/full", "w", stdout) == nullptr) std::_Exit(9);
            msg_init(0);
            msg_report(msg_plain, 0, "banner\n");
            msg_check_writes();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(2), "Fatal Error 0174: Unable to write the console output");
    // The log of a silent run: standard error as well.
    EXPECT_EXIT(
        {
            if (!msg_open_log("/dev/full")) std::_Exit(9);
            msg_init(3);
            msg_report(msg_warning, 3, "w\n");
            msg_check_writes();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(2),
        "Fatal Error 0173: Unable to write the error log '/dev/full'");
    // Found as the run ends as well.
    EXPECT_EXIT(
        {
            if (!msg_open_log("/dev/full")) std::_Exit(9);
            msg_init(3);
            msg_report(msg_warning, 3, "w\n");
            msg_close();
            std::_Exit(msg_checked_exit(0));
        },
        ::testing::ExitedWithCode(2), "Fatal Error 0173");
    // Every write done: the run's own code.
    start(0, true);
    msg_report(msg_warning, 3, "w\n");
    msg_check_writes();
    EXPECT_EQ(msg_checked_exit(7), 7);
}

TEST_F(msg_test, an_opened_log_replaces_its_file_when_closed_and_a_dropped_one_never) {
    char path[] = "/tmp/msgtestXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Known contents make it visible when the file is replaced.
    ASSERT_EQ(write(fd, "old", 3), 3);
    close(fd);
    auto contents = [&] {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    ASSERT_TRUE(msg_open_log(path));
    EXPECT_EQ(msg_log_name(), std::string(path));
    msg_init(2);
    msg_status().message_stream = nullptr;
    msg_report(1, 3, "w\n");
    // While the log is open its text is kept away from the name, so a reader still finds the old
    // file until msg_close().
    EXPECT_EQ(contents(), "old");
    msg_close();
    EXPECT_EQ(contents(), "Warning 0003: w\n");
    EXPECT_FALSE(msg_log_name());

    ASSERT_TRUE(msg_open_log(path));
    msg_init(6);
    msg_report(1, 4, "x\n");
    msg_discard_log();
    EXPECT_EQ(contents(), "Warning 0003: w\n");
    // Mode 6 had pointed messages at the log; dropping it must hand them back to the console
    // rather than leave a dead stream.
    EXPECT_EQ(msg_status().message_stream, stdout);
    msg_status().message_stream = nullptr;
    msg_close();
    EXPECT_EQ(contents(), "Warning 0003: w\n");
    std::remove(path);
}

TEST_F(msg_test, a_suspended_log_stands_at_its_name_and_is_appended_to_when_resumed) {
    char path[] = "/tmp/msgtestXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    auto contents = [&] {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    EXPECT_FALSE(msg_suspend_log().open);  // no log: nothing to suspend
    ASSERT_TRUE(msg_open_log(path));
    msg_init(3);
    msg_report(1, 1, "before\n");
    msg_suspended_log saved = msg_suspend_log();
    ASSERT_TRUE(saved.open);
    EXPECT_EQ(msg_status().log, nullptr);
    EXPECT_EQ(contents(), "Warning 0001: before\n");
    {
        // The inner scope closes this stream, and so writes its line out, before the log is
        // resumed.
        std::ofstream child(path, std::ios::app);
        child << "child\n";
    }
    ASSERT_TRUE(msg_resume_log(saved));
    EXPECT_EQ(msg_log_name(), std::string(path));
    msg_report(1, 2, "after\n");
    msg_close();
    EXPECT_EQ(contents(), "Warning 0001: before\nchild\nWarning 0002: after\n");
    std::remove(path);
    // A directory that does not exist makes reopening fail, which must leave no log set.
    saved.name = "/nonexistent-dir/log";
    EXPECT_FALSE(msg_resume_log(saved));
    EXPECT_EQ(msg_status().log, nullptr);
}

TEST_F(msg_test, held_texts_are_shown_unchanged_after_holding) {
    start(2, true);
    msg_set_holding(true);
    // "%%" becomes "%" when the message is reported. The held text must not be formatted again on
    // release, or its lone "%" would be read as a conversion.
    msg_report(0, 0, "banner 100%%\n");
    msg_report(1, 151, "held\n");
    EXPECT_EQ(screen_text(), "");
    msg_set_holding(false);
    EXPECT_EQ(screen_text(), "banner 100%\nWarning 0151: held\n");
    EXPECT_EQ(log_text(), "banner 100%\nWarning 0151: held\n");
    // Counted once, though the message was both held and shown later.
    EXPECT_EQ(msg_status().warning_count, 1);
}

TEST_F(msg_test, report_to_another_stream_writes_there_too_but_never_twice) {
    start(0, false);
    std::FILE* other = std::tmpfile();
    msg_report_to(other, 1, 7, "x\n");
    // The target is already the message stream, so the line must appear once, not twice.
    msg_report_to(msg_status().message_stream, 1, 8, "y\n");
    EXPECT_EQ(read_all(other), "Warning 0007: x\n");
    EXPECT_EQ(screen_text(), "Warning 0007: x\nWarning 0008: y\n");
    std::fclose(other);
}

TEST_F(msg_test, format_to_a_buffer_counts_but_shows_nothing) {
    start(0, false);
    std::string out;
    msg_format_to(&out, 3, 1001, "%s\n", "bad");
    EXPECT_EQ(out, "Syntax Error 1001: bad\n");
    EXPECT_EQ(msg_status().error_count, 1);
    EXPECT_EQ(screen_text(), "");
}

TEST_F(msg_test, long_messages_are_shown_whole) {
    start(0, false);
    std::string arg(3000, 'a');
    msg_report(1, 1, "%s\n", arg.c_str());
    EXPECT_EQ(screen_text(), "Warning 0001: " + arg + "\n");
}

TEST_F(msg_test, counts_do_not_wrap_at_16_bits) {
    start(1, false);
    // Mode 1 has no streams, so the loop only counts. A 16-bit counter would end at 70000 - 65536
    // = 4464.
    for (int i = 0; i < 70000; ++i) msg_report(1, 1, "w\n");
    EXPECT_EQ(msg_status().warning_count, 70000);
}

TEST_F(msg_test, fatal_while_holding_shows_every_held_text_once_and_exits_2) {
    char path[] = "/tmp/msgholdXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The child's memory is lost to the parent, so the result passes through the file. The child
    // never closes it: the fatal message must release the held texts in order and get them written
    // before exiting.
    EXPECT_EXIT(
        {
            msg_init(0);
            std::FILE* f = std::fopen(path, "w");
            msg_status().message_stream = msg_status().plain_stream = f;
            msg_set_holding(true);
            msg_report(0, 0, "banner\n");
            msg_report(1, 1, "first\n");
            msg_report(6, 168, "fatal\n");
        },
        ::testing::ExitedWithCode(2), "");
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "banner\nWarning 0001: first\nFatal Error 0168: fatal\n");
    std::remove(path);
}

TEST_F(msg_test, elapsed_time_is_at_least_one_second) {
    start(0, false);
    // Asked right after the start, when a plain difference in whole seconds would usually be 0.
    EXPECT_GE(msg_elapsed_seconds(), 1);
}

}  // namespace
