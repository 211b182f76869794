#include "update.h"

#include <gtest/gtest.h>

#include "flow_testing.h"

namespace {

// The update with stand-in steps: each records its id and run flag and
// writes its row's file now, unless it is told to fail.
class update_test : public flow_test {
protected:
    void SetUp() override {
        flow_test::SetUp();
        depend_set_steps(
            [this](int id, int flag) {
                // Recorded before the failure test, so a failing step still appears in ids().
                steps_.push_back({id, flag});
                if (failing_ == id) return 1;
                // The clock starts at 100 and rises with each file made, so such a file is newer
                // than those the tests put at 1 to 10 and than those of earlier steps.
                put(depend_file_name(id), clock_++);
                return 0;
            },
            [this] {
                ++source_steps_;
                return source_result_;
            },
            [this] {
                ++saves_;
                return update_rebuilt;
            });
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& s : steps_) out.push_back(s.first);
        return out;
    }
    std::vector<std::pair<int, int>> steps_;
    int failing_ = -1;
    long clock_ = 100;
    int source_steps_ = 0, saves_ = 0;
    int source_result_ = update_current;
};

TEST_F(update_test, compares_time_stamps_at_full_resolution) {
    const struct {
        const char* name;
        long target_s, target_ns, pred_s, pred_ns;
        int result;
    } cases[] = {
        {"older", 5, 0, 6, 0, -1},
        {"same_second_and_nanosecond", 6, 0, 6, 0, 0},
        {"newer", 7, 0, 6, 0, 1},
        {"same_second_older_within_it", 6, 100, 6, 200, -1},
        {"same_second_newer_within_it", 6, 300, 6, 200, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("t.x", c.target_s, c.target_ns);
        put("p.x", c.pred_s, c.pred_ns);
        EXPECT_EQ(ext_needs_update("t.x", "p.x"), c.result);
    }
    // A missing file gives -1 on either side: the same absent file is asked about first as target,
    // then as predecessor.
    std::remove("t.x");
    EXPECT_EQ(ext_needs_update("t.x", "p.x"), -1);
    EXPECT_EQ(ext_needs_update("p.x", "t.x"), -1);
}

TEST_F(update_test, a_missing_target_runs_and_a_current_one_does_not) {
    put("cnt.mrv", 10);
    EXPECT_TRUE(run_target_if_needed(target_compile));
    EXPECT_EQ(ids(), std::vector<int>{target_compile});
    EXPECT_EQ(status(), "Done with Morvc.  Esc to edit.");
    steps_.clear();
    stamp("cnt.tt1", 10);  // written in the same instant as the source: current
    EXPECT_TRUE(run_target_if_needed(target_compile));
    EXPECT_TRUE(steps_.empty());
    EXPECT_TRUE(run_target_forced(target_compile));
    EXPECT_EQ(ids(), std::vector<int>{target_compile});
    // One source step for each of the three calls, the second included, where no other step ran.
    EXPECT_EQ(source_steps_, 3);
}

TEST_F(update_test, both_files_missing_run_the_step_too) {
    EXPECT_TRUE(run_target_if_needed(target_compile));
    EXPECT_EQ(ids(), std::vector<int>{target_compile});
}

TEST_F(update_test, the_fuse_map_brings_only_the_outdated_predecessors_up) {
    put("cnt.mrv", 1);
    put("cnt.tt1", 2);
    put("cnt.tt2", 4);
    put("cnt.tt3", 3);  // older than the .tt2
    EXPECT_TRUE(run_target_forced(target_fuse_map));
    // The .tt3 at 3 is older than the .tt2 at 4, so the fit runs with flag 0 as a predecessor and
    // the fuse map with flag 1 as the target asked for. The fit's new file is stamped 100, so the
    // second call finds the chain current and runs the forced step alone.
    EXPECT_EQ(steps_, (std::vector<std::pair<int, int>>{{target_fit, 0}, {target_fuse_map, 1}}));
    steps_.clear();
    EXPECT_TRUE(run_target_forced(target_fuse_map));
    EXPECT_EQ(ids(), std::vector<int>{target_fuse_map});
}

TEST_F(update_test, a_failing_step_stops_the_chain_and_names_itself) {
    put("cnt.mrv", 1);
    failing_ = target_optimise;
    EXPECT_FALSE(run_target_forced(target_fuse_map));
    EXPECT_EQ(ids(), (std::vector<int>{target_compile, target_optimise}));
    // The status names the step that failed within the update, not the fuse map asked for. When
    // the requested step itself fails, as below, the text leaves out "update".
    EXPECT_EQ(status(), "Error occured during Tabtrim update. Use View-Error.  Esc to edit.");
    steps_.clear();
    failing_ = target_fuse_map;
    EXPECT_FALSE(run_target_forced(target_fuse_map));
    EXPECT_EQ(status(), "Error occured during Burnmap.  Use View-Error.  Esc to edit.");
}

TEST_F(update_test, a_saved_source_rebuilds_what_follows) {
    put("cnt.mrv", 1);
    put("cnt.tt1", 2);
    // By its stamps the .tt1 is current (2 against 1); it is the '+' answer that makes the compile
    // step run.
    source_result_ = update_rebuilt;
    EXPECT_TRUE(run_target_forced(target_optimise));
    EXPECT_EQ(ids(), (std::vector<int>{target_compile, target_optimise}));
}

TEST_F(update_test, without_auto_update_only_the_step_runs) {
    check("DAUpd", false);
    put("cnt.mrv", 5);
    put("cnt.tt1", 1);  // older than the source
    EXPECT_TRUE(run_target_forced(target_optimise));
    EXPECT_EQ(ids(), std::vector<int>{target_optimise});
    EXPECT_EQ(source_steps_, 0);
    // This step reads the .tt1 and not the source, so not even a save is asked for.
    EXPECT_EQ(saves_, 0);
}

TEST_F(update_test, without_auto_update_every_step_from_the_source_saves_first) {
    check("DAUpd", false);
    for (int id :
         {target_compile, target_listing, target_catalogue, target_vectors, target_syntax}) {
        SCOPED_TRACE(id);
        saves_ = 0;
        EXPECT_TRUE(run_target_forced(id));
        EXPECT_EQ(saves_, 1);
    }
}

TEST_F(update_test, a_device_list_of_another_design_is_never_rebuilt_here) {
    put("cnt.tt2", 1);
    option("FList").text = "  other.sel ";
    // The name is compared without its outer spaces, and the answer is '*' although no .sel file
    // was put.
    EXPECT_EQ(update_target(target_selector), update_current);
    EXPECT_EQ(update_target(target_selector_query), update_current);
    EXPECT_TRUE(steps_.empty());
    option("FList").text = "cnt.sel";
    EXPECT_EQ(update_target(target_selector), update_rebuilt);
}

TEST_F(update_test, rows_that_share_an_extension_keep_their_own_predecessors) {
    put("cnt.mrv", 1);
    put("cnt.tt1", 2);
    put("cnt.tmv", 9);
    put("cnt.sm1", 5);  // newer than the .tt1, older than the .tmv
    // One .sm1 at 5 is current against the .tt1 at 2 and out of date against the .tmv at 9, so the
    // answer hangs on the row and not on the file name.
    EXPECT_FALSE(target_needs_update(target_simulate_tt1));
    EXPECT_TRUE(target_needs_update(target_simulate_vectors));
}

TEST_F(update_test, the_fuse_map_lies_in_the_chosen_directory) {
    const struct {
        const char* dir;
        const char* file;
    } cases[] = {{"", "cnt.jed"},
                 {"  ", "cnt.jed"},
                 {"out", "out/cnt.jed"},
                 {" out/ ", "out/cnt.jed"},
                 {"c:\\jed\\", "c:\\jed\\cnt.jed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        option("MDirJ").text = c.dir;
        EXPECT_EQ(depend_file_name(target_fuse_map), c.file);
        EXPECT_EQ(depend_file_name(target_simulate_fuse_map), "cnt.sim");
    }
}

}  // namespace
