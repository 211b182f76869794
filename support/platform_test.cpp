/*
 * Checks the platform layer against the real system: path and line helpers, outputs that take
 * their final name only on commit, exit hooks, child processes and private working directories.
 * Where an ending is under test, the body runs in a gtest death-test child, and the parent checks
 * the exit code or signal and then the files in the temporary folder. Those bodies hold their
 * objects through static pointers that are never deleted, so no destructor runs and any cleanup
 * has to come from the exit or signal path itself.
 */
#include "platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "mem.h"

namespace {

// Signals that end a program and can be caught: the user's, a closed pipe,
// a file-size limit, alarms, the user and real-time signals, an abort.
std::vector<int> ending_signals() {
    // SIGRTMIN and SIGRTMAX may expand to library calls, so the list is built at run time and
    // could not be a constant array. Only the two ends of the real-time range are tried.
    return {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,  SIGXFSZ,
            SIGUSR1, SIGALRM, SIGABRT, SIGXCPU, SIGRTMIN, SIGRTMAX};
}

TEST(platform, search_lists_split_at_both_separators) {
    // The empty field between the two semicolons is dropped, so five fields give four entries.
    EXPECT_EQ(platform_split_search_list("a;b:c;;d"),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(platform_split_search_list("").empty());
}

TEST(platform, lines_read_with_either_line_end) {
    // The first line would keep its carriage return under plain std::getline. The last line has no
    // line end at all and still counts as a line.
    std::istringstream in("one\r\ntwo\nthree");
    std::string line;
    std::vector<std::string> got;
    while (platform_getline(in, line)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(platform, source_date_epoch_is_the_clock) {
    ::setenv("SOURCE_DATE_EPOCH", "4102444800", 1);  // 2100-01-01, past 2038
    // The value is above 2147483647, so it comes back whole only if the time is held in more than
    // a signed 32-bit integer.
    EXPECT_EQ(platform_now(), 4102444800LL);
    std::tm t = platform_broken_time(platform_now());
    // tm_year counts from 1900, so the year 2100 reads as 200. The hour is 0 in UTC; a local zone
    // offset would shift it.
    EXPECT_EQ(t.tm_year, 200);
    EXPECT_EQ(t.tm_hour, 0);
    ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);
}

TEST(platform, names_split_at_either_separator) {
    // The literal is the five characters a, \, b, /, c, so the name after the last separator
    // starts at index 4.
    EXPECT_EQ(platform_name_start("a\\b/c"), 4u);
    EXPECT_EQ(platform_native_path("a\\b"), "a/b");
    // A slash is added only when the folder is not empty and does not already end in a separator.
    // A trailing backslash counts as one and is kept as it stands.
    EXPECT_EQ(platform_join("dir", "x"), "dir/x");
    EXPECT_EQ(platform_join("dir\\", "x"), "dir\\x");
    EXPECT_EQ(platform_join("", "x"), "x");
}

TEST(output_file, appears_only_when_committed) {
    std::string dir = ::testing::TempDir();
    std::string path = platform_join(dir, "out_commit.txt");
    // A file left by an earlier run would make the check for absence below fail.
    std::remove(path.c_str());
    {
        output_file out(path);
        ASSERT_TRUE(out.is_open());
        std::fputs("half", out.stream());
    }
    // The first output left its scope without a commit, so its text is dropped and the final name
    // never appears.
    EXPECT_FALSE(platform_file_exists(path));
    {
        output_file out(path);
        std::fputs("whole", out.stream());
        EXPECT_TRUE(out.commit());
    }
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "whole");
    EXPECT_TRUE(platform_same_file(path, path));
    EXPECT_FALSE(platform_same_file(path, path + ".none"));
    std::remove(path.c_str());
}

// finish() and commit() are separate steps: a finished output is still absent under its final
// name, can be handed to another owner, and is dropped if that owner goes away without committing.
TEST(output_file, a_finished_output_moves_and_appears_at_its_commit) {
    std::string dir = ::testing::TempDir();
    std::string path = platform_join(dir, "out_finish.txt");
    std::remove(path.c_str());
    {
        output_file out(path);
        std::fputs("dropped", out.stream());
        ASSERT_TRUE(out.finish());
        output_file moved(std::move(out));
        EXPECT_TRUE(moved.is_finished());
        // The move takes the finished state along, so the source has nothing left to commit or
        // drop when it is destroyed.
        EXPECT_FALSE(out.is_finished());
    }
    EXPECT_FALSE(platform_file_exists(path));
    std::vector<output_file> waiting;
    {
        output_file out(path);
        std::fputs("kept", out.stream());
        ASSERT_TRUE(out.finish());
        // The vector now owns the output, so the end of this scope destroys only the emptied
        // source and the text survives until the commit below.
        waiting.push_back(std::move(out));
    }
    EXPECT_FALSE(platform_file_exists(path));
    EXPECT_TRUE(waiting.front().commit());
    // An output can be committed once; a second call reports false.
    EXPECT_FALSE(waiting.front().commit());
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "kept");
    std::remove(path.c_str());
}

TEST(output_file, special_files_are_written_in_place) {
    output_file null_out("/dev/null");
    ASSERT_TRUE(null_out.is_open());
    std::fputs("gone", null_out.stream());
    EXPECT_TRUE(null_out.commit());
    // Putting a regular file in place by rename would replace the device itself, so the type is
    // checked again after the commit.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A write that fails is a failed commit.
    output_file full_out("/dev/full");
    ASSERT_TRUE(full_out.is_open());
    std::fputs("lost", full_out.stream());
    // Writes to /dev/full fail for lack of space. The short text may sit in the stdio buffer until
    // it is flushed, so the failure may first show here and not at the fputs.
    EXPECT_FALSE(full_out.commit());
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// True when the folder holds a file whose name starts with `prefix`.
bool folder_has_file_starting(const std::string& dir, const std::string& prefix) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        // With position 0, rfind can match only at the start of the name, which makes this a plain
        // prefix test.
        if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
}

TEST(output_file, uncommitted_output_is_removed_at_exit) {
    // The process id keeps files of another run in the same folder from being mistaken for this
    // test's leftovers.
    std::string name = "out_exit_" + std::to_string(::getpid()) + ".txt";
    std::string path = platform_join(::testing::TempDir(), name);
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            static output_file* out = new output_file(path);  // never destroyed
            std::fputs("partial", out->stream());
            platform_exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(platform_file_exists(path));
    // No temporary file is left beside it either.
    EXPECT_FALSE(folder_has_file_starting(::testing::TempDir(), "." + name));
}

TEST(output_file, running_out_of_memory_while_opening_leaves_no_file) {
    // Each allocation of the first output fails in turn (past the last one the
    // output is made and the program exits with the same code). A fresh
    // process each time: the first output also makes the list of temporaries.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Values of n past the last allocation only repeat the successful case. If opening an output
    // came to need more than 30 allocations, the later ones would go untried, so the bound has to
    // stay above that number.
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        std::string name =
            "out_oom" + std::to_string(n) + "_" + std::to_string(::getpid()) + ".txt";
        std::string path = platform_join(::testing::TempDir(), name);
        EXPECT_EXIT(
            {
                mem_start();
                mem_inject_failure_at(n);
                static output_file* out = new output_file(path);
                std::fputs("partial", out->stream());
                platform_exit(1);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_FALSE(platform_file_exists(path));
        EXPECT_FALSE(folder_has_file_starting(::testing::TempDir(), "." + name));
    }
}

TEST(output_file, uncommitted_output_is_removed_on_ending_signals) {
    for (int sig : ending_signals()) {
        SCOPED_TRACE(sig);
        std::string name =
            "out_sig" + std::to_string(sig) + "_" + std::to_string(::getpid()) + ".txt";
        std::string path = platform_join(::testing::TempDir(), name);
        // KilledBySignal demands a real death by that signal, so a handler that removes the file
        // and then calls exit would not pass; the signal must still end the process.
        EXPECT_EXIT(
            {
                static output_file* out = new output_file(path);
                std::fputs("partial", out->stream());
                std::raise(sig);
            },
            ::testing::KilledBySignal(sig), "");
        EXPECT_FALSE(platform_file_exists(path));
        EXPECT_FALSE(folder_has_file_starting(::testing::TempDir(), "." + name));
    }
}

// output_files_commit returns the output that failed, or null when all are in place. Every output
// must be finished before the first one takes its final name, or a late failure would leave half a
// group behind.
TEST(output_file, outputs_put_in_place_together_are_all_finished_first) {
    const std::string dir = ::testing::TempDir();
    const std::string a = platform_join(dir, "group_a_" + std::to_string(::getpid()));
    const std::string b = platform_join(dir, "group_b_" + std::to_string(::getpid()));
    auto written = [](output_file& f, const std::string& path) {
        EXPECT_TRUE(f.open(path));
        std::fputs("text", f.stream());
    };
    {
        // One that cannot be finished (a full device) keeps the other out
        // of place too, whichever comes first.
        for (bool full_first : {false, true}) {
            output_file one, two;
            written(one, full_first ? "/dev/full" : a);
            written(two, full_first ? b : "/dev/full");
            // With full_first false, one goes to a and two to /dev/full, so two is returned and a
            // must stay absent although its own text could be written.
            EXPECT_EQ(output_files_commit({&one, &two}), full_first ? &one : &two);
            EXPECT_FALSE(platform_file_exists(a));
            EXPECT_FALSE(platform_file_exists(b));
            // A failed group is given up as a whole: the output that was sound is no longer open
            // or finished either, so it cannot be committed afterwards.
            EXPECT_FALSE(one.is_open() || one.is_finished() || two.is_open() || two.is_finished());
        }
    }
    output_file one, two, never;
    written(one, a);
    written(two, b);
    // An output that was never opened is passed over and does not count as a failure, even between
    // two that are open.
    EXPECT_EQ(output_files_commit({&one, &never, &two}), nullptr);
    EXPECT_TRUE(platform_file_exists(a));
    EXPECT_TRUE(platform_file_exists(b));
    std::remove(a.c_str());
    std::remove(b.c_str());
}

// Opening an output sets up signal cleanup, which must leave an ignored signal alone, or a caller
// that ignores SIGPIPE would start dying from it. Calling sigaction with a null new action only
// reads the current one; the child answers 3 if it is still ignored and 4 if not.
TEST(output_file, a_signal_the_caller_ignores_stays_ignored) {
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_IGN);
            static output_file* out =
                new output_file(platform_join(::testing::TempDir(), "ignored_pipe"));
            struct sigaction now {};
            ::sigaction(SIGPIPE, nullptr, &now);
            std::_Exit(out->is_open() && now.sa_handler == SIG_IGN ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

// Codes 0 and 1 share one integer with the signal numbers. SIGHUP is 1 on Linux, so it cannot join
// the list unless the codes for the two exits change.
TEST(output_file, kept_output_is_moved_into_place_on_every_ending) {
    // 0: exit, 1: immediate exit, else the signal.
    for (int how : {0, 1, SIGINT, SIGTERM, SIGPIPE, SIGQUIT}) {
        SCOPED_TRACE(how);
        std::string name =
            "out_kept" + std::to_string(how) + "_" + std::to_string(::getpid()) + ".txt";
        std::string path = platform_join(::testing::TempDir(), name);
        { std::ofstream(path) << "old"; }
        auto body = [&] {
            static output_file* out = new output_file(path);
            // This turns the usual ending around: the output is put in place at exit or on a
            // signal where it would otherwise be removed.
            out->keep_at_exit();
            std::fputs("kept", out->stream());
            // fflush is not async-signal-safe, so text still in the stdio buffer could not be
            // relied on when a signal ends the process. It is pushed out beforehand.
            std::fflush(out->stream());
            // Until then the file it replaces stays whole.
            std::ifstream in(path);
            std::string before;
            std::getline(in, before);
            // Code 9 matches none of the endings expected below, so a target changed too early
            // shows up as a failed expectation in the parent.
            if (before != "old") std::_Exit(9);
            if (how == 0) platform_exit(1);
            if (how == 1) platform_exit_now(1);
            std::raise(how);
        };
        // ExitedWithCode and KilledBySignal are different types, so one conditional expression
        // cannot choose between them.
        if (how == 0 || how == 1) {
            EXPECT_EXIT(body(), ::testing::ExitedWithCode(1), "");
        } else {
            EXPECT_EXIT(body(), ::testing::KilledBySignal(how), "");
        }
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "kept");
        EXPECT_FALSE(folder_has_file_starting(::testing::TempDir(), "." + name));
        std::remove(path.c_str());
    }
}

// Carries the hook's two arguments out of the exit call, so the test can inspect them in a process
// that goes on running.
struct hooked_exit {
    int code;
    bool immediate;
};

TEST(platform, exit_hook_sees_the_code_and_may_leave_by_exception) {
    // The previous hook is kept and put back below; otherwise later exits in this process would
    // throw as well.
    platform_exit_hook before = platform_set_exit_hook([](int code, bool immediate) {
        throw hooked_exit{code, immediate};
    });
    // The throwing hook keeps either call from returning, so the pass with immediate set never
    // reaches platform_exit(3).
    for (bool immediate : {false, true}) {
        try {
            if (immediate) platform_exit_now(7);
            platform_exit(3);
        } catch (const hooked_exit& e) {
            EXPECT_EQ(e.code, immediate ? 7 : 3);
            EXPECT_EQ(e.immediate, immediate);
        }
    }
    platform_set_exit_hook(before);
    // A hook that returns: the program still ends.
    EXPECT_EXIT(
        {
            platform_set_exit_hook([](int, bool) {});
            platform_exit(4);
        },
        ::testing::ExitedWithCode(4), "");
}

TEST(platform_run, reports_exit_codes_and_missing_programs) {
    auto r = platform_run({"sh", "-c", "exit 3"});
    EXPECT_EQ(r.ended, platform_child_result::how::exited);
    EXPECT_EQ(r.code, 3);
    // A missing program has its own result, so it cannot be confused with a program that ran and
    // exited with some code.
    r = platform_run({"no-such-program-here"});
    EXPECT_EQ(r.ended, platform_child_result::how::not_found);
    // Inside the shell, $$ is its own process id, so the child itself dies from the signal.
    r = platform_run({"sh", "-c", "kill -9 $$"});
    EXPECT_EQ(r.ended, platform_child_result::how::signalled);
}

TEST(platform_run_in, runs_in_the_directory_given) {
    std::string dir = ::testing::TempDir();
    // An empty first folder leaves only the search along PATH. The result must be absolute, since
    // a relative path could stop resolving once the child changes directory.
    std::string sh = platform_find_program("sh", "");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(sh[0], '/');
    std::string mark = "run_in_" + std::to_string(::getpid());
    // The word after the script becomes $0 and dir becomes $1. Both sides use pwd -P, so a
    // temporary folder reached through a symbolic link still compares equal. The mark has a
    // relative name, so finding it in dir confirms where the child ran.
    auto r = platform_run_in(
        sh,
        {"sh", "-c", "test \"$(pwd -P)\" = \"$(cd \"$1\" && pwd -P)\" && : > " + mark, "sh", dir},
        dir);
    EXPECT_EQ(r.ended, platform_child_result::how::exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(platform_file_exists(platform_join(dir, mark)));
    std::remove(platform_join(dir, mark).c_str());
    // The program to start is the first argument; "x" is only the name it would see as its own.
    r = platform_run_in("/no/such/program", {"x"}, "");
    EXPECT_EQ(r.ended, platform_child_result::how::not_found);
}

TEST(platform_find_program, looks_in_the_first_folder_then_along_path) {
    std::string dir = platform_join(::testing::TempDir(), "find_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string prog = platform_join(dir, "sh");
    std::ofstream(prog) << "#!/bin/sh\n";
    std::filesystem::permissions(prog, std::filesystem::perms::owner_all);
    EXPECT_EQ(platform_find_program("sh", dir), prog);
    EXPECT_NE(platform_find_program("sh", ""), prog);
    // A file that is not executable is passed over.
    std::filesystem::permissions(prog, std::filesystem::perms::owner_read);
    // Where the system's own sh lives varies, so the test asks only that the unusable file is not
    // chosen.
    EXPECT_NE(platform_find_program("sh", dir), prog);
    EXPECT_EQ(platform_find_program("no-such-program-here", dir), "");
    std::filesystem::remove_all(dir);
}

// A prefix of working directories of this test process alone.
std::string work_prefix(const char* test) {
    return std::string(test) + "_" + std::to_string(::getpid());
}

// Makes a working directory holding two files; its path goes to `path`.
const std::string& filled_work_dir(const std::string& prefix, std::string& path) {
    // One directory per process, so this is called once, inside a death-test child. The parent
    // never runs it and each forked child starts with the static unset.
    static work_dir* dir = new work_dir;  // never destroyed
    EXPECT_TRUE(dir->create(prefix));
    std::ofstream(dir->file("a.tt1")) << "a";
    std::ofstream(dir->file("temp$$1.tmp")) << "b";
    path = dir->path();
    return dir->path();
}

// The directory is created under TMPDIR, so the test points that variable at gtest's folder, where
// it then looks.
TEST(work_dir, is_private_and_removed_with_its_files) {
    ::setenv("TMPDIR", ::testing::TempDir().c_str(), 1);
    std::string path;
    {
        work_dir dir;
        const std::string prefix = work_prefix("wd_private");
        ASSERT_TRUE(dir.create(prefix));
        path = dir.path();
        // The name is the prefix, a dot and a further part, so callers can search for prefix plus
        // dot without knowing the rest.
        EXPECT_EQ(path.rfind(platform_join(::testing::TempDir(), prefix + "."), 0), 0u);
        // owner_all is mode 0700: group and others have no access.
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_all);
        std::ofstream(dir.file("x")) << "x";
    }
    // A directory that is not empty cannot be removed by rmdir, so the file x had to go first.
    EXPECT_FALSE(platform_file_exists(path));
    ::unsetenv("TMPDIR");
}

TEST(work_dir, is_removed_at_every_exit_and_on_ending_signals) {
    ::setenv("TMPDIR", ::testing::TempDir().c_str(), 1);
    const std::string prefix = work_prefix("wd_exit");
    // filled_work_dir sets path in the child's copy of memory, so the parent never learns the name
    // and has to search by prefix.
    auto gone = [&]() { return !folder_has_file_starting(::testing::TempDir(), prefix + "."); };
    // A directory already there would make the later checks fail for a reason unrelated to the
    // endings.
    ASSERT_TRUE(gone());
    std::string path;
    EXPECT_EXIT(
        {
            filled_work_dir(prefix, path);
            platform_exit(2);
        },
        ::testing::ExitedWithCode(2), "");
    EXPECT_TRUE(gone());
    EXPECT_EXIT(
        {
            filled_work_dir(prefix, path);
            platform_exit_now(2);
        },
        ::testing::ExitedWithCode(2), "");
    EXPECT_TRUE(gone());
    for (int sig : ending_signals()) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                filled_work_dir(prefix, path);
                std::raise(sig);
            },
            ::testing::KilledBySignal(sig), "");
        EXPECT_TRUE(gone());
    }
    ::unsetenv("TMPDIR");
}

TEST(work_dir, signal_goes_to_the_running_child_first) {
    ::setenv("TMPDIR", ::testing::TempDir().c_str(), 1);
    const std::string prefix = work_prefix("wd_child");
    std::string mark =
        platform_join(::testing::TempDir(), "child_term_" + std::to_string(::getpid()));
    std::remove(mark.c_str());
    // The shell sets its trap, signals its parent and then loops until the signal comes back to
    // it. The trap must come before the kill, or the passed-on signal would end the shell without
    // a mark. The sleeps are short because a shell runs a trap only after its current command
    // ends. The parent must then still die from SIGTERM, not reach platform_exit(0).
    EXPECT_EXIT(
        {
            std::string path;
            filled_work_dir(prefix, path);
            // The child writes its mark when the signal reaches it; the
            // parent is signalled while it waits.
            std::string script =
                "trap ': > \"$1\"; exit 5' TERM; kill -TERM $PPID; while :; do sleep 0.01; done";
            platform_run_in(platform_find_program("sh", ""), {"sh", "-c", script, "sh", mark}, "");
            platform_exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // The mark shows that the signal was passed on; the next check shows that the parent still
    // removed its directory before it died.
    EXPECT_TRUE(platform_file_exists(mark));
    EXPECT_FALSE(folder_has_file_starting(::testing::TempDir(), prefix + "."));
    std::remove(mark.c_str());
    ::unsetenv("TMPDIR");
}

}  // namespace
