/*
 * Runs the recording and clash rules of runfiles.h against real files, links and devices. The
 * recorded files and the message state belong to the whole process, so the fixture clears both
 * before and after each test and lays down two small files and a subdirectory. Most tests add a
 * first file, add a second and look at the clash returned or at what is recorded afterwards. The
 * error log test needs a child process, because a match with the log ends the program.
 */
#include "runfiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "msg.h"
#include "platform.h"
#include "../tests/test_workdir.h"

namespace {

class runfiles_test : public ::testing::Test {
protected:
    // Being a member, it is built before SetUp writes its files and destroyed after TearDown.
    test_workdir work{"runfiles"};
    void SetUp() override {
        run_files_reset();
        msg_reset_for_tests();
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test links to the file or reads it.
        std::ofstream("design.tt1") << "pla";
        std::ofstream("vectors.tmv") << "vectors";
        ::mkdir("sub", 0755);
    }
    void TearDown() override {
        run_files_reset();
        msg_reset_for_tests();
    }
};

// One pair of additions: `first` goes into an empty record and must succeed, then `second` must
// clash or not as `clash` says.
struct clash_case {
    const char* title;
    run_file_kind first_kind;
    const char* first;
    run_file_kind second_kind;
    const char* second;
    bool clash;
};

constexpr auto in = run_file_kind::input;
constexpr auto out = run_file_kind::output;

TEST_F(runfiles_test, an_output_clashes_with_every_input_and_output_of_its_name) {
    // A hard link is a second name for the same inode, while a symbolic link has to be followed.
    // Both must exist before the table is run, hence the assertions.
    ASSERT_EQ(::link("design.tt1", "hard.tt1"), 0);
    ASSERT_EQ(::symlink("design.tt1", "soft.tt1"), 0);
    // The new.jed and x.tt1 cases name files that do not exist, so comparing files on disk cannot
    // settle them and the path itself must. The case that differs only in letter case expects a
    // file system that tells the two apart.
    const std::vector<clash_case> cases = {
        {"an output named like an input", in, "design.tt1", out, "design.tt1", true},
        {"an input named like an output", out, "design.tt1", in, "design.tt1", true},
        {"an output of another spelling of the path", in, "design.tt1", out, "sub/../design.tt1",
         true},
        {"an output that is a hard link to an input", in, "design.tt1", out, "hard.tt1", true},
        {"an output that is a symbolic link to an input", in, "design.tt1", out, "soft.tt1", true},
        {"two outputs, neither made yet", out, "new.jed", out, "./new.jed", true},
        {"an output whose directory separator is a backslash", in, "sub/x.tt1", out, "sub\\x.tt1",
         true},
        {"an input read twice", in, "design.tt1", in, "design.tt1", false},
        {"names that differ in case", in, "design.tt1", out, "DESIGN.TT1", false},
        {"an output and another file", in, "design.tt1", out, "design.tt2", false},
        {"a device written twice", out, "/dev/null", out, "/dev/null", false},
    };
    for (const clash_case& c : cases) {
        SCOPED_TRACE(c.title);
        // Without this, design.tt1 left by an earlier case would make the first addition of the
        // next one clash.
        run_files_reset();
        EXPECT_FALSE(run_file_add(c.first_kind, c.first));
        const std::optional<run_file> clash = run_file_add(c.second_kind, c.second);
        ASSERT_EQ(clash.has_value(), c.clash);
        if (clash) {
            // The clash is the entry recorded first, with its own spelling and kind: for
            // "sub/../design.tt1" it still says "design.tt1".
            EXPECT_EQ(clash->name, c.first);
            EXPECT_EQ(clash->kind, c.first_kind);
        }
    }
}

TEST_F(runfiles_test, a_clashing_output_is_not_recorded_and_an_input_always_is) {
    EXPECT_FALSE(run_file_add(in, "design.tt1"));
    EXPECT_TRUE(run_file_add(out, "design.tt1"));
    EXPECT_FALSE(run_file_is(out, "design.tt1"));
    EXPECT_FALSE(run_file_add(out, "x.jed"));
    // x.jed is already an output, so the input is reported as a clash and yet recorded. From here
    // the one name is held under both kinds.
    EXPECT_TRUE(run_file_add(in, "x.jed"));
    EXPECT_TRUE(run_file_is(in, "x.jed"));
    EXPECT_TRUE(run_file_is(out, "x.jed"));
    run_files_reset();
    EXPECT_FALSE(run_file_is(in, "design.tt1"));
}

TEST_F(runfiles_test, a_log_is_checked_against_the_files_recorded) {
    EXPECT_FALSE(run_file_add(in, "vectors.tmv"));
    const std::optional<run_file> clash = run_file_add(run_file_kind::log, "vectors.tmv");
    ASSERT_TRUE(clash);
    EXPECT_STREQ(clash->what(), "input file");
    // A log is not recorded.
    EXPECT_FALSE(run_file_add(run_file_kind::log, "err.log"));
    // Had the log been recorded by the check before, this output would clash with it.
    EXPECT_FALSE(run_file_add(out, "err.log"));
}

TEST_F(runfiles_test, a_file_that_is_the_error_log_ends_the_run_and_keeps_the_file) {
    for (run_file_kind kind : {in, out}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The exit code tells the ways out apart: 9 means the log could not be opened, 0 that
        // run_file_add returned, and 2 that the fatal report ended the run.
        EXPECT_EXIT(
            {
                if (!msg_open_log("vectors.tmv")) std::_Exit(9);
                msg_init(2);
                msg_report(msg_warning, 1, "into the log\n");
                (void)run_file_add(kind, "./vectors.tmv");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(2), "");
        // The child worked on the same directory, so the parent sees what it did to the file.
        // SetUp's text must have survived although a warning had been reported to the log.
        std::ifstream f("vectors.tmv");
        std::string text;
        std::getline(f, text);
        EXPECT_EQ(text, "vectors");
    }
}

TEST_F(runfiles_test, an_output_name_gets_its_extension_unless_it_names_a_special_file) {
    EXPECT_EQ(run_output_name("chip", ".jed"), "chip.jed");
    EXPECT_EQ(run_output_name("chip.x", ".jed"), "chip.x");
    // The dot in the directory part is no extension, so one is still added.
    EXPECT_EQ(run_output_name("dir.d/chip", ".jed"), "dir.d/chip.jed");
    EXPECT_EQ(run_output_name("/dev/full", ".jed"), "/dev/full");
    EXPECT_EQ(run_output_name("/dev/null", ".doc"), "/dev/null");
    EXPECT_EQ(run_output_name("sub", ".doc"), "sub");
    // The link's own name has no dot, so only following it to the device keeps ".jed" off.
    ASSERT_EQ(::symlink("/dev/full", "full"), 0);
    EXPECT_EQ(run_output_name("full", ".jed"), "full");
}

TEST_F(runfiles_test, the_suite_kinds_are_known_by_extension_in_any_case) {
    for (const char* name : {"decoder.mrv", "m.tt1", "m.TT3", "m.ttx", "m.tmv", "m.dmc", "m.doc",
                             "m.bl1", "chip.jed", "x.sm2", "dir/m.FUS"}) {
        EXPECT_TRUE(run_file_is_suite_kind(name)) << name;
    }
    // "m.tt" and "m.ttyy" miss the rule of two letters and one digit by length, and ".tt1x" is all
    // extension, with "tt1x" matching nothing.
    for (const char* name : {"chip", "chip.hex", "chip.bin", "m.tt", "m.ttyy", ".tt1x"}) {
        EXPECT_FALSE(run_file_is_suite_kind(name)) << name;
    }
}

}  // namespace
