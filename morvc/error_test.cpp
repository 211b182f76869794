/*
 * Checks the numbered compiler messages at two levels: the first test reads the message table
 * directly, while the fixture tests report through compiler_message or the tokenizer and then
 * inspect counters, screen text or exit codes. The limit tests drive a run to its eleventh error
 * and past it, where the process ends. Those endings are caught with EXPECT_EXIT, whose statement
 * runs in a child process, so the run held by the test body keeps the state it had before.
 */
#include "error.h"

#include <gtest/gtest.h>

#include <cstring>

#include "msg.h"
#include "test_fixture.h"

namespace {

using error_test = front_test;

int count_of(const std::string& text, const std::string& what) {
    // The search resumes one character after the last hit, so overlapping occurrences are counted
    // too.
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(compiler_messages, table_kinds_and_formats) {
    // 999 and 1159 lie just outside the numbered range and 1152 is a gap inside it; the three must
    // give -1.
    const struct {
        int number, kind;
    } kinds[] = {
        {1000, msg_command_line}, {1001, msg_syntax},  {1002, msg_logical}, {1003, msg_fatal},
        {1004, msg_warning},      {1042, msg_logical}, {1136, msg_fatal},   {1143, msg_syntax},
        {1144, msg_fatal},        {1141, msg_logical}, {1142, msg_fatal},   {999, -1},
        {1145, msg_logical},      {1146, msg_fatal},   {1149, msg_warning}, {1152, -1},
        {1153, msg_syntax},       {1154, msg_syntax},  {1155, msg_warning}, {1156, msg_warning},
        {1157, msg_warning},      {1158, msg_fatal},   {1159, -1},
    };
    for (const auto& k : kinds) EXPECT_EQ(compiler_message_kind(k.number), k.kind) << k.number;
    // Every format takes only %s and %d, so any argument prints safely.
    for (int n = 1000; n <= 1158; ++n) {
        const char* f = compiler_message_format(n);
        // A number without a message has no format and is passed over.
        if (f == nullptr) continue;
        for (const char* p = std::strchr(f, '%'); p != nullptr; p = std::strchr(p + 2, '%')) {
            EXPECT_TRUE(p[1] == 's' || p[1] == 'd') << n;
        }
        EXPECT_EQ(f[std::strlen(f) - 1], '\n') << n;
    }
    // One number and one text are given to the same format, which shows that msg_arg prints both
    // alike.
    EXPECT_EQ(compiler_message_text(1036, {3, "4"}),
              "Cannot compare set with 3 members to one with 4 members.\n");
    EXPECT_EQ(compiler_message_text(1122, {"name", "mrv"}), "File name 'name.mrv' is too long.\n");
    EXPECT_EQ(
        compiler_message_text(1012, {5}),
        "Macro or Module called with too many actual arguments. Only 5\narguments are declared.\n");
    EXPECT_EQ(compiler_message_text(1031, {}), "Undefined label ''.\n");
    EXPECT_EQ(compiler_message_text(1091, {std::size_t{3}}),
              "3 actual arguments specified on command line.\n");
    EXPECT_EQ(compiler_message_text(1002, {"150"}), "Source line length exceeds 150 characters.\n");
}

TEST_F(error_test, counts_warnings_and_errors) {
    for (int i = 0; i < 5; ++i) compiler_message(run, 1020);
    for (int i = 0; i < 3; ++i) compiler_message(run, 1053, {"q"});
    // Together with the five syntax errors this makes the six expected below; the three warnings
    // go to their own counter.
    compiler_message(run, 1000);  // a command-line error counts as an error
    EXPECT_EQ(run.error_count, 6);
    EXPECT_EQ(run.warning_count, 3);
    std::string out = screen_text();
    EXPECT_EQ(count_of(out, "Syntax Error 1020: Identifier expected.\n"), 5);
    EXPECT_EQ(count_of(out, "Warning 1053: Signal 'q' is combinational.\n"), 3);
    EXPECT_EQ(
        count_of(out,
                 "Command Line Error 1000: MORV needs an MORV-HDL source file to be specified.\n"),
        1);
}

TEST_F(error_test, eleventh_error_abandons_the_input) {
    // Eleven undefined characters give one error each, one more than error_limit, so the tokens
    // after them must not be delivered.
    start(std::string(11, '\x80') + " a b c;");
    EXPECT_EQ(next_token(run), token_code::end_of_input);
    EXPECT_EQ(run.error_count, 11);
    EXPECT_EQ(count_of(screen_text(),
                       "Syntax Error 1006: Undefined sequence of characters encountered.\n"),
              11);
}

TEST_F(error_test, eleventh_error_in_an_overlong_line_abandons_the_input_after_the_line) {
    // The line reader reports the overlong line itself: the source it reads
    // must outlive the message.
    for (int i = 0; i < 10; ++i) compiler_message(run, 1020);
    // The 201 characters pass the line limit, and with ten errors already counted this report is
    // the eleventh.
    start("a" + std::string(200, ' ') + "\nb c;\n");
    EXPECT_EQ(next_token(run), token_code::end_of_input);
    EXPECT_EQ(run.error_count, 11);
    EXPECT_EQ(count_of(screen_text(), "Logical Error 1002"), 1);
}

TEST_F(error_test, thirty_errors_print_eleven_and_end_with_1) {
    start(std::string(30, '\x80') + "\n");
    // The twelfth message ends the child with code 1 before it prints, so the screen holds eleven
    // reports for thirty bad characters.
    EXPECT_EXIT(while (next_token(run) != token_code::end_of_input){}, testing::ExitedWithCode(1),
                "");
    EXPECT_EQ(count_of(screen_text(), "Syntax Error 1006"), 11);
}

TEST_F(error_test, warning_after_the_limit_ends_the_run_unprinted) {
    for (int i = 0; i < 11; ++i) compiler_message(run, 1020);
    // Once the limit is passed, even a warning ends the program, although warnings do not count
    // towards it.
    EXPECT_EXIT(compiler_message(run, 1053, {"q"}), testing::ExitedWithCode(1), "");
    EXPECT_EQ(count_of(screen_text(), "1053"), 0);
}

TEST_F(error_test, fatal_message_ends_with_2) {
    EXPECT_EXIT(compiler_message(run, 1144), testing::ExitedWithCode(2), "");
    EXPECT_EQ(screen_text(), "Fatal Error 1144: Unknown error.\n");
}

TEST_F(error_test, unknown_number_is_an_internal_error) {
    // 1159 is the first number past the table.
    EXPECT_EXIT(compiler_message(run, 1159), testing::ExitedWithCode(2), "Internal error: line");
}

}  // namespace
