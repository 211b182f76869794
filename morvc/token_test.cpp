/*
 * Feeds short texts to the scanner and compares the tokens and messages that come back with
 * expected ones. The fixture writes each token held in run.tok as one word, so the scan of a whole
 * text can be compared as a single string. Tests first set up run (radix, operator set, symbols, a
 * directive handler), then hand over the text with start, and after fetching look at run.tok, the
 * error count or the screen text. Separate tests check the order of the name tables, and the last
 * one runs pseudo-random texts through a macro and dummies to show that scanning comes to an end.
 */
#include "token.h"

#include <gtest/gtest.h>

#include "symbol.h"
#include "test_fixture.h"

namespace {

class token_test : public front_test {
protected:
    // The tokens of the whole input, one word each, and the numbers of the
    // messages raised on the way.
    std::string tokens() {
        std::string out;
        // The end token gets no word of its own, so an input that yields no tokens gives an empty
        // string.
        for (token_code code = next_token(run); code != token_code::end_of_input;
             code = next_token(run)) {
            if (!out.empty()) out += ' ';
            out += describe();
        }
        return out;
    }
    // Reads run.tok as the last fetch left it, so it has to be called before the next fetch
    // overwrites the token. The code decides which field holds the value.
    std::string describe() const {
        const token_state& t = run.tok;
        switch (t.code) {
        case token_code::identifier: return "id:" + t.sym->name;
        case token_code::keyword: return std::string("kw:") + keyword_text(t.keyword);
        case token_code::number: return "num:" + std::to_string(t.number.value);
        case token_code::string: return "str:" + t.string;
        // Operators appear by number, so the expected words depend on the numeric operator codes.
        case token_code::op: return "op:" + std::to_string(t.op);
        // A '?' would show a block token that carries no text, which differs from the empty block
        // '{}', written as 'block:'.
        case token_code::block: return "block:" + t.block.value_or("?");
        case token_code::special_constant: return "spec:" + std::to_string(t.special);
        case token_code::dot_extension: return "ext:" + std::to_string(t.extension);
        // Codes without a value print as the enumerator's number: a standard ':' is t44. Inserting
        // or moving a token_code changes these expected words.
        default: return "t" + std::to_string(static_cast<int>(t.code));
        }
    }
};

TEST_F(token_test, token_table) {
    // Some rows need a second look. In radix 2, '1012 1' gives 5 from the digits 101, then the 2
    // is reported and swallowed, so the next token is 1. In radix 16, '0FF' is 255 but 'FF' is an
    // identifier, because a number has to begin with a digit. 4294967295 is the largest 32-bit
    // value; one more is reported and reads as 0.
    const struct {
        const char* text;
        // Selects the alternate operator set: '+' is op 82 with false and op 86 with true, and
        // ':+:' is one operator with true but three tokens with false.
        bool alternate;
        int radix;
        const char* tokens;
        // The numbers of the expected messages in the order they are raised, separated by blanks.
        const char* messages;
    } cases[] = {
        {"^hFF", false, 10, "num:255", ""},
        {"^h FF", false, 10, "num:255", ""},
        {"^Hff ^b101 ^O17 ^d99", false, 10, "num:255 num:5 num:15 num:99", ""},
        {"^x12", false, 10, "num:18", "1008"},
        {"12AB", false, 10, "num:12 id:B", "1009"},
        {"19", false, 8, "num:1", "1082"},
        {"1012 1", false, 2, "num:5 num:1", "1082"},
        {"0FF FF", false, 16, "num:255 id:FF", ""},
        {"4294967295 4294967296", false, 10, "num:4294967295 num:0", "1010"},
        {"'it''s'", false, 10, "str:it str:s", ""},
        {"'it\\'s'", false, 10, "str:it's", ""},
        {"`abc' 'x`", false, 10, "str:abc str:x", ""},
        {"'open", false, 10, "str:open", "1071 1042"},
        {":+:", false, 10, "t44 op:82 t44", ""},
        {":+: :*:", true, 10, "op:88 op:97", ""},
        {"a + b * c / d", true, 10, "id:a op:86 id:b op:87 id:c op:81 id:d", ""},
        {"a + b * c / d", false, 10, "id:a op:82 id:b op:83 id:c op:84 id:d", ""},
        {":+x", true, 10, "id:x", "1072"},
        {"{a{b}c}", false, 10, "block:a{b}c", ""},
        {"{a\\}b} {}", false, 10, "block:a}b block:", ""},
        {"{abc", false, 10, "block:", "1069 1042"},
        {".x. .q. .Q", false, 10, "spec:15 spec:15 ext:15", "1023"},
        {".sv2. .B. .z.", false, 10, "spec:6 spec:0 spec:16", ""},
        {".oe .E .En .clk .ck .l .pin .fb .T", false, 10,
         "ext:1 ext:1 ext:1 ext:8 ext:8 ext:17 ext:21 ext:22 ext:14", ""},
        {".foo .cp", false, 10, "ext:0 ext:0", "1104 1104"},
        {"a..b", false, 10, "id:a t57 id:b", ""},
        {". 1", false, 10, "num:1", "1020"},
        {"a | b", false, 10, "id:a op:86 id:b", "1092"},
        {"! != !$ < << <= > >> >= - ->", false, 10,
         "op:81 op:96 op:97 op:91 op:89 op:92 op:93 op:90 op:94 op:80 t39", ""},
        {"= == := :> : ; , ( ) [ ]", false, 10, "t38 op:95 t35 t45 t44 t40 t41 t30 t31 t32 t33",
         ""},
        {"& # $ + * / %", false, 10, "op:87 op:86 op:88 op:82 op:83 op:84 op:85", ""},
        {"a \"comment\" b \"to the line end\nc", false, 10, "id:a id:b id:c", ""},
        {"end End MODULE equations", false, 10, "kw:END kw:END kw:MODULE kw:EQUATIONS", ""},
        {"Sig SIG", false, 10, "id:Sig id:SIG", ""},
        {"@foo x", false, 10, "id:x", "1021"},
        {"@ x", false, 10, "id:x", "1020"},
        {"?x y", false, 10, "id:y", "1063"},
        {"a \\ b", false, 10, "id:a id:b", "1006"},
        {"a \x80\xff b", false, 10, "id:a id:b", "1006 1006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        restart();
        // Both settings are written for every row, so none depends on what the row before it used.
        run.tok.alternate = c.alternate;
        run.tok.radix = c.radix;
        start(c.text);
        // The scan happens inside tokens(), so the messages can be compared only after this call.
        EXPECT_EQ(tokens(), c.tokens);
        EXPECT_EQ(messages(), c.messages);
    }
}

TEST_F(token_test, message_arguments) {
    // In radix 8 the 9 of '19' is not a digit, which raises the first message.
    run.tok.radix = 8;
    start("19 .q. @what ?dum .bad " + std::string(40, 'i'));
    // The words are not needed; the call drains the input so that the messages reach the screen
    // text.
    tokens();
    std::string out = screen_text();
    EXPECT_NE(out.find("Syntax Error 1082: Digit not in radix 8.\n"), std::string::npos);
    EXPECT_NE(out.find("Syntax Error 1023: Undefined special constant '.Q.'.\n"),
              std::string::npos);
    // Directive, special constant and extension names are shown in upper case, while the dummy
    // name below keeps its spelling.
    EXPECT_NE(out.find("Syntax Error 1021: Undefined compiler directive '@WHAT'.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Syntax Error 1063: Dummy argument 'dum' not recognized.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Syntax Error 1104: Dot extension '.BAD' is not legal in this context.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Syntax Error 1005: Identifier length exceeds 31 characters.\n"),
              std::string::npos);
    // After the end of input no symbol from the last identifier is left in the token.
    EXPECT_EQ(run.tok.sym, nullptr);
}

TEST_F(token_test, long_identifier_keeps_31_characters) {
    start(std::string(40, 'k') + " z");
    EXPECT_EQ(next_token(run), token_code::identifier);
    EXPECT_EQ(run.tok.sym->name, std::string(31, 'k'));
    // The nine characters over the limit are consumed with the name. Otherwise they would come
    // back here as an identifier of their own instead of z.
    EXPECT_EQ(next_token(run), token_code::identifier);
    EXPECT_EQ(run.tok.sym->name, "z");
    EXPECT_EQ(run.error_count, 1);
}

TEST_F(token_test, long_string_keeps_324_characters) {
    std::string text;
    // Three lines of 110 characters plus a newline make 333, nine over the limit. The kept 324 are
    // two whole lines (222) and 102 characters of the third, so newlines count too.
    for (int i = 0; i < 3; ++i) text += std::string(110, 's') + "\n";
    start("'" + text + "'");
    EXPECT_EQ(next_token(run), token_code::string);
    EXPECT_EQ(run.tok.string, text.substr(0, 324));
    // One message for the whole string, not one for each of the nine dropped characters.
    EXPECT_EQ(run.error_count, 1);
    EXPECT_NE(screen_text().find("String length exceeds 324 characters."), std::string::npos);
}

TEST_F(token_test, existing_symbol_wins_over_keyword) {
    // Without this symbol 'end' would scan as the keyword, as the table test shows. Symbol names
    // are compared with their case, so 'END' below still finds the keyword.
    symbol* end = symbol_find_or_create(run, "end");
    start("end END");
    EXPECT_EQ(next_token(run), token_code::identifier);
    EXPECT_EQ(run.tok.sym, end);
    EXPECT_EQ(next_token(run), token_code::keyword);
    EXPECT_TRUE(is_keyword(run, keyword_id::end));
}

TEST_F(token_test, raw_identifiers_are_not_looked_up) {
    start("fresh");
    // This fetch leaves the name in tok.ident and creates no symbol, unlike next_token, whose
    // identifiers carry one in tok.sym.
    EXPECT_EQ(next_expanded_token(run), token_code::raw_identifier);
    EXPECT_EQ(run.tok.ident, "fresh");
    EXPECT_EQ(symbol_lookup(run, "fresh"), nullptr);
}

TEST_F(token_test, directives_go_to_the_handler) {
    // Static so that the handler can reach it without a capture; it is cleared below because it
    // outlives one run of the test.
    static std::string seen;
    seen.clear();
    run.run_directive = [](morvc_run& r) {
        seen += std::string(directive_text(r.tok.directive)) + ";";
    };
    start("a @include @Alternate @STANDARD b");
    // Directives yield no token: the handler finds its id in tok.directive, and scanning goes on
    // behind it when it returns.
    EXPECT_EQ(tokens(), "id:a id:b");
    EXPECT_EQ(seen, "INCLUDE;ALTERNATE;STANDARD;");
}

TEST_F(token_test, unknown_character_in_text_ends_the_input) {
    // A stray backslash or high byte in a macro body reads as the end of
    // the input; in a file it is reported.
    symbol* m = symbol_find_or_create(run, "m");
    m->kind = symbol_kind::macro;
    m->macro_body = "x \\ y";
    start("m z");
    EXPECT_EQ(next_token(run), token_code::identifier);
    EXPECT_EQ(run.tok.sym->name, "x");
    // The backslash in the body reads as the end, but the rest of the body is still waiting. The
    // next fetch skips the blank, reads y and runs on into the file's z, since nothing separates
    // the two.
    EXPECT_EQ(next_token(run), token_code::end_of_input);
    EXPECT_EQ(next_token(run), token_code::identifier);
    EXPECT_EQ(run.tok.sym->name, "yz");  // the blank after the call was consumed
    EXPECT_EQ(run.error_count, 0);
}

TEST_F(token_test, fetch_helpers) {
    start("a ; b c");
    // The helpers work on the current token, so one has to be fetched first.
    next_token(run);
    accept_token(run, token_code::semicolon);  // not current: stays
    EXPECT_EQ(run.tok.code, token_code::identifier);
    skip_to_token(run, token_code::semicolon);
    EXPECT_EQ(run.tok.code, token_code::semicolon);
    // On a match the helper moves on, so b becomes current. The second call finds b instead of
    // ';', reports 1026 and leaves b in place.
    expect_token(run, token_code::semicolon, 1026);
    EXPECT_EQ(run.tok.sym->name, "b");
    expect_token(run, token_code::semicolon, 1026);
    EXPECT_EQ(run.tok.sym->name, "b");
    EXPECT_EQ(run.error_count, 1);
    EXPECT_NE(screen_text().find("Syntax Error 1026: ';' expected.\n"), std::string::npos);
}

TEST_F(token_test, skip_over_the_end_reports_until_the_limit) {
    start("x");
    next_token(run);
    // No semicolon ever comes, so the skip leaves the process with exit code 1. EXPECT_EXIT runs
    // it in a child process, which keeps the test program alive.
    EXPECT_EXIT(skip_to_token(run, token_code::semicolon), testing::ExitedWithCode(1), "");
}

TEST_F(token_test, string_to_number_packs_characters) {
    num32 v;
    string_to_number(run, v, "AB");
    // The first character ends up highest: 'A' is 0x41 and 'B' is 0x42, giving 0x41 * 256 + 0x42.
    EXPECT_EQ(v.value, 0x4142u);
    string_to_number(run, v, "ABCDE");
    // Four characters fill the 32 bits; the fifth is dropped with a message.
    EXPECT_EQ(v.value, 0x41424344u);
    EXPECT_EQ(run.error_count, 1);
    string_to_number(run, v, "\xff");
    // The byte has to be taken as unsigned; sign extension would give 0xFFFFFFFF.
    EXPECT_EQ(v.value, 0xFFu);
}

TEST_F(token_test, reset_restores_radix_and_operators) {
    run.tok.radix = 16;
    run.tok.alternate = true;
    run.tok.block = "x";
    token_reset(run);
    EXPECT_EQ(run.tok.radix, 10);
    EXPECT_FALSE(run.tok.alternate);
    EXPECT_FALSE(run.tok.block.has_value());
}

TEST(token_tables, are_sorted_and_complete) {
    for (int i = 1; i < keyword_count; ++i) {
        // One side is a std::string so that the texts are compared and not the pointers. Strictly
        // less also rules out duplicates.
        EXPECT_LT(std::string(keyword_text(static_cast<keyword_id>(i - 1))),
                  keyword_text(static_cast<keyword_id>(i)));
    }
    for (int i = 1; i < directive_count; ++i) {
        EXPECT_LT(std::string(directive_text(static_cast<directive_id>(i - 1))),
                  directive_text(static_cast<directive_id>(i)));
    }
    for (int i = 1; i < special_constant_count; ++i) {
        EXPECT_LT(std::string(special_constant_text(i - 1)), special_constant_text(i));
    }
    // Spot checks that enumerators and table entries are in step: an entry added to just one of
    // them shifts the names behind it.
    EXPECT_STREQ(keyword_text(keyword_id::xor_factors), "XOR_FACTORS");
    EXPECT_STREQ(keyword_text(keyword_id::test_vectors), "TEST_VECTORS");
    EXPECT_STREQ(directive_text(directive_id::standard), "STANDARD");
    EXPECT_STREQ(directive_text(directive_id::include), "INCLUDE");
    EXPECT_STREQ(special_constant_text(special_x), "X");
}

}  // namespace

namespace {

// Random texts over the characters the scanner treats specially, with a
// macro and dummies in play: every run must end, and the sanitizer build
// checks the memory. The error count is cleared per token so the limit
// never stops a run early.
TEST_F(token_test, random_texts_end_cleanly) {
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the next characters are a and b.
    const std::string alphabet =
        "?{}()[],;:=<>!$+*/|'`\\\"@.^~_ \n\t\x80\x01"
        "abmxyzFH019";
    std::uint32_t seed = 12345;
    auto next_random = [&seed] {
        // The fixed seed and the wrapping 32-bit arithmetic repeat the same texts in each run. The
        // upper bits are returned because the low bits of such a generator have short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    auto random_text = [&](std::size_t n, bool with_m) {
        std::string t;
        while (t.size() < n) {
            char c = alphabet[next_random() % alphabet.size()];
            if (c != 'm' || with_m) t += c;
        }
        return t;
    };
    for (int round = 0; round < 150; ++round) {
        restart();
        symbol* m = symbol_find_or_create(run, "m");
        m->kind = symbol_kind::macro;
        // A body that called m itself twice would expand 2^128 times; a run
        // ends that through the error limit, which this loop keeps off.
        m->macro_body = random_text(40, false);
        m->dummies = {"a", "ab"};
        run.tok.alternate = (round & 1) != 0;
        start("x" + random_text(300, true), {"?a", "m"});
        set_module_dummies(run, {"a", "x"});
        int tokens = 0;
        // An end token alone does not stop the loop, since a stray character in a macro body also
        // reads as one. The input is finished when no source is left either.
        while (next_token(run) != token_code::end_of_input || top_source(run) != nullptr) {
            run.error_count = 0;
            // Turns a scan that does not end into a failure that names its round.
            ASSERT_LT(++tokens, 200000) << "round " << round;
        }
    }
}

}  // namespace
