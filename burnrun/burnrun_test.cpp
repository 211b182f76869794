/*
 * Tests the hand-off to an outside simulator by running a real child process. The fixture writes a
 * small shell script into a scratch folder at the front of PATH, and run calls run_adhoc_simulator
 * from there with captured messages and, if asked, an open caller log. The tests then compare the
 * returned code, the echoed command line, the arguments the script recorded and the merged log.
 * Because the script is found through PATH and the logs have relative names, the scratch folder
 * must be current during each test.
 */
#include "burnrun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "msg.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using burnrun_testing::slurp;

// A scratch folder made current, holding an outside simulator "fakesim"
// on PATH that records its arguments, writes its log and exits with `code`.
class adhoc_test : public testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("burnrun-adhoc-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        old_dir_ = fs::current_path();
        fs::current_path(dir_);
        // The value is copied because setenv may invalidate the pointer getenv returned; TearDown
        // needs it to restore PATH.
        old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        msg_reset_for_tests();
        // The old folder is made current again before the scratch folder is removed.
        fs::current_path(old_dir_);
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(dir_);
    }
    void fake_simulator(int code) {
        std::ofstream script(dir_ / "fakesim");
        // The script writes its log line to each argument ending in lower-case ".err", so a
        // replaced log name is enough to produce a child log.
        script << "#!/bin/sh\n"
                  "echo \"$@\" > args.txt\n"
                  "for a in \"$@\"; do case \"$a\" in *.err) echo \"child log\" > \"$a\";; esac; "
                  "done\n"
                  "exit "
               << code << "\n";
        script.close();
        ::chmod((dir_ / "fakesim").c_str(), 0755);
    }
    // Runs the hand-off with the caller's log `log` open in mode 2.
    int run(std::string& name, std::vector<const char*> args, const std::string& log) {
        burnrun_testing::captured_messages out;
        if (!log.empty()) {
            EXPECT_TRUE(msg_open_log(log));
            msg_status().log_switch = true;
            msg_report(msg_text, 0, "caller log\n");
        }
        const int result =
            run_adhoc_simulator(name, static_cast<int>(args.size()), args.data(), log);
        shown_ = out.text();
        msg_close();
        return result;
    }

    fs::path dir_;
    fs::path old_dir_;
    std::string old_path_;
    std::string shown_;
};

TEST_F(adhoc_test, hands_the_arguments_on_and_appends_the_child_log) {
    fake_simulator(1);
    std::string name = "FakeSim";
    EXPECT_EQ(run(name, {"burnrun", "design", "-ERRlog", "run.err", "-trace", "pins"}, "run.err"),
              1);
    EXPECT_EQ(name, "fakesim");
    // The echoed line ends in a blank because one follows each argument; the recorded arguments
    // have none.
    EXPECT_EQ(shown_, "caller log\nfakesim design -ERRlog adhoc.err -trace pins \n");
    EXPECT_EQ(slurp("args.txt"), "design -ERRlog adhoc.err -trace pins\n");
    EXPECT_EQ(slurp("run.err"), "caller log\nchild log\n");
}

TEST_F(adhoc_test, a_caller_log_named_adhoc_gives_the_child_temp_err) {
    fake_simulator(0);
    std::string name = "fakesim";
    // The upper-case value checks that the comparison with adhoc.err ignores case.
    EXPECT_EQ(run(name, {"burnrun", "design", "-errlog", "ADHOC.ERR"}, "ADHOC.ERR"), 0);
    EXPECT_EQ(slurp("args.txt"), "design -errlog temp.err\n");
    EXPECT_EQ(slurp("ADHOC.ERR"), "caller log\nchild log\n");
    EXPECT_TRUE(fs::exists("temp.err"));
}

TEST_F(adhoc_test, without_a_log_nothing_is_appended) {
    fake_simulator(0);
    std::string name = "fakesim";
    EXPECT_EQ(run(name, {"burnrun", "design", "-errlog"}, ""), 0);
    EXPECT_EQ(slurp("args.txt"), "design -errlog\n");
}

TEST_F(adhoc_test, failures_of_the_child_are_fatal) {
    fake_simulator(3);
    const auto hand_off = [](std::string name, std::vector<const char*> args) {
        // Death tests match their pattern against stderr, so the messages must go there.
        msg_status().message_stream = stderr;
        run_adhoc_simulator(name, static_cast<int>(args.size()), args.data(), "");
    };
    EXPECT_EXIT(hand_off("fakesim", {"burnrun", "design"}), testing::ExitedWithCode(2),
                "Fatal Error 0205");
    EXPECT_EXIT(
        hand_off("../bin/sim", {"burnrun"}), testing::ExitedWithCode(2),
        "Fatal Error 6009: Outside simulator name '../bin/sim' is not a plain program name.");
}

}  // namespace
