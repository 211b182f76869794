/*
 * Checks how command line words become simulation settings and a list of signals to trace. The
 * tests first hand their words to the fixture's parse, which fills the flag module, and then call
 * sim_options on a new settings object or sim_signals on a small hand-built model. Neither
 * function is given the words, so the parse has to come first. Messages are compared as whole
 * text, with capture starting after the parse so that the parser's own output stays out. The one
 * fatal error is checked by exit code and text.
 */
#include "getcmdp.h"

#include <vector>

#include "sim_testing.h"

namespace {

using namespace sim_testing;

class getcmdp_test : public engine_test {
protected:
    // Parses "prog" + words; the flag module's messages go to stdout.
    void parse(std::vector<const char*> words) {
        // The parser takes an argv-style array, so a program name fills slot 0. The list is a
        // copy, so the insert does not touch the table entry it came from.
        words.insert(words.begin(), "burnrun");
        flags_parse(static_cast<int>(words.size()), words.data());
    }
};

// The cases share one fixture and rely on a later parse replacing the earlier flags: floating is 0
// for "-Z 0" in the second case and 1 again in the third. "-trace macro" alone expects level
// detail, an added "brief" overrides that, and of several mode words the last one counts, so
// "table pins detail none" ends as none.
TEST_F(getcmdp_test, options) {
    const struct {
        std::vector<const char*> words;
        int unknown, floating;
        char power_up, debug;
        trace_mode mode;
        trace_level level;
        int graphics, first, last;
        trace_mode outside;
    } cases[] = {
        {{"x.jed"},
         0,
         1,
         'H',
         ' ',
         trace_mode::table,
         trace_level::brief,
         1,
         0,
         0,
         trace_mode::table},
        {{"-X", "h", "-Z", "0", "-initial", "l"},
         1,
         0,
         'L',
         ' ',
         trace_mode::table,
         trace_level::brief,
         1,
         0,
         0,
         trace_mode::table},
        {{"-X", "L", "-initial", "1"},
         0,
         1,
         'H',
         ' ',
         trace_mode::table,
         trace_level::brief,
         1,
         0,
         0,
         trace_mode::table},
        {{"--c", "--b"},
         0,
         1,
         'H',
         'b',
         trace_mode::table,
         trace_level::brief,
         1,
         0,
         0,
         trace_mode::table},
        {{"--c", "--a", "--b"},
         0,
         1,
         'H',
         'a',
         trace_mode::table,
         trace_level::brief,
         1,
         0,
         0,
         trace_mode::table},
        {{"-trace", "macro"},
         0,
         1,
         'H',
         ' ',
         trace_mode::macro,
         trace_level::detail,
         1,
         0,
         0,
         trace_mode::macro},
        {{"-trace", "macro", "brief"},
         0,
         1,
         'H',
         ' ',
         trace_mode::macro,
         trace_level::brief,
         1,
         0,
         0,
         trace_mode::macro},
        {{"-trace", "WAVE", "ascii", "clock"},
         0,
         1,
         'H',
         ' ',
         trace_mode::wave,
         trace_level::clock,
         0,
         0,
         0,
         trace_mode::wave},
        {{"-trace", "table", "pins", "detail", "none"},
         0,
         1,
         'H',
         ' ',
         trace_mode::none,
         trace_level::detail,
         1,
         0,
         0,
         trace_mode::none},
        {{"-break", "5"},
         0,
         1,
         'H',
         ' ',
         trace_mode::table,
         trace_level::brief,
         1,
         5,
         0,
         trace_mode::none},
        {{"-break", "5", "7", "-trace", "wave"},
         0,
         1,
         'H',
         ' ',
         trace_mode::wave,
         trace_level::brief,
         1,
         5,
         7,
         trace_mode::none},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(
            testing::PrintToString(std::vector<std::string>(t.words.begin(), t.words.end())));
        parse(t.words);
        sim_settings s;
        // Set before the call, so the cases without "-initial" show that sim_options leaves this
        // value alone.
        s.power_up = 'H';  // the front end's default
        sim_options(s);
        EXPECT_EQ(s.unknown_value, t.unknown);
        EXPECT_EQ(s.float_value, t.floating);
        EXPECT_EQ(s.power_up, t.power_up);
        EXPECT_EQ(s.debug, t.debug);
        EXPECT_EQ(s.mode, t.mode);
        EXPECT_EQ(s.level, t.level);
        EXPECT_EQ(s.graphics, t.graphics);
        EXPECT_EQ(s.break_first, t.first);
        EXPECT_EQ(s.break_last, t.last);
        // The inside mode equals the chosen mode in all cases; only the outside mode can differ.
        // "-break 5 7 -trace wave" gives wave inside and none outside.
        EXPECT_EQ(s.mode_inside, t.mode);
        EXPECT_EQ(s.mode_outside, t.outside);
    }
}

// The next flag follows "-break" at once, so it has no values. The split into inside and outside
// modes is still expected, while break_first keeps 0.
TEST_F(getcmdp_test, break_without_a_number) {
    parse({"-break", "-trace", "wave"});
    sim_settings s;
    testing::internal::CaptureStdout();
    sim_options(s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Command Line Error 6030: No breakpoint vector number(s) found\n");
    EXPECT_EQ(s.mode_outside, trace_mode::none);
    EXPECT_EQ(s.mode_inside, trace_mode::wave);
    EXPECT_EQ(s.break_first, 0);
}

// The model numbers a as 1, b as 2 and the two q outputs as 3 and 4. The order of the words is
// kept, so "b 1 P4" gives 2, 1, 4; a name held by two signals selects both; and case matters, so
// "B" does not find b.
TEST_F(getcmdp_test, signal_list) {
    const struct {
        std::vector<const char*> words;
        std::vector<int> trace;
        int default_signals;
        const char* messages;
    } cases[] = {
        {{"-signal", "b", "1", "P4"}, {2, 1, 4}, 0, ""},
        {{"-signal", "q"}, {3, 4}, 0, ""},
        {{"-signal", "0", "B"},
         {},
         1,
         "Warning 6032: '-signal' signal '0' not found in device\n"
         "Warning 6032: '-signal' signal 'B' not found in device\n"
         "Warning 6033: No matching signals found in '-signal' list, using defaults\n"},
        {{"-signal"}, {}, 1, "Command Line Error 6031: No signals found in '-signal' list\n"},
        {{"-signal", "1", "2", "3", "4", "5", "6", "7"}, {1, 2, 3, 4, 5}, 0, ""},
        {{"x.jed"}, {}, 1, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(
            testing::PrintToString(std::vector<std::string>(t.words.begin(), t.words.end())));
        // A new model per case keeps the trace list of one case out of the next.
        model_builder mb;
        mb.input("a");
        mb.input("b");
        mb.output("q");
        mb.output("q");
        sim_model& m = mb.finish();
        // finish() copied the signal names into the device pin names. Signal 4 is still called
        // "q", so "P4" can only be found through the device names.
        m.device_pin_names[4] = "P4";
        parse(t.words);
        testing::internal::CaptureStdout();
        sim_signals(m);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), t.messages);
        EXPECT_EQ(m.run.trace, t.trace);
        EXPECT_EQ(m.run.default_signals, t.default_signals);
    }
}

TEST_F(getcmdp_test, signal_number_with_trailing_text_is_fatal) {
    model_builder mb;
    mb.input("a");
    sim_model& m = mb.finish();
    parse({"-signal", "12x"});
    // The block runs in a child process, so the stream change does not reach the parent. It is
    // needed because EXPECT_EXIT matches stderr, while the fixture sends messages to a temporary
    // file.
    EXPECT_EXIT(
        {
            msg_status().message_stream = stderr;
            sim_signals(m);
        },
        testing::ExitedWithCode(2), "Fatal Error 6029: Single number expected in '-signal' '12x' ");
}

}  // namespace
