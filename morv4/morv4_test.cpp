/*
 * Checks how arguments become a command_line value and how the shell ends when memory runs out.
 * The parsing tests hand vectors of arguments to parse_command_line and compare the returned
 * fields, so no screen or terminal is needed. The debug-letter test copies a parsed mask into the
 * one shared shell state and must clear it again. The memory test runs in a child process, because
 * the path it follows ends the program.
 */
#include "morv4.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "help.h"
#include "mem.h"

namespace {

using outcome = command_line::outcome;

TEST(parse_command_line, reads_the_options_in_order) {
    // Rows are filled by position, so a new field needs a value in each row. Parsing stops at the
    // first unknown flag: {"cnt", "-J", "x"} keeps "cnt" as the design and never reaches "x".
    const struct {
        std::vector<std::string> args;
        outcome result;
        std::optional<std::string> design;
        bool mono;
        // Bit (letter - 'A'): --a, --B and --p give 0x0001 + 0x0002 + 0x8000 = 0x8003, while --Z,
        // --q and a bare -- add nothing.
        std::uint32_t debug;
        std::optional<std::string> log;
    } cases[] = {
        {{}, outcome::run, std::nullopt, false, 0, std::nullopt},
        {{"a", "b"}, outcome::run, "b", false, 0, std::nullopt},
        {{"/home/x/cnt.mrv"}, outcome::run, "/home/x/cnt.mrv", false, 0, std::nullopt},
        {{"-43", "-50", "-4x", "-bx", "-erx", "-lx", "-kx", "-h", "-ve"},
         outcome::run,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {{"-bw"}, outcome::run, std::nullopt, true, 0, std::nullopt},
        {{"/bw", "cnt"}, outcome::run, "cnt", true, 0, std::nullopt},
        // -err takes the next argument unless it is an option.
        {{"-err", "-bw"}, outcome::run, std::nullopt, true, 0, std::nullopt},
        {{"-eRRlog", "log.txt", "cnt"}, outcome::run, "cnt", false, 0, "log.txt"},
        {{"-err"}, outcome::run, std::nullopt, false, 0, std::nullopt},
        {{"--a", "--B", "--p", "--Z", "--q", "--"},
         outcome::run,
         std::nullopt,
         false,
         0x8003,
         std::nullopt},
        {{"-help"}, outcome::usage, std::nullopt, false, 0, std::nullopt},
        {{"-hELP"}, outcome::usage, std::nullopt, false, 0, std::nullopt},
        {{"-usa"}, outcome::usage, std::nullopt, false, 0, std::nullopt},
        {{"-jx"}, outcome::usage, std::nullopt, false, 0, std::nullopt},
        {{"-vERSION"}, outcome::version, std::nullopt, false, 0, std::nullopt},
        {{"cnt", "-J", "x"}, outcome::unknown_flag, "cnt", false, 0, std::nullopt},
        {{"-"}, outcome::unknown_flag, std::nullopt, false, 0, std::nullopt},
        {{"-ERR", "x"}, outcome::unknown_flag, std::nullopt, false, 0, std::nullopt},
        {{"/Ver"}, outcome::unknown_flag, std::nullopt, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        command_line cl = parse_command_line(c.args);
        EXPECT_EQ(cl.result, c.result);
        EXPECT_EQ(cl.design, c.design);
        EXPECT_EQ(cl.monochrome, c.mono);
        EXPECT_EQ(cl.debug_letters, c.debug);
        EXPECT_EQ(cl.error_log, c.log);
    }
    EXPECT_EQ(parse_command_line({"cnt", "-J"}).unknown, "-J");
}

TEST(parse_command_line, takes_the_values_of_j_lang_ki_and_ko_unless_they_are_last) {
    // Unlike -err, -j takes the next argument even when it looks like an option, so "-bw" becomes
    // the journal and monochrome stays false.
    command_line cl =
        parse_command_line({"-j", "-bw", "-lang", "ger", "-ki", "in.key", "-ko", "out.key"});
    EXPECT_EQ(cl.journal, "-bw");
    EXPECT_FALSE(cl.monochrome);
    EXPECT_EQ(cl.language, "ger");
    EXPECT_EQ(cl.key_input, "in.key");
    EXPECT_EQ(cl.key_output, "out.key");
    for (const char* last : {"-j", "-lang", "-ki", "-ko"}) {
        SCOPED_TRACE(last);
        command_line none = parse_command_line({last});
        EXPECT_EQ(none.result, outcome::run);
        EXPECT_FALSE(none.journal || none.language || none.key_input || none.key_output);
    }
}

TEST(shell_debug, answers_for_letters_a_to_p_in_either_case) {
    // Sets bits 12 and 0, the mask 0x1001; the letter B lies within the range but is unset, and Z
    // lies outside it.
    shell().debug_letters = parse_command_line({"--m", "--A"}).debug_letters;
    EXPECT_TRUE(shell_debug('M'));
    EXPECT_TRUE(shell_debug('a'));
    EXPECT_FALSE(shell_debug('B'));
    EXPECT_FALSE(shell_debug('Z'));
    // The state outlives this test, so the mask must not leak into the next.
    shell().debug_letters = 0;
}

// Its line must come out before the fatal message, which shows that the end hook runs first.
void print_on_end() { std::fputs("terminal back\n", stderr); }

TEST(shell_memory, a_cpp_allocation_the_help_unloader_cannot_save_ends_with_the_message) {
    // The shell's mode: the help unloader answers; with no help loaded it
    // gives up, and `new` then ends with the out-of-memory text, exit 1.
#ifdef SUITE_SANITIZE
    GTEST_SKIP() << "AddressSanitizer's operator new ends the program itself";
#endif
    // The pattern is matched against the child's stderr, so stdout is joined to it first. A
    // quarter of the size_t range is still a length a vector accepts, so the request reaches
    // operator new instead of failing as a length error.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            mem_start();
            mem_set_failure_mode(mem_fail_ask_handler, help_out_of_memory);
            mem_set_end_hook(print_on_end);
            std::vector<char> huge(static_cast<std::size_t>(-1) / 4);
            huge[0] = 1;
        },
        ::testing::ExitedWithCode(1), "^terminal back\nFatal error: out of memory\n$");
}

}  // namespace
