// Tests of the settings file.
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform.h"

namespace {

// Mixes both line endings, an indented comment, a value holding '#' and '=', an empty value, a
// repeated name and a last line without a newline.
TEST(settings, parses_name_value_lines) {
    std::istringstream in(
        "# comment\r\n"
        "\n"
        "  key_piece =  Ab#1=x  \r\n"
        "\t# indented comment\n"
        "empty =\n"
        "key_piece = later\n"
        "other=1");
    settings_table t;
    std::string error;
    ASSERT_TRUE(settings_parse(in, t, error)) << error;
    // Four setting lines leave three names, as key_piece occurs twice. The size is checked before
    // the lookups below because operator[] would add a missing name.
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t["key_piece"], "later");
    EXPECT_EQ(t["empty"], "");
    EXPECT_EQ(t["other"], "1");
}

// In the second text the blank first line is counted, so the line with no name is number 2.
TEST(settings, reports_the_bad_line) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a = 1\nno equals sign\n", "line 2: expected 'name = value'"},
        {"\n = value\n", "line 2: expected 'name = value'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        settings_table t;
        std::string error;
        EXPECT_FALSE(settings_parse(in, t, error));
        EXPECT_EQ(error, c.error);
    }
}

// Only the lengths are compared, so a failure prints no key. A missing file or setting would end
// the test program here, not just fail the test.
TEST(settings, installed_file_holds_the_keys) {
    settings_reset_for_tests();
    EXPECT_EQ(settings_get("key_piece").size(), 6u);
    EXPECT_EQ(settings_get("device_library_key").size(), 10u);
    EXPECT_EQ(settings_get("default_key").size(), 16u);
}

TEST(settings_death, missing_file_or_setting_ends_the_program) {
    std::string dir = ::testing::TempDir() + "settings_test_dir";
    ::mkdir(dir.c_str(), 0777);
    // A file left by an earlier run would spoil the first case, which needs the directory without
    // one.
    std::remove((dir + "/morv4.cfg").c_str());
    ::setenv("MORV4DATA", dir.c_str(), 1);
    // A table read by an earlier test would answer from memory. One reset is enough for the cases
    // below: each child loads its table in its own process, so the parent's stays empty.
    settings_reset_for_tests();
    EXPECT_EXIT((void)settings_get("key_piece"), ::testing::ExitedWithCode(1),
                "Settings file '.*settings_test_dir/morv4.cfg' cannot be read: No such file");
    {
        // The inner block closes the stream, so the text is written out before the child reads it.
        std::ofstream f(dir + "/morv4.cfg");
        f << "key_piece = secret1\nbroken line\n";
    }
    // The good first line does not help: one bad line makes the whole file unusable.
    EXPECT_EXIT((void)settings_get("key_piece"), ::testing::ExitedWithCode(1),
                "Settings file '.*morv4.cfg': line 2: expected 'name = value'");
    {
        std::ofstream f(dir + "/morv4.cfg");
        f << "key_piece = secret1\n";
    }
    EXPECT_EXIT((void)settings_get("default_key"), ::testing::ExitedWithCode(1),
                "Setting 'default_key' is missing from '.*morv4.cfg'");
    // A value of the wrong shape is named, its value never shown.
    EXPECT_EXIT(settings_invalid("key_piece", "must be 6 characters"), ::testing::ExitedWithCode(1),
                "^Setting 'key_piece' in '.*morv4.cfg' must be 6 characters\n$");
    ::unsetenv("MORV4DATA");
    // Done after the variable is removed, so a later test reads the file from the usual place.
    settings_reset_for_tests();
}

}  // namespace
