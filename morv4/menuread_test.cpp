/*
 * Checks how menuread() turns a section into a menu and how item_available() judges items by the
 * programs installed. The first group feeds it short section texts and looks at the items, the
 * screen, the fatal messages and the trace. The second group points PATH at an empty directory of
 * its own and puts only the programs there that a test wants found. Results of the program search
 * are shared by the whole process, so they are reset before and after each test.
 */
#include "menuread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "globals.h"
#include "kit_testing.h"
#include "mem.h"
#include "menucmd.h"
#include "menuerr.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"

namespace {

namespace fs = std::filesystem;

int act(kit_item&) { return 0; }

// Two rows to bind, so the third item of "*Mine Menu" runs past the table and has to become a user
// item.
menu_row two_rows[] = {{9, act}, {10, act}, {menu_table_end}};

// The heights follow the reader's count. The boxed section declares 6 for its six rows, geometry
// and "$BOX" included; the flat one declares 2 for its two items, leaving the geometry row out.
const char* mine =
    "*Mine Menu\n"
    "1 0 6 20\n"
    "$BOX\n"
    "1 1 1 \" One      \" \"first\"\n"
    "$LINE\n"
    "3 1 1 \" Two      \" \"second\"\n"
    "4 1 1 \" Three    \" \"third\"\n"
    "*Flat Menu\n"
    "1 0 2 20\n"
    "0 0 1 \" One \" \"\"\n"
    "1 0 1 \" Two \" \"\"\n";

class menuread_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        kit_start();
        kit_clear_screen();
        kit_status_open(24, 0, 63);
        ASSERT_TRUE(reserve_take());
        reset_availability();
    }
    void TearDown() override {
        reset_availability();
        // Turns tracing off again even when the trace test stops early.
        shell().debug_letters = 0;
    }
};

TEST_F(menuread_test, binds_items_to_the_table_and_makes_the_rest_user_items) {
    mfile_ptr f = keyword_text(mine);
    kit_menu_ptr m = menuread(two_rows, false, kit_menu_style::pulldown, "*Mine", *f, 1);
    ASSERT_EQ(m->items.size(), 3u);
    EXPECT_EQ(m->items[0]->code, 9);
    EXPECT_EQ(m->items[1]->code, 10);
    EXPECT_EQ(m->items[1]->message, "second");
    EXPECT_EQ(m->items[2]->action, user_item);
    EXPECT_EQ(m->help, "*Mine Menu");
    EXPECT_EQ(kit_window_screen_row(*m->window), 2);  // one row lower than the section says
    kit_window_show(*m->window);
    kit_menu_draw(*m, false);
    kit_refresh();
    // The window starts at screen row 2 and the line is its row 2, which makes screen row 4. Two
    // joints and 18 dashes fill the 20 columns.
    EXPECT_TRUE(cp437_to_utf8(kit_screen_row(4)).starts_with("├" + repeat("─", 18) + "┤"));
    user_item(*m->items[2]);
    ASSERT_NE(last_status_text(), nullptr);
    EXPECT_EQ(*last_status_text(), generic_message(gm_not_supported));
    // An unboxed menu declares its item rows alone.
    kit_menu_ptr flat = menuread(two_rows, false, kit_menu_style::pulldown, "*Flat", *f, 0);
    EXPECT_EQ(flat->items.size(), 2u);
}

TEST_F(menuread_test, a_wrong_height_a_long_title_and_a_missing_section_are_fatal) {
    // The first text has five rows against a declared height of 6. The second has a matching
    // height of 3, so the reader gets as far as the title, whose 20 characters from column 1 pass
    // the limit of 19. The third lacks the section asked for.
    const struct {
        std::string text, message;
    } cases[] = {
        {"*Mine Menu\n1 0 6 20\n$BOX\n1 1 1 \" A \" \"\"\n2 1 1 \" B \" \"\"\n3 1 1 \" C \" \"\"\n",
         "^Fatal Error 0002: Row length of \\*Mine Menu section is defined incorrectly: 6!=5\n\n$"},
        {"*Mine Menu\n1 0 3 20\n$BOX\n1 1 1 \" Nineteen wide title\" \"\"\n",
         "^Fatal Error 0003: String \" Nineteen wide title\" in section \"\\*Mine Menu\" too long "
         "for "
         "menu: strlen > 19\n\n$"},
        {"*Other Menu\n1 0 1 10\n",
         "^Fatal Error 0001: Can't find \"\\*Mine Menu\" section in menu definition file\n\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mfile_ptr f = keyword_text(c.text);
        // The fatal message ends the process, so each case runs in a child, with stdout sent to
        // stderr where the pattern is matched.
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                (void)menuread(two_rows, false, kit_menu_style::pulldown, "*Mine", *f, 0);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(menuread_test, the_menu_reader_traces_with_letter_b) {
    std::FILE* log = std::tmpfile();
    msg_set_log(log);
    msg_init(3);
    // Each trace letter has one bit counted from 'A', so 'B' is bit 1.
    shell().debug_letters = 1u << ('B' - 'A');
    mfile_ptr f = keyword_text(mine);
    (void)menuread(two_rows, false, kit_menu_style::pulldown, "*Mine", *f, 0);
    // The log is one stream for writing and reading; the rewind is needed between the two and also
    // writes out what is still buffered.
    std::rewind(log);
    char buf[4096] = {};
    std::string text(buf, std::fread(buf, 1, sizeof buf - 1, log));
    EXPECT_TRUE(
        text.starts_with("menuread(): section=\"*Mine Menu\"\n\tOrigin(r,c):1,0   Size(r:c)=6:20\n"
                         "\t$BOX: Origin(r,c)=0,0   Size(r:c)=6:20\n"))
        << text;
    // The item above sits on row 1, which puts the line on row 2. Its length is the full 20
    // columns, borders included.
    EXPECT_NE(text.find("\t$LINE: Origin(r,c)=2,0   Length=20\n"), std::string::npos);
    EXPECT_NE(text.find("\t***** USER ****\n"), std::string::npos);
    msg_close();
    msg_reset_for_tests();
}

// Makes the temporary directory the whole of PATH, so programs installed on the machine cannot
// change a result. The directory name carries the process id to keep parallel runs apart.
class item_available_test : public menuread_test {
protected:
    void SetUp() override {
        menuread_test::SetUp();
        dir_ = fs::temp_directory_path() / ("menuread-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const char* path = std::getenv("PATH");
        // An unset PATH is remembered as empty, because a std::string cannot be built from null.
        old_path_ = path != nullptr ? path : "";
        ::setenv("PATH", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(dir_);
        menuread_test::TearDown();
    }
    void install(const char* name) {
        fs::path p = dir_ / name;
        std::ofstream(p) << "#!/bin/sh\n";
        // The execute bit for the owner makes the file count as a program; it is not run.
        fs::permissions(p, fs::perms::owner_all);
    }
    // The item is new each time, but the search results are not: a program missed in one call
    // stays missing for the next calls of the same test.
    bool available(int code) {
        kit_item item;
        item_available(code, item);
        return item.available;
    }
    fs::path dir_;
    std::string old_path_;
};

TEST_F(item_available_test, without_a_fitter_its_items_are_greyed_and_item_48_is_renamed) {
    install("gatewalk");
    // This loop must come before the test of code 48, since it is what marks the fitter as
    // missing. Codes 30 and 51 in the next loop need no program and stay available.
    for (int code : {45, 46, 47, 68, 23, 43, 44, 22, 50, 61}) EXPECT_FALSE(available(code)) << code;
    for (int code : {55, 56, 27, 30, 51}) EXPECT_TRUE(available(code)) << code;
    kit_item simulate;
    simulate.title = " Simulate Fitted        ";
    item_available(48, simulate);
    EXPECT_TRUE(simulate.available);
    EXPECT_EQ(simulate.title, " Simulate Optimized     ");
    EXPECT_EQ(simulate.message, "Simulate the optimized equations");
    // With neither fitter found the name is left at its reset value.
    EXPECT_EQ(fitter_program(), "tessera");
}

TEST_F(item_available_test, ovalrun_alone_becomes_the_fitter) {
    install("ovalrun");
    // Testing a fitter item first makes the choice: "tessera" is not found, "ovalrun" is, and the
    // fitter does not count as missing. Code 48 therefore keeps its title.
    EXPECT_TRUE(available(45));
    EXPECT_EQ(fitter_program(), "ovalrun");
    kit_item simulate;
    simulate.title = " Simulate Fitted        ";
    item_available(48, simulate);
    EXPECT_EQ(simulate.title, " Simulate Fitted        ");
}

}  // namespace
