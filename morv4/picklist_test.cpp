/*
 * Checks the pick lists at two levels. The first tests build small in-memory lists of marks and
 * compare what selected words, display text, stored row numbers and cut texts come out. The later
 * ones split fitter rows into device and file, then take picks against real files in the current
 * folder, checking the .tt3, the device text and the box or status line together.
 */
#include "picklist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "flow_testing.h"
#include "kitlist.h"
#include "mfile.h"

namespace {

mfile_ptr rows_of(std::initializer_list<const char*> rows) {
    mfile_ptr f = mfile_create(50, 50);
    for (const char* r : rows) mfile_insert_row(*f, mfile_rows(*f), r);
    return f;
}

// The mark byte, 175, is kept as a literal of its own: in "\xafb" the hex escape would swallow the
// b as another digit.
constexpr const char* marked = "\xaf";

TEST(choice_list, marks_give_the_words_the_display_text_and_the_stored_selection) {
    const struct {
        const char* name;
        std::vector<int> marks;
        std::string words, shown, stored;
    } cases[] = {
        {"nothing_selected", {}, "", "", ""},
        {"one", {1}, "Lattice", "Lattice", " 1"},
        {"two_in_row_order", {2, 0}, "AMD|Atmel", "AMD...", " 0 2"},
    };
    // The marks of the last case are set in the order 2, 0, yet the results must read "AMD|Atmel"
    // and " 0 2": row order decides, not the order of marking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mfile_ptr f = rows_of({" AMD  Advanced", " Lattice", " Atmel corp"});
        for (int m : c.marks) kit_list_set_mark(*f, static_cast<std::size_t>(m), true);
        std::string words;
        for (const auto& w : choice_selected_words(*f)) words += (words.empty() ? "" : "|") + w;
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(choice_display_text(*f), c.shown);
        EXPECT_EQ(choice_stored_text(*f), c.stored);
    }
}

TEST(choice_list, a_stored_selection_marks_its_rows_and_passes_over_numbers_beyond) {
    mfile_ptr f = rows_of({" a", std::string(marked).append("b").c_str(), " c"});
    // Of three rows, only 0 and 2 can be marked: 7 and -1 lie outside the list, x is no number,
    // and 40000000000 does not fit a 32-bit int. Row 1 starts marked and must lose its mark.
    choice_mark_stored(*f, " 0 2 7 -1 x 40000000000");
    EXPECT_EQ(choice_stored_text(*f), " 0 2");
    choice_mark_stored(*f, "");
    EXPECT_EQ(choice_stored_text(*f), "");
}

TEST(choice_list, cut_texts_end_in_dots) {
    EXPECT_EQ(cut_with_dots("p22v10", 15), "p22v10");
    // The dots count towards the size: 12 letters and 3 dots make 15. A size of 2 has no room for
    // them, so the text is just cut.
    EXPECT_EQ(cut_with_dots("manufacturer of parts", 15), "manufacturer...");
    EXPECT_EQ(cut_with_dots("abcdef", 2), "ab");
}

TEST(fitter_pick, a_row_gives_the_device_lower_cased_and_the_file_as_logged) {
    const struct {
        const char* row;
        const char* device;
        const char* file;
    } cases[] = {
        {"p22v10", "p22v10", nullptr},
        {"P22V10     #  CNT.PLA", "p22v10", "CNT.PLA"},
        {"g22v10 #", "g22v10", nullptr},
        {"  p16v8  #  a b", "p16v8", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        fitter_pick p = fitter_pick_parse(c.row);
        EXPECT_EQ(p.device, c.device);
        EXPECT_EQ(p.file.has_value(), c.file != nullptr);
        // A failed EXPECT does not stop the test, so the optional is checked again before it is
        // read.
        if (c.file != nullptr && p.file) {
            EXPECT_EQ(*p.file, c.file);
        }
    }
}

using fitter_pick_test = flow_test;

TEST_F(fitter_pick_test, copies_a_plain_file_of_the_folder_to_the_tt3_and_refuses_others) {
    put("CNT.PLA", 0, 0, "fitted\n");
    put("cnt.tt3", 0, 0, "old tt3\n");
    std::filesystem::create_directory("dir.pla");
    const struct {
        const char* name;
        const char* row;
        bool taken;
        const char* box;
    } refused[] = {
        {"a_directory_in_the_name", "p22v10  #  ../CNT.PLA", false, "only a file of the current"},
        {"a_missing_file", "p22v10  #  gone.pla", false,
         "\"gone.pla\" to \"cnt.tt3\": it does not"},
        {"a_directory", "p22v10  #  dir.pla", false, "it is a directory"},
    };
    // The refusals run before any accepted pick, since they rely on cnt.tt3 still holding its old
    // text.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::string device = "before";
        // The refusal puts up a box, so a key is queued for it before the call.
        keys_.keys = {' '};
        EXPECT_FALSE(fitter_pick_take(c.row, device, 78));
        EXPECT_EQ(device, "before");
        EXPECT_NE(keys_.last_screen().find(c.box), std::string::npos) << keys_.last_screen();
        EXPECT_EQ(slurp("cnt.tt3"), "old tt3\n");
    }
    std::string device;
    EXPECT_TRUE(fitter_pick_take("P22V10     #  CNT.PLA", device, 78));
    EXPECT_EQ(device, "p22v10");
    EXPECT_EQ(slurp("cnt.tt3"), "fitted\n");
    EXPECT_EQ(status(), "Copied file \"CNT.PLA\" to \"cnt.tt3\".");
    // The module's own .tt3 is not copied onto itself.
    EXPECT_TRUE(fitter_pick_take("g22v10  #  cnt.tt3", device, 78));
    EXPECT_EQ(device, "g22v10");
    EXPECT_EQ(slurp("cnt.tt3"), "fitted\n");
}

}  // namespace
