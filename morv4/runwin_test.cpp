/*
 * Feeds byte strings to a run_screen and compares the whole grid, without trailing blanks, and the
 * cursor position with the expected ones. The layout cases share one table and each gets a fresh
 * screen, so no state passes from one to the next. The bell leaves no mark on the grid and has a
 * test of its own.
 */
#include "runwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rows without their trailing blanks.
std::vector<std::string> shown(const run_screen& s) {
    std::vector<std::string> rows;
    for (int r = 0; r < s.rows(); ++r) {
        std::string row = s.row(r);
        // For a blank row nothing is found, and npos + 1 wraps to 0, so the whole row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

TEST(run_screen, lays_out_output_as_a_plain_terminal) {
    const struct {
        const char* name;
        // More than one feed cuts the input between calls, as in utf8_in_pieces, where a two-byte
        // character is split.
        std::vector<std::string> feeds;
        std::vector<std::string> rows;
        int cursor_row, cursor_col;
    } cases[] = {
        {"lines", {"MORVC\r\nline two\r\n"}, {"MORVC", "line two", ""}, 2, 0},
        {"carriage_return_overwrites", {"abcdef\rXY"}, {"XYcdef", "", ""}, 0, 2},
        {"backspace_and_tabs", {"ab\bC\tx\t\ty"}, {"aC      x      y", "", ""}, 0, 15},
        {"a_long_line_continues_below",
         {"0123456789abcdefXY"},
         {"0123456789abcdef", "XY", ""},
         1,
         2},
        {"scrolls_at_the_bottom", {"1\r\n2\r\n3\r\n4"}, {"2", "3", "4"}, 2, 1},
        {"a_line_feed_keeps_the_column", {"ab\ncd"}, {"ab", "  cd", ""}, 1, 4},
        {"utf8_in_pieces",
         {"gr\xc3", "\xbc\xc3\x9f \xe2\x94\x80 \xe2\x82\xac"},
         {"gr\x81\xe1 \xc4 ?", "", ""},
         0,
         8},
        {"a_byte_that_is_no_utf8",
         {"a\xb3"
          "b"},
         {"a\xb3"
          "b",
          "", ""},
         0,
         3},
        {"colours_and_titles_dropped",
         {"\x1b[1;31mred\x1b[0m \x1b]0;title\x07ok \x1b(Bdone"},
         {"red ok done", "", ""},
         0,
         11},
        {"erase_and_placement",
         {"abcdef\r\nghij\x1b[1;3H\x1b[K\x1b[2;2HZ"},
         {"ab", "gZij", ""},
         1,
         2},
        {"erase_the_screen", {"abc\r\ndef\x1b[2J"}, {"", "", ""}, 1, 3},
        {"a_bell_shows_nothing", {"a\ab"}, {"ab", "", ""}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With 16 columns the 18 characters of the long line wrap after the f, and with 3 rows a
        // fourth line scrolls.
        run_screen s(3, 16);
        for (const auto& f : c.feeds) s.feed(f);
        EXPECT_EQ(shown(s), c.rows);
        EXPECT_EQ(s.cursor_row(), c.cursor_row);
        EXPECT_EQ(s.cursor_col(), c.cursor_col);
    }
}

TEST(run_screen, tells_a_bell_once) {
    run_screen s(2, 10);
    s.feed("x\a");
    EXPECT_TRUE(s.take_bell());
    EXPECT_FALSE(s.take_bell());
}

}  // namespace
