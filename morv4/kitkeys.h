// morv4/kitkeys.h: key codes and the decoder of terminal input.
//
// Every screen of the shell sees keys as the PC keyboard gave them: a
// character key is its code (1 to 255, PC code page 437), an extended key
// is its scan code negated (Left -75, F1 -59, Ctrl-Home -119). The decoder
// turns what a terminal sends into those codes: escape sequences of the
// common terminals (xterm, tmux and screen, the Linux console, rxvt),
// UTF-8 characters, and Alt-letter, which a terminal sends as Esc and the
// letter at once; an Esc followed by a letter only after a pause is the Esc
// key and then the letter. In raw mode Ctrl-C is the key 3, not a signal.
#pragma once

#include <functional>

/// Key codes the shell's Parts name. Values are the PC's and appear in key
/// recordings, so they cannot change.
enum kit_key : int {
    key_none = 0,
    key_ctrl_b = 2,
    key_ctrl_c = 3,
    key_ctrl_d = 4,
    key_backspace = 8,
    key_tab = 9,
    key_ctrl_l = 12,
    key_enter = 13,
    key_ctrl_n = 14,
    key_ctrl_r = 18,
    key_esc = 27,
    key_space = 32,
    key_shift_tab = -15,
    key_f1 = -59,
    key_f2 = -60,
    key_f3 = -61,
    key_f4 = -62,
    key_f5 = -63,
    key_f6 = -64,
    key_f7 = -65,
    key_f8 = -66,
    key_f9 = -67,
    key_f10 = -68,
    key_home = -71,
    key_up = -72,
    key_page_up = -73,
    key_left = -75,
    key_right = -77,
    key_end = -79,
    key_down = -80,
    key_page_down = -81,
    key_insert = -82,
    key_delete = -83,
    key_shift_f1 = -84,
    key_ctrl_f1 = -94,
    key_alt_f1 = -104,
    key_ctrl_left = -115,
    key_ctrl_right = -116,
    key_ctrl_end = -117,
    key_ctrl_page_down = -118,
    key_ctrl_home = -119,
    key_alt_1 = -120,
    key_ctrl_page_up = -132,
    key_f11 = -133,
    key_f12 = -134,
    key_ctrl_up = -141,
    key_ctrl_down = -145,
    // The shell's own codes for the mouse's buttons.
    key_mouse_left = -502,
    key_mouse_middle = -503,
    key_mouse_right = -504,
};

/// Alt with a letter (either case): the negated scan code of the letter's
/// key; 0 for anything that is not a letter.
[[nodiscard]] int kit_alt_letter_key(int letter);
/// The letter of an Alt-letter code, in lower case; 0 for any other code.
[[nodiscard]] int kit_alt_key_letter(int key);

/// One byte of terminal input: the byte, or -1 when none came within
/// `timeout_ms` milliseconds (a negative timeout waits as long as it takes;
/// -1 then means the input has ended).
using kit_byte_reader = std::function<int(int timeout_ms)>;

/// How long the bytes of one key may lie apart: an Esc with the next byte
/// within this time is the start of a sequence or Alt with a key.
inline constexpr int kit_key_gap_ms = 60;

/// Turns terminal bytes into key codes. Holds the byte that followed a lone
/// Esc, which starts the next key.
class kit_key_decoder {
public:
    /// `utf8`: input bytes from 128 up are UTF-8 (else code page bytes).
    explicit kit_key_decoder(bool utf8) : utf8_(utf8) {}
    /// The next key; 0 for input that gives no key (an unknown sequence, a
    /// character the code page lacks, a NUL); -1 when the input has ended.
    int next(const kit_byte_reader& read);

private:
    int take(const kit_byte_reader& read, int timeout_ms);
    int after_escape(const kit_byte_reader& read);
    int utf8_character(const kit_byte_reader& read, int lead);
    bool utf8_;
    int held_ = -1;
};
