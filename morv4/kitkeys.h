// morv4/kitkeys.h: key codes and the decoder of terminal input.
//
// Every screen of the shell sees keys as the PC keyboard gave them: a
// character key is its code (1 to 255, PC code page 437), an extended key
// is its scan code negated (Left -75, F1 -59, Ctrl-Home -119). The decoder
// turns what a terminal sends into those codes: escape sequences of the
// common terminals (xterm, tmux and screen, the Linux console, rxvt),
// UTF-8 characters, and Alt-letter, which a terminal sends as Esc and the
// letter within the Esc window, or as the letter with its eighth bit set
// (a terminal in meta mode); an Esc followed by a letter only after a
// longer pause is the Esc key and then the letter. The mouse reports of a
// terminal (X10 and SGR forms) come out as reports, not keys. In raw mode
// Ctrl-C is the key 3, not a signal.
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
    // The shell's own codes: a marker (carries a number, every screen
    // ignores it), a mouse event waiting in the key queue, and the mouse's
    // buttons.
    key_marker = -500,
    key_mouse_event = -501,
    key_mouse_left = -502,
    key_mouse_middle = -503,  ///< the middle button, or both buttons
    key_mouse_right = -504,
    key_mouse_left_double = -505,
    key_mouse_right_double = -506,
    key_mouse_both_double = -507,
};

/// What the decoder gives for a mouse report of the terminal (never a key
/// code: the kit takes it, see kit_key_decoder::mouse).
inline constexpr int kit_key_mouse_report = -1000;

/// One mouse report: a button going down or up, or the pointer moving.
struct kit_mouse_report {
    enum class what { press, release, motion, wheel };
    what kind = what::motion;
    /// 0 left, 1 middle, 2 right; -1 with a release that names no button
    /// (every button is up).
    int button = -1;
    int row = 0, col = 0;  ///< the cell, from 0
    bool operator==(const kit_mouse_report&) const = default;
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

/// How long the bytes of one key may lie apart unless ESCDELAY says
/// otherwise: an Esc with the next byte within this time is the start of a
/// sequence or Alt with a key. Long enough for a slow link.
inline constexpr int kit_key_gap_ms = 300;

/// Turns terminal bytes into key codes. Holds the byte that followed a lone
/// Esc, which starts the next key.
class kit_key_decoder {
public:
    /// `utf8`: input bytes from 128 up are UTF-8 (else code page bytes).
    /// `gap_ms`: the Esc window. `meta`: the terminal sends Alt with a
    /// letter as the letter with its eighth bit set (as a UTF-8 character
    /// with `utf8`), so such a character is that Alt-letter.
    explicit kit_key_decoder(bool utf8, int gap_ms = kit_key_gap_ms, bool meta = false)
        : utf8_(utf8), meta_(meta), gap_ms_(gap_ms) {}
    /// The next key; 0 for input that gives no key (an unknown sequence, a
    /// character the code page lacks, a NUL); kit_key_mouse_report for a
    /// mouse report (then mouse() tells it); -1 when no input came within
    /// `wait_ms` (negative: as long as it takes) or the input has ended.
    int next(const kit_byte_reader& read, int wait_ms = -1);
    /// The mouse report last given.
    [[nodiscard]] const kit_mouse_report& mouse() const { return mouse_; }
    /// True while a byte read after a lone Esc waits to start the next key.
    [[nodiscard]] bool holding() const { return held_ >= 0; }

private:
    int take(const kit_byte_reader& read, int timeout_ms);
    int after_escape(const kit_byte_reader& read);
    int x10_mouse(const kit_byte_reader& read);
    int sgr_mouse(const kit_byte_reader& read);
    int mouse_event(int code, bool release, int col, int row);
    int utf8_character(const kit_byte_reader& read, int lead);
    int eight_bit(int code) const;
    bool utf8_;
    bool meta_;
    int gap_ms_;
    int held_ = -1;
    kit_mouse_report mouse_;
};
