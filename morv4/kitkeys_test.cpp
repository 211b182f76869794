/*
 * Checks the decoder that turns terminal bytes into PC key codes and mouse reports, and the scan
 * codes of Alt with a letter. A scripted input plays the terminal, handing over one byte per read
 * and -1 for a pause or the end. Tables pair byte strings with the codes expected, and decode()
 * runs a string until the input ends. Cases for meta mode or the mouse build their own decoder,
 * because decode() sets only the UTF-8 switch and returns only the codes.
 */
#include "kitkeys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Terminal input as the decoder sees it: bytes, with '|' standing for a
// pause longer than the gap between the bytes of one key.
struct scripted_input {
    // Bytes are 0 to 255, so -1 can mark a pause without clashing with one.
    std::deque<int> bytes;
    explicit scripted_input(std::string_view text) {
        // Going through unsigned char keeps a byte such as 0xC3 at 195; as a negative char it
        // would look like a pause or the end. A real '|' cannot be scripted.
        for (unsigned char c : text) bytes.push_back(c == '|' ? -1 : c);
    }
    // For Esc, pause, c: the decoder waits without limit and gets 27, then reads with the gap and
    // gets -1, so it reports Esc. The pause is still queued; the next unlimited wait drops it and
    // returns c.
    int operator()(int timeout_ms) {
        if (bytes.empty()) return -1;
        int b = bytes.front();
        if (b == -1 && timeout_ms < 0) {
            bytes.pop_front();  // a wait without limit sits the pause out
            return (*this)(timeout_ms);
        }
        if (b == -1) return -1;  // the pause outlasts the gap; stays for the next read
        bytes.pop_front();
        return b;
    }
};

std::vector<int> decode(std::string_view text, bool utf8 = true) {
    scripted_input in(text);
    kit_byte_reader read = [&](int t) { return in(t); };
    kit_key_decoder d(utf8);
    std::vector<int> keys;
    // next() waits without limit here, so a pause never ends the loop and -1 means the script is
    // used up. Zeros are kept, which lets a case show input that gives no key.
    for (int k; (k = d.next(read)) != -1;) keys.push_back(k);
    return keys;
}

// Some cases traced: in ESC [ 1 ; 5 H the second parameter 5 gives (5 - 1) & 7 = 4, which is Ctrl,
// so Home becomes -119. ESC [ 21 ~ is function key 21 - 11 = 10. In ESC ESC [ A the first Esc is
// reported alone and the second is held to start the Up sequence.
TEST(kit_key_decoder, turns_terminal_input_into_pc_key_codes) {
    const struct {
        std::string_view input;
        std::vector<int> keys;
    } cases[] = {
        {"a1 ", {'a', '1', ' '}},
        {"\x03\r\t\x7f\x08", {key_ctrl_c, key_enter, key_tab, key_backspace, key_backspace}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {key_up, key_down, key_right, key_left}},
        {"\x1bOA\x1bOH\x1bOF", {key_up, key_home, key_end}},
        {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[H\x1b[F",
         {key_home, key_end, key_home, key_end, key_home, key_end}},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key_insert, key_delete, key_page_up, key_page_down}},
        {"\x1bOP\x1bOS\x1b[11~\x1b[15~\x1b[21~\x1b[24~",
         {key_f1, key_f4, key_f1, key_f5, key_f10, key_f12}},
        {"\x1b[[A\x1b[[E", {key_f1, key_f5}},
        {"\x1b[1;5H\x1b[1;5F\x1b[1;5D\x1b[1;5C",
         {key_ctrl_home, key_ctrl_end, key_ctrl_left, key_ctrl_right}},
        {"\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[1;5B",
         {key_ctrl_page_up, key_ctrl_page_down, key_ctrl_up, key_ctrl_down}},
        {"\x1b[1;3P\x1bO5P\x1b[1;2P\x1b[Z", {key_alt_f1, key_ctrl_f1, key_shift_f1, key_shift_tab}},
        {"\x1b[7^\x1bOd", {key_ctrl_home, key_ctrl_left}},
        // Alt-letter is Esc and the letter at once; after a pause they are
        // two keys. Alt-O alone is a key too.
        {"\x1b"
         "c\x1b"
         "C\x1b|c",
         {-46, -46, key_esc, 'c'}},
        {"\x1bO|x", {-24, 'x'}},
        {"\x1b|\x1b[A", {key_esc, key_up}},
        {"\x1b\x1b[A\x1b.", {key_esc, key_up, key_esc, '.'}},
        {"\x1b"
         "1\x1b"
         "0",
         {key_alt_1, key_alt_1 - 9}},
        // UTF-8 characters become code page bytes; one the page lacks, an
        // unknown sequence and a NUL give no key.
        {"\xc3\xa9\xe2\x94\x80\xe2\x82\xac\x1b[99~", {130, 196, 0, 0}},
        {std::string_view("\0x", 2), {0, 'x'}},
    };
    for (const auto& c : cases) {
        // PrintToString escapes control bytes, so a failing sequence can be read in the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(decode(c.input), c.keys);
    }
}

TEST(kit_key_decoder, takes_bytes_from_128_up_as_they_are_without_utf8) {
    EXPECT_EQ(decode("\x82\xc4", false), (std::vector<int>{0x82, 0xc4}));
}

TEST(kit_key_decoder, takes_alt_with_the_eighth_bit_from_a_terminal_in_meta_mode) {
    // 0xE3 without its eighth bit is 0x63, the letter c, hence -46; the UTF-8 pair C3 A3 decodes
    // to the same 0xE3. 0xB1 becomes 0x31, a digit, so it stays a plain byte.
    const struct {
        const char* name;
        std::string_view input;
        bool utf8, meta;
        std::vector<int> keys;
    } cases[] = {
        {"byte", "\xe3\xf8", false, true, {-46, -45}},
        {"utf8", "\xc3\xa3\xc3\xb8", true, true, {-46, -45}},
        {"no_meta", "\xc3\xa3", true, false, {0}},  // the code page lacks it
        {"no_letter", "\xb1", false, true, {0xb1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_input in(c.input);
        kit_byte_reader read = [&](int t) { return in(t); };
        kit_key_decoder d(c.utf8, kit_key_gap_ms, c.meta);
        std::vector<int> keys;
        for (int k; (k = d.next(read)) != -1;) keys.push_back(k);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(kit_key_decoder, gives_the_terminals_mouse_reports_apart_from_the_keys) {
    using what = kit_mouse_report::what;
    // Reports are kind, button, row, column, while the terminal sends the column first and counts
    // from 1: 10;5 becomes row 4, column 9. In the X10 form '%' is 37, and 37 - 33 gives row 4.
    // Code 35 has the motion bit 32 set, and 64 is the wheel bit.
    const struct {
        const char* name;
        std::string_view input;
        kit_mouse_report report;
    } cases[] = {
        {"sgr_left_press", "\x1b[<0;10;5M", {what::press, 0, 4, 9}},
        {"sgr_right_release", "\x1b[<2;1;1m", {what::release, 2, 0, 0}},
        {"sgr_middle_press", "\x1b[<1;3;4M", {what::press, 1, 3, 2}},
        {"sgr_motion", "\x1b[<35;80;25M", {what::motion, -1, 24, 79}},
        {"sgr_wheel", "\x1b[<64;2;2M", {what::wheel, -1, 1, 1}},
        {"x10_press", "\x1b[M !%", {what::press, 0, 4, 0}},
        {"x10_release", "\x1b[M#!!", {what::release, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input(c.input);
        // The extra key shows that the decoder takes exactly the bytes of the report: one too many
        // would swallow the q, one too few would come out as a stray key.
        input += 'q';
        scripted_input in(input);
        kit_byte_reader read = [&](int t) { return in(t); };
        kit_key_decoder d(true);
        EXPECT_EQ(d.next(read), kit_key_mouse_report);
        EXPECT_EQ(d.mouse(), c.report);
        EXPECT_EQ(d.next(read), 'q');
    }
    // A cut report gives no key.
    EXPECT_EQ(decode("\x1b[<0;10|x"), (std::vector<int>{0, 'x'}));
}

TEST(kit_alt_letter_key, follows_the_keyboard_rows) {
    EXPECT_EQ(kit_alt_letter_key('q'), -16);
    EXPECT_EQ(kit_alt_letter_key('A'), -30);
    EXPECT_EQ(kit_alt_letter_key('m'), -50);
    EXPECT_EQ(kit_alt_letter_key('1'), 0);
    // The round trip over the whole alphabet also proves that no two letters share a scan code.
    for (int c = 'a'; c <= 'z'; ++c) EXPECT_EQ(kit_alt_key_letter(kit_alt_letter_key(c)), c);
    EXPECT_EQ(kit_alt_key_letter(key_f1), 0);
}

}  // namespace
