#include "editwin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "flow_testing.h"
#include "kitkeys.h"
#include "pathfile.h"

namespace {

// The editor on a design in the fixture's folder, without a terminal.
class editwin_test : public flow_test {
protected:
    void TearDown() override {
        editor_close();
        flow_test::TearDown();
    }
    static std::string slurp(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    /// The editor on cnt.mrv holding `text`, then modified by a merged line.
    void modified_editor(const std::string& text) {
        put("cnt.mrv", 10, 0, text);
        put("part.inc", 10, 0, "q = a;\n");
        editor_create();
        ASSERT_EQ(editor_text(), text);
        editor_insert_file("part.inc");
        ASSERT_TRUE(editor_modified());
    }
};

TEST_F(editwin_test, an_outside_change_of_a_modified_text_is_a_question) {
    modified_editor("MODULE cnt\nEND cnt\n");
    std::string edited = editor_text();
    put("cnt.mrv", 20, 0, "outside\n");
    // Esc: nothing is written and the step stops.
    keys_.keys = {key_esc};
    EXPECT_EQ(editor_source_step(), target_source);
    EXPECT_EQ(slurp("cnt.mrv"), "outside\n");
    // Keep: the text is saved over the file.
    keys_.keys = {'k'};
    EXPECT_EQ(editor_source_step(), update_rebuilt);
    EXPECT_EQ(slurp("cnt.mrv"), edited);
    EXPECT_FALSE(editor_modified());
    // Load: the file replaces the text.
    editor_insert_file("part.inc");
    // Its time after that of the save, which was now.
    put("cnt.mrv", 2000000000, 0, "outside again\n");
    keys_.keys = {'l'};
    EXPECT_EQ(editor_save_if_modified(), update_current);
    EXPECT_EQ(editor_text(), "outside again\n");
    EXPECT_FALSE(editor_modified());
}

TEST_F(editwin_test, a_failed_save_as_keeps_the_name_and_the_mark) {
    modified_editor("MODULE cnt\nEND cnt\n");
    put("ro.mrv", 10, 0, "old\n");
    ::chmod("ro.mrv", 0444);
    keys_.keys = {key_enter};
    EXPECT_FALSE(editor_change_file("ro"));
    EXPECT_EQ(editor_file_name(), "cnt.mrv");
    EXPECT_EQ(design_source().path, "cnt.mrv");
    EXPECT_TRUE(editor_modified());
    EXPECT_EQ(slurp("ro.mrv"), "old\n");
    EXPECT_TRUE(editor_change_file("new"));
    EXPECT_EQ(editor_file_name(), "new.mrv");
    EXPECT_EQ(design_source().path, "new.mrv");
    EXPECT_FALSE(editor_modified());
    EXPECT_EQ(slurp("new.mrv"), editor_text());
}

TEST_F(editwin_test, the_rescue_copy_is_written_once_beside_the_design_and_never_over_one) {
    put("cnt.mrv.rescue", 10, 0, "an older rescue\n");
    modified_editor("MODULE cnt\nEND cnt\n");
    const char* name = editor_rescue();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "cnt.mrv.rescue1");
    EXPECT_EQ(slurp("cnt.mrv.rescue1"), editor_text());
    EXPECT_EQ(slurp("cnt.mrv.rescue"), "an older rescue\n");
    EXPECT_EQ(slurp("cnt.mrv"), "MODULE cnt\nEND cnt\n");
    // Once: a second end names the same copy.
    ::unlink("cnt.mrv.rescue1");
    EXPECT_STREQ(editor_rescue(), "cnt.mrv.rescue1");
    EXPECT_FALSE(file_exists("cnt.mrv.rescue1"));
    // A saved text has nothing to rescue.
    editor_close();
    editor_create();
    EXPECT_EQ(editor_rescue(), nullptr);
}

}  // namespace
