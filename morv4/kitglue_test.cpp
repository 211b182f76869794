/*
 * Loads text files from a scratch directory into memory files and checks the row capacity, the
 * text, and what happens when a file or the memory is missing. The fixture starts the memory
 * layer, the kit and the glue in that order before each test and puts shared settings back
 * afterwards. Two tests swap in an allocator that refuses a chosen range of sizes; scripted keys
 * then answer the message and keep its screens for checking.
 */
#include "kitglue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kit.h"
#include "kit_testing.h"
#include "mem.h"
#include "mfile.h"

namespace {

namespace fs = std::filesystem;

// The kit's allocations through the guarded allocator, failing for sizes
// from fail_from up to fail_below.
std::size_t fail_from = 0;
std::size_t fail_below = static_cast<std::size_t>(-1);
void* limited_alloc(std::size_t size) {
    // The range is half open: with 16 and 64, a request for 63 bytes fails and one for 64 goes
    // through. The error is set here because a refused request never reaches kit_alloc, which
    // would set it.
    if (size >= fail_from && size < fail_below) {
        kit_set_error(kit_err_memory);
        return nullptr;
    }
    return kit_alloc(size);
}

class kitglue_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        kit_start();
        kit_glue_start();
        // Loading a large file raises the shared row count, so each test has to start again from
        // 1024; the 1024, 512, 256 steps further down depend on it.
        set_memory_file_capacity(1024, 151);
        dir_ = fs::temp_directory_path() / ("kitglue-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        kit_set_allocator(nullptr, nullptr);
        // Only the upper bound is put back, as a test that installs limited_alloc sets fail_from
        // itself.
        fail_below = static_cast<std::size_t>(-1);
        set_read_only_switch(false);
        fs::remove_all(dir_);
    }
    // The stream closes when the function returns, so the file is complete by the time the caller
    // loads it.
    std::string lines(const std::string& name, int count) {
        std::ofstream out(dir_ / name);
        for (int i = 0; i < count; ++i) out << "line " << i << "\n";
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(kitglue_test, the_row_count_doubles_for_a_large_file_and_stays_doubled) {
    mfile_ptr f = load_memory_file(lines("big", 3000));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mfile_rows(*f), 3000u);
    EXPECT_EQ(std::string(mfile_row(*f, 2999)), "line 2999");
    // 3000 rows fit neither 1024 nor 2048, so the count doubles twice.
    EXPECT_EQ(memory_file_rows(), 4096u);
    mfile_ptr small = load_memory_file(lines("small", 3));
    EXPECT_EQ(mfile_capacity(*small), 4096u);
    // A load of its own size leaves the shared count alone.
    mfile_ptr sized = load_memory_file_sized(lines("mid", 700), 500, 50);
    EXPECT_EQ(mfile_rows(*sized), 700u);
    EXPECT_EQ(mfile_capacity(*sized), 1000u);
    EXPECT_EQ(memory_file_rows(), 4096u);
}

TEST_F(kitglue_test, a_file_that_cannot_be_read_gives_one_empty_row_marked_as_the_switch_says) {
    set_read_only_switch(true);
    mfile_ptr f = load_memory_file((dir_ / "missing.mrv").string());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mfile_rows(*f), 1u);
    EXPECT_EQ(std::string(mfile_row(*f, 0)), "");
    EXPECT_TRUE(mfile_read_only(*f));
}

TEST_F(kitglue_test, a_memory_file_too_large_to_make_is_tried_with_half_the_rows) {
    kit_set_allocator(limited_alloc, mem_release);
    // The limit lies between tables of 256 and 512 pointers. With 8-byte pointers it is 2400
    // bytes: 4096 bytes for 512 rows fail, 2048 for 256 pass.
    fail_from = 300 * sizeof(char*);
    scripted_keys keys;
    keys.keys = {' '};
    keys.install();
    std::string path = lines("any", 5);
    mfile_ptr f = load_memory_file(path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mfile_capacity(*f), 256u);  // 1024, 512, 256
    // The file on disk has five lines, but the one made at reduced size holds a single row.
    EXPECT_EQ(mfile_rows(*f), 1u);
    ASSERT_EQ(keys.screens.size(), 1u);
    EXPECT_NE(keys.last_screen().find("Not enough memory to load file \"" + path + "\""),
              std::string::npos);
    EXPECT_NE(keys.last_screen().find("Press any key to continue"), std::string::npos);
}

TEST_F(kitglue_test, memory_running_out_while_reading_gives_message_45_and_no_file) {
    kit_set_allocator(limited_alloc, mem_release);
    fail_from = 16;  // rows of 16 to 63 bytes, not the record or its table
    fail_below = 64;
    scripted_keys keys;
    keys.keys = {' '};
    keys.install();
    // The text is 21 characters, so its row falls in the refused range. The temporary stream
    // closes at the end of the statement, before the load.
    std::ofstream(dir_ / "long") << "a line of some length\n";
    EXPECT_EQ(load_memory_file((dir_ / "long").string()), nullptr);
    EXPECT_NE(keys.last_screen().find("Not enough memory to load file"), std::string::npos);
}

TEST_F(kitglue_test, kit_alloc_sets_the_kit_error) {
    void* p = kit_alloc(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kit_error(), kit_ok);
    EXPECT_EQ(static_cast<unsigned char*>(p)[15], 0);
    mem_release(p);
    // In this mode a refused request returns null to the caller. TearDown does not touch the mode,
    // so the test sets it back itself.
    mem_set_failure_mode(mem_fail_give_up);
    EXPECT_EQ(kit_alloc(static_cast<std::size_t>(-1) / 2), nullptr);
    EXPECT_EQ(kit_error(), kit_err_memory);
    mem_set_failure_mode(mem_fail_message_exit);
}

}  // namespace
