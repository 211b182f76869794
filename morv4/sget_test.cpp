/*
 * Checks the row readers, from single numbers and strings up to whole menu, form and field rows,
 * mostly with tables of rows and expected values. Returned positions are checked along with the
 * values, because callers chain reads by handing each position to the next call. Numbers counted
 * from the screen's edge are worked out for 25 rows by 80 columns. The menu that cannot fit is
 * read in a child process, since that failure ends the program.
 */
#include "sget.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(sget_string, reads_quoted_strings_with_their_escapes) {
    const struct {
        std::string_view row, text;
        // The position behind the closing quote, counted in the row as written: "a\"b" takes six
        // characters, so 6.
        std::size_t next;
    } cases[] = {
        {R"(1 "title" "msg")", "title", 9},
        {R"("a\"b")", "a\"b", 6},       // a backslash before a quote
        {R"("a\qb")", "aqb", 6},        // before q: just q
        {R"("a\\b")", "a\\\\b", 6},     // doubled: both stay
        {R"("a\\"b")", "a\\\\\"b", 7},  // ... and the second one escapes the quote
        {R"("x\ny\tz")", "x\ny\tz", 9},
        {R"(no quote)", "", 8},
        {R"(\"skipped" "taken")", " ", 12},  // an escaped quote does not open
        {"\"open to the end", "open to the end", 16},
        {"\"cut\nrest\"", "cut", 5},  // a newline ends it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::string out;
        EXPECT_EQ(sget_string(c.row, 0, out), c.next);
        EXPECT_EQ(out, c.text);
    }
    std::string out;
    // The limit cuts the text but not the reading: p lies behind the first closing quote, so the
    // next call finds "second".
    std::size_t p = sget_string(R"("first" "second")", 0, out, 3);
    EXPECT_EQ(out, "fir");  // cut to the destination
    sget_string(R"("first" "second")", p, out);
    EXPECT_EQ(out, "second");
}

TEST(sget_number, reads_signed_numbers_and_minus_one_without_digits) {
    const struct {
        std::string_view row;
        int value;
    } cases[] = {
        {"abc", -1}, {"", -1},    {"  42x", 42},          {"x-5", -5},
        {"- 5", 5},  {"--7", -7}, {"99999999999", 32767}, {"-99999999999", -32768},  // no overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Starts at 0, so a -1 afterwards shows that the call stored it.
        int v = 0;
        sget_number(c.row, 0, v);
        EXPECT_EQ(v, c.value);
    }
    int a = 0, b = 0;
    std::string_view row = "3, -4 end";
    std::size_t p = sget_number(row, 0, a);
    p = sget_number(row, p, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, -4);
    // The '4' is at position 4, so reading stops at 5; from there no digit is left.
    EXPECT_EQ(p, 5u);
    int none = 0;
    EXPECT_EQ(sget_number(row, p, none), row.size());
    EXPECT_EQ(none, -1);
}

TEST(sget_menu_geometry, takes_negative_numbers_from_the_screen_and_pulls_menus_onto_it) {
    const struct {
        std::string_view row;
        int r, c, h, w;
    } cases[] = {
        {"1 0 13 25", 1, 0, 13, 25},
        {"-1 0 3 20", 22, 0, 3, 20},   // row 25, pulled back to fit 3 rows
        {"2 10 5 -1", 2, 10, 5, 70},   // to the right edge
        {"2 -20 5 10", 2, 61, 5, 10},  // column 61
        {"0 75 4 20", 0, 60, 4, 20},
        {"-5 -30 2 10", 21, 51, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // For "-5 -30 2 10" the row is 25 - 5 + 1 = 21 and the column 80 - 30 + 1 = 51; both fit,
        // so nothing is pulled back.
        sget_geometry g = sget_menu_geometry(c.row, 25, 80);
        EXPECT_EQ(g.row, c.r);
        EXPECT_EQ(g.col, c.c);
        EXPECT_EQ(g.height, c.h);
        EXPECT_EQ(g.width, c.w);
    }
}

TEST(sget_menu_geometry, a_menu_larger_than_the_screen_is_a_consistency_failure) {
    // The pattern is matched against standard error, so dup2 sends standard output there as well.
    // Its anchors demand that the message be all that is printed.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            (void)sget_menu_geometry("0 0 30 10", 25, 80);
        },
        ::testing::ExitedWithCode(1), "^Internal error: line 155 in file sget\n\n$");
}

TEST(sget_rows, read_items_forms_fields_and_decorations) {
    sget_menu_item it = sget_item(R"(-1 -10 2 " Title " "The message")", 25, 80);
    EXPECT_EQ(it.row, 25);
    // 80 - 10 + 1 = 71. Items are counted from the edge but not pulled back afterwards.
    EXPECT_EQ(it.col, 71);
    EXPECT_EQ(it.hot, 2);
    EXPECT_EQ(it.title, " Title ");
    EXPECT_EQ(it.message, "The message");

    sget_form_header f = sget_form(R"(3 5 -5 -10 " Options " "*Help")", 25, 80);
    EXPECT_EQ(f.at.height, 20);  // no "+ 1" for forms
    EXPECT_EQ(f.at.width, 70);
    EXPECT_EQ(f.title, " Options ");
    EXPECT_EQ(f.help, "*Help");

    sget_field fr = sget_field_row(R"(2 5 40 "Name:" "*Name")");
    EXPECT_EQ(fr.row, 1);
    EXPECT_EQ(fr.col, 4);
    EXPECT_EQ(fr.length, 40);
    EXPECT_EQ(fr.label, "Name:");

    // Position 6 is just behind $HLINE; the blank is skipped in the search for a digit.
    sget_decoration line = sget_line("$HLINE 3 1 58", 6);
    EXPECT_EQ(line.row, 2);
    EXPECT_EQ(line.col, 0);
    EXPECT_EQ(line.length, 58);
    sget_decoration text = sget_text(R"($TEXT 5 3 "Hint")", 6);
    EXPECT_EQ(text.row, 4);
    EXPECT_EQ(text.col, 2);
    EXPECT_EQ(text.text, "Hint");

    std::string word, rest;
    std::size_t p = sget_word("  key value with blanks\nnext", 0, word);
    EXPECT_EQ(word, "key");
    // p is 5, the blank after "key", so the rest begins with that blank; 24 is the position past
    // the newline.
    EXPECT_EQ(sget_rest("  key value with blanks\nnext", p, rest), 24u);
    EXPECT_EQ(rest, " value with blanks");
}

}  // namespace
