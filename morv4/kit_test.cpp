/*
 * Tests the window kit at two levels. The first fixture compares the composed code page 437 image,
 * converted to UTF-8, with no terminal involved. The second puts that image on a curses screen,
 * reads it back from curses' own copy of the terminal, and feeds key and mouse bytes through a
 * pipe to the kit's decoder. Key tables, monochrome mode and screen size belong to the kit, not to
 * a test object, so tests that change them put them back.
 */
#include "kit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cp437.h"
#include "kit_backend.h"
#include "kit_testing.h"
#include "kitkeys.h"
#include "mfile.h"

namespace {

// A screen row as text, trailing blanks dropped.
std::string row_text(int r) {
    // Blanks are stripped after the conversion, which is sound because no byte of a multibyte
    // UTF-8 character equals a space. Leading blanks stay, so columns can still be compared, and a
    // blank row becomes the empty string.
    std::string s = cp437_to_utf8(kit_screen_row(r));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class kit_test : public ::testing::Test {
protected:
    void SetUp() override {
        kit_start();
        kit_clear_screen();
    }
};

// Window a has 18 cells inside its border. The title takes 4, leaving 7 on each side; the footer
// takes 3, and the odd spare cell goes to its right. Lines that reach the border or cross inside
// one window merge into tees and crosses, while b's border covers a's without joining it.
TEST_F(kit_test, windows_show_borders_titles_and_joined_lines_in_their_order) {
    kit_window_ptr a = kit_window_open(0, 0, 5, 20, kit_border::single);
    kit_window_title(*a, " Ab ");
    kit_window_footer(*a, "end");
    kit_window_put(*a, 0, 0, "text cut at the edge of the window");
    kit_window_hline(*a, 1, 0, 18, kit_border::single);
    kit_window_vline(*a, 0, 4, 3, kit_border::single);
    kit_window_ptr b = kit_window_open(3, 12, 3, 6, kit_border::double_line);
    kit_window_put(*b, 0, 0, "top");
    kit_window_show(*a);
    kit_window_show(*b);
    kit_refresh();
    EXPECT_EQ(row_text(0), "┌────┬── Ab ───────┐");
    EXPECT_EQ(row_text(1), "│text│cut at the ed│");
    EXPECT_EQ(row_text(2), "├────┼─────────────┤");
    EXPECT_EQ(row_text(3), "│    │      ╔════╗ │");
    EXPECT_EQ(row_text(4), "└────┴──end─║top ║─┘");
    EXPECT_EQ(row_text(5), "            ╚════╝");
    EXPECT_EQ(cp437_to_utf8(kit_window_row_text(*a, 0)), "text│cut at the ed");

    kit_window_show(*a);  // back on top
    kit_refresh();
    EXPECT_EQ(row_text(4), "└────┴──end" + repeat("─", 8) + "┘");
    b.reset();
    kit_window_hide(*a);
    kit_refresh();
    EXPECT_EQ(row_text(0), "");
}

TEST_F(kit_test, a_window_is_at_least_one_cell_and_at_most_the_screen) {
    kit_window_ptr huge = kit_window_open(3, 5, 32767, 32767, kit_border::single);
    // The limit is the whole screen less two border cells, and the starting row 3 and column 5 do
    // not reduce it.
    EXPECT_EQ(kit_window_rows(*huge), kit_rows() - 2);
    EXPECT_EQ(kit_window_cols(*huge), kit_cols() - 2);
    kit_window_ptr none = kit_window_open(0, 0, -4, 0, kit_border::none);
    EXPECT_EQ(kit_window_rows(*none), 1);
    EXPECT_EQ(kit_window_cols(*none), 1);
}

TEST_F(kit_test, the_status_line_and_the_message_line_share_the_bottom_row) {
    kit_status_open(24, 0, 63);
    kit_message_line_open(24, 0, 80);
    kit_status_switch_on();
    kit_status_write("Press F1 for Help.");
    kit_refresh();
    EXPECT_TRUE(kit_status_on());
    EXPECT_EQ(row_text(24), "Press F1 for Help.");
    kit_message_line_write("Choose from list.");
    kit_refresh();
    // The message is 17 characters and the status text under it 18, so an exact match also proves
    // that the final full stop of the status text is covered.
    EXPECT_EQ(row_text(24), "Choose from list.");
    kit_message_line_clear();
    kit_status_clear();
    kit_status_write("Done.");
    kit_refresh();
    EXPECT_EQ(row_text(24), "Done.");
    kit_clear_screen();
    EXPECT_FALSE(kit_status_on());
}

TEST_F(kit_test, the_shared_key_table_serves_keys_the_screen_kinds_table_lacks) {
    std::string seen;
    kit_bind_key(kit_screen_kind::form, 'a', [&](kit_screen&) {
        seen += "form ";
        return int(kit_key_pass);
    });
    kit_bind_shared_key('a', [&](kit_screen&) {
        seen += "shared ";
        return int(kit_key_handled);
    });
    kit_bind_key(kit_screen_kind::form, 'b', [&](kit_screen& s) {
        kit_screen_leave(s, 7);
        return int(kit_key_handled);
    });
    kit_screen form(kit_screen_kind::form), menu(kit_screen_kind::menu);
    // The kind's own entry decides, even when it leaves the key to the
    // screen; the shared table serves kinds without an entry.
    EXPECT_EQ(kit_dispatch_key(form, 'a'), kit_key_pass);
    EXPECT_EQ(kit_dispatch_key(menu, 'a'), kit_key_handled);
    EXPECT_EQ(seen, "form shared ");
    EXPECT_EQ(kit_dispatch_key(menu, 'b'), kit_key_pass);
    EXPECT_EQ(kit_dispatch_key(form, 'b'), kit_key_handled);
    EXPECT_TRUE(form.leaving);
    EXPECT_EQ(form.result, 7);
    // Swapping in an empty table hands back both form entries, 'a' and 'b'. No shared entry exists
    // for 'b', so the form then passes it.
    kit_key_table old = kit_swap_key_table(kit_screen_kind::form, {});
    EXPECT_EQ(old.size(), 2u);
    EXPECT_EQ(kit_dispatch_key(form, 'b'), kit_key_pass);
    // The shared table must be emptied too: its handler holds a reference to the local `seen`,
    // which ends with this test.
    kit_clear_key_tables();
    EXPECT_EQ(kit_dispatch_key(menu, 'a'), kit_key_pass);
}

TEST_F(kit_test, a_text_view_follows_its_cursor_through_the_file) {
    mfile_ptr f = mfile_create(100, 151);
    for (int i = 0; i < 30; ++i) mfile_insert_row(*f, i, "line " + std::to_string(i));
    kit_window_ptr w = kit_window_open(1, 0, 12, 20, kit_border::single);
    kit_textview view(*w, *f);
    kit_bind_key(kit_screen_kind::text_view, 'q', [](kit_screen& s) {
        kit_screen_leave(s, 5);
        return int(kit_key_handled);
    });
    // Each screen is recorded before its key takes effect, so screens[0] is the untouched first
    // page and screens[5] shows the result of key_ctrl_home.
    scripted_keys keys;
    keys.keys = {key_page_down, key_page_down, key_down, key_end,
                 key_ctrl_home, key_ctrl_end,  'x',      'q'};
    keys.install();
    EXPECT_EQ(kit_textview_run(view), 5);
    ASSERT_EQ(keys.screens.size(), 8u);
    // Ten rows: the first page, two pages on, one line more, the top again.
    EXPECT_TRUE(keys.screens[0][2].starts_with("│line 0 ")) << keys.screens[0][2];
    EXPECT_TRUE(keys.screens[1][2].starts_with("│line 10 ")) << keys.screens[1][2];
    EXPECT_TRUE(keys.screens[2][2].starts_with("│line 20 ")) << keys.screens[2][2];
    EXPECT_TRUE(keys.screens[3][11].starts_with("│line 29 ")) << keys.screens[3][11];
    EXPECT_TRUE(keys.screens[5][2].starts_with("│line 0 ")) << keys.screens[5][2];
    EXPECT_EQ(view.line, 29);
    EXPECT_EQ(view.column, 7);
    kit_clear_key_tables();
}

// The kit on a curses screen: a terminal that writes to /dev/null and reads
// from a pipe.
class curses_screen : public ::testing::Test {
protected:
    // The locale is set first because the back end decides between Unicode and plain characters
    // when it starts. The stream in_ takes over the pipe's read end; the write end stays a bare
    // descriptor that TearDown closes itself.
    void SetUp() override {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        kit_start();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        in_ = ::fdopen(fds[0], "r");
        feed_ = fds[1];
        out_ = std::fopen("/dev/null", "w");
        ASSERT_EQ(kit_take_test_screen(out_, in_, "xterm", 25, 80), "");
    }
    void TearDown() override {
        kit_set_monochrome(false);
        // The screen is given back before the streams close, since ending curses still writes to
        // the output.
        kit_restore_screen();
        std::fclose(out_);
        std::fclose(in_);
        ::close(feed_);
    }
    // The bytes wait in the pipe until the kit reads them, so a test can queue a whole sequence
    // before its first read.
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(feed_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    int feed_ = -1;
};

TEST_F(curses_screen, shows_the_windows_and_reads_the_keys_of_the_terminal) {
    kit_window_ptr w = kit_window_open(2, 4, 4, 30, kit_border::double_line);
    kit_window_title(*w, " H\x82llo ");
    kit_window_put(*w, 1, 1, "caf\x82 \xb0\xb1\xdb");
    kit_window_show(*w);
    kit_refresh();
    for (int r = 0; r < 25; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(kit_backend_screen_row(r), cp437_to_utf8(kit_screen_row(r)));
    }
    // The 7-character title in 28 inner cells leaves 10 on the left and 11 on the right; 4 + 1 +
    // 10 + 7 + 11 + 1 + 46 makes the 80 columns.
    EXPECT_EQ(kit_backend_screen_row(2), std::string(4, ' ') + "╔" + repeat("═", 10) + " Héllo " +
                                             repeat("═", 11) + "╗" + std::string(46, ' '));
    EXPECT_NE(kit_backend_screen_row(4).find("║ café ░▒█"), std::string::npos);

    // The literal is split because a hex escape takes every hex digit after it, so the 'c' would
    // otherwise become part of the escape character's code.
    type(
        "\x1b[Ax\x1b"
        "c");
    EXPECT_EQ(kit_read_key(), key_up);
    EXPECT_EQ(kit_read_key(), 'x');
    EXPECT_EQ(kit_read_key(), kit_alt_letter_key('c'));
}

TEST_F(curses_screen, mouse_reports_wait_for_the_poll_and_keys_typed_meanwhile_stay) {
    ASSERT_TRUE(kit_mouse_start());
    type("\x1b[<0;5;3M\x1b[<0;5;3m");
    kit_mouse_state m = kit_mouse_poll(0);
    EXPECT_EQ(m.buttons, 1);  // the release waits for the next poll
    type("x\x1b[<35;7;4M");
    m = kit_mouse_poll(0);
    EXPECT_EQ(m.buttons, 0);
    m = kit_mouse_poll(0);
    EXPECT_TRUE(m.key_waiting);  // the motion behind the key stays unread
    EXPECT_EQ(kit_read_key(), 'x');
    m = kit_mouse_poll(0);
    // The pointer went from column 5, row 3 to column 7, row 4. Movement is counted in units of 8
    // per column and 16 per row, giving 16 both ways.
    EXPECT_EQ(m.dx, 2 * 8);
    EXPECT_EQ(m.dy, 1 * 16);
    kit_mouse_stop();
}

TEST_F(curses_screen, a_resize_lays_out_the_following_windows_and_too_small_is_said) {
    kit_window_ptr w = kit_window_open(1, 0, 23, 80, kit_border::single);
    kit_window_follow(*w, kit_follow_height | kit_follow_width);
    kit_window_title(*w, " t ");
    kit_window_show(*w);
    kit_screen_resized(20, 70);
    EXPECT_TRUE(kit_screen_too_small());
    // A size below the minimum is not taken over: the kit keeps its 25 rows and shows the notice
    // instead.
    EXPECT_EQ(kit_rows(), 25);
    EXPECT_NE(kit_backend_screen_row(10).find("Please make it at least 80x25."), std::string::npos);
    kit_screen_resized(30, 100);
    EXPECT_FALSE(kit_screen_too_small());
    EXPECT_EQ(kit_rows(), 30);
    EXPECT_EQ(kit_cols(), 100);
    // The window grows by what the screen gained over 25 by 80: 21 + 5 inner rows and 78 + 20
    // inner columns.
    EXPECT_EQ(kit_window_rows(*w), 26);
    EXPECT_EQ(kit_window_cols(*w), 98);
    EXPECT_NE(kit_backend_screen_row(1).find("─ t ─"), std::string::npos);
    // With its border the window is 28 rows high from row 1, so its bottom edge is row 28. The
    // corner takes three bytes in UTF-8, hence the length 3.
    EXPECT_EQ(kit_backend_screen_row(28).substr(0, 3), "└");
    kit_screen_resized(25, 80);
}

TEST_F(curses_screen, monochrome_shows_the_entries_attributes) {
    kit_set_colour(kit_colour::status, kit_mono_reverse, 0, 3);
    kit_set_colour(kit_colour::window, kit_mono_normal, 7, 1);
    kit_set_monochrome(true);
    kit_status_open(24, 0, 63);
    kit_status_switch_on();
    kit_status_write("status");
    kit_window_ptr w = kit_window_open(0, 0, 3, 10, kit_border::single);
    kit_window_show(*w);
    kit_refresh();
    // Reverse can only come from the monochrome path, because drawing in colour sets no attribute
    // but bold.
    EXPECT_TRUE(kit_backend_cell_attributes(24, 0) & kit_mono_reverse);
    EXPECT_FALSE(kit_backend_cell_attributes(1, 1) & kit_mono_reverse);
    kit_status_clear();
    kit_clear_screen();
}

}  // namespace
