// morv4/flow_testing.h: the fixture of the flow's tests: a working folder
// of its own, the option records at their defaults with the Defaults check
// marks bound to items, fresh design names, files written with chosen
// modification times, and a recorder of the commands the steps run.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "dmcparse.h"
#include "fitlist.h"
#include "invoke.h"
#include "kit.h"
#include "kit_testing.h"
#include "kitglue.h"
#include "kitmenu.h"
#include "mem.h"
#include "menuerr.h"
#include "menuread.h"
#include "msg.h"
#include "optfile.h"
#include "test_workdir.h"
#include "toolcmd.h"
#include "update.h"

class flow_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        kit_start();
        kit_clear_screen();
        kit_status_open(24, 0, 63);
        ASSERT_TRUE(reserve_take());
        keys_.install();
        option_tables_reset();
        const char* keys[] = {"DAUpd", "DAFit", "DTabs", "ERdOn", "DPaus"};
        for (std::size_t i = 0; i < flags_.size(); ++i) option(keys[i]).item = &flags_[i];
        set_item_check(option("DAUpd").item, true);
        design_release();
        design_set(1, "cnt.mrv");
        reset_availability();
        toolcmd_set_runner([this](int mode, const strlist& argv) {
            runs_.push_back(argv);
            modes_.push_back(mode);
            return exit_code(argv);
        });
    }
    void TearDown() override {
        remove_temp_files();
        journal_close();
        toolcmd_set_runner(nullptr);
        fitter_list_register_field(nullptr);
        depend_set_steps(nullptr, nullptr, nullptr);
        for (const char* k : {"DAUpd", "DAFit", "DTabs", "ERdOn", "DPaus"})
            option(k).item = nullptr;
        design_release();
        option_tables_reset();
        msg_reset_for_tests();
    }

    /// Writes a file whose modification time is `seconds` after a fixed
    /// point (plus `nanos`).
    void put(const std::string& name, long seconds, long nanos = 0,
             const std::string& text = "x\n") {
        std::ofstream(name, std::ios::binary) << text;
        stamp(name, seconds, nanos);
    }
    static void stamp(const std::string& name, long seconds, long nanos = 0) {
        timespec t[2];
        t[0].tv_sec = t[1].tv_sec = base_time + seconds;
        t[0].tv_nsec = t[1].tv_nsec = nanos;
        ::utimensat(AT_FDCWD, name.c_str(), t, 0);
    }
    static long mtime(const std::string& name) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) return -1;
        return static_cast<long>(st.st_mtim.tv_sec - base_time);
    }
    static void check(const char* key, bool on) {
        option_record& r = option(key);
        if (r.type == option_type::flag) set_item_check(r.item, on);
        else if (r.type == option_type::radio) r.byte = on ? option_selected : option_clear;
        else r.byte = on ? option_set : option_clear;
    }
    /// The status line's text.
    static std::string status() { return kit_status_text(); }
    /// The exit code the recorder answers for a program (0 by default).
    virtual int exit_code(const strlist& argv) {
        auto it = codes_.find(argv.empty() ? std::string() : argv[0]);
        return it == codes_.end() ? 0 : it->second;
    }
    /// The programs run, in order.
    std::vector<std::string> programs() const {
        std::vector<std::string> out;
        for (const auto& r : runs_) out.push_back(r.empty() ? std::string() : r[0]);
        return out;
    }

    static constexpr long base_time = 1000000000;
    test_workdir dir_{"morv4-flow"};
    scripted_keys keys_;
    std::array<kit_item, 5> flags_{};
    std::vector<strlist> runs_;
    std::vector<int> modes_;
    std::map<std::string, int> codes_;
};
