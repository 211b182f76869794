/*
 * Feeds short texts to the line reader and compares the characters delivered, the listing and the
 * console output. A text is read either as the design source through next_char or as a bare
 * source_file through source_next_char. Tests that check the listing open it before starting the
 * source, because a line enters the listing at the moment it is read.
 */
#include "file.h"

#include <gtest/gtest.h>

#include "error.h"
#include "test_fixture.h"

namespace {

using file_test = front_test;

// The design file is the bottom entry of the source stack, whatever is pushed above it.
source_file& design_file(morvc_run& run) { return *run.stack.sources.front()->file; }

// Advances until the design file stands at `line`, `pos`.
void advance_to(morvc_run& run, unsigned line, std::size_t pos) {
    // The assertion stops the loop at the end of the source if the position is never met; it
    // leaves this helper, not the calling test.
    source_file& f = design_file(run);
    while (!(f.line_number == line && f.pos == pos)) ASSERT_NE(next_char(run), 0);
}

TEST_F(file_test, long_line_is_reported_and_read_on) {
    std::FILE* listing = open_listing();
    std::string long_line(150, 'a');
    start(long_line + "\nb\n");
    std::string chars = all_chars();
    EXPECT_EQ(chars, long_line + "\nb\n");
    std::string caret = std::string(156, ' ') + "^\n";
    // The line stands in the listing, then the caret where it was cut and
    // the message; its line end follows as an empty line of its own.
    EXPECT_EQ(read_all(listing),
              "0001 |" + long_line + "\n" + caret +
                  "Logical Error 1002: Source line length exceeds 150 characters.\n"
                  "0002 |\n"
                  "0003 |b\n");
    EXPECT_EQ(screen_text(),
              "\n0001 |" + long_line + "\n" + caret +
                  "Logical Error 1002: Source line length exceeds 150 characters.\n");
    EXPECT_EQ(run.error_count, 1);
    std::fclose(listing);
}

TEST_F(file_test, line_of_149_characters_fits) {
    // With its line end the line has exactly 150 characters: the buffer is full, but nothing was
    // cut.
    std::string line(149, 'x');
    start(line + "\n");
    EXPECT_EQ(all_chars(), line + "\n");
    EXPECT_EQ(run.error_count, 0);
}

TEST_F(file_test, control_characters_read_as_blanks) {
    // The NUL is joined as a string of its own, since a literal would end at it. Tab and 0x7f must
    // come through unchanged.
    start(std::string("a\fb\bc\td\x7f") + std::string(1, '\0') + "e\x1b\n");
    EXPECT_EQ(all_chars(), "a b c\td\x7f e \n");
}

// In "a\r\r\nb" the first CR is not followed by LF and is kept, the second merges with the LF, and
// the kept one, now just before the line end, turns into a blank.
TEST_F(file_test, line_ends) {
    const struct {
        const char* text;
        const char* chars;
    } cases[] = {
        {"a\nlast", "a\nlast"},    // last line without a line end
        {"a\r\nb\r\n", "a\nb\n"},  // CR LF
        {"a\r\r\nb", "a \nb"},     // a CR before the line end
        {"a\rb\n", "a\rb\n"},      // a lone CR stays
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        morvc_run fresh;
        fresh.stack.design_stream = file_with(c.text);
        push_source(fresh, source_kind::design_file, "");
        std::string out;
        for (int ch = next_char(fresh); ch != 0; ch = next_char(fresh))
            out += static_cast<char>(ch);
        EXPECT_EQ(out, c.chars);
    }
}

TEST_F(file_test, caret_stands_under_the_next_character) {
    std::string text;
    for (int i = 1; i <= 11; ++i) text += "line\n";
    text += "abcdef\n";
    start(text);
    // Position 3 is the d; with the 6-character prefix that puts 9 blanks before the caret.
    advance_to(run, 12, 3);
    compiler_message(run, 1020);
    EXPECT_EQ(screen_text(),
              "\n0012 |abcdef\n         ^\nSyntax Error 1020: Identifier expected.\n");
}

TEST_F(file_test, listing_holds_lines_carets_and_messages) {
    std::FILE* listing = open_listing();
    start("ab\ncd\nlast");
    advance_to(run, 2, 1);
    compiler_message(run, 1061, {"cd"});
    all_chars();
    EXPECT_EQ(read_all(listing),
              "0001 |ab\n"
              "0002 |cd\n"
              "       ^\n"
              "Warning 1061: No output type specified for 'cd' - please use ISTYPE.\n"
              "0003 |last\n");
    // On the console the line is echoed before the caret.
    EXPECT_EQ(screen_text(),
              "\n0002 |cd\n       ^\nWarning 1061: No output type specified for 'cd' - please use "
              "ISTYPE.\n");
    EXPECT_EQ(run.warning_count, 1);
    EXPECT_EQ(run.error_count, 0);
    std::fclose(listing);
}

TEST_F(file_test, echo_without_file_source_prints_nothing) {
    // No source has been pushed, so the echo finds no file and returns before printing a line or a
    // caret.
    compiler_message(run, 1020);
    EXPECT_EQ(screen_text(), "Syntax Error 1020: Identifier expected.\n");
}

TEST_F(file_test, member_ends_at_its_length_inside_a_line) {
    // Two members; the first one's length ends in the middle of a line.
    std::FILE* f = file_with("skip!first\nsecond part|next member\n");
    std::fseek(f, 5, SEEK_SET);
    source_file member;
    // The 12 bytes are 6 for "first" with its line end and 6 for "second", so the length runs out
    // inside the second line. The reader now owns the stream and closes it.
    source_file_take(member, f, 12);
    std::string out;
    for (int c = source_next_char(run, &member); c != 0; c = source_next_char(run, &member)) {
        out += static_cast<char>(c);
    }
    EXPECT_EQ(out, "first\nsecond");
    EXPECT_EQ(member.line_number, 2);
    EXPECT_EQ(member.stream, nullptr);  // closed at the end
    EXPECT_EQ(source_next_char(run, &member), 0);
    EXPECT_EQ(source_next_char(run, nullptr), 0);
}

TEST_F(file_test, member_length_counts_bytes_of_crlf_lines) {
    std::FILE* f = file_with("a\r\nbc\r\nnext\r\n");
    source_file member;
    // The 7 bytes are 3 for the first line and 4 for the second. A CR LF delivers one character
    // but must count as two bytes, or reading would run into the next member.
    source_file_take(member, f, 7);
    std::string out;
    for (int c = source_next_char(run, &member); c != 0; c = source_next_char(run, &member)) {
        out += static_cast<char>(c);
    }
    EXPECT_EQ(out, "a\nbc\n");
}

TEST_F(file_test, missing_file_is_fatal) {
    source_file f;
    // Error 1003 ends the process, so the call runs in a child, with messages sent to stderr,
    // where the pattern is matched.
    EXPECT_EXIT(
        {
            msg_status().message_stream = stderr;
            source_file_open(run, f, "/nonexistent/x.mrv");
        },
        testing::ExitedWithCode(2),
        "Fatal Error 1003: Unable to open input file '/nonexistent/x.mrv'");
}

TEST_F(file_test, expanded_listing_numbers_lines_for_the_run) {
    std::FILE* listing = open_listing(true);
    // Starting a source must leave this counter alone. The unfinished line "cd" is written when
    // the 0 at the end of the source is echoed, which moves the counter on to 9.
    run.listing.expanded_line = 7;
    start("ab\ncd");
    all_chars();
    EXPECT_EQ(read_all(listing), "0007e|ab\n0008e|cd\n");
    EXPECT_EQ(run.listing.expanded_line, 9);
    std::fclose(listing);
}

TEST_F(file_test, expanded_buffer_keeps_150_characters) {
    run.listing.expand = true;
    for (int i = 0; i < 160; ++i) expanded_append(run, 'a' + i % 26);
    EXPECT_EQ(run.listing.expanded.size(), 150u);
    // Once the buffer is full, a new character overwrites the last one: for i = 159 that is 159 %
    // 26 = 3, the letter d.
    EXPECT_EQ(run.listing.expanded.back(), 'a' + 159 % 26);
    expanded_unecho(run);
    EXPECT_EQ(run.listing.expanded.size(), 149u);
    // A nonzero depth turns off both echo and take-back, so the size stays at 149.
    run.listing.echo_depth = 1;
    expanded_echo(run, 'z');
    expanded_unecho(run);
    EXPECT_EQ(run.listing.expanded.size(), 149u);
}

TEST_F(file_test, expanded_echo_line_and_caret) {
    std::FILE* listing = open_listing(true);
    start("ab cd\n");
    next_char(run);
    next_char(run);  // lookahead ' ', read position 3
    compiler_message(run, 1020);
    EXPECT_EQ(screen_text(), "\n0001e|ab \n         ^\nSyntax Error 1020: Identifier expected.\n");
    // An expanded line is listed once it is complete, so the listing has just the caret and
    // message, while the console shows the part collected so far.
    EXPECT_EQ(read_all(listing), "         ^\nSyntax Error 1020: Identifier expected.\n");
    std::fclose(listing);
}

TEST(blank_string, gives_blanks) {
    EXPECT_EQ(blank_string(0), "");
    EXPECT_EQ(blank_string(3), "   ");
}

}  // namespace
