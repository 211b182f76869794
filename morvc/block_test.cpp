/*
 * Tokenizes short source texts and checks what is left in run.tok.block, the state that the
 * tokenizer and the block functions share. Each block token replaces the text of the one before.
 */
#include "block.h"

#include <gtest/gtest.h>

#include "test_fixture.h"

namespace {

using block_test = front_test;

TEST_F(block_test, blocks_keep_inner_text_and_lines) {
    start("{ a {b\n c} ?x \\{ }after");
    // The source holds one backslash before the third '{', so that brace is kept but not counted:
    // the depth goes 1, 2, 1, 0.
    EXPECT_EQ(next_token(run), token_code::block);
    // A '?' naming no dummy stays in the text for a later expansion.
    EXPECT_EQ(run.tok.block, " a {b\n c} ?x { ");
    EXPECT_EQ(next_token(run), token_code::identifier);
    EXPECT_EQ(run.error_count, 0);
}

TEST_F(block_test, take_and_forget) {
    start("{one} {two}");
    next_token(run);
    std::optional<std::string> text = block_take(run);
    EXPECT_EQ(text, "one");
    EXPECT_FALSE(run.tok.block.has_value());
    next_token(run);
    EXPECT_EQ(run.tok.block, "two");
    block_forget(run);
    EXPECT_FALSE(run.tok.block.has_value());
}

TEST_F(block_test, unterminated_block_is_empty) {
    start("{never closed");
    EXPECT_EQ(next_token(run), token_code::block);
    // The text is empty but present, unlike after a take.
    EXPECT_EQ(run.tok.block, "");
    std::string out = screen_text();
    EXPECT_NE(
        out.find(
            "Syntax Error 1069: A terminating '}' delimiter was not found in the source file.\n"),
        std::string::npos);
    EXPECT_NE(out.find("Logical Error 1042: END expected.\n"), std::string::npos);
}

}  // namespace
