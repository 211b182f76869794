/*
 * Runs the shell's messages against a simulated 80 by 25 screen and checks what the user would
 * see. Each test queues keys in keys_.keys, calls show_message and then compares the screens
 * recorded while a box waited for its key. Ends of the shell run as death tests in a child
 * process, which check the exit code and the printed text. The wrapping of long lines is also
 * checked on its own, without a screen. Ending hooks and the message log outlive a single call, so
 * the tests that set them also put them back or close them.
 */
#include "menuerr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "cp437.h"
#include "kit.h"
#include "kit_testing.h"
#include "kitkeys.h"
#include "mem.h"
#include "msg.h"
#include "msgtab.h"
#include "shell_testing.h"

namespace {

class menuerr_test : public shell_screen_test {};

TEST_F(menuerr_test, a_box_centres_its_lines_with_the_key_prompt_below) {
    keys_.keys = {' '};
    show_message(msg_text, 0, generic_message(7), "cnt.mrv");
    ASSERT_EQ(keys_.screens.size(), 1u);
    const auto& rows = keys_.screens[0];
    // "File "cnt.mrv" sent to printer": 30 wide, the box 34, rows 10 to 14.
    EXPECT_EQ(rows[10], std::string(23, ' ') + "┌" + repeat("─", 32) + "┐" + std::string(23, ' '));
    // The box is 34 columns wide, but substr counts bytes: each of its two side borders takes 3
    // bytes in UTF-8, so 2 extra for each. It starts at column (80 - 34) / 2 = 23.
    EXPECT_EQ(rows[12].substr(23, 34 + 2 * 2), "│ File \"cnt.mrv\" sent to printer │");
    EXPECT_EQ(rows[14],
              std::string(23, ' ') + "└───Press any key to continue────┘" + std::string(23, ' '));
    // After the key the box is gone.
    EXPECT_EQ(cp437_to_utf8(kit_screen_row(12)), std::string(80, ' '));
}

TEST_F(menuerr_test, a_short_box_is_wide_enough_for_the_key_prompt_and_has_a_line_per_text_line) {
    keys_.keys = {' '};
    // A logical error is neither a text nor a status kind, but it is not fatal either, so it too
    // ends up in a box that waits for a key.
    show_message(msg_logical, 8, "x");
    show_message(msg_text, 0, "%s", "Hi\nthere\n");
    ASSERT_EQ(keys_.screens.size(), 2u);
    EXPECT_NE(
        keys_.screens[0][12].find("│ Logical Error 0008: Error updating radio-button field x │"),
        std::string::npos);
    const auto& rows = keys_.screens[1];
    // Two lines: height 6 from row 9; width 29 from column 25.
    EXPECT_EQ(rows[9].substr(25, 3), "┌");
    // The inner width is 27 and "Hi" leaves 25 blanks, an odd number: 12 go to the left and 13 to
    // the right.
    EXPECT_EQ(rows[11],
              std::string(25, ' ') + "│            Hi             │" + std::string(26, ' '));
    EXPECT_EQ(rows[12],
              std::string(25, ' ') + "│           there           │" + std::string(26, ' '));
    EXPECT_EQ(rows[14],
              std::string(25, ' ') + "└─Press any key to continue─┘" + std::string(26, ' '));
}

TEST(box_lines, long_lines_wrap_at_blanks_and_a_name_too_long_loses_its_middle) {
    const struct {
        const char* name;
        const char* text;
        std::size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits", "Can't find file \"a\"", 30, {"Can't find file \"a\""}},
        {"wraps", "one two three four", 9, {"one two", "three", "four"}},
        {"own_lines_stay", "a\nb c", 3, {"a", "b c"}},
        {"name_cut_in_the_middle",
         "File \"abcdefghijklmnop\" gone",
         12,
         {"File", "\"abcd...nop\"", "gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box_lines(c.text, c.width), c.lines);
    }
}

TEST_F(menuerr_test, a_box_wider_than_the_screen_wraps_inside_it_with_its_border) {
    // With its quotes the name is 144 characters long, far over the 76 columns a box line has on
    // this screen, so its middle is cut and the box fills all 80 columns.
    std::string name = "/a/folder/of/some/depth/and/a/design/of/a/long/name/" + repeat("x", 90);
    keys_.keys = {' '};
    show_message(msg_text, 0, "Can't find file \"%s\" anywhere on this disk.", name.c_str());
    ASSERT_EQ(keys_.screens.size(), 1u);
    const auto& rows = keys_.screens[0];
    std::string all;
    // The rows are joined so that a text can be looked for without fixing its row, and a failure
    // prints the whole screen.
    for (const auto& r : rows) all += r + "\n";
    EXPECT_NE(all.find("Can't find file"), std::string::npos) << all;
    EXPECT_NE(all.find("anywhere on this disk."), std::string::npos) << all;
    EXPECT_NE(all.find("\"/a/folder/of/some/"), std::string::npos) << all;
    EXPECT_NE(all.find("xxx\""), std::string::npos) << all;
    // Both corners of the top border are on the screen.
    int top = -1;
    for (int r = 0; r < 25 && top < 0; ++r) {
        if (rows[static_cast<std::size_t>(r)].find("┌") != std::string::npos) top = r;
    }
    ASSERT_GE(top, 0) << all;
    EXPECT_NE(rows[static_cast<std::size_t>(top)].find("┐"), std::string::npos) << all;
}

TEST_F(menuerr_test, status_texts_are_kept_and_boxes_go_into_the_message_log) {
    std::FILE* log = std::tmpfile();
    msg_set_log(log);
    msg_init(3);
    show_message(msg_plain, 0, generic_message(12), "morvc");
    EXPECT_EQ(cp437_to_utf8(kit_screen_row(24)).substr(0, 14), "Running morvc.");
    ASSERT_NE(last_status_text(), nullptr);
    EXPECT_EQ(*last_status_text(), "Running morvc.");
    release_last_status();
    EXPECT_EQ(last_status_text(), nullptr);
    keys_.keys = {' '};
    show_message(msg_text, 0, generic_message(55), "x.mrv");
    // A stream that was written to must be repositioned before it is read.
    std::rewind(log);
    char buf[128] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, log);
    // Comparing the whole log shows two things: the status text sent first is not in it, and the
    // newline missing from the box text was added.
    EXPECT_EQ(std::string(buf, n), "Can't find file \"x.mrv\"\n");
    msg_close();
}

TEST_F(menuerr_test, the_fatal_kinds_and_the_consistency_report_end_the_shell_with_1) {
    // Without a screen the text and a blank line go to standard output,
    // joined to standard error here for the death test to see.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            show_message(msg_fatal, 1, "*File Menu");
        },
        ::testing::ExitedWithCode(1),
        "^Fatal Error 0001: Can't find \"\\*File Menu\" section in menu definition file\n\n$");
    // A request for generic message 69 ends in the consistency report. Its text already has a
    // newline and fatal_end adds another, hence the blank line.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            (void)generic_message(69);
        },
        ::testing::ExitedWithCode(1), "^Internal error: line 119 in file strings\n\n$");
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            show_message(msg_internal, 77, "y");
        },
        ::testing::ExitedWithCode(1), "^Internal Error 0077: \\( See manual \\)\n$");
}

TEST_F(menuerr_test, ctrl_c_in_a_box_ends_the_shell_with_1) {
    keys_.keys = {key_ctrl_c};
    // No hooks are installed here, so Ctrl-C ends the shell without a question; the empty pattern
    // accepts any output.
    EXPECT_EXIT(show_message(msg_text, 0, "%s", "Stop?"), ::testing::ExitedWithCode(1), "");
}

// Work not saved: Ctrl-C in a box asks first (No keeps the box, whose next
// key closes it), and every end but the Exit commands names the rescue.
bool unsaved_work() { return true; }
// Only names a file and writes none, which is enough to check the notice.
const char* rescued_copy() { return "cnt.mrv.rescue"; }

TEST_F(menuerr_test, unsaved_work_is_asked_about_and_rescued_before_an_end) {
    set_ending_hooks({unsaved_work, rescued_copy});
    // Ctrl-C brings up the question, n picks No and returns to the box, and x closes it. The empty
    // queue afterwards proves that all three were read.
    keys_.keys = {key_ctrl_c, 'n', 'x'};
    show_message(msg_text, 0, "%s", "Stop?");
    EXPECT_TRUE(keys_.keys.empty());
    keys_.keys = {key_ctrl_c, 'y'};
    EXPECT_EXIT(show_message(msg_text, 0, "%s", "Stop?"), ::testing::ExitedWithCode(1),
                "The design text that was not saved is in \"cnt.mrv.rescue\"");
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            show_message(msg_fatal, 1, "*File Menu");
        },
        ::testing::ExitedWithCode(1),
        "menu definition file\n\nThe design text that was not saved is in \"cnt.mrv.rescue\".\n");
    // The hooks sit in static state and would otherwise reach the tests that run after this one.
    set_ending_hooks({});
}

}  // namespace
