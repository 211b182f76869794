/*
 * Checks the input-source stack by what comes out of it: a test defines macros in the symbol table
 * or pushes sources by hand, feeds a design text with start, and compares the words or characters
 * read, the error count and the message text. Tests that push by hand put the lookahead back first
 * and call next_char afterwards, because start has already read one character. Loops call restart
 * before each case, so that errors are counted per case. Errors that end the program run as exit
 * tests.
 */
#include "stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "error.h"
#include "symbol.h"
#include "test_fixture.h"

namespace {

class stack_test : public front_test {
protected:
    // A null body leaves macro_body unset, which macro_call treats differently from an empty
    // string: that is a body with no characters.
    symbol* macro(const char* name, const char* body, strlist dummies = {}) {
        symbol* m = symbol_find_or_create(run, name);
        m->kind = symbol_kind::macro;
        if (body != nullptr) m->macro_body = body;
        m->dummies = std::move(dummies);
        return m;
    }
};

TEST_F(stack_test, shortest_dummy_name_wins) {
    // After '?a' the name already matches, so the b of ?ab is left over as plain text and the
    // dummy ab is never used.
    macro("m", "?ab ?a", {"a", "ab"});
    start("m(x,y)");
    EXPECT_EQ(words(), "xb x");
}

TEST_F(stack_test, substitution_inside_words) {
    macro("m", "x?n_y ?n?n", {"n"});
    start("m(7) end_");
    EXPECT_EQ(words(), "x7_y 77 end_");
}

TEST_F(stack_test, unknown_dummy_reads_as_question_mark) {
    // The lone '?' ends the body, so the search for a name reads on into the design text, meets
    // ';' and pushes it again; it must still arrive as a word.
    macro("m", "?x ?", {"a"});
    start("m(1);");
    EXPECT_EQ(words(), ";");
    EXPECT_NE(screen_text().find("Syntax Error 1063: Dummy argument 'x' not recognized.\n"),
              std::string::npos);
    EXPECT_NE(screen_text().find("Syntax Error 1063: Dummy argument '' not recognized.\n"),
              std::string::npos);
}

TEST_F(stack_test, call_without_parentheses) {
    macro("m", "[?a]a", {"a"});
    start("m   x m;");
    // Empty dummies; the blanks after the name are consumed, so the body's
    // last character joins the next name.
    EXPECT_EQ(words(), "t32 t33 ax t32 t33 a ;");
}

TEST_F(stack_test, nested_macros_see_outer_dummies) {
    macro("inner", "?x?y", {"y"});
    macro("outer", "inner(2) ?y", {"x"});
    start("outer(1)");
    EXPECT_EQ(words(), "12");
    // ?y outside inner names no dummy: 1063.
    EXPECT_EQ(run.error_count, 1);
}

TEST_F(stack_test, inner_dummy_hides_outer) {
    macro("inner", "?x", {"x"});
    macro("outer", "inner(i) ?x", {"x"});
    start("outer(o)");
    EXPECT_EQ(words(), "i o");
}

TEST_F(stack_test, fewer_actuals_than_dummies_give_empty_texts) {
    macro("m", "a?p?q?r", {"p", "q", "r"});
    start("m(1)");
    EXPECT_EQ(words(), "a1");
}

TEST_F(stack_test, too_many_actuals) {
    macro("m", "?a", {"a"});
    start("m(1,2)");
    EXPECT_EQ(words(), "1");
    EXPECT_NE(screen_text().find("Only 1\narguments are declared."), std::string::npos);
}

TEST_F(stack_test, macro_without_body) {
    macro("m", nullptr, {"a"});
    start("x m(1) y");
    EXPECT_EQ(words(), "x y");
}

TEST_F(stack_test, argument_texts) {
    // An argument keeps its blanks, quotes and brackets and loses only the escaping backslashes. A
    // non-empty messages entry just means that one error is expected; its number is not compared.
    const struct {
        const char* text;
        strlist args;
        const char* messages;
    } cases[] = {
        {"(a, b)", {"a", " b"}, ""},
        {"()", {""}, ""},
        {"(f(x,y), [1,2], {p,q})", {"f(x,y)", " [1,2]", " {p,q}"}, ""},
        {"('a,b' , `)`)", {"'a,b' ", " `)`"}, ""},
        {"(a\\,b, \\))", {"a,b", " )"}, ""},
        {"(a))", {"a"}, ""},
        {"(x]y)", {"x]y"}, ""},
        {"(open", {"open"}, "1042"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        restart();
        start(c.text);
        std::optional<strlist> args = read_actual_arguments(run, 10);
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(*args, c.args);
        EXPECT_EQ(run.error_count, *c.messages ? 1 : 0);
    }
}

TEST_F(stack_test, no_parenthesis_is_pushed_back) {
    start("  x");
    EXPECT_FALSE(read_actual_arguments(run, 1).has_value());
    EXPECT_EQ(next_char(run), 'x');
}

TEST_F(stack_test, argument_length_limit) {
    std::string text = "(";
    // Four lines of 100 letters and a newline make 404 characters: 324 are kept, 80 dropped, and
    // the message comes once.
    for (int i = 0; i < 4; ++i) text += std::string(100, 'a') + "\n";
    start(text + ")");
    std::optional<strlist> args = read_actual_arguments(run, 1);
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->front().size(), 324u);
    EXPECT_EQ(run.error_count, 1);
    EXPECT_NE(screen_text().find("Actual argument length exceeds 324 chars."), std::string::npos);
}

TEST_F(stack_test, repeated_blocks) {
    const struct {
        source_kind kind;
        const char* text;
        strlist actuals;
        const char* dummy;
        int count;
        const char* chars;
    } cases[] = {
        {source_kind::irp_block, "?s;", {"a", "b", "c"}, "s", 0, "a;b;c;"},
        {source_kind::irpc_block, "?s ", {"ab"}, "s", 0, "a b "},
        {source_kind::repeat_block, "x,", {}, "", 3, "x,x,x,"},
        {source_kind::conditional_block, "if", {}, "", 0, "if"},
        {source_kind::argument_text, "arg", {}, "", 0, "arg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        restart();
        start("!");
        // Put back into the design source, the '!' is read after the block and shows that reading
        // returns to the source below.
        push_back_char(run, run.tok.lookahead);
        strlist dummies;
        if (*c.dummy) dummies.push_back(c.dummy);
        ASSERT_TRUE(push_source(run, c.kind, c.text, c.actuals, dummies, c.count));
        next_char(run);
        EXPECT_EQ(all_chars(), std::string(c.chars) + "!");
    }
}

TEST_F(stack_test, irpc_with_empty_text_pushes_nothing) {
    start("");
    EXPECT_FALSE(push_source(run, source_kind::irpc_block, "x", {""}, {"s"}));
    // The empty design source was popped by the first read, so a source found here could only be
    // the refused block.
    EXPECT_EQ(top_source(run), nullptr);
}

TEST_F(stack_test, repeat_count_zero_is_an_internal_error) {
    start("");
    EXPECT_EXIT(push_source(run, source_kind::repeat_block, "x", {}, {}, 0),
                testing::ExitedWithCode(2), "Internal error");
}

TEST_F(stack_test, module_dummies_and_command_arguments) {
    // The lookahead x was read before the MODULE header gave the dummies.
    start("x ?p ?q", {"1", "2", "3"});
    set_module_dummies(run, {"p", "q"});
    EXPECT_EQ(run.error_count, 1);
    EXPECT_NE(
        screen_text().find("Logical Error 1091: 3 actual arguments specified on command line.\n"),
        std::string::npos);
    EXPECT_EQ(words(), "x 1 2");
    clear_module_dummies(run);
    EXPECT_FALSE(find_dummy(run, "p").has_value());
}

TEST_F(stack_test, module_dummies_twice_is_an_internal_error) {
    start("x");
    set_module_dummies(run, {"p"});
    EXPECT_EXIT(set_module_dummies(run, {"q"}), testing::ExitedWithCode(2), "Internal error");
}

TEST_F(stack_test, macro_calling_itself_ends_with_an_error) {
    // Once at the end of its body (the body is used up before the call is
    // read), once in the middle.
    for (const char* body : {"a m", "m;"}) {
        SCOPED_TRACE(body);
        restart();
        macro("m", body);
        // Each body calls m once, so levels 1 to 128 are pushed and the call for level 129 is the
        // only refusal. Reading then goes on to the final ';'.
        start("m;");
        std::string w = words();
        EXPECT_EQ(run.error_count, 1) << screen_text();
        EXPECT_NE(screen_text().find(
                      "Logical Error 1141: Input sources nested more than 128 deep - macro 'm' "
                      "not read.\n"),
                  std::string::npos);
        EXPECT_EQ(w.back(), ';');
    }
}

TEST_F(stack_test, branching_self_call_ends_at_the_error_limit) {
    // Each call of m calls m twice: the refusals count as errors, and the
    // error limit ends the run long before the 2^128 expansions.
    macro("m", "m;m");
    start("m;");
    // Code 1 is the exit at the error limit; the fatal and internal errors tested here exit with
    // 2.
    EXPECT_EXIT(words(), testing::ExitedWithCode(1), "");
}

TEST_F(stack_test, dummy_standing_for_itself_ends_with_an_error) {
    // The value of a is ?a itself, so each substitution leads to another one level deeper. At
    // level 129 the push is refused, the reference disappears and ';' follows.
    start("x ?a;", {"?a"});
    set_module_dummies(run, {"a"});
    EXPECT_EQ(words(), "x ;");
    EXPECT_EQ(run.error_count, 1);
    EXPECT_NE(screen_text().find("1141"), std::string::npos);
}

TEST_F(stack_test, many_question_marks_do_not_nest) {
    // Each '?' names no dummy and is handed out; the text after it is read
    // again at the same level, so a long row never reaches the limit.
    start(std::string(140, '?') + "\n;");
    EXPECT_EQ(all_chars(), std::string(140, '?') + "\n;");
    EXPECT_EQ(run.error_count, 0);
}

// A minimal INCLUDE for the tests: the string names the file.
void include_directive(morvc_run& r) {
    if (r.tok.directive != directive_id::include) return;
    if (next_token(r) != token_code::string) return;
    // The lookahead is the character after the string. Put back before the push, it is read after
    // the file; next_char then makes the file's first character the lookahead.
    push_back_char(r, r.tok.lookahead);
    push_source(r, source_kind::include_file, r.tok.string);
    next_char(r);
}

TEST_F(stack_test, include_files) {
    char dir_template[] = "/tmp/morvc-stack-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    std::string self = dir + "/self.inc";
    std::string defs = dir + "/defs.inc";
    std::ofstream(self) << "@include '" << self << "' x\n";
    std::ofstream(defs) << "d1 d2\n";
    run.run_directive = include_directive;

    std::FILE* listing = open_listing();
    start("a @include '" + defs + "' b\n");
    EXPECT_EQ(words(), "a d1 d2 b");
    EXPECT_EQ(read_all(listing), "0001 |a @include '" + defs + "' b\n0001 |d1 d2\n");
    std::fclose(listing);
    run.listing.stream = nullptr;

    restart();
    run.run_directive = include_directive;
    start("@include '" + self + "' ;");
    std::string w = words();
    EXPECT_EQ(run.error_count, 1);
    EXPECT_NE(
        screen_text().find("nested more than 128 deep - include file '" + self + "' not read."),
        std::string::npos);
    EXPECT_EQ(w.back(), ';');

    std::remove(self.c_str());
    std::remove(defs.c_str());
    ::rmdir(dir.c_str());
}

TEST_F(stack_test, library_members_end_at_their_length) {
    char dir_template[] = "/tmp/morvc-lib-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    // Two members; the first one's length ends inside its second line.
    std::string body = "frontone text\nmore;\nfronttwo\n";
    // Each entry gives offset and length in bytes. The head takes 11, so the first member begins
    // at 11; its 18 bytes are 14 for the first line and 4 for "more", without the ';'. The second
    // begins at 11 + 20 = 31. The number in the head is where the index begins, 11 + 29 = 40.
    std::string index = "2\nFRONTONE.inc 11 18\nfronttwo.inc 31 9\n";
    char head[12];
    std::snprintf(head, sizeof head, "%10zu\n", 11 + body.size());
    std::ofstream(dir + "/morv4lib.inc") << head << body << index;
    run.stack.lib_path = dir;

    start(" a b");
    push_back_char(run, run.tok.lookahead);
    ASSERT_TRUE(push_source(run, source_kind::library_member, "frontone"));
    next_char(run);
    EXPECT_EQ(words(), "frontone text more a b");

    std::remove((dir + "/morv4lib.inc").c_str());
    ::rmdir(dir.c_str());
}

TEST_F(stack_test, missing_library_member_is_fatal) {
    start("x");
    run.stack.lib_path = "/nonexistent";
    // The statement runs in a child process whose standard error is matched, so the message stream
    // is redirected there and the parent keeps its own.
    EXPECT_EXIT(
        {
            msg_status().message_stream = stderr;
            push_source(run, source_kind::library_member, "no_such_member");
        },
        testing::ExitedWithCode(2), "Fatal Error 0034: Can't open .inc file 'no_such_member.inc'");
}

TEST_F(stack_test, missing_include_is_fatal) {
    start("x");
    EXPECT_EXIT(push_source(run, source_kind::include_file, "/nonexistent/defs.inc"),
                testing::ExitedWithCode(2), "");
}

TEST_F(stack_test, expanded_listing_shows_the_expansion) {
    std::FILE* listing = open_listing(true);
    macro("m", "x+?a", {"a"});
    macro("e", "");
    // While looking for a '(' the call of e consumes the blank before s, so its empty body leaves
    // only one blank in the listed line.
    start("q = m(y);\nr = e s;\n");
    words();
    EXPECT_EQ(read_all(listing), "0001e|q = x+y;\n0002e|r = s;\n");
    std::fclose(listing);
}

TEST_F(stack_test, push_back_is_read_first) {
    start("bc");
    // The b goes back first and the a second, so a is read first, then b, then the unread c.
    push_back_char(run, run.tok.lookahead);
    push_back_char(run, 'a');
    push_back_char(run, 0);
    next_char(run);
    EXPECT_EQ(all_chars(), "abc");
}

}  // namespace
