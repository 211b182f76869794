/*
 * Checks where device_locate finds a device file or a library member, and how the program ends
 * when it finds none. Cases build a small tree in a temporary folder with write_file and
 * library_text, point the lib argument or the environment at parts of it, search, and read the
 * outcome from device_search_result. That record is shared between searches, so a case that
 * searches again first closes the open stream with close_found. A failing search ends the process
 * and therefore runs inside EXPECT_EXIT, in a child process.
 */
#include "devfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "msg.h"

namespace fs = std::filesystem;

namespace {

// The stream closes on return, so the text is on disk before a search opens the file. Writing to
// an existing path replaces its text.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An indexed library file: the index position, the members one after the
// other, then the count line and one line per entry.
std::string library_text(const std::vector<std::pair<std::string, std::string>>& members,
                         const std::string& extra_entry = {}) {
    std::string body;
    std::string index;
    // Members start at byte 12, the length of the head written below: ten columns of number, a
    // newline and a blank. For a single member p22v10.dev holding "member", the entry reads
    // "p22v10.dev 12 6" and the head holds 18, where the count line begins. This number and the
    // head's format must change together.
    std::size_t pos = 12;
    int count = 0;
    for (const auto& [name, text] : members) {
        index += name + " " + std::to_string(pos + body.size()) + " " +
                 std::to_string(text.size()) + "\n";
        body += text;
        ++count;
    }
    if (!extra_entry.empty()) {
        index = extra_entry + "\n" + index;
        ++count;
    }
    char head[16];
    std::snprintf(head, sizeof head, "%10zu\n ", pos + body.size());
    return std::string(head) + body + std::to_string(count) + " entries\n" + index;
}

// Reads on from the stream's current position, so a comparison also proves that the search left
// the stream at the right byte. In a library the result runs past the member into later members
// and the index, which is why those cases cut it with substr.
std::string rest_of(std::FILE* f) {
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
    return s;
}

// Every case runs in a fresh working folder with its own environment.
class devfile_search : public ::testing::Test {
protected:
    fs::path old_cwd;
    fs::path work;
    // An empty optional marks a variable that was not set, so TearDown unsets it again instead of
    // leaving it as an empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;

    void SetUp() override {
        old_cwd = fs::current_path();
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/devsearchXXXXXX";
        work = ::mkdtemp(tmpl);
        fs::current_path(work);
        for (const char* v : {"MORV4DEV", "PATH", "MORV4DATA"}) {
            const char* old = std::getenv(v);
            saved_env.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::unsetenv("MORV4DEV");
        ::setenv("PATH", "/nonexistent-bin", 1);
        ::setenv("MORV4DATA", (work / "share").c_str(), 1);
        msg_reset_for_tests();
    }
    void TearDown() override {
        close_found();
        // The process has to step out of the working folder before that folder is deleted.
        fs::current_path(old_cwd);
        fs::remove_all(work);
        for (const auto& [name, value] : saved_env) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        msg_reset_for_tests();
    }
    // Clearing the pointer after fclose lets a case call this between searches and TearDown call
    // it again without closing one stream twice. The record is handed out as const, hence the
    // cast.
    static void close_found() {
        const device_found& f = device_search_result();
        if (f.stream != nullptr) std::fclose(f.stream);
        const_cast<device_found&>(f).stream = nullptr;
    }
    // Messages of a death-test child go to standard error.
    static void messages_to_stderr() {
        // EXPECT_EXIT matches its pattern against the child's standard error, so both message
        // streams have to lead there.
        msg_init(0);
        msg_status().message_stream = msg_status().plain_stream = stderr;
    }
};

TEST_F(devfile_search, own_file_in_the_current_directory_comes_before_the_library) {
    write_file(work / "p22v10.dev", "own");
    write_file(work / "morv4pld.dev", library_text({{"p22v10.dev", "member"}}));
    ASSERT_EQ(device_locate("morv4pld", "P22V10", ".dev", nullptr), 0);
    const device_found& f = device_search_result();
    EXPECT_TRUE(f.own_file);
    // A length of -1 goes with a file of its own, which is read to its end; a library member
    // reports its byte count.
    EXPECT_EQ(f.member_length, -1);
    EXPECT_EQ(f.path, "./p22v10.dev");
    EXPECT_EQ(rest_of(f.stream), "own");
}

// Opening a directory for reading can succeed on POSIX systems, so a successful open alone does
// not prove that a file was found.
TEST_F(devfile_search, directory_named_like_the_item_or_the_library_is_passed_over) {
    fs::create_directories(work / "p16l8.dev");
    fs::create_directories(work / "morv4pld.dev");
    write_file(work / "lib" / "p16l8.dev", "own in lib");
    ASSERT_EQ(device_locate("morv4pld", "p16l8", ".dev", (work / "lib").c_str()), 0);
    const device_found& f = device_search_result();
    EXPECT_TRUE(f.own_file);
    EXPECT_EQ(rest_of(f.stream), "own in lib");
}

// The first library opens and parses but lacks the entry, so the search has to go on to the
// second. There "aaaa\n" fills bytes 12 to 16 and the wanted member starts at 17 with 11 bytes.
// The entry is in upper case and the request in lower case, so index names match without regard to
// case.
TEST_F(devfile_search, upper_case_entry_in_the_second_morv4dev_directory) {
    write_file(work / "one" / "morv4pld.dev", library_text({{"other.dev", "x\n"}}));
    write_file(work / "two" / "morv4pld.dev",
               library_text({{"A.DEV", "aaaa\n"}, {"P22V10.DEV", "the member\n"}}));
    ::setenv("MORV4DEV",
             (work / "one").string().append(";").append((work / "two").string()).c_str(), 1);
    ASSERT_EQ(device_locate("morv4pld", "p22v10", ".dev", nullptr), 0);
    const device_found& f = device_search_result();
    EXPECT_FALSE(f.own_file);
    EXPECT_EQ(f.member_length, 11);
    EXPECT_EQ(f.path, (work / "two" / "morv4pld.dev").string());
    EXPECT_EQ(rest_of(f.stream).substr(0, 11), "the member\n");
}

TEST_F(devfile_search, extension_must_follow_the_name_directly) {
    // p22v10.devx and p22v1.dev are not p22v10.dev; the real entry after them is.
    write_file(work / "morv4pld.dev",
               library_text(
                   {{"p22v10.devx", "wrong1"}, {"p22v1.dev", "wrong2"}, {"p22v10.dev", "right"}}));
    ASSERT_EQ(device_locate("morv4pld", "p22v10", ".dev", nullptr), 0);
    EXPECT_EQ(rest_of(device_search_result().stream).substr(0, 5), "right");
}

// The pattern is anchored at both ends, so the message must be the whole output. It shows the name
// in lower case although the request was in upper case.
TEST_F(devfile_search, near_miss_entries_alone_are_not_found) {
    write_file(work / "morv4pld.dev",
               library_text({{"p22v10.devx", "wrong1"}, {"p22v1.dev", "wrong2"}}));
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_locate("morv4pld", "P22V10", ".dev", nullptr);
        },
        ::testing::ExitedWithCode(2),
        "^Fatal Error 0034: Can't open \\.dev file 'p22v10\\.dev'\n$");
}

// Each place searched holds different text, so the text read back tells which one won. The missing
// first directory in lib is skipped, and the colon separates entries just as the semicolon does in
// other cases.
TEST_F(devfile_search, lib_replaces_the_environment) {
    write_file(work / "env" / "q.inc", "from env");
    write_file(work / "lib" / "q.inc", "from lib");
    ::setenv("MORV4DEV", (work / "env").c_str(), 1);
    ::setenv("PATH", (work / "env").c_str(), 1);
    std::string lib = (work / "nothing").string() + ":" + (work / "lib").string();
    ASSERT_EQ(device_locate("morv4lib", "q", ".inc", lib.c_str()), 0);
    EXPECT_EQ(rest_of(device_search_result().stream), "from lib");
    close_found();
    // Without -lib: MORV4DEV, then PATH.
    ASSERT_EQ(device_locate("morv4lib", "q", ".inc", nullptr), 0);
    EXPECT_EQ(rest_of(device_search_result().stream), "from env");
    close_found();
    ::unsetenv("MORV4DEV");
    // PATH now leads to a library instead of a plain file, which shows that its directories are
    // searched for both. The library's file name is the first argument plus the extension.
    write_file(work / "path" / "morv4lib.inc", library_text({{"q.inc", "from path"}}));
    ::setenv("PATH", (work / "path").c_str(), 1);
    ASSERT_EQ(device_locate("morv4lib", "Q", ".inc", nullptr), 0);
    EXPECT_EQ(rest_of(device_search_result().stream).substr(0, 9), "from path");
    close_found();
    // With -lib, a name only on PATH is not found.
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_locate("morv4lib", "q", ".inc", (work / "lib2").c_str());
        },
        ::testing::ExitedWithCode(2), "Can't open \\.inc file 'q\\.inc'");
}

// SetUp points MORV4DATA at work/share. That folder is still reached when lib is given, while a
// file in the current directory comes before it.
TEST_F(devfile_search, installation_data_directory_is_searched_last) {
    write_file(work / "share" / "morv4lib.pat", library_text({{"fl.pat", "shipped"}}));
    ASSERT_EQ(device_locate("morv4lib", "fl", ".pat", "/nonexistent"), 0);
    EXPECT_EQ(rest_of(device_search_result().stream).substr(0, 7), "shipped");
    close_found();
    write_file(work / "fl.pat", "mine");
    ASSERT_EQ(device_locate("morv4lib", "fl", ".pat", nullptr), 0);
    EXPECT_EQ(rest_of(device_search_result().stream), "mine");
}

TEST_F(devfile_search, directory_and_backquote_searches_that_directory_only) {
    write_file(work / "devs" / "p22v10.dev", "in devs");
    // This decoy would win an ordinary search, because the current directory comes first.
    write_file(work / "p22v10.dev", "in cwd");
    std::string item = (work / "devs").string() + "`P22V10";
    ASSERT_EQ(device_locate("morv4pld", item, ".dev", nullptr), 0);
    EXPECT_EQ(rest_of(device_search_result().stream), "in devs");
    close_found();
    // A failure names the full file name tried.
    std::string missing = (work / "none").string() + "`p22v10";
    std::string expected = "^Fatal Error 0034: Can't open \\.dev file '" +
                           (work / "none").string() + "/p22v10\\.dev'\n$";
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_locate("morv4pld", missing, ".dev", nullptr);
        },
        ::testing::ExitedWithCode(2), expected);
}

// Only the part behind the last slash is folded to lower case. On a file system that distinguishes
// case, folding "Sub" as well would miss the folder.
TEST_F(devfile_search, directory_part_of_the_name_keeps_its_case) {
    write_file(work / "Sub" / "abc.dev", "x");
    ASSERT_EQ(device_locate("morv4pld", "Sub/ABC", ".dev", nullptr), 0);
    EXPECT_EQ(device_search_result().path, "./Sub/abc.dev");
}

TEST_F(devfile_search, unparsable_library_is_passed_over) {
    // In the third text the index position 12 leads to "xx" where a number belongs; in the fourth
    // the count is read, but the entry stops after its offset.
    const std::string bad[] = {
        "",                                 // no index position
        "  40\nshort",                      // index beyond the end
        "   12\n      xx\n",                // no count
        "   12\n      1\np22v10.dev 12\n",  // entry without its length
    };
    write_file(work / "good" / "morv4pld.dev", library_text({{"p22v10.dev", "good"}}));
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        write_file(work / "bad" / "morv4pld.dev", text);
        // The bad folder stands first, so the good library is reached only if the bad one is
        // skipped without ending the program.
        std::string lib = (work / "bad").string() + ";" + (work / "good").string();
        ASSERT_EQ(device_locate("morv4pld", "p22v10", ".dev", lib.c_str()), 0);
        EXPECT_EQ(device_search_result().path, (work / "good" / "morv4pld.dev").string());
        close_found();
    }
}

TEST_F(devfile_search, over_long_directory_is_device_file_error_37) {
    const int limit = device_path_limit();
    // One character over the limit makes the directory fail by itself. The message shows its first
    // 40 characters followed by three dots.
    std::string long_dir(static_cast<std::size_t>(limit) + 1, 'd');
    std::string expected = "^Device File Error 0037: Device file name is too long \\(limit = " +
                           std::to_string(limit) + " characters\\): 'p22v10.dev' in '" +
                           std::string(40, 'd') + "\\.\\.\\.'\n$";
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_locate("morv4pld", "p22v10", ".dev", long_dir.c_str());
        },
        ::testing::ExitedWithCode(1), expected);
    // Directory within the limit, but not with the name added.
    std::string dir(static_cast<std::size_t>(limit) - 8, 'd');
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_locate("morv4pld", "p22v10", ".dev", dir.c_str());
        },
        ::testing::ExitedWithCode(1), "Device File Error 0037");
    // Found before the long entry is reached: no error.
    write_file(work / "p22v10.dev", "x");
    EXPECT_EQ(device_locate("morv4pld", "p22v10", ".dev", long_dir.c_str()), 0);
}

}  // namespace
