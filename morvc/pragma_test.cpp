/*
 * Runs short source texts through the tokenizer with run_directive installed as the handler, and
 * compares the tokens left over with the expected ones. Directives act only while tokens are being
 * fetched, so a test first loads its text with start(), then drains it with words(), and only then
 * looks at messages, modes or the listing. The table tests call restart() after each case, because
 * a directive changes state in the shared run that would alter how the next text is read.
 */
#include "pragma.h"

#include <gtest/gtest.h>

#include "error.h"
#include "symbol.h"
#include "test_fixture.h"
#include "token.h"

namespace {

class pragma_test : public front_test {
protected:
    void SetUp() override {
        front_test::SetUp();
        // The tokenizer reaches directives through this pointer in the run, so it must be set
        // before any text is read.
        run.run_directive = run_directive;
    }
};

// The expected tokens show the effect of a directive on the text after it. With the operator sets,
// '+' reads as op82 at first and as op86 after @ALTERNATE; '*' is op87 there and op83 once
// @STANDARD is read. In radix 16, 255 is written 0FF, with a zero before the leading letter, while
// 0 stays a single digit.
TEST_F(pragma_test, directives_change_what_is_read) {
    const struct {
        const char* source;
        const char* tokens;
    } cases[] = {
        // The radix: 10 read in radix 16 is sixteen, so the radix stays 16.
        {"@RADIX 16; @RADIX 10; 10 @RADIX ^d10; 10", "16 10"},
        {"@RADIX 2; 101 @RADIX ^d8; 17", "5 15"},
        // EXPR writes the value in the radix, after the block's text.
        {"@EXPR {A} 5; x", "A5 x"},
        {"@RADIX 16; @EXPR {v} ^d255; @EXPR {w} 0;", "v0FF w0"},
        {"@RADIX 2; @EXPR {b} ^d6;", "b110"},
        {"@EXPR 2 * 3 + 1;", "7"},
        // Repetition, re-read at character level.
        {"@REPEAT 0 {x} y", "y"},
        {"@REPEAT 3 {x,} y", "x , x , x , y"},
        {"@REPEAT 2 {a}b", "aab"},  // the block's text joins what follows
        {"@IRP s (a,b,c) {?s;}", "a ; b ; c ;"},
        {"@IRP s (one, two) {?s}", "one two"},
        {"@IRPC s (ab) {?s }", "a b"},
        {"@IRPC s () {?s} z", "z"},
        // Conditionals; the blank after a comma belongs to the second text.
        {"@IF 1 {yes} @IF 0 {no} @IF 2 - 2 {zero}", "yes"},
        {"@IFB () {blank} @IFB (x) {no} @IFNB (x) {given} @IFNB () {no}", "blank given"},
        {"@IFIDEN (abc, abc) {no} @IFIDEN (abc,abc) {same} @IFNIDEN (abc, abc) {differ}",
         "same differ"},
        {"@IF 1 { @IF 0 {no} @IFNIDEN (a,b) { @IF 1 {deep} } }", "deep"},
        {"@IFDEF x {no} x @IFDEF x {mentioned} @IFNDEF y {undefined}", "x mentioned undefined"},
        // Constants are computed at once and may be defined again.
        {"@CONST c = 2 + 3; @EXPR c; @CONST c = c * 2; @EXPR c;", "5 10"},
        {"@CONST w = [1, 0, 1]; @CONST w = 7; @EXPR w;", "7"},
        // The operator sets.
        {"a + b @ALTERNATE a + b a * b /a a :+: b a :*: b @STANDARD a * b",
         "a op82 b a op86 b a op87 b op81 a a op88 b a op97 b a op83 b"},
        // A directive's name in any case; a message prints its string.
        {"@message 'hello' x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        start(c.source);
        EXPECT_EQ(words(), c.tokens);
        EXPECT_EQ(run.error_count, 0) << screen_text();
        // Without a fresh start the radix 2 set by one case would still hold when the next reads
        // '2 * 3 + 1'.
        restart();
    }
}

// Here the tokens show how much a failed directive consumed. '@IF 1 x {no}' takes the x found
// where the block belongs, so the block itself comes out as the token t34; '@IFDEF 5 {no} z' takes
// its block too and leaves only z.
TEST_F(pragma_test, failing_directives_report_and_push_nothing) {
    const struct {
        const char* source;
        const char* tokens;
        // Message numbers separated by blanks; one directive may report two, as an undefined name
        // in an expression does.
        const char* messages;
    } cases[] = {
        {"@RADIX 7; 10", "10", "1079"},
        {"@RADIX ^h10000; 10", "10", "1076"},
        {"@RADIX 'x' + y; 10", "10", "1031 1040"},
        // The token that stands where the ';' belongs is taken with the directive.
        {"@RADIX 16 10", "", "1026"},
        {"@IF 1 x {no}", "t34", "1068"},
        {"@IF y {no} z", "z", "1031 1040"},
        {"@IFDEF 5 {no} z", "z", "1020"},
        {"@IFB x {no} z", "z", "1054"},
        {"@IFIDEN (a) {no} z", "z", "1080"},
        {"@IFIDEN (a, b, c) {no} z", "z", "1080"},
        {"@IFB (a, b) {no} z", "z", "1012"},
        {"@IRP (a) {no} z", "a t31 t34 z", "1081"},
        {"@IRP s a {no}", "a t34", "1054"},
        {"@REPEAT 40000 {no} z", "z", "1076"},
        {"@REPEAT q {no} z", "z", "1031 1040"},
        {"@EXPR 3 x", "", "1026"},
        {"@EXPR .X.; z", "z", "1040"},
        {"@CONST 5 = 3; z", "z", "1073"},
        {"@CONST c 3; z", "z", "1074"},
        {"@CONST c = 3 z", "", "1026"},
        {"@MESSAGE x", "", "1001"},
        {"@INCLUDE x", "", "1001"},
        {"@UNKNOWN x", "x", "1021"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        start(c.source);
        EXPECT_EQ(words(), c.tokens);
        EXPECT_EQ(messages(), c.messages);
        restart();
    }
}

TEST_F(pragma_test, constants_refuse_names_of_other_kinds) {
    symbol* module = symbol_find_or_create(run, "mod");
    module->kind = symbol_kind::module;
    symbol* signal = symbol_find_or_create(run, "sig");
    signal->kind = symbol_kind::label;
    // The symbol is a label whose value node marks it as a signal; @CONST must refuse it and leave
    // that node alone, which the last check confirms.
    signal->value->kind = node_kind::signal;
    start("@CONST mod = 1; @CONST sig = 1; @CONST fresh = 4; @EXPR fresh;");
    EXPECT_EQ(words(), "4");
    EXPECT_EQ(messages(), "1073 1073");
    EXPECT_EQ(signal->value->kind, node_kind::signal);
}

TEST_F(pragma_test, modes_messages_and_listing) {
    // Opened before the text is read, so that the form feed @PAGE writes has a listing to go to.
    std::FILE* listing = open_listing();
    start("@DCSET @MESSAGE 'text' @PAGE x");
    EXPECT_EQ(words(), "x");
    EXPECT_EQ(run.dcset_mode, 1);
    EXPECT_EQ(screen_text(), "text\n");
    EXPECT_NE(read_all(listing).find('\f'), std::string::npos);
    restart();
    // Set by hand, so that the 0 expected below can only come from @ONSET.
    run.dcset_mode = 1;
    start("@ONSET y");
    EXPECT_EQ(words(), "y");
    EXPECT_EQ(run.dcset_mode, 0);
}

TEST_F(pragma_test, exit_ends_the_program_with_code_1) {
    start("a @EXIT b");
    // The statement runs in a child process, so the exit does not end the test program itself.
    EXPECT_EXIT(words(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
