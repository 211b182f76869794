/*
 * Follows a child program's result from platform_run through spawn_result_of to the text and the
 * fatal report. The first tests check the mapping and the texts directly, using small shell
 * commands as children. Reports of a failure end the program, so they run in death-test children,
 * whose exit code and standard error or files are then examined. The message state is shared by
 * the process, so each test that reports resets it first.
 */
#include "spawnerr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "msg.h"
#include "platform.h"

namespace {

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// expected message.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// mkstemp replaces the X's in the array and creates the file. Only the name is wanted, so the
// descriptor is closed, and the caller has to remove the file.
std::string temp_path() {
    char path[] = "/tmp/spawnerrXXXXXX";
    int fd = ::mkstemp(path);
    if (fd >= 0) ::close(fd);
    return path;
}

// In a death-test child: messages go to standard error, where the test
// matches them.
void messages_to_stderr() {
    msg_reset_for_tests();
    msg_init(0);
    msg_status().message_stream = msg_status().plain_stream = stderr;
}

TEST(spawnerr, one_text_per_start_result) {
    // Each failed start is given as spawn_result_of builds it, with `value` equal to -error. EIO
    // stands for the errors that have no sentence of their own.
    const struct {
        int value, error;
        const char* text;
    } cases[] = {
        {3, 0, "Program '%s' returned error code %d.\n"},
        {-E2BIG, E2BIG, "Program '%s' argument list too long.\n"},
        {-EACCES, EACCES, "Permission violation for program '%s'.\n"},
        {-ENOENT, ENOENT, "Program '%s' was not found.\n"},
        {-ENOEXEC, ENOEXEC, "Program '%s' was not executable.\n"},
        {-ENOMEM, ENOMEM, "Not enough memory to execute program '%s'.\n"},
        {-EMFILE, EMFILE, "Too many files open to run program '%s'.\n"},
        {-EIO, EIO, "Program '%s' returned system error code %d.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(spawn_error_text({c.value, c.error}), c.text);
    }
    // The reporter tests for a null pointer to tell success, so an empty text would not do.
    EXPECT_EQ(spawn_error_text({0, 0}), nullptr);
}

TEST(spawnerr, start_results_of_children) {
    spawn_result ok = spawn_result_of(platform_run({"sh", "-c", "exit 0"}));
    EXPECT_EQ(ok.value, 0);
    spawn_result three = spawn_result_of(platform_run({"sh", "-c", "exit 3"}));
    EXPECT_EQ(three.value, 3);
    // $$ is the shell's own process number, so the shell itself dies of SIGTERM, number 15, and
    // the result is 143.
    spawn_result killed = spawn_result_of(platform_run({"sh", "-c", "kill -TERM $$"}));
    EXPECT_EQ(killed.value, 128 + 15);
    spawn_result missing = spawn_result_of(platform_run({"morv4-no-such-program"}));
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_LT(missing.value, 0);
}

// The 3 appears only in the message. The program's own exit code is the 2 of a fatal error,
// whatever the child returned.
TEST(spawnerr, child_exiting_3_is_fatal_205_with_exit_code_2) {
    EXPECT_EXIT(
        {
            messages_to_stderr();
            spawn_error_report(nullptr, "sh",
                               spawn_result_of(platform_run({"sh", "-c", "exit 3"})));
        },
        ::testing::ExitedWithCode(2),
        "^Fatal Error 0205: Program 'sh' returned error code 3\\.\n$");
}

// The report passes the negative value here as well, but this sentence has no place for it. The
// pattern ends right after the full stop, so a number added there would fail.
TEST(spawnerr, child_not_found_names_the_program_only) {
    EXPECT_EXIT(
        {
            messages_to_stderr();
            spawn_error_report(nullptr, "morv4-no-such-program",
                               spawn_result_of(platform_run({"morv4-no-such-program"})));
        },
        ::testing::ExitedWithCode(2),
        "^Fatal Error 0205: Program 'morv4-no-such-program' was not found\\.\n$");
}

TEST(spawnerr, success_reports_nothing) {
    msg_reset_for_tests();
    // Stands in for the screen; a position still at 0 afterwards shows that nothing was written,
    // buffered text included.
    std::FILE* screen = std::tmpfile();
    msg_status().message_stream = msg_status().plain_stream = screen;
    spawn_error_report(nullptr, "sh", {0, 0});
    EXPECT_EQ(std::ftell(screen), 0);
    EXPECT_FALSE(msg_status().fatal);
    std::fclose(screen);
    // The message state still points at the stream just closed, so it has to be reset before
    // anything else reports.
    msg_reset_for_tests();
}

TEST(spawnerr, report_stream_and_log_each_get_the_message_once) {
    // Both names are made in the parent, so the children can write the files and the parent can
    // read them afterwards.
    const std::string log_path = temp_path();
    const std::string report_path = temp_path();
    const std::string expected = "Fatal Error 0205: Program 'fit' returned error code 3.\n";
    // The stream is the log itself: the log holds the message once.
    EXPECT_EXIT(
        {
            msg_reset_for_tests();
            std::FILE* log = std::fopen(log_path.c_str(), "w");
            msg_set_log(log);
            msg_init(2);
            msg_status().message_stream = msg_status().plain_stream = stderr;
            spawn_error_report(log, "fit", {3, 0});
        },
        ::testing::ExitedWithCode(2), "");
    // The child never closes the log itself, so this also shows that the fatal exit gets buffered
    // text onto the disk.
    EXPECT_EQ(file_text(log_path), expected);
    // A report file of the caller's gets its own copy.
    EXPECT_EXIT(
        {
            msg_reset_for_tests();
            std::FILE* log = std::fopen(log_path.c_str(), "w");
            std::FILE* report = std::fopen(report_path.c_str(), "w");
            msg_set_log(log);
            msg_init(2);
            msg_status().message_stream = msg_status().plain_stream = stderr;
            spawn_error_report(report, "fit", {3, 0});
        },
        ::testing::ExitedWithCode(2), "");
    // The second child opened the log with "w", which emptied it, so the earlier message is gone
    // and one copy is again the right content.
    EXPECT_EQ(file_text(log_path), expected);
    EXPECT_EQ(file_text(report_path), expected);
    std::remove(log_path.c_str());
    std::remove(report_path.c_str());
}

}  // namespace
