/*
 * Checks the line editor's commands on small memory files, without a screen. Most tests are
 * tables: a row gives the text, cursor and modes before a command, and the text, cursor and result
 * expected after it. run_cases builds a fresh file and editor for each row, so no case depends on
 * another. The helpers at the top wrap the commands, with their arguments bound, into one callable
 * type that the tables can hold. The last two tests drive a single editor through several commands
 * in sequence, so there the order of the calls matters.
 */
#include "lineedit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit.h"
#include "kitkeys.h"
#include "mfile.h"
#include "msgtab.h"

namespace {

// Copies the rows out as strings, so a whole text can be compared, and printed on failure, in one
// expectation.
std::vector<std::string> rows_of(const mfile& f) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < mfile_rows(f); ++i) out.emplace_back(mfile_row(f, i));
    return out;
}

// Starts the kit before creating the file, then appends each line at the current row count, which
// keeps their order. The returned pointer owns the file and must outlive an editor that points to
// it.
mfile_ptr text_of(const std::vector<std::string>& lines, std::size_t capacity = 64) {
    kit_start();
    mfile_ptr f = mfile_create(capacity, 151);
    for (const auto& l : lines) mfile_insert_row(*f, mfile_rows(*f), l);
    return f;
}

std::string chars(std::size_t n, char c = 'a') { return std::string(n, c); }

using command = std::function<edit_result(line_editor&)>;

// Binds the key code by value, so the command stays usable after this function returns.
command key(int c) {
    return [c](line_editor& ed) { return edit_character(ed, c); };
}
// The commands that need no further argument are wrapped as they are, so a table can name them
// directly.
const command enter = edit_enter;
const command del = edit_delete;
const command backspace = edit_backspace;
const command tab = edit_tab;
const command shift_tab = edit_shift_tab;
const command right = edit_right;
const command delete_line = edit_delete_line;
const command replicate = edit_replicate_line;
// Captures the pointer and not the characters: `text` must stay valid until the case has run, as a
// string literal does.
command find(const char* text, bool fold = false) {
    return [text, fold](line_editor& ed) { return edit_find(ed, text, fold); };
}

// One table row. The fields are filled by position, so a new field in the middle would shift the
// values of every table below.
struct edit_case {
    const char* name;
    std::vector<std::string> before;
    long line, column;
    bool insert, read_only;
    command run;
    // An empty list cannot stand for an emptied text; a case that leaves one empty line writes
    // {""} instead.
    std::vector<std::string> after;  ///< empty: unchanged
    long to_line, to_column;
    int message;
    bool pass = false;
};

void run_cases(const std::vector<edit_case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the editor that borrows it, so the file is still there while the command
        // runs and the rows are compared.
        mfile_ptr f = text_of(c.before);
        // `modified` starts false, so the check below sees only what this one command did. Tab
        // stops are 8 apart in all the tables.
        line_editor ed{f.get(), c.line, c.column, c.insert, false, c.read_only, 8};
        edit_result r = c.run(ed);
        const std::vector<std::string>& expected = c.after.empty() ? c.before : c.after;
        EXPECT_EQ(rows_of(*f), expected);
        // The one fact, whether `after` is given, decides both flags: a command that alters rows
        // must set `modified` and report `changed`, and one that does not must do neither.
        EXPECT_EQ(ed.modified, !c.after.empty());
        EXPECT_EQ(r.changed, !c.after.empty());
        EXPECT_EQ(ed.line, c.to_line);
        EXPECT_EQ(ed.column, c.to_column);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.pass, c.pass);
    }
}

// Names for the two flags of a table row, insert mode first and read-only second; both are plain
// bools, so the compiler would not notice them swapped.
const bool ins = true, ovr = false, ro = true, rw = false;

// The pairs around the limit of 151 show the two different rules. Inserting counts the resulting
// length, so 149 characters take one more and 150 do not, and a cursor at column 150 behind "a" is
// refused as well. Overwriting looks only at the column: at 150 it types and leaves the cursor at
// 151, where the next key is refused.
TEST(line_editor, typing_inserts_or_overwrites_within_the_line_limit) {
    run_cases({
        {"insert in the middle", {"abc"}, 0, 1, ins, rw, key('x'), {"axbc"}, 0, 2, -1},
        {"insert behind the text pads with blanks",
         {"ab"},
         0,
         4,
         ins,
         rw,
         key('x'),
         {"ab  x"},
         0,
         5,
         -1},
        {"overwrite replaces", {"abc"}, 0, 1, ovr, rw, key('x'), {"axc"}, 0, 2, -1},
        {"overwrite behind the text pads", {"a"}, 0, 3, ovr, rw, key('x'), {"a  x"}, 0, 4, -1},
        {"a line of 149 takes one more",
         {chars(149)},
         0,
         0,
         ins,
         rw,
         key('x'),
         {"x" + chars(149)},
         0,
         1,
         -1},
        {"a line of 150 takes none in insert mode",
         {chars(150)},
         0,
         3,
         ins,
         rw,
         key('x'),
         {},
         0,
         3,
         gm_lines_too_long,
         true},
        {"the blanks the cursor stands behind count",
         {"a"},
         0,
         150,
         ins,
         rw,
         key('x'),
         {},
         0,
         150,
         gm_lines_too_long,
         true},
        {"overwrite at column 150 still types",
         {"a"},
         0,
         150,
         ovr,
         rw,
         key('x'),
         {"a" + chars(149, ' ') + "x"},
         0,
         151,
         -1},
        {"overwrite at column 151 does not",
         {"a"},
         0,
         151,
         ovr,
         rw,
         key('x'),
         {},
         0,
         151,
         gm_lines_too_long,
         true},
        {"a code page character types", {""}, 0, 0, ins, rw, key(0x82), {"\x82"}, 0, 1, -1},
        {"a control key is not typed", {"a"}, 0, 0, ins, rw, key(key_ctrl_b), {}, 0, 0, -1, true},
        {"read-only types nothing", {"a"}, 0, 0, ins, ro, key('x'), {}, 0, 0, gm_read_only, true},
        {"a long line from a file is kept and overwritten",
         {chars(200)},
         0,
         10,
         ovr,
         rw,
         key('x'),
         {chars(10) + "x" + chars(189)},
         0,
         11,
         -1},
        {"a long line from a file is not lengthened",
         {chars(200)},
         0,
         10,
         ins,
         rw,
         key('x'),
         {},
         0,
         10,
         gm_lines_too_long,
         true},
    });
}

// Covers the edges where a key changes its meaning: Del on an empty line against Del at the end of
// a filled one, Backspace at column 0 against Backspace behind the text, and Enter in read-only
// mode, which only moves.
TEST(line_editor, enter_del_and_backspace_split_delete_and_join) {
    // Each block has its own letter, so a join in the wrong order would show. 40 and 60 make 100
    // and join with the cursor at 40; 100 and 60 would make 160 and are refused with both rows
    // kept.
    std::string hundred = chars(100, 'p'), forty = chars(40, 'q'), sixty = chars(60, 'r');
    run_cases({
        {"enter splits at the cursor",
         {"abcd", "z"},
         0,
         2,
         ovr,
         rw,
         enter,
         {"ab", "cd", "z"},
         1,
         0,
         -1},
        {"enter behind the text adds an empty line",
         {"ab"},
         0,
         5,
         ins,
         rw,
         enter,
         {"ab", ""},
         1,
         0,
         -1},
        {"enter read-only goes to the next line",
         {"ab", "cd"},
         0,
         1,
         ins,
         ro,
         enter,
         {},
         1,
         0,
         gm_read_only},
        {"del deletes at the cursor", {"abc"}, 0, 1, ins, rw, del, {"ac"}, 0, 1, -1},
        {"del on an empty line deletes it",
         {"a", "", "b"},
         1,
         0,
         ins,
         rw,
         del,
         {"a", "b"},
         1,
         0,
         -1},
        {"del on an empty last line goes up", {"a", ""}, 1, 0, ins, rw, del, {"a"}, 0, 0, -1},
        {"del on an empty first line passes", {"", "a"}, 0, 0, ins, rw, del, {}, 0, 0, -1, true},
        {"del at the end of a line passes", {"ab", "c"}, 0, 2, ins, rw, del, {}, 0, 2, -1, true},
        {"del read-only", {"abc"}, 0, 1, ins, ro, del, {}, 0, 1, gm_read_only, true},
        {"backspace deletes before the cursor",
         {"abc"},
         0,
         2,
         ins,
         rw,
         backspace,
         {"ac"},
         0,
         1,
         -1},
        {"backspace behind the text pads first",
         {"ab"},
         0,
         4,
         ins,
         rw,
         backspace,
         {"ab "},
         0,
         3,
         -1},
        {"backspace joins 40 and 60 at 40",
         {forty, sixty},
         1,
         0,
         ins,
         rw,
         backspace,
         {forty + sixty},
         0,
         40,
         -1},
        {"backspace refuses 100 and 60",
         {hundred, sixty},
         1,
         0,
         ins,
         rw,
         backspace,
         {},
         1,
         0,
         gm_lines_too_long,
         true},
        {"backspace at the first line's start passes",
         {"ab"},
         0,
         0,
         ins,
         rw,
         backspace,
         {},
         0,
         0,
         -1,
         true},
        {"backspace read-only moves left",
         {"ab"},
         0,
         2,
         ins,
         ro,
         backspace,
         {},
         0,
         1,
         gm_read_only},
    });
}

// Tab is refused for two separate reasons. At column 148 the next stop is 152, beyond the limit,
// even in overwrite mode. At column 0 of a line of 147 the stop is fine, but 8 inserted blanks
// would make 155. Read-only cases expect the cursor to move although the text stays.
TEST(line_editor, tab_and_shift_tab_move_between_stops) {
    run_cases({
        {"tab at 5 goes to 8", {"a"}, 0, 5, ovr, rw, tab, {}, 0, 8, -1},
        {"tab inside the text inserts in insert mode",
         {"abcdefgh"},
         0,
         5,
         ins,
         rw,
         tab,
         {"abcde   fgh"},
         0,
         8,
         -1},
        {"tab behind the text only moves", {"ab"}, 0, 5, ins, rw, tab, {}, 0, 8, -1},
        {"tab near the limit is refused",
         {"a"},
         0,
         148,
         ovr,
         rw,
         tab,
         {},
         0,
         148,
         gm_lines_too_long,
         true},
        {"tab that would lengthen a full line",
         {chars(147)},
         0,
         0,
         ins,
         rw,
         tab,
         {},
         0,
         0,
         gm_lines_too_long,
         true},
        {"tab read-only in insert mode moves and says so",
         {"abcdefgh"},
         0,
         5,
         ins,
         ro,
         tab,
         {},
         0,
         8,
         gm_read_only},
        {"shift-tab at 8 goes to 0", {"a"}, 0, 8, ovr, rw, shift_tab, {}, 0, 0, -1},
        {"shift-tab at 10 goes to 8", {"a"}, 0, 10, ovr, rw, shift_tab, {}, 0, 8, -1},
        {"shift-tab at 0 stays", {"a"}, 0, 0, ovr, rw, shift_tab, {}, 0, 0, -1},
        {"shift-tab deletes what it passes in insert mode",
         {"abcdefghijkl"},
         0,
         10,
         ins,
         rw,
         shift_tab,
         {"abcdefghkl"},
         0,
         8,
         -1},
        {"shift-tab read-only",
         {"abcdefghijkl"},
         0,
         10,
         ins,
         ro,
         shift_tab,
         {},
         0,
         8,
         gm_read_only},
        {"right moves", {"a"}, 0, 3, ovr, rw, right, {}, 0, 4, -1},
        {"right stops at the limit", {"a"}, 0, 151, ovr, rw, right, {}, 0, 151, -1, true},
    });
}

// Deleting puts the cursor at column 0 of the row that took the deleted one's number, or of the
// new last row. Replicating leaves line and column alone, so the cursor stays on the upper of the
// two equal rows.
TEST(line_editor, whole_lines_are_deleted_and_replicated) {
    run_cases({
        {"ctrl-d deletes the line",
         {"a", "b", "c"},
         1,
         1,
         ins,
         rw,
         delete_line,
         {"a", "c"},
         1,
         0,
         gm_line_deleted},
        {"ctrl-d on the last line goes up",
         {"a", "b"},
         1,
         1,
         ins,
         rw,
         delete_line,
         {"a"},
         0,
         0,
         gm_line_deleted},
        {"ctrl-d on the one line leaves an empty line",
         {"a"},
         0,
         1,
         ins,
         rw,
         delete_line,
         {""},
         0,
         0,
         gm_line_deleted},
        {"ctrl-d read-only deletes nothing",
         {"a", "b"},
         1,
         0,
         ins,
         ro,
         delete_line,
         {},
         1,
         0,
         gm_read_only,
         true},
        {"ctrl-r replicates",
         {"a", "b"},
         0,
         1,
         ins,
         rw,
         replicate,
         {"a", "a", "b"},
         0,
         1,
         gm_line_replicated},
        {"ctrl-r read-only", {"a"}, 0, 0, ins, ro, replicate, {}, 0, 0, gm_read_only, true},
    });
}

// The cases follow the order of the search: the rest of the cursor line, the lines below, the
// lines from the top, and last the start of the cursor line. In "ab ab" with the cursor at 0 the
// match at 3 wins over the one under the cursor. None of them changes the text, which is why
// read-only mode finds too.
TEST(line_editor, find_runs_to_the_end_and_wraps_round) {
    run_cases({
        {"after the cursor on its line", {"ab ab"}, 0, 0, ins, rw, find("ab"), {}, 0, 3, -1},
        {"on a later line", {"x", "y", "zab"}, 0, 0, ins, rw, find("ab"), {}, 2, 1, -1},
        {"only on the line before the cursor line, after wrapping",
         {"x", "ab", "y", "z"},
         2,
         0,
         ins,
         rw,
         find("ab"),
         {},
         1,
         0,
         -1},
        {"only before the cursor on its own line, last",
         {"ab xx", "y"},
         0,
         3,
         ins,
         rw,
         find("ab"),
         {},
         0,
         0,
         -1},
        {"case folded", {"x", "Q = A & B;"}, 0, 0, ins, rw, find("a & b", true), {}, 1, 4, -1},
        {"case kept",
         {"x", "Q = A & B;"},
         0,
         0,
         ins,
         rw,
         find("a & b"),
         {},
         0,
         0,
         gm_text_not_found},
        {"an empty text finds nothing",
         {"x"},
         0,
         0,
         ins,
         rw,
         find(""),
         {},
         0,
         0,
         gm_text_not_found},
        {"read-only finds", {"x", "ab"}, 0, 0, ins, ro, find("ab"), {}, 1, 0, -1},
    });
}

TEST(line_editor, end_and_the_first_and_last_lines) {
    mfile_ptr f = text_of({"abc", "de", "fghij"});
    // The cursor starts at column 9, behind the 3 characters of "abc", so End has to move it left
    // here. The fields not given keep their defaults.
    line_editor ed{f.get(), 0, 9};
    edit_end(ed);
    EXPECT_EQ(ed.column, 3);
    // Goes to the last line and then to its end, so the column comes from "fghij" and not from the
    // line the cursor left.
    edit_last_line(ed);
    EXPECT_EQ(ed.line, 2);
    EXPECT_EQ(ed.column, 5);
    edit_first_line(ed);
    EXPECT_EQ(ed.line, 0);
    EXPECT_EQ(ed.column, 0);
}

// The text has no row limit: a file made for one row takes every line
// typed and merged (an insert never needs the text written out and read).
TEST(line_editor, rows_grow_past_the_files_capacity) {
    // With a capacity of 1 and one row already in it, the table is full before the first command.
    mfile_ptr f = text_of({"top"}, 1);
    line_editor ed{f.get(), 0, 3};
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(edit_enter(ed).changed);
    ASSERT_TRUE(edit_replicate_line(ed).changed);
    ASSERT_TRUE(edit_insert_lines(ed, {"m1", "m2"}));
    // The first row, 300 from Enter, 1 replicated and 2 merged make 304.
    EXPECT_EQ(edit_line_count(ed), 304);
    // The merged lines take the cursor's row number and the one after it, pushing the old row 300
    // down; the cursor keeps its number and so stands on "m1".
    EXPECT_EQ(edit_line_text(ed, 300), "m1");
    EXPECT_EQ(edit_line_text(ed, 301), "m2");
    EXPECT_EQ(ed.line, 300);
}

}  // namespace
