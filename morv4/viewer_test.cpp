/*
 * Feeds scripted keys to view_file and compares the screens captured on the way. The files are
 * real ones with relative names, written just before the call; the keys must be set before it too,
 * since view_file returns only when they have ended the view or the box.
 */
#include "viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kitkeys.h"
#include "shell_testing.h"
#include "test_workdir.h"

namespace {

class viewer_test : public shell_screen_test {
protected:
    test_workdir dir_{"morv4-viewer"};
};

TEST_F(viewer_test, shows_a_file_under_its_header_line_and_title) {
    std::ofstream("cnt.lst") << "line one\nline two\n";
    keys_.keys = {key_down, key_esc};
    view_file("cnt.lst", "Morvc");
    // Two keys, two screens: one is captured for each key read.
    ASSERT_EQ(keys_.screens.size(), 2u);
    const auto& rows = keys_.screens[0];
    EXPECT_EQ(rows[0].substr(0, 34), "Display: cnt.lst     (Esc to quit)");
    EXPECT_NE(rows[1].find("─ Morvc ─"), std::string::npos);
    EXPECT_EQ(rows[2].rfind("│line one ", 0), 0u);
    EXPECT_NE(rows[24].find("┘"), std::string::npos);  // over the rest of the screen
}

TEST_F(viewer_test, says_why_a_file_cannot_be_shown) {
    std::ofstream("one") << "x";
    std::filesystem::create_directory("folder");
    const struct {
        const char* name;
        const char* box;
    } cases[] = {
        {"missing", "Couldn't find/open file \"missing\""},
        {"one", "File \"one\" is empty"},
        {"folder", "Couldn't show file \"folder\": it is a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys_.screens.clear();
        keys_.keys = {' '};
        view_file(c.name, "T");
        // A single screen shows that nothing was opened after the box was left.
        ASSERT_EQ(keys_.screens.size(), 1u);
        EXPECT_NE(keys_.last_screen().find(c.box), std::string::npos) << keys_.last_screen();
        EXPECT_EQ(keys_.last_screen().find("Display:"), std::string::npos);
    }
}

}  // namespace
