/*
 * Checks that quoted messages survive the shell's own string reader, and that mkmenu_write()
 * replaces old rows, keeps other sections and rejects a source lacking a header.
 */
#include "mkmenu.h"

#include <gtest/gtest.h>

#include <sstream>

#include "msgtab.h"
#include "sget.h"

namespace {

TEST(mkmenu_quote, gives_rows_the_shells_reader_reads_back_unchanged) {
    // Runs over the real generic messages, so a new text that cannot be quoted fails here with its
    // number.
    for (int n = 0; n < generic_message_count; ++n) {
        std::string text = builtin_generic_message(n);
        auto row = mkmenu_quote(text);
        ASSERT_TRUE(row) << n;
        std::string back;
        sget_string(*row, 0, back);
        EXPECT_EQ(back, text) << n;
    }
    EXPECT_EQ(mkmenu_quote("a \"b\"\n\tc"), "\"a \\\"b\\\"\\n\\tc\"");
    EXPECT_FALSE(mkmenu_quote("C:\\morv"));
}

TEST(mkmenu_write, fills_the_message_sections_and_drops_what_the_source_had_there) {
    std::istringstream source("*Version\n4\n*GenericMsg\n\"old\"\n*ErrorMsg\n*Welcome\nHi\n");
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(mkmenu_write(source, out, error)) << error;
    std::string text = out.str();
    EXPECT_TRUE(text.starts_with("*Version\n4\n*GenericMsg\n\"Press any key to continue\"\n"));
    EXPECT_EQ(text.find("\"old\""), std::string::npos);
    // The last error message must be followed directly by the next header, which shows that
    // skipping ended there.
    EXPECT_NE(text.find("\"Couldn't install interrupt handler for %s.\"\n*Welcome\nHi\n"),
              std::string::npos);

    // Only *ErrorMsg is missing, so the error must name that section.
    std::istringstream lacking("*Version\n4\n*GenericMsg\n");
    std::ostringstream ignored;
    EXPECT_FALSE(mkmenu_write(lacking, ignored, error));
    EXPECT_EQ(error, "the source has no section *ErrorMsg");
}

}  // namespace
