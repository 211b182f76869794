// Tests of the scrambled text files.
#include "crypt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Closing a std::tmpfile stream also deletes the file, so the scope of a handle bounds the life of
// its temporary file.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using temp_file = std::unique_ptr<std::FILE, file_closer>;

// std::tmpfile opens in binary update mode, so one stream can be written, rewound and read back
// with its bytes unchanged.
temp_file make_temp() { return temp_file(std::tmpfile()); }

// The rewind makes the switch from writing to reading valid and lets a stream be dumped more than
// once. `c` is an int so that a byte 0xff stays distinct from EOF.
std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::getc(f)) != EOF) s.push_back(static_cast<char>(c));
    return s;
}

// The rewind is what makes the first read start at byte 0 instead of after the bytes just written.
temp_file file_with(const std::string& bytes) {
    temp_file f = make_temp();
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

// Scrambles `text` under `key` (no header).
std::string scramble(const std::string& key, const std::string& text) {
    temp_file f = make_temp();
    // Setting up the key zeroes the counters, so every call scrambles from the machine's starting
    // position. The key stays in force after the return.
    crypt_setup(key);
    // Without the cast, a signed char would turn the escapes 0xf0 and 0xf1 into negative numbers
    // instead of 240 and 241.
    for (char c : text) crypt_putc(static_cast<unsigned char>(c), f.get());
    return contents(f.get());
}

// Mirrors scramble: the same key set up afresh puts the read side where the write side began. The
// loop ends at EOF, which a raw byte 26 also gives.
std::string descramble(const std::string& key, const std::string& bytes) {
    temp_file f = file_with(bytes);
    crypt_setup(key);
    std::string out;
    int c;
    while ((c = crypt_getc(f.get())) != EOF) out.push_back(static_cast<char>(c));
    return out;
}

// Gives 1610 characters: ten lines of 32, thirty of 33 and a run of 300. That passes twelve
// turnovers, and the run alone is longer than two stretches of 128.
std::string long_text() {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "#$ PINS 3 a:2 b.OE-:3 c+ line " + std::to_string(i) + "\n";
    text += std::string(300, 'x');
    return text;
}

TEST(crypt, rotors_are_a_permutation_its_inverse_and_a_pairing) {
    // The keys cover the empty one, ones shorter than 13 characters, one of exactly 13 and one
    // that is longer.
    for (const char* key : {"", "a", "Vk7rMq0123456", "QuOkTaWiNd", "~~~~~~~~~~~~~~~~"}) {
        SCOPED_TRACE(key);
        crypt_setup(key);
        const crypt_state& m = crypt_current();
        bool seen[128] = {};
        for (int i = 0; i < 128; ++i) {
            // An assertion that stops the test, because the value is used below as an index into
            // `seen` and rotor2.
            ASSERT_LT(m.rotor1[i], 128);
            EXPECT_FALSE(seen[m.rotor1[i]]);
            seen[m.rotor1[i]] = true;
            EXPECT_EQ(m.rotor2[m.rotor1[i]], i);
            EXPECT_EQ(m.rotor3[m.rotor3[i]], i);
            // No entry may be its own partner, so the 128 entries form 64 true pairs.
            EXPECT_NE(m.rotor3[i], i);
        }
    }
}

TEST(crypt, round_trip_across_turnovers_never_writes_13_or_26) {
    std::string text = long_text();
    text += "\xf0\xf1";
    text += '\r';
    text += '\x1a';
    ASSERT_GT(text.size(), 3u * 128u);
    std::string bytes = scramble("Vk7rMq9876543", text);
    ASSERT_EQ(bytes.size(), text.size());
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.find('\x1a'), std::string::npos);
    for (char c : bytes)
        EXPECT_TRUE(static_cast<unsigned char>(c) < 128 || c == '\xf0' || c == '\xf1');
    std::string back = descramble("Vk7rMq9876543", bytes);
    // Plain 13 and 26 come back as their escapes 241 and 240; the escapes
    // themselves come back unchanged.
    std::string want = text.substr(0, text.size() - 2) + "\xf1\xf0";
    EXPECT_EQ(back, want);
    // The two keys differ only in their thirteenth character, so this also shows that the last key
    // place counts.
    EXPECT_NE(descramble("Vk7rMq9876542", bytes), want);
}

TEST(crypt, format_is_stable) {
    // Files written by earlier builds must stay readable: pin the bytes.
    std::string bytes = scramble("Vk7rMq0012345", ".i 4 \n.o 2 \n");
    std::string hex;
    for (char c : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02x", static_cast<unsigned char>(c));
        hex += h;
    }
    // Twelve characters give twelve bytes, 24 hex digits. A change made alike to writing and
    // reading would pass the round-trip tests but fail here.
    EXPECT_EQ(hex, "0e561e2e0b1f3678584d3d43");
}

TEST(crypt, key_normalisation) {
    std::string k = crypt_key_normalise("Vk7rMq0012345");
    ASSERT_EQ(k.size(), 13u);
    EXPECT_EQ(k, crypt_key_normalise("Vk7rMq0012345 and more"));
    EXPECT_NE(k, crypt_key_normalise("Vk7rMq0012346"));
    // The first key character takes no part.
    EXPECT_EQ(k, crypt_key_normalise("Xk7rMq0012345"));
    // A short key is padded with the filler letter; a blank counts as it.
    std::string shrt = crypt_key_normalise("ab");
    EXPECT_EQ(shrt.size(), 13u);
    EXPECT_EQ(shrt, crypt_key_normalise("ab           "));
    EXPECT_EQ(shrt[0], k[0]);
    std::string text = long_text();
    EXPECT_EQ(descramble("ab", scramble("ab", text)), text);
    EXPECT_EQ(scramble("ab", text), scramble("ab    ", text));
}

TEST(crypt, unget_in_the_middle_of_a_file) {
    std::string text = long_text();
    std::string bytes = scramble("Vk7rMqABCDEFG", text);
    temp_file f = file_with(bytes);
    crypt_setup("Vk7rMqABCDEFG");
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = crypt_getc(f.get());
        // 37 shares no factor with 128, so the 44 pushbacks (at 5, 42, 79 and so on) meet the
        // position counter at different values.
        if (i % 37 == 5) {
            crypt_ungetc(c, f.get());
            // Equal only if the pushback restored the counters too; the raw character alone would
            // be descrambled one step further on.
            ASSERT_EQ(crypt_getc(f.get()), c) << "at " << i;
        }
        out.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(crypt_getc(f.get()), EOF);
    EXPECT_EQ(out, text);
}

TEST(crypt, reads_a_file_whose_line_ends_became_cr_lf) {
    std::string text = long_text();
    std::string bytes = scramble("Vk7rMqABCDEFG", text);
    std::string dos;
    for (char c : bytes) {
        // These are scrambled bytes that happen to equal 10, not the line ends of the plain text;
        // a text-mode copy cannot tell the difference.
        if (c == '\n') dos += '\r';
        dos += c;
    }
    dos += '\x1a';
    // Stands after the raw 26 and so must not reach the result.
    dos += "junk";
    EXPECT_EQ(descramble("Vk7rMqABCDEFG", dos), text);
}

TEST(crypt, header_example) {
    // Last seven digits 5846400: characters 0 0 4 6 4 8 5, each XOR its place.
    EXPECT_EQ(crypt_header_bytes(1235846400), "01650=3");
    EXPECT_EQ(crypt_header_bytes(5846400), "01650=3");
    // Times past 2038 and fewer than seven digits.
    EXPECT_EQ(crypt_header_bytes(99995846400LL), "01650=3");
    // The digits from the right are 2 4 0 0 0 0 0, with zeros filling the missing places; '4' XOR
    // 1 is '5' and '0' XOR 2 is '2'.
    EXPECT_EQ(crypt_header_bytes(42), "2523456");
}

// Tests that fix the header time through SOURCE_DATE_EPOCH use this fixture, which puts the
// variable back so that later tests see the environment unchanged.
class crypt_header : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept as a copy, since a later setenv may invalidate the pointer getenv returned.
        if (const char* t = std::getenv("SOURCE_DATE_EPOCH")) saved_ = t;
    }
    void TearDown() override {
        if (saved_) ::setenv("SOURCE_DATE_EPOCH", saved_->c_str(), 1);
        else ::unsetenv("SOURCE_DATE_EPOCH");
    }
    std::optional<std::string> saved_;
    void set_time(const char* t) { ::setenv("SOURCE_DATE_EPOCH", t, 1); }
};

TEST_F(crypt_header, written_from_the_time_and_read_back) {
    set_time("4102444800");  // 2100-01-01
    temp_file f = make_temp();
    crypt_write_header(f.get(), 0);
    crypt_printf(f.get(), "#$ TOOL %s\n%d terms\n", "x", 12);
    std::string bytes = contents(f.get());
    // The last seven digits are 2444800, so the header is "01:7014"; its third character is '8'
    // XOR 2, a colon.
    EXPECT_EQ(bytes.substr(0, 7), crypt_header_bytes(4102444800LL));
    temp_file g = file_with(bytes);
    // Sets up the file's key and leaves the stream at the first scrambled character, so no
    // crypt_setup is needed before the loop.
    crypt_read_header(g.get(), 0);
    std::string out;
    int c;
    while ((c = crypt_getc(g.get())) != EOF) out.push_back(static_cast<char>(c));
    EXPECT_EQ(out, "#$ TOOL x\n12 terms\n");
}

TEST_F(crypt_header, kept_header_is_reused_and_an_unkept_one_is_not) {
    set_time("1235846400");
    temp_file in = make_temp();
    crypt_write_header(in.get(), 0);
    crypt_printf(in.get(), "text\n");
    std::string input = contents(in.get());

    // A second time makes a fresh header differ from the kept one; with the same time the test
    // could not tell them apart.
    set_time("946684800");
    temp_file a = file_with(input);
    temp_file out = make_temp();
    crypt_read_header(a.get(), 1);
    crypt_write_header(out.get(), 1);
    crypt_printf(out.get(), "text\n");
    // Same header, hence same key, and same text: the whole file must match byte for byte.
    EXPECT_EQ(contents(out.get()), input);

    // Reuse with nothing kept (the last read did not keep, or a write
    // already used it) gives a fresh header.
    temp_file b = file_with(input);
    temp_file out2 = make_temp();
    crypt_read_header(b.get(), 0);
    crypt_write_header(out2.get(), 1);
    EXPECT_EQ(contents(out2.get()), crypt_header_bytes(946684800));
    temp_file out3 = make_temp();
    crypt_write_header(out3.get(), 1);
    EXPECT_EQ(contents(out3.get()), crypt_header_bytes(946684800));
}

TEST(crypt, field_reader) {
    auto text_file = [](const std::string& plain) {
        return file_with(scramble("Vk7rMq1111111", plain));
    };
    {
        temp_file f = text_file("   abcdefg h");
        crypt_setup("Vk7rMq1111111");
        std::string s;
        EXPECT_EQ(crypt_get_int_str(f.get(), "%5s", s), 1);
        EXPECT_EQ(s, "abcde");
        // The first read cut "abcdefg" after five characters; this one takes the rest and stops at
        // the blank, short of its limit.
        EXPECT_EQ(crypt_get_int_str(f.get(), "%5s", s), 1);
        EXPECT_EQ(s, "fg");
        EXPECT_EQ(crypt_get_int_str(f.get(), "%s", s), 1);
        EXPECT_EQ(s, "h");
        EXPECT_EQ(crypt_get_int_str(f.get(), "%s", s), 0);
        EXPECT_EQ(s, "");
    }
    {
        temp_file f = text_file(" 12x -7\n\t+40 word 99999999999 \n");
        crypt_setup("Vk7rMq1111111");
        int n = -1;
        EXPECT_EQ(crypt_get_int_str(f.get(), "%d", n), 1);
        // The whole field "12x" is consumed, so the 'x' does not turn up as the next field.
        EXPECT_EQ(n, 12);
        EXPECT_EQ(crypt_get_int_str(f.get(), "%d", n), 1);
        EXPECT_EQ(n, -7);
        EXPECT_EQ(crypt_get_int_str(f.get(), "%d", n), 1);
        EXPECT_EQ(n, 40);
        EXPECT_EQ(crypt_get_int_str(f.get(), "%d", n), 1);
        // "word" has no digits and converts to 0, yet the call returned 1; only the return value
        // tells this from the end of the file.
        EXPECT_EQ(n, 0);
        EXPECT_EQ(crypt_get_int_str(f.get(), "%d", n), 1);
        EXPECT_EQ(n, 2147483647);
        // The line end after the last field is left for the next read.
        EXPECT_EQ(crypt_getc(f.get()), ' ');
        // Only the line end is left: it is skipped as a blank, then the file ends.
        EXPECT_EQ(crypt_get_int_str(f.get(), "%d", n), 0);
        EXPECT_EQ(n, 0);
    }
}

TEST(crypt_death, a_character_outside_ascii_ends_the_program) {
    temp_file f = make_temp();
    crypt_setup("Vk7rMq1111111");
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
    EXPECT_EXIT(crypt_putc(0xE9, f.get()), ::testing::ExitedWithCode(1),
                "\ngetcrypt: input non-ASCII 0xe9\n");
    EXPECT_FALSE(crypt_is_writable("caf\xe9"));
    EXPECT_TRUE(crypt_is_writable("plain text\n\r\x1a\xf0\xf1"));
}

TEST(crypt_death, an_unsupported_field_format_ends_the_program) {
    // Left unscrambled, since these cases turn on the format and not on the file's text.
    temp_file f = file_with("abc");
    std::string s;
    int n = 0;
    EXPECT_EXIT(crypt_get_int_str(f.get(), "%5c", s), ::testing::ExitedWithCode(1),
                "crypt_get_int_str: format string \"%5c\" not supported\n");
    // "%d" is a supported format, but its letter does not fit a string target; the next line is
    // the reverse case.
    EXPECT_EXIT(crypt_get_int_str(f.get(), "%d", s), ::testing::ExitedWithCode(1), "not supported");
    EXPECT_EXIT(crypt_get_int_str(f.get(), "%s", n), ::testing::ExitedWithCode(1), "not supported");
}

TEST(crypt, installed_keys_work) {
    // The installed settings give the default and device keys.
    std::string text = long_text();
    temp_file f = make_temp();
    crypt_set_key(nullptr);
    for (char c : text) crypt_putc(c, f.get());
    temp_file g = file_with(contents(f.get()));
    // Needed again to return the counters to 0 before reading; a null key selects the default key.
    crypt_set_key(nullptr);
    std::string out;
    int c;
    while ((c = crypt_getc(g.get())) != EOF) out.push_back(static_cast<char>(c));
    EXPECT_EQ(out, text);
    // The device key differs from the default key.
    temp_file h = make_temp();
    crypt_set_device_key();
    for (char ch : text) crypt_putc(ch, h.get());
    EXPECT_NE(contents(h.get()), contents(f.get()));
}

}  // namespace
