/*
 * Checks the file searches, the copy and the directory tests against real folders in the system's
 * temporary folder. The fixture makes work the current directory, points the search variables at
 * its sibling folders and puts everything back afterwards, so a test drops files into folders and
 * asks which one wins. The environment and the current directory belong to the whole process, so
 * these tests cannot run side by side in threads. Full disks are played by a probe handed to
 * file_copy_checked.
 */
#include "pathfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "kit_testing.h"
#include "mem.h"

namespace {

namespace fs = std::filesystem;

// A folder tree to search: work (the current directory), dev, db, path and
// data (the installed data folder), with the environment pointing at them.
class pathfile_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The copies take their buffer from mem_alloc, so the memory module is started first.
        mem_start();
        // The process number keeps test programs running at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("pathfile-" + std::to_string(::getpid()));
        for (const char* d : {"work", "dev", "db", "path", "data"})
            fs::create_directories(root_ / d);
        old_cwd_ = fs::current_path();
        fs::current_path(root_ / "work");
        for (const char* v : {"MORV4DEV", "MORV4DB", "PATH", "MORV4DATA"}) {
            const char* value = std::getenv(v);
            // An unset variable is kept as nullopt and not as an empty text, so that TearDown can
            // unset it again.
            saved_.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("MORV4DEV");
        ::setenv("MORV4DB", (root_ / "db").c_str(), 1);
        ::setenv("PATH", (root_ / "path").c_str(), 1);
        ::setenv("MORV4DATA", (root_ / "data").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        // Leaves the tree before deleting it; otherwise the process would be left in a directory
        // that no longer exists.
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
    }
    void put(const std::string& dir, const std::string& name, const std::string& text = "x\n") {
        std::ofstream(root_ / dir / name, std::ios::binary) << text;
    }
    std::string in(const std::string& dir, const std::string& name) {
        return (root_ / dir / name).string();
    }
    // The mode is set after the file is written, because a newly created file does not get the
    // execute bit.
    void executable(const std::string& dir, const std::string& name) {
        put(dir, name, "#!/bin/sh\n");
        fs::permissions(root_ / dir / name, fs::perms::owner_all);
    }

    fs::path root_, old_cwd_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(pathfile_test,
       data_files_are_looked_for_here_then_along_the_variables_then_in_the_data_folder) {
    // Most names are planted in two places, so the folder that answers shows the order: b.mnu lies
    // in db and path, and db wins.
    put("path", "a.mnu");
    put("data", "a.mnu");
    put("db", "b.mnu");
    put("path", "b.mnu");
    put("work", "c.mnu");
    put("db", "c.mnu");
    put("data", "d.mnu");
    fs::create_directories(root_ / "db" / "e.mnu");  // a directory never matches
    put("path", "e.mnu");
    EXPECT_EQ(find_data_file("a.mnu"), in("path", "a.mnu"));
    EXPECT_EQ(find_data_file("b.mnu"), in("db", "b.mnu"));
    // Comes back as given, without a folder, because the name itself is the first try.
    EXPECT_EQ(find_data_file("c.mnu"), "c.mnu");
    EXPECT_EQ(find_data_file("d.mnu"), in("data", "d.mnu"));
    EXPECT_EQ(find_data_file("e.mnu"), in("path", "e.mnu"));
    EXPECT_EQ(find_data_file("none.mnu"), std::nullopt);
    // A name with a missing directory is found by its last part.
    put("work", "morvmenu.mnu");
    // Backslashes and a drive letter are split off here as well, which leaves the last part to be
    // found in the current directory.
    EXPECT_EQ(find_data_file("C:\\X\\morvmenu.mnu"), "morvmenu.mnu");
    put("db", "f.mnu");
    EXPECT_EQ(find_data_file("/no/such/f.mnu"), in("db", "f.mnu"));
    // MORV4DEV comes first once it is set.
    put("dev", "b.mnu");
    ::setenv("MORV4DEV", (root_ / "dev").c_str(), 1);
    // The variable was set after the earlier searches, so this also shows that the environment is
    // not remembered between calls.
    EXPECT_EQ(find_data_file("b.mnu"), in("dev", "b.mnu"));
    std::string found;
    std::FILE* f = search_open("b.mnu", &found);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(found, in("dev", "b.mnu"));
}

TEST_F(pathfile_test, programs_are_looked_for_along_path_alone) {
    executable("work", "tessera");
    // The program lies in the current directory, but PATH does not name that directory yet.
    EXPECT_EQ(find_program("tessera"), std::nullopt);
    ::setenv("PATH", (root_ / "path").string().append(":.").c_str(), 1);
    EXPECT_EQ(find_program("tessera"), "./tessera");
    executable("path", "tessera");
    // path stands before "." in PATH, so its copy now hides the one in the current directory.
    EXPECT_EQ(find_program("tessera"), in("path", "tessera"));
    executable("path", "ovalrun.com");
    put("path", "gatewalk");  // not executable
    // No ending is tried: ovalrun.com does not answer for ovalrun.
    EXPECT_EQ(find_program("ovalrun"), std::nullopt);
    EXPECT_EQ(find_program("gatewalk"), std::nullopt);
    EXPECT_EQ(find_program(in("work", "tessera")), in("work", "tessera"));
    EXPECT_EQ(find_program(""), std::nullopt);
}

TEST_F(pathfile_test, a_copy_lands_whole_or_leaves_the_destination_as_it_was) {
    // Takes three blocks: 4096, 4096 and 1808 bytes.
    std::string text(10000, 'q');
    put("work", "src", text);
    put("work", "dst", "old\n");
    EXPECT_TRUE(file_copy_binary("src", "dst"));
    EXPECT_EQ(file_copy_last_failure(), copy_failure::none);
    EXPECT_EQ(slurp(in("work", "dst")), text);

    put("work", "dst", "old\n");
    const struct {
        const char* source;
        const char* destination;
        std::optional<std::uint64_t> free;
        copy_failure failure;
    } cases[] = {
        {"missing", "dst", std::nullopt, copy_failure::not_found},
        {"src", "no/dir/dst", std::nullopt, copy_failure::not_found},
        {"src", "dst", 0, copy_failure::no_space},
        // Exactly as many free bytes as the block to write is too few.
        {"src", "dst", 4096, copy_failure::no_space},
    };
    // A free count of 0 fails before any file is opened. One of 4096 passes that first check and
    // fails at the first block, when the output is already open, so it shows that a copy given up
    // midway leaves dst alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + std::string(" -> ") + c.destination);
        auto probe = [&](const std::string&) { return c.free; };
        EXPECT_FALSE(file_copy_checked(c.source, c.destination, probe));
        EXPECT_EQ(file_copy_last_failure(), c.failure);
        EXPECT_EQ(slurp(in("work", "dst")), "old\n");
    }
    // A block of 1808 bytes (the last) with 1809 free goes through.
    auto enough = [](const std::string&) { return std::optional<std::uint64_t>(1809); };
    // One block of 1808 bytes, which 1809 free bytes just allow; the same probe answers both
    // checks.
    put("work", "small", std::string(1808, 'z'));
    EXPECT_TRUE(file_copy_checked("small", "dst", enough));
    EXPECT_EQ(slurp(in("work", "dst")), std::string(1808, 'z'));
    // The failed copy to no/dir/dst must not have made the folders on its way.
    EXPECT_FALSE(fs::exists(root_ / "work" / "no"));
    for (const auto& e : fs::directory_iterator(root_ / "work")) {
        EXPECT_EQ(e.path().filename().string().find(".dst"), std::string::npos);  // no leftovers
    }
    EXPECT_TRUE(file_copy_text("src", "copy.txt"));
    EXPECT_EQ(slurp(in("work", "copy.txt")), text);
}

TEST_F(pathfile_test, directory_and_file_tests) {
    fs::create_directories(root_ / "work" / "sub");
    EXPECT_TRUE(directory_exists("plain.mrv"));
    // The directory part is the bare drive "C:", which counts as existing without a look at the
    // disk.
    EXPECT_TRUE(directory_exists("C:plain.mrv"));
    EXPECT_TRUE(directory_exists("sub/x.mrv"));
    EXPECT_TRUE(directory_exists("sub\\x.mrv"));
    // With the separator at the end the whole path is the directory part, so sub itself is tested.
    EXPECT_TRUE(directory_exists((root_ / "work" / "sub").string() + "/"));
    EXPECT_FALSE(directory_exists("nosub/x.mrv"));
    put("work", "f");
    // The directory part f exists but is a plain file.
    EXPECT_FALSE(directory_exists("f/x.mrv"));
    EXPECT_TRUE(file_exists("f"));
    EXPECT_TRUE(file_exists("sub"));
    EXPECT_FALSE(file_exists("g"));
    EXPECT_GT(free_memory_kb(), 0);
}

}  // namespace
