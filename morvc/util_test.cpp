/*
 * Checks the character classes, the digit conversions, the case changes and the keyword search
 * with fixed inputs, mostly at the edges of their ranges. The tests share no data, but the first
 * one changes the process-wide locale and has to set it back before it ends.
 */
#include "util.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(util, character_classes_are_ascii_only) {
    // A locale with more letters must not change the classes.
    std::setlocale(LC_ALL, "C.UTF-8");
    for (int c = 128; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(is_blank(c));
        EXPECT_FALSE(is_identifier_start(c));
        EXPECT_FALSE(is_identifier_char(c));
        EXPECT_FALSE(is_letter(c));
        EXPECT_FALSE(is_decimal_digit(c));
        EXPECT_FALSE(is_stray_control(c));
    }
    // Tests that run later in the same process would otherwise inherit the changed locale.
    std::setlocale(LC_ALL, "C");
}

TEST(util, character_classes) {
    EXPECT_TRUE(is_identifier_start('_'));
    EXPECT_TRUE(is_identifier_start('~'));
    EXPECT_TRUE(is_identifier_start('q'));
    EXPECT_FALSE(is_identifier_start('1'));
    EXPECT_TRUE(is_identifier_char('1'));
    EXPECT_FALSE(is_identifier_char('.'));
    EXPECT_TRUE(is_blank('\t'));
    EXPECT_TRUE(is_blank('\n'));
    EXPECT_FALSE(is_blank('\r'));
    // These values sit just outside the stray range or are its three exceptions: tab, line end and
    // carriage return.
    for (int c : {0, 9, 10, 13, 32, 127}) EXPECT_FALSE(is_stray_control(c)) << c;
    for (int c : {1, 8, 12, 27, 31}) EXPECT_TRUE(is_stray_control(c)) << c;
}

TEST(util, digits_and_numbers) {
    EXPECT_EQ(hex_digit_value('7'), 7);
    EXPECT_EQ(hex_digit_value('F'), 15);
    EXPECT_EQ(hex_digit_value('a'), 10);
    EXPECT_EQ(hex_digit_value('f'), 15);
    EXPECT_EQ(decimal_text_value("1234"), 1234);
    EXPECT_EQ(decimal_text_value(""), -1);
    EXPECT_EQ(decimal_text_value("12a"), -1);
    EXPECT_EQ(decimal_text_value("99999999999999"), INT32_MAX);
    EXPECT_EQ(digit_character(9), '9');
    EXPECT_EQ(digit_character(10), 'A');
    EXPECT_EQ(digit_character(35), 'Z');
    EXPECT_EQ(number_text(65535), "65535");
}

TEST(util, case_and_lookup) {
    std::string t = "Sig_1~x";
    text_to_upper(t);
    EXPECT_EQ(t, "SIG_1~X");
    // Lowering does not bring back the original "Sig_1~x", since the mixed case was lost in the
    // first call.
    text_to_lower(t);
    EXPECT_EQ(t, "sig_1~x");
    const char* const table[] = {"ALPHA", "BETA", "DELTA", "GAMMA"};
    EXPECT_EQ(keyword_lookup("ALPHA", table, 4), 0);
    EXPECT_EQ(keyword_lookup("GAMMA", table, 4), 3);
    EXPECT_EQ(keyword_lookup("DELTA", table, 4), 2);
    // Lower-case letters sort after upper-case ones, so this search runs off the upper end of the
    // table. "CHI" below ends between BETA and DELTA instead.
    EXPECT_EQ(keyword_lookup("delta", table, 4), -1);
    EXPECT_EQ(keyword_lookup("CHI", table, 4), -1);
    EXPECT_EQ(keyword_lookup("X", table, 0), -1);
}

}  // namespace
