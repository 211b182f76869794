// morvc/parse_test.cpp: the driver's helpers: default extensions, the shape
// of assignments, progress dots, the dummy names of a module header, the
// option strings and the section skip.
#include "parse.h"

#include <gtest/gtest.h>

#include <climits>

#include "evalu8.h"
#include "flags.h"
#include "symbol.h"
#include "test_fixture.h"

namespace {

// Fixture for the driver's helpers. It builds signal and set nodes without parsing a design, and
// lets a test drop the console text gathered so far, so that a later check sees only what was
// written after that point.
class parse_test : public front_test {
protected:
    /// Starts a new console text.
    void restart_messages() {
        // The old stream is closed before its replacement exists, so all three message streams
        // must be pointed at the new file before anything is reported; one left behind would write
        // to a closed FILE.
        std::fclose(screen);
        screen = std::tmpfile();
        msg_state& s = msg_status();
        s.message_stream = s.plain_stream = s.char_stream = screen;
    }
    // Makes the name a label whose value is a signal node with fresh attributes. The node stays
    // the symbol's own, so callers take node_hold before they keep it. A second call for the same
    // name would replace the attributes.
    symbol* signal(const std::string& name) {
        symbol* s = symbol_find_or_create(run, name);
        s->kind = symbol_kind::label;
        s->value->kind = node_kind::signal;
        s->attributes = std::make_unique<signal_attributes>();
        return s;
    }
    value_node* set_of(std::initializer_list<const char*> names) {
        std::vector<value_node*> elements;
        // Inserting at the front stores the elements last name first: {"b", "c"} becomes c, b.
        // Each element is held once for the set.
        for (const char* n : names) elements.insert(elements.begin(), node_hold(signal(n)->value));
        return set_node(std::move(elements));
    }
};

TEST_F(parse_test, default_extension) {
    struct extension_case {
        std::string name;
        std::string result;
    };
    // A '.' anywhere in the name counts, even in the directory part: "..\\dir\\design" stays as it
    // is, while "dir/design" gets the extension. An empty name stays empty and is no error.
    const extension_case cases[] = {
        {"design", "design.mrv"},
        {"design.txt", "design.txt"},
        {"..\\dir\\design", "..\\dir\\design"},
        {"dir/design", "dir/design.mrv"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        add_default_extension(run, name, ".mrv");
        EXPECT_EQ(name, c.result) << c.name;
    }
    EXPECT_EQ(run.error_count, 0);
    // A name longer than any the old buffers held is kept whole; one that
    // would pass the platform's path limit is refused and left unchanged.
    std::string long_name = std::string(200, 'd') + "/design";
    add_default_extension(run, long_name, ".mrv");
    EXPECT_EQ(long_name, std::string(200, 'd') + "/design.mrv");
    // PATH_MAX characters plus the four of ".mrv" pass the limit. The message quotes the completed
    // name, while the variable must keep its old length.
    std::string too_long(PATH_MAX, 'x');
    add_default_extension(run, too_long, ".mrv");
    EXPECT_EQ(too_long.size(), static_cast<std::size_t>(PATH_MAX));
    EXPECT_EQ(run.error_count, 1);
    EXPECT_NE(screen_text().find("Logical Error 1122: File name '" + std::string(PATH_MAX, 'x') +
                                 ".mrv' is too long."),
              std::string::npos);
}

TEST_F(parse_test, assignment_shapes) {
    value_node* a = node_hold(signal("a")->value);
    value_node* q_oe = apply_extension(run, node_hold(signal("q")->value), pla_ext_oe);
    // Looked up instead of made again with signal(), so q keeps the attributes it had when the
    // first extension was applied.
    value_node* q_d = apply_extension(run, node_hold(symbol_lookup(run, "q")->value), pla_ext_d);
    value_node* pair = set_of({"b", "c"});
    value_node* other_pair = set_of({"x", "y"});
    value_node* triple = set_of({"d", "e", "f"});
    value_node* inner = set_of({"g", "h"});
    // The extra holds belong to the new set; a and inner keep their own and are released
    // separately at the end.
    value_node* nested = set_node({node_hold(a), node_hold(inner)});
    value_node* nested_bad = set_node({node_hold(a), node_hold(triple)});
    value_node* nothing = undefined_node();
    value_node* five = number_node(num32{5});
    run.expr_context = ctx_equation;
    // A comparison with .X. is followed down to its signal.
    value_node* dont_care_test =
        combine_binary(run, op_equal, node_hold(a), special_node(special_x));

    struct shape_case {
        value_node* left;
        value_node* right;
        int kind;
        int result;
        int message;  ///< 0 for none
    };
    // Result and message are checked separately, because a report does not imply refusal: ":=" to
    // q_oe gives 1025 and still returns 0.
    const shape_case cases[] = {
        {a, five, assign_plain, 0, 0},
        {pair, five, assign_plain, 0, 0},  // a single value stands against a set
        {a, pair, assign_plain, 1, 1057},
        {pair, triple, assign_plain, 1, 1060},
        {pair, other_pair, assign_plain, 0, 0},
        {nested, nested, assign_plain, 0, 0},
        {nested, nested_bad, assign_plain, 1, 1060},  // element pairs are checked too
        {nothing, pair, assign_plain, 0, 0},
        {q_oe, a, assign_registered, 0, 1025},
        {q_d, a, assign_registered, 0, 0},
        {q_oe, a, assign_plain, 0, 0},
        {dont_care_test, a, assign_plain, 0, 0},
        {five, a, assign_plain, 1, 1105},  // a number is no target
    };
    for (const auto& c : cases) {
        // Each row starts with an empty console; otherwise an earlier row's number could satisfy
        // the search, and the rows that expect silence would fail.
        restart_messages();
        EXPECT_EQ(check_assignment_shape(run, c.left, c.right, c.kind), c.result);
        std::string text = screen_text();
        if (c.message != 0) {
            EXPECT_NE(text.find(std::to_string(c.message)), std::string::npos) << c.message;
        } else {
            EXPECT_EQ(text, "");
        }
    }
    for (value_node* n : {a, q_oe, q_d, pair, other_pair, triple, inner, nested, nested_bad,
                          nothing, five, dont_care_test}) {
        value_node_release(n);
    }
}

// From 1000, the dots fall at steps 1000 and 2000, and the 500 steps left over bring the reloaded
// countdown to 500.
TEST_F(parse_test, progress_dots_every_thousand_steps) {
    progress_reset(run);
    for (int i = 0; i < 2500; ++i) {
        --run.driver.progress_countdown;
        progress_step(run);
    }
    EXPECT_EQ(screen_text(), "..");
    EXPECT_EQ(run.driver.progress_countdown, 500);
}

// The one-by-one loop supplies the expected dots and countdown for progress_steps. With start 500
// and count 2500, dots fall at steps 500, 1500 and 2500, and the countdown ends at 1000. Starts 0
// and -3 cover a countdown already used up before the first step.
TEST_F(parse_test, many_progress_steps_at_once_as_one_by_one) {
    for (int start : {1000, 1, 0, -3, 999, 500}) {
        for (std::size_t count : {0u, 1u, 499u, 500u, 999u, 1000u, 1001u, 2500u, 12345u}) {
            run.driver.progress_countdown = start;
            for (std::size_t i = 0; i < count; ++i) {
                --run.driver.progress_countdown;
                progress_step(run);
            }
            const std::string dots = screen_text();
            const int countdown = run.driver.progress_countdown;
            // The loop's results are copied before this, and the start value is set again after
            // it, so both ways begin alike.
            restart();
            run.driver.progress_countdown = start;
            progress_steps(run, count);
            EXPECT_EQ(screen_text(), dots) << start << " " << count;
            EXPECT_EQ(run.driver.progress_countdown, countdown) << start << " " << count;
            restart();
        }
    }
}

// Each field is first given a value other than its default, so the checks cannot pass on the
// initial state. The serial counter goes back to 1, not 0.
TEST_F(parse_test, module_reset_restores_the_module_defaults) {
    run.tok.radix = 16;
    run.tok.alternate = true;
    run.tok.block = "x";
    run.symbols.serial_counter = 9;
    run.state_bits.push_back({{"s0"}});
    module_reset(run);
    EXPECT_EQ(run.tok.radix, 10);
    EXPECT_FALSE(run.tok.alternate);
    EXPECT_FALSE(run.tok.block);
    EXPECT_EQ(run.symbols.serial_counter, 1);
    EXPECT_TRUE(run.state_bits.empty());
}

TEST_F(parse_test, dummy_names_of_a_header) {
    start("a, b2, c) rest");
    // Makes the first name current as a raw identifier; the symbol check below depends on this.
    next_expanded_token(run);
    EXPECT_EQ(parse_dummy_names(run), (strlist{"a", "b2", "c"}));
    // The ')' is left as the current token for the caller to pass.
    EXPECT_EQ(run.tok.code, token_code::rparen);
    EXPECT_EQ(symbol_lookup(run, "a"), nullptr);  // raw names make no symbols

    restart();
    start("a, ) rest");
    next_expanded_token(run);
    // A name missing after the comma reports 1020, but the names already read are still returned.
    EXPECT_EQ(parse_dummy_names(run), strlist{"a"});
    EXPECT_NE(screen_text().find("Syntax Error 1020"), std::string::npos);
}

TEST_F(parse_test, option_strings_join_without_a_blank) {
    const char* argv[] = {"morvc", "design"};
    ASSERT_EQ(flags_parse(2, argv, nullptr, flags_old_style::translated), 0);
    restart_messages();  // the parse chose the console again
    // The option and title parsers store into the current module's record, so one must exist
    // before they run.
    run.driver.module = std::make_unique<module_record>();
    start("FLAG '-R3', '-T1'; OPTIONS '-x'; OPTIONS 5; TITLE 'first' TITLE 'second'; END");
    next_token(run);
    parse_option_strings(run, 1);
    // FLAG texts are stored in translated form, whereas the OPTIONS text below is appended as
    // written, directly after "pins".
    EXPECT_EQ(run.driver.module->options, "-reduce bypin fixed-trace pins");
    parse_option_strings(run, 0);
    EXPECT_EQ(run.driver.module->options, "-reduce bypin fixed-trace pins-x");
    parse_option_strings(run, 0);  // not a string: 1001, up to the ';'
    EXPECT_NE(screen_text().find("Syntax Error 1001: String expected."), std::string::npos);
    // The first TITLE has no ';' after its string, yet the second is still found as the current
    // keyword; its text replaces the first.
    parse_title(run);
    parse_title(run);
    EXPECT_EQ(run.driver.module->title, "second");
    EXPECT_TRUE(is_keyword(run, keyword_id::end));
    flags_release();
}

TEST_F(parse_test, skip_section_stops_at_section_keywords) {
    start("EQUATIONS a = b; WHEN c THEN d = 1; PIN 3; FUSES x XOR_FACTORS y TRACE z END");
    next_token(run);
    // EQUATIONS is itself a stopping keyword, so the skip must step past the current token before
    // it tests. WHEN, THEN and PIN do not stop it.
    skip_section(run);
    EXPECT_TRUE(is_keyword(run, keyword_id::fuses));
    skip_section(run);
    EXPECT_TRUE(is_keyword(run, keyword_id::trace));
    skip_section(run);
    EXPECT_TRUE(is_keyword(run, keyword_id::end));
    // Starting on END, it finds no further keyword and stops at the end of input.
    skip_section(run);
    EXPECT_EQ(run.tok.code, token_code::end_of_input);
}

}  // namespace
