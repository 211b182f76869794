/*
 * Checks file-name splitting and validation, case-folding comparison, word splitting and joining,
 * and the doubling string array. Each test calls the functions directly on literal input and
 * shares no state with the others. Path and name cases run from tables, with the input as the
 * trace so a failure names its row. The limits are probed on both sides: 64 words, 128 joined
 * characters and a capacity that includes the end entry.
 */
#include "strutil.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(fname, parts_split_directory_base_and_extension) {
    // "C:ADDER.X" has no separator, so the drive prefix becomes the directory. In "my.dir/design"
    // the only dot lies in the directory part, so the extension stays empty.
    const struct {
        const char* path;
        const char* dir;
        const char* base;
        const char* ext;
    } cases[] = {
        {"C:\\DESIGN\\ADDER.MRV", "C:\\DESIGN\\", "ADDER", ".MRV"},
        {"ADDER", "", "ADDER", ""},
        {"C:ADDER.X", "C:", "ADDER", ".X"},
        {"DIR/FILE.TT1", "DIR/", "FILE", ".TT1"},
        {"A.B.C", "", "A.B", ".C"},
        {"my.dir/design", "my.dir/", "design", ""},
        {"/abs/path/x.tt1", "/abs/path/", "x", ".tt1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto p = fname_parts(c.path);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->dir, c.dir);
        EXPECT_EQ(p->base, c.base);
        EXPECT_EQ(p->ext, c.ext);
    }
    EXPECT_FALSE(fname_parts(""));
}

TEST(fname, drive_needs_letters_before_the_colon) {
    EXPECT_EQ(fname_drive("C:X"), "C:");
    EXPECT_EQ(fname_drive("1ab:X"), "1ab:");  // the first character is not looked at
    // The '1' stands between the first character and the colon, where only letters are accepted.
    EXPECT_FALSE(fname_drive("a1:X"));
    EXPECT_FALSE(fname_drive("plain"));
}

TEST(fname, valid_when_the_file_system_can_hold_the_name) {
    const std::string longest_component(NAME_MAX, 'n');
    // The component limit applies to the last part alone: "dir/" plus NAME_MAX characters passes,
    // while one more character in a single component fails. Bytes above 127 are accepted, but 0x7f
    // counts as a control character.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"ABCDEFGH.IJK", true},
        {"counter_4bit.mrv", true},
        {"A+B.C", true},
        {"design.v2.mrv", true},
        {"C:\\LONGDIRECTORY\\X.Y", true},
        {"/long/unix/dir/x.y", true},
        {"x y.z", true},
        {"\xc3\xa9.x", true},
        {longest_component, true},
        {"dir/" + longest_component, true},
        {longest_component + "n", false},
        {std::string(PATH_MAX, 'a'), false},
        {"", false},
        {"bad\x01.x", false},
        {"tab\t.x", false},
        {"del\x7f", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fname_valid(c.name), c.valid);
    }
}

TEST(fname, several_dots_split_at_the_last) {
    auto parts = fname_parts("dir/design.v2.mrv");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->dir, "dir/");
    EXPECT_EQ(parts->base, "design.v2");
    EXPECT_EQ(parts->ext, ".mrv");
}

TEST(strcmp_nocase, folds_only_ascii_letters) {
    EXPECT_EQ(strcmp_nocase("Abc", "aBC"), 0);
    // Bytes above 127 are not folded, so these two stay different.
    EXPECT_NE(strcmp_nocase("\x8e", "\x84"), 0);
    EXPECT_LT(strcmp_nocase("abc", "abd"), 0);
    EXPECT_EQ(strncmp_nocase("-ivector", "-IV", 3), 0);
    // The fourth character decides: the first string has ended there while the second has 'e'.
    EXPECT_NE(strncmp_nocase("-iv", "-ivector", 4), 0);
    EXPECT_EQ(strncmp_nocase("x", "y", 0), 0);
    // Bytes above 127 compare as signed bytes, as on the DOS compiler.
    EXPECT_LT(strcmp_nocase("\x80", "a"), 0);
}

TEST(strlist, split_keeps_quoted_words_whole) {
    strlist w = strlist_split("  -reduce bypin \"two words\"  ");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], "-reduce");
    EXPECT_EQ(w[1], "bypin");
    EXPECT_EQ(w[2], "\"two words\"");
    // Without a closing quote the word runs to the end of the text, blank included.
    EXPECT_EQ(strlist_split("'open quote").at(0), "'open quote");
}

TEST(strlist, split_stops_at_64_words) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "w ";
    EXPECT_EQ(strlist_split(text).size(), 64u);
}

TEST(strlist, join_leaves_out_words_past_128_characters) {
    strlist words(40, "abcde");
    auto joined = strlist_join(words);
    ASSERT_TRUE(joined);
    // n words of five letters take 6n - 1 characters: 21 words give 125, and a 22nd would make
    // 131.
    EXPECT_EQ(joined->size(), 125u);
    EXPECT_FALSE(strlist_join({}));
}

TEST(ptr_array, capacity_counts_the_end_entry) {
    ptr_array a;
    ptr_array_init(a, 4);
    ptr_array_add(a, "1");
    ptr_array_add(a, "2");
    ptr_array_add(a, "3");
    EXPECT_EQ(a.capacity, 4);
    // Three items and the end entry fill capacity 4, so the fourth item doubles it.
    ptr_array_add(a, "4");
    EXPECT_EQ(a.capacity, 8);
    ptr_array_add(a, static_cast<const char*>(nullptr));
    EXPECT_EQ(a.items.size(), 4u);
    EXPECT_EQ(ptr_array_copy(a), a.items);
}

TEST(text_next_word, takes_the_character_after_the_word) {
    std::string w;
    std::string_view t = "ab cd";
    std::size_t pos = text_next_word(t, 0, w);
    EXPECT_EQ(w, "ab");
    // The blank at index 2 is consumed with the word, so the next call starts at 'c'.
    EXPECT_EQ(pos, 3u);
    pos = text_next_word(t, pos, w);
    EXPECT_EQ(w, "cd");
    EXPECT_EQ(pos, t.size());
}

}  // namespace
