// burnmap/test_support.h: helpers of burnmap's unit tests: device
// descriptions read from their sources, runs set up from plain PLA text.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "devfile.h"
#include "architec.h"
#include "devsetup.h"
#include "eqnutil.h"
#include "patch1.h"
#include "pla_testing.h"
#include "polarity.h"
#include "device_text.h"
#include "run.h"
#include "steps.h"

extern "C" char** environ;

namespace burnmap_testing {

/// The readable source of a shipped device description.
inline std::string device_source(const std::string& name) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/data/devices/" + name + ".dev",
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using ::read_device_text;

inline device_desc read_device(const std::string& name) {
    return read_device_text(device_source(name));
}

/// A run on a plain PLA text and a shipped device, built up to the pin lists.
class run_fixture : public pla_testing::pla_fixture {
protected:
    burnmap_run run;
    device_desc device;

    void set_up(const std::string& device_name, const std::string& plain_pla) {
        set_up_text(device_source(device_name), plain_pla);
    }

    /// Starts again with a fresh run and fresh message counts, for tables of
    /// cases in one test.
    void restart() {
        run.~burnmap_run();
        ::new (&run) burnmap_run();
        msg_reset_for_tests();
        (void)shown();  // the messages go to a fresh screen again
    }

    /// A run on device description text instead of a shipped device.
    void set_up_text(const std::string& device_text, const std::string& plain_pla) {
        device = read_device_text(device_text);
        run.p = read_plain(plain_pla);
        ASSERT_TRUE(run.p);
        build_signal_list(*run.p, run.lists);
        build_feedback_list(*run.p, run.lists);
        build_model(run.model, device);
        build_pin_list(run.lists, run.model.signal_count);
        build_node_list(run.lists, run.model.signal_count);
    }

    /// The driver's steps after the pin lists: choice, fix-ups, mapping.
    void map_design() {
        check_hardwired_clocks(run);
        pin_check(run);
        choose_polarities(run);
        premapping_pass(run);
        model_fixup(run);
        map_equations(run);
        post_mapping_fixup(run);
    }

    /// Mapping, then the fuse array with every array programmed.
    void map_and_program() {
        map_design();
        fuse_array_build(run);
        fuse_list_apply(run);
        arrays_program(run);
    }

    /// Fuses first .. first + count - 1 of the fuse array, '1' for BLOWN.
    [[nodiscard]] std::string fuse_text(std::int32_t first, int count) const {
        std::string text;
        for (int k = 0; k < count; ++k) text += run.fuse_map.blown(first + k) ? '1' : '0';
        return text;
    }

    /// Compares the fuse array row by row, rows of `width` fuses from fuse
    /// 0, with `expected`: the texts given (keyed by their first fuse) and
    /// every other fuse intact.
    void expect_fuses(int width, const std::map<std::int32_t, std::string>& expected) const {
        const std::int32_t count = run.fuse_map.count;
        std::string want(static_cast<std::size_t>(count), '0');
        for (const auto& [first, text] : expected)
            want.replace(static_cast<std::size_t>(first), text.size(), text);
        const std::string got = fuse_text(0, count);
        for (std::int32_t first = 0; first < count; first += width) {
            const auto at = static_cast<std::size_t>(first);
            EXPECT_EQ(got.substr(at, static_cast<std::size_t>(width)),
                      want.substr(at, static_cast<std::size_t>(width)))
                << "row at fuse " << first;
        }
    }

    [[nodiscard]] fuse_state fuse(std::int32_t number) const {
        for (const fuse_record& f : run.model.fuses) {
            if (f.num == number) return static_cast<fuse_state>(f.state);
        }
        return fuse_UNPROGRAMMED;
    }
};

/// A row of `width` blown fuses with the given columns intact (the literals
/// of a product term; none: the row is always true).
inline std::string row_with(int width, std::initializer_list<int> intact) {
    std::string row(static_cast<std::size_t>(width), '1');
    for (int c : intact) row[static_cast<std::size_t>(c)] = '0';
    return row;
}

/// How a program started by run_captured ended.
struct tool_run {
    int code = -1;       ///< exit code, -1 when it did not end normally
    std::string output;  ///< standard output and error
};

/// Runs a program (looked up along PATH) with an argument vector, its
/// output captured.
inline tool_run run_captured(const std::vector<std::string>& argv) {
    tool_run r;
    std::FILE* out = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        r.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) r.output += static_cast<char>(c);
    std::fclose(out);
    return r;
}

inline bool have_jedutil() { return !platform_find_program("jedutil", "").empty(); }

/// jedutil's equations: its output from "Equations:" on, without the
/// blocks of unused registered cells (an empty sum), which it always lists.
inline std::string equations_of(const std::string& output) {
    const std::size_t at = output.find("Equations:\n\n");
    if (at == std::string::npos) return output;
    std::string kept;
    std::size_t from = at + 12;
    while (from < output.size()) {
        std::size_t end = output.find("\n\n", from);
        end = end == std::string::npos ? output.size() : end + 2;
        const std::string block = output.substr(from, end - from);
        if (block.find(":= \n") == std::string::npos) kept += block;
        from = end;
    }
    return kept;
}

}  // namespace burnmap_testing
