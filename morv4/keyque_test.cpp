/*
 * Exercises the key queue: lines of key files, recording and playback, nested queues, and the
 * codes made from mouse buttons and motion. The fixture plugs a scripted mouse with its own clock
 * into the queue through mouse_set_io, so a test sets the steps and then calls key_next, directly
 * or through keys_until, without real waiting. The clock moves only when a poll uses up its wait,
 * when a step is taken, or when the test moves it. Queue, mouse functions and journal live outside
 * the fixture, so it resets them around its tests.
 */
#include "keyque.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "kitkeys.h"
#include "mem.h"
#include "test_workdir.h"

namespace {

// A mouse on a fake clock: each step holds the buttons from its time on.
struct fake_mouse {
    // Steps are taken strictly in list order, so their times have to rise.
    struct step {
        std::int64_t time;  ///< hundredths
        int buttons;
        int dx = 0, dy = 0;
    };
    std::vector<step> steps;
    std::size_t next = 0;
    std::int64_t now = 0;
    int buttons = 0;

    // One poll takes at most one step, and only if it falls due within the wait; the clock then
    // stops at the step's time instead of the end of the wait. From 0 with a step at 10, a wait of
    // 50 ms reaches 5 and leaves the step, while 200 ms would reach 20 and so takes it at 10.
    kit_mouse_state poll(int wait_ms) {
        kit_mouse_state m;
        std::int64_t until = now + wait_ms / 10;
        if (next < steps.size() && steps[next].time <= until) {
            const step& s = steps[next++];
            // A step whose time has already passed must not set the clock back.
            now = std::max(now, s.time);
            buttons = s.buttons;
            m.dx = s.dx;
            m.dy = s.dy;
        } else {
            now = until;
        }
        // Buttons stay down between steps, whereas motion is handed out only by the poll that
        // takes its step.
        m.buttons = buttons;
        return m;
    }
};

class keyque_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        key_flush();
        // These functions capture the fixture, so they have to be in place before mouse_start and
        // be replaced before the fixture goes. The third one decides whether mouse_start succeeds.
        mouse_set_io({[this](int wait) { return mouse.poll(wait); }, [this] { return mouse.now; },
                      [] { return true; }, [] {}});
        ASSERT_TRUE(mouse_start());
        // The expected keys of the motion test fit powers of two: 2 stands for 4 mickeys, and 6
        // and 4 stand for 64 and 16.
        mouse_set_divisors(2, 2);
    }
    void TearDown() override {
        mouse_stop();
        mouse_set_io({});
        journal_stop();
        key_flush();
    }
    // The keys key_next gives, the clock moved on `gap` hundredths after
    // each poll that found nothing.
    std::vector<int> keys_until(std::int64_t end) {
        std::vector<int> keys;
        // A key leaves the clock alone here; only an empty answer adds a hundredth, so the loop
        // also ends when the polls themselves take no time. Keys still queued at the end are
        // drained afterwards.
        while (mouse.now < end) {
            if (int k = key_next(); k != 0) keys.push_back(k);
            else mouse.now += 1;
        }
        while (int k = key_next()) keys.push_back(k);
        return keys;
    }
    fake_mouse mouse;
};

struct line_case {
    const char* name;
    const char* line;
    // The key is missing (nullopt) when the line gives none; marker 0 means no marker.
    key_line want;
};

class key_lines : public ::testing::TestWithParam<line_case> {};

TEST_P(key_lines, give_their_key_and_marker) {
    EXPECT_EQ(parse_key_line(GetParam().line), GetParam().want);
}

// A number counts as the key if digits start the line or follow its dash; otherwise the first
// character is the key and the rest is searched for a marker. So "-72" is -72, but "-x5" is '-'
// with marker 5. Numbers have to fit 16 signed bits: 32767 is a key, 32768 is none. A marker out
// of range is dropped without losing its key.
INSTANTIATE_TEST_SUITE_P(
    playback, key_lines,
    ::testing::Values(line_case{"letter", "a\n", {'a', 0}}, line_case{"up", "-72\n", {-72, 0}},
                      line_case{"enter_crlf", "13\r\n", {13, 0}},
                      line_case{"no_line_end", "13", {13, 0}},
                      line_case{"marker_after_number", "13 7\n", {13, 7}},
                      line_case{"marker_after_letter", "x#12\n", {'x', 12}},
                      line_case{"negative_marker_ignored", "x -12\n", {'x', 0}},
                      line_case{"zero_marker_ignored", "13 0\n", {13, 0}},
                      line_case{"dash_alone_is_a_key", "-\n", {'-', 0}},
                      line_case{"digit_after_dash_letter", "-x5\n", {'-', 5}},
                      line_case{"top_of_range", "32767\n", {32767, 0}},
                      line_case{"bottom_of_range", "-32768\n", {-32768, 0}},
                      line_case{"above_range", "32768\n", {std::nullopt, 0}},
                      line_case{"far_below_range", "-99999999999\n", {std::nullopt, 0}},
                      line_case{"marker_out_of_range", "a 70000\n", {'a', 0}},
                      line_case{"high_character", "\x82\n", {0x82, 0}},
                      line_case{"empty_line", "\r\n", {std::nullopt, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Digits go out as numbers because playback would read a bare "1" as key code 1; '1' is therefore
// written as 49. Key 0 gives no line at all.
TEST(key_record, letters_as_themselves_and_other_keys_as_numbers) {
    EXPECT_EQ(key_record_line('x'), "x\n");
    EXPECT_EQ(key_record_line('Q'), "Q\n");
    EXPECT_EQ(key_record_line('1'), "49\n");
    EXPECT_EQ(key_record_line('.'), "46\n");
    EXPECT_EQ(key_record_line(key_ctrl_home), "-119\n");
    EXPECT_EQ(key_record_line(key_enter), "13\n");
    EXPECT_EQ(key_record_line(0x82), "\x82\n");  // a PC letter
    EXPECT_EQ(key_record_line(0xB0), "176\n");   // a line character
    EXPECT_EQ(key_record_line(0), "");
}

TEST_F(keyque_test, a_recording_plays_back_as_it_was_made) {
    test_workdir dir("keyque");
    std::string file = "keys";
    // The second argument goes into the first line of the file, in quotes and with .mrv added.
    ASSERT_TRUE(journal_start(file, "gate7"));
    for (int k : {int('x'), int('1'), int(key_ctrl_home), int(key_enter)}) {
        key_push(k);
        // Peek leaves the key queued and unrecorded; only the take writes it, which is why each
        // key appears once in the file.
        EXPECT_EQ(key_source(kit_key_peek, 0), k);
        EXPECT_EQ(key_source(kit_key_take, 0), k);
    }
    // A key the kit read from the keyboard itself, and a 0, which is not
    // recorded.
    EXPECT_EQ(key_source(kit_key_peek, 0), 0);
    // The same call kit_read_key makes for a key it read from the terminal: the queue has nothing
    // to return, but the key is still recorded, here as -62.
    EXPECT_EQ(key_source(kit_key_take, key_f4), 0);
    EXPECT_EQ(key_source(kit_key_take, 0), 0);
    journal_stop();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\"gate7.mrv\"\nx\n49\n-119\n13\n-62\n");
    // The name line holds digits: skipped, it gives neither '"' nor a
    // marker.
    ASSERT_TRUE(key_playback(file));
    std::vector<int> keys;
    while (int k = key_next()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{'x', '1', key_ctrl_home, key_enter, key_f4}));
}

TEST_F(keyque_test, playback_reads_either_line_end_and_queues_markers) {
    test_workdir dir("keyque");
    std::string file = "keys";
    {
        std::ofstream out(file, std::ios::binary);
        // Opened as binary so that the mix of CRLF and LF reaches the reader unchanged. The marker
        // 3 after -72 comes out as key_marker behind key_up, and 99999 is out of range and gives
        // no key.
        out << "\"\r\na\r\n-72 3\n13\n99999\n";  // a lone '"' is a key
    }
    ASSERT_TRUE(key_playback(file));
    std::vector<int> keys;
    while (int k = key_next()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{'"', 'a', key_up, key_marker, key_enter}));
    EXPECT_FALSE(key_playback("missing"));
}

TEST_F(keyque_test, nesting_keeps_the_outer_queue_and_flush_drops_both) {
    key_push('a');
    key_push('b');
    key_nest_begin();
    key_push('c');
    EXPECT_EQ(key_next(), 'c');
    key_push('d');
    key_nest_end();  // 'd' is dropped
    EXPECT_EQ(key_next(), 'a');
    key_nest_begin();
    key_push('e');
    key_flush();  // ends the nesting: 'b' goes too
    EXPECT_EQ(key_next(), 0);
    key_nest_begin();  // a fresh nesting is allowed again
    // Nesting goes one level deep, so a second begin ends the program. That happens in the child
    // process of the death test, so the parent is still nested once and ends it below. Standard
    // output is sent to standard error because that is the stream the pattern is matched against.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            key_nest_begin();
        },
        ::testing::ExitedWithCode(1), "^Internal error: line 34 in file keyque\n\n$");
    key_nest_end();
}

struct click_case {
    const char* name;
    // Buttons are bits: 1 left, 2 right, 4 middle, so 3 is left and right together.
    std::vector<fake_mouse::step> steps;
    std::vector<int> want;
};

class mouse_clicks : public keyque_test, public ::testing::WithParamInterface<click_case> {};

TEST_P(mouse_clicks, give_their_codes) {
    mouse.steps = GetParam().steps;
    // 200 lies beyond the last step of the longest case, 150, and leaves time for a pending single
    // click to come out.
    EXPECT_EQ(keys_until(200), GetParam().want);
}

// Presses 20 hundredths apart (10 and 30) make a double click, 50 apart (10 and 60) make two
// single ones. Left followed quickly by right counts as the middle button, and so do both at once,
// unless both are pressed twice.
INSTANTIATE_TEST_SUITE_P(
    keyque, mouse_clicks,
    ::testing::Values(
        click_case{"double_left", {{10, 1}, {12, 0}, {30, 1}, {32, 0}}, {key_mouse_left_double}},
        click_case{"slow_left_twice",
                   {{10, 1}, {12, 0}, {60, 1}, {62, 0}},
                   {key_mouse_left, key_mouse_left}},
        click_case{"held_button_once", {{10, 1}, {150, 0}}, {key_mouse_left}},
        click_case{"double_right", {{10, 2}, {12, 0}, {20, 2}, {22, 0}}, {key_mouse_right_double}},
        click_case{"left_then_right", {{10, 1}, {12, 0}, {20, 2}, {22, 0}}, {key_mouse_middle}},
        click_case{"both_then_both", {{10, 3}, {12, 0}, {20, 3}, {22, 0}}, {key_mouse_both_double}},
        click_case{"both_slowly", {{10, 3}, {12, 0}}, {key_mouse_middle}},
        click_case{"middle", {{10, 4}, {12, 0}}, {key_mouse_middle}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(keyque_test, a_lone_click_waits_out_the_window_behind_queued_keys) {
    // Both buttons at once, released, and nothing more.
    mouse.steps = {{10, 3}, {12, 0}};
    mouse.now = 10;
    EXPECT_EQ(key_next(), key_mouse_middle);
    // The press was at 10, so the single click is held back for at least 30 hundredths in case a
    // second press follows.
    EXPECT_GE(mouse.now, 40);
    mouse.steps = {{60, 1}};
    // The new list has one step, while the index still stands behind the two old ones.
    mouse.next = 0;
    mouse.now = 60;
    key_push('z');
    // The event comes after the queued key; the click then waits alone.
    EXPECT_EQ(key_next(), 'z');
    EXPECT_EQ(key_next(), key_mouse_left);
}

TEST_F(keyque_test, motion_gives_one_arrow_per_axis_and_poll) {
    // Divisors of 4 mickeys: 9 down gives one Down and keeps 1; -6 across
    // one Left and keeps -2.
    mouse.steps = {{1, 0, -6, 9}, {2, 0, -2, 3}, {3, 0, 0, 0}};
    // The second poll completes what was kept: 1 + 3 down makes 4, and -2 - 2 across makes -4, so
    // each axis gives one more arrow. The vertical arrow comes first.
    EXPECT_EQ(keys_until(10), (std::vector<int>{key_down, key_left, key_down, key_left}));
    mouse_set_divisors(6, 4);
    mouse.steps = {{20, 0, 63, 15}, {21, 0, 1, 1}};
    mouse.next = 0;
    // 63 and 15 fall one short of 64 and 16, so the first step gives nothing and the second,
    // adding 1 to each, gives both arrows.
    EXPECT_EQ(keys_until(30), (std::vector<int>{key_down, key_right}));
}

TEST_F(keyque_test, without_a_mouse_nothing_is_polled) {
    mouse_stop();
    // The poll function fails the test if it is called at all, and the third function makes
    // mouse_start report that there is no mouse.
    mouse_set_io({[](int) -> kit_mouse_state {
                      ADD_FAILURE() << "polled";
                      return {};
                  },
                  [] { return std::int64_t{0}; }, [] { return false; }, [] {}});
    EXPECT_FALSE(mouse_start());
    EXPECT_EQ(key_next(), 0);
}

}  // namespace
