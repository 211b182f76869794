/*
 * Checks the message tables and the welcome box against what appears on the kit's screen. Menu
 * definition files are made from short texts with keyword_text, loaded through the real functions,
 * and read back through the lookups. Message boxes are answered by scripted keys, which also keep
 * a picture of the screen for each key asked for, so the tests can look at a box after it has
 * gone.
 */
#include "msgtab.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "kit_testing.h"
#include "mem.h"
#include "menuerr.h"
#include "msg.h"

namespace {

class msgtab_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        kit_start();
        kit_clear_screen();
        ASSERT_TRUE(reserve_take());
        keys_.install();
    }
    // The tables are static and would otherwise carry loaded texts and an open box into the next
    // test; the menu length is not reset by this.
    void TearDown() override { free_message_tables(); }
    // The screen as it was when the n-th key was asked for.
    std::string screen(std::size_t n) {
        std::string out;
        for (const auto& r : keys_.screens.at(n)) out += r + "\n";
        return out;
    }
    scripted_keys keys_;
};

TEST(printf_conversions, lists_what_the_arguments_must_be) {
    const struct {
        const char* format;
        const char* conversions;
    } cases[] = {
        {"no conversion, 100%%", ""}, {"\"%s\" in %s", "s s"}, {"%04d:%03d", "d d"},
        {"%lx and %c", "lu c"},       {"%-10s|%*d", "s * d"},  {"%.2f%n", "f ?n"},
        {"ends in %", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(printf_conversions(c.format), c.conversions) << c.format;
}

TEST_F(msgtab_test, rows_with_other_conversions_and_missing_rows_keep_the_built_in_texts) {
    mfile_ptr f = keyword_text("*GenericMsg\n\"Press a key\"\n\"Display %d\"\n*Version\n4\n");
    // One key for each expected box: first the refused row 1, then the missing "*ErrorMsg"
    // section.
    keys_.keys = {' ', ' '};
    load_message_tables(*f);
    EXPECT_STREQ(generic_message(0), "Press a key");
    EXPECT_STREQ(generic_message(1), builtin_generic_message(1));  // %d for %s: not used
    EXPECT_STREQ(generic_message(2), builtin_generic_message(2));  // beyond the section
    EXPECT_STREQ(error_message(17), builtin_error_message(17));
    ASSERT_EQ(keys_.screens.size(), 2u);
    EXPECT_NE(screen(0).find("Messages 1 of section \"*GenericMsg\""), std::string::npos)
        << screen(0);
    EXPECT_NE(screen(1).find("Unable to find section \"*ErrorMsg\" in menu definition file"),
              std::string::npos)
        << screen(1);
}

TEST_F(msgtab_test, the_menu_length_and_the_welcome_box_come_from_their_sections) {
    mfile_ptr none = keyword_text("*Version\n4\n");
    load_menu_length(*none);
    EXPECT_EQ(menu_length(), 3);
    // Returns before a box is opened, so the later call with a real section is still a first one.
    show_welcome(none.get());  // no section: no box
    // A length of 0 lets close_welcome hide the box without a delay.
    mfile_ptr f = keyword_text("*Menu Length\n0\n*Welcome\nHello\nto the shell\n");
    load_menu_length(*f);
    EXPECT_EQ(menu_length(), 0);
    show_welcome(f.get());
    // Two rows and the longest 12 wide: 4 by 16, centred.
    EXPECT_EQ(cp437_to_utf8(kit_screen_row(10)),
              std::string(32, ' ') + "╔" + repeat("═", 14) + "╗" + std::string(32, ' '));
    EXPECT_EQ(cp437_to_utf8(kit_screen_row(11)).substr(32),
              "║    Hello     ║" + std::string(32, ' '));
    EXPECT_EQ(cp437_to_utf8(kit_screen_row(12)).substr(32),
              "║ to the shell ║" + std::string(32, ' '));
    // The box opened above is still recorded, so this call fails in the child process only, and
    // the parent keeps its box for the checks below.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            show_welcome(f.get());
        },
        ::testing::ExitedWithCode(1), "^Internal error: line 148 in file strings\n\n$");
    close_welcome();
    EXPECT_EQ(cp437_to_utf8(kit_screen_row(11)), std::string(80, ' '));
}

}  // namespace
