/*
 * Checks memory files through their public functions: reading and writing text, editing rows,
 * selecting sections, running out of memory and replacing words. Tests build their input from
 * literal strings or inserted rows, then compare the rows or the bytes on disk with exact expected
 * values. They share a fixture that starts the kit and supplies a scratch directory. The
 * allocation test also swaps the kit's allocator and has to put it back, since that setting
 * outlives the test.
 */
#include "mfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "kit.h"
#include "kit_testing.h"

namespace {

namespace fs = std::filesystem;

// Goes through mfile_rows and mfile_row, so it shows the current section and not necessarily the
// whole file; select first, then compare.
std::vector<std::string> rows_of(const mfile& f) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < mfile_rows(f); ++i) out.emplace_back(mfile_row(f, i));
    return out;
}

// The process id in the directory name keeps test processes running at the same time apart. Tests
// within one process reuse the same path, so TearDown has to remove it.
class mfile_test : public ::testing::Test {
protected:
    void SetUp() override {
        kit_start();
        dir_ = fs::temp_directory_path() / ("mfile-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Deleting entries needs write and search permission on the directory itself, so these are
        // given back before remove_all.
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    // Binary mode keeps CR LF and LF as given. The temporary stream is closed at the end of its
    // statement, so the text is on disk before the path is returned. An existing file of that name
    // is overwritten.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

// Stops are counted from the row's start: in "a\tb  " the tab begins at column 1 and becomes 7
// blanks, putting b at column 8. Trailing blanks stay, and a last line without a line end still
// counts. The longest row is "last without end", 16 characters.
TEST_F(mfile_test, reads_lines_with_either_line_end_and_expands_tabs) {
    std::string path = write("a.mrv", "one\r\n\ttab\r\na\tb  \nlast without end");
    mfile_ptr f = mfile_create(10, 151);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mfile_read_file(*f, path), kit_ok);
    EXPECT_EQ(rows_of(*f),
              (std::vector<std::string>{"one", "        tab", "a       b  ", "last without end"}));
    EXPECT_EQ(mfile_current(*f).longest, 16u);

    mfile_ptr raw = mfile_create(10, 151);
    EXPECT_EQ(mfile_read_file(*raw, path, 0), kit_ok);
    EXPECT_EQ(std::string(mfile_row(*raw, 1)), "\ttab");
}

// The first two of three lines stay when the third finds no row. The file is then full, yet a
// missing path or a directory still gives the open error, not the row error.
TEST_F(mfile_test, reading_more_lines_than_rows_is_error_9_and_a_missing_file_error_2) {
    std::string path = write("b", "1\n2\n3\n");
    mfile_ptr f = mfile_create(2, 10);
    EXPECT_EQ(mfile_read_file(*f, path), kit_err_rows);
    EXPECT_EQ(kit_error(), kit_err_rows);
    EXPECT_EQ(mfile_rows(*f), 2u);
    EXPECT_EQ(mfile_read_file(*f, (dir_ / "missing").string()), kit_err_open);
    EXPECT_EQ(mfile_read_file(*f, dir_.string()), kit_err_open);
}

// Blanks become a tab only where they reach a stop. In "a       b c" the blanks in columns 1 to 7
// reach stop 8 and turn into one tab; the single blank at column 9 falls short of 16 and stays.
// The 200-character row passes through a file made for width 8 uncut.
TEST_F(mfile_test, writes_tabs_at_the_stops_blanks_reach_and_keeps_long_lines_whole) {
    mfile_ptr f = mfile_create(10, 8);
    std::string long_line(200, 'x');
    for (const char* row : {"        indented", "a       b c", "x ", ""})
        mfile_insert_row(*f, mfile_rows(*f), row);
    mfile_insert_row(*f, mfile_rows(*f), long_line);
    std::string path = (dir_ / "out.mrv").string();
    ASSERT_TRUE(mfile_write_file(*f, path, 8));
    EXPECT_EQ(slurp(path), "\tindented\na\tb c\nx \n\n" + long_line + "\n");
    ASSERT_TRUE(mfile_write_file(*f, path, 0));
    EXPECT_EQ(slurp(path), "        indented\na       b c\nx \n\n" + long_line + "\n");
}

TEST_F(mfile_test, a_failed_write_leaves_the_file_as_it_was) {
    mfile_ptr f = mfile_create(4, 20);
    mfile_insert_row(*f, 0, "new text");
    std::string path = write("ro.mrv", "old text\n");
    // Moving a new file over this one would need write permission on the directory alone, so the
    // refusal depends on the mode of the file itself.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_FALSE(mfile_write_file(*f, path, 0));
    EXPECT_EQ(slurp(path), "old text\n");
    // A file that may be written keeps its mode when it is replaced.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(mfile_write_file(*f, path, 0));
    EXPECT_EQ(slurp(path), "new text\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(mfile_write_file(*f, (dir_ / "no/such/dir/x").string(), 0));
}

TEST_F(mfile_test, a_write_through_a_link_replaces_the_file_it_names) {
    mfile_ptr f = mfile_create(4, 20);
    mfile_insert_row(*f, 0, "new text");
    std::string target = write("real.mrv", "old text\n");
    fs::path link = dir_ / "link.mrv";
    fs::create_symlink(target, link);
    ASSERT_TRUE(mfile_write_file(*f, link.string(), 0));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(target), "new text\n");
}

// Edits inside a section must shift the rows behind it. Inserting at index 2, the section's row
// count, appends "a3" to the section and ahead of "*B", as the whole-file view then shows.
TEST_F(mfile_test, rows_change_within_the_current_section) {
    mfile_ptr f = mfile_create(8, 20);
    for (const char* r : {"*A", "a1", "a2", "*B", "b1"}) mfile_insert_row(*f, mfile_rows(*f), r);
    mfile_select(*f, "*A", 1, 2);
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_TRUE(mfile_insert_row(*f, 2, "a3"));
    EXPECT_TRUE(mfile_set_row(*f, 0, "A1"));
    mfile_delete_row(*f, 1);
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"A1", "a3"}));
    EXPECT_EQ(std::string(mfile_row(*f, 5)), "");
    mfile_select_all(*f);
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"*A", "A1", "a3", "*B", "b1"}));
    // Full: an insert fails with error 9 and changes nothing.
    EXPECT_TRUE(mfile_insert_row(*f, 0, "x"));
    EXPECT_TRUE(mfile_insert_row(*f, 0, "y"));
    EXPECT_TRUE(mfile_insert_row(*f, 0, "z"));
    EXPECT_FALSE(mfile_insert_row(*f, 0, "w"));
    EXPECT_EQ(kit_error(), kit_err_rows);
    EXPECT_EQ(mfile_rows(*f), 8u);
    mfile_clear(*f);
    EXPECT_EQ(mfile_rows(*f), 0u);
}

// Number of allocations still granted before counted_alloc starts to return null; set it just
// before the call under test.
int allocations_left = 0;
void* counted_alloc(std::size_t size) {
    if (allocations_left-- <= 0) return nullptr;
    return std::calloc(1, size);
}

// With three allocations granted, the second line's row is the first to fail, so one row remains.
// The file is released while the counting allocator is still installed, so its memory goes back
// through the matching free function.
TEST_F(mfile_test, running_out_of_memory_is_error_1) {
    std::string path = write("c", "1\n2\n3\n");
    kit_set_allocator(counted_alloc, std::free);
    allocations_left = 0;
    EXPECT_EQ(mfile_create(4, 10), nullptr);
    EXPECT_EQ(kit_error(), kit_err_memory);
    allocations_left = 1;  // the record, not its row table
    EXPECT_EQ(mfile_create(4, 10), nullptr);
    allocations_left = 3;  // record, table, one row
    mfile_ptr f = mfile_create(4, 10);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mfile_read_file(*f, path), kit_err_memory);
    EXPECT_EQ(mfile_rows(*f), 1u);
    f.reset();
    kit_set_allocator(nullptr, nullptr);
}

// "*Beta,X" ends in a letter other than A, so its line is loaded with the rest and counts among
// the 8 rows of the whole file.
TEST_F(mfile_test, sections_are_found_by_their_whole_header_line) {
    mfile_ptr f = mfile_create(50, 80);
    ASSERT_EQ(mfile_read_keyword_file(
                  *f, write("m.mnu", "top\n*Alpha \na1\n*Alpha\na2\na3\n*Beta,X\nb1\n")),
              kit_ok);
    ASSERT_TRUE(mf_kwdset(*f, "*Alpha"));  // not the one with a blank after it
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"a2", "a3"}));
    EXPECT_EQ(mfile_current(*f).longest, 2u);
    ASSERT_TRUE(mf_kwdset(*f, "*Beta"));  // a comma and a letter are not part of the name
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"b1"}));
    EXPECT_FALSE(mf_kwdset(*f, "*Alph"));
    EXPECT_EQ(kit_error(), kit_err_not_found);
    ASSERT_TRUE(mf_kwdset(*f, nullptr));
    EXPECT_EQ(mfile_rows(*f), 8u);
}

// The row total shows what is held: 4 at first, 5 once "*Two" has replaced the two lines of "*One"
// with its own one, and 4 again when "*Plain" is selected.
TEST_F(mfile_test, on_demand_sections_are_read_when_selected_and_let_go_for_the_next) {
    std::string path = write("h.mnu", "*One,A\none 1\none 2\n*Plain\np\n*Two,A\ntwo 1\n");
    mfile_ptr f = mfile_create(50, 80);
    ASSERT_EQ(mfile_read_keyword_file(*f, path), kit_ok);
    EXPECT_EQ(mfile_total_rows(*f), 4u);  // the three headers and "p"
    ASSERT_TRUE(mf_kwdset(*f, "*One"));
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"one 1", "one 2"}));
    EXPECT_TRUE(mfile_section_held(*f, "*One"));
    // Selected again at once, it is not read again.
    write("h.mnu", "*One,A\nchanged\n");
    ASSERT_TRUE(mf_kwdset(*f, "*One"));
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"one 1", "one 2"}));
    // The original text must be back before "*Two" is selected, because its lines are fetched from
    // the place recorded at the first read.
    write("h.mnu", "*One,A\none 1\none 2\n*Plain\np\n*Two,A\ntwo 1\n");
    ASSERT_TRUE(mf_kwdset(*f, "*Two"));
    EXPECT_FALSE(mfile_section_held(*f, "*One"));
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"two 1"}));
    EXPECT_EQ(mfile_total_rows(*f), 5u);
    ASSERT_TRUE(mf_kwdset(*f, "*Plain"));
    EXPECT_EQ(rows_of(*f), (std::vector<std::string>{"p"}));
    EXPECT_EQ(mfile_total_rows(*f), 4u);

    // A section with more lines than the room left is kit error 9.
    mfile_ptr small = mfile_create(5, 80);
    ASSERT_EQ(mfile_read_keyword_file(*small, path), kit_ok);
    EXPECT_FALSE(mf_kwdset(*small, "*One"));
    EXPECT_EQ(kit_error(), kit_err_rows);
    EXPECT_TRUE(mf_kwdset(*small, "*Two"));
}

// The D before OS in "DOS" and the 0 after F1 in "F10" block a match, while the hyphen in "Alt-F1"
// does not. "OS" comes before "OSSHELL" in the list without breaking it up. The blank ending "DOS
// Shell " adds to the one already in the row, hence two.
TEST_F(mfile_test, word_substitution_replaces_whole_words_only) {
    mfile_ptr f = mfile_create(10, 80);
    ASSERT_EQ(mfile_read_file(*f, write("w", "OS OSSHELL F1 F10 Alt-F1 (_OK_) DOS ESC.\n")),
              kit_ok);
    const mfile_word_pair pairs[] = {{"F1", "F-one"},
                                     {"OS", "DOS"},
                                     {"OSSHELL", "DOS Shell "},
                                     {"_OK_", "(F5)"},
                                     {"ESC", "Esc"}};
    mfile_substitute_words(*f, pairs, std::size(pairs));
    EXPECT_EQ(std::string(mfile_row(*f, 0)), "DOS DOS Shell  F-one F10 Alt-F-one ((F5)) DOS Esc.");
}

}  // namespace
