// morv4/kitkeys.cpp: key codes and the decoder of terminal input.
#include "kitkeys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cp437.h"

namespace {

// Scan codes of the letter keys a to z (the PC keyboard's rows).
constexpr int letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Keys a sequence can name, with their codes plain, with Shift, with Ctrl
// and with Alt.
enum class base { up, down, left, right, home, end, page_up, page_down, insert, del, f };

struct modded {
    int plain, shift, ctrl, alt;
};

constexpr modded cursor_keys[] = {
    {-72, -72, -141, -152},  // up
    {-80, -80, -145, -160},  // down
    {-75, -75, -115, -155},  // left
    {-77, -77, -116, -157},  // right
    {-71, -71, -119, -151},  // home
    {-79, -79, -117, -159},  // end
    {-73, -73, -132, -153},  // page up
    {-81, -81, -118, -161},  // page down
    {-82, -82, -146, -162},  // insert
    {-83, -83, -147, -163},  // delete
};

constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

int pick(const modded& m, int mods) {
    if (mods & mod_ctrl) return m.ctrl;
    if (mods & mod_alt) return m.alt;
    if (mods & mod_shift) return m.shift;
    return m.plain;
}

// Function key n (1 to 12).
int function_key(int n, int mods) {
    if (n >= 1 && n <= 10) return pick({-(58 + n), -(83 + n), -(93 + n), -(103 + n)}, mods);
    if (n == 11) return pick({-133, -135, -137, -139}, mods);
    if (n == 12) return pick({-134, -136, -138, -140}, mods);
    return 0;
}

int key_of(base b, int mods, int n = 0) {
    if (b == base::f) return function_key(n, mods);
    return pick(cursor_keys[static_cast<int>(b)], mods);
}

// The modifier parameter of xterm sequences: 1 + shift 1, alt 2, ctrl 4.
int mods_of(int parameter) { return parameter >= 2 ? (parameter - 1) & 7 : 0; }

// A final letter of a CSI or SS3 sequence (ESC [ A, ESC O P, ...).
int letter_key(int final, int mods) {
    switch (final) {
    case 'A': return key_of(base::up, mods);
    case 'B': return key_of(base::down, mods);
    case 'C': return key_of(base::right, mods);
    case 'D': return key_of(base::left, mods);
    case 'H': return key_of(base::home, mods);
    case 'F': return key_of(base::end, mods);
    case 'P': return function_key(1, mods);
    case 'Q': return function_key(2, mods);
    case 'R': return function_key(3, mods);
    case 'S': return function_key(4, mods);
    // rxvt: Shift with the arrows in CSI, Ctrl with them in SS3.
    case 'a': return key_of(base::up, mods);
    case 'b': return key_of(base::down, mods);
    case 'c': return key_of(base::right, mods);
    case 'd': return key_of(base::left, mods);
    default: return 0;
    }
}

// ESC [ n ~ (and rxvt's n ^ for Ctrl, n $ for Shift, n @ for both).
int tilde_key(int n, int mods) {
    switch (n) {
    case 1:
    case 7: return key_of(base::home, mods);
    case 2: return key_of(base::insert, mods);
    case 3: return key_of(base::del, mods);
    case 4:
    case 8: return key_of(base::end, mods);
    case 5: return key_of(base::page_up, mods);
    case 6: return key_of(base::page_down, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(n - 10, mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(n - 11, mods);
    case 23:
    case 24: return function_key(n - 12, mods);
    default: return 0;
    }
}

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

int kit_alt_letter_key(int letter) {
    if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
    if (letter < 'a' || letter > 'z') return 0;
    return -letter_scan[letter - 'a'];
}

int kit_alt_key_letter(int key) {
    for (int i = 0; i < 26; ++i) {
        if (key == -letter_scan[i]) return 'a' + i;
    }
    return 0;
}

int kit_key_decoder::take(const kit_byte_reader& read, int timeout_ms) {
    if (held_ >= 0) {
        int b = held_;
        held_ = -1;
        return b;
    }
    return read(timeout_ms);
}

int kit_key_decoder::next(const kit_byte_reader& read, int wait_ms) {
    int b = take(read, wait_ms);
    if (b < 0) return -1;
    if (b == 27) return after_escape(read);
    if (b == 127) return key_backspace;  // what most terminals send for it
    if (b >= 128 && utf8_) return utf8_character(read, b);
    if (b >= 128) {
        int alt = eight_bit(b);
        return alt != 0 ? alt : b;
    }
    return b;  // NUL gives 0: no key
}

// Alt with a letter sent as the letter with its eighth bit set; 0 when the
// terminal does not send Alt so or the character is no such letter.
int kit_key_decoder::eight_bit(int code) const {
    if (!meta_ || code < 128 || code > 255) return 0;
    return is_letter(code & 0x7f) ? kit_alt_letter_key(code & 0x7f) : 0;
}

int kit_key_decoder::after_escape(const kit_byte_reader& read) {
    int b = take(read, gap_ms_);
    if (b < 0) return key_esc;
    if (b == '[' || b == 'O') {
        int introducer = b;
        b = take(read, gap_ms_);
        if (b < 0) {
            // A lone Esc [ or Esc O: Alt-O is a key, Alt-[ is not.
            if (introducer == 'O') return kit_alt_letter_key('o');
            held_ = introducer;
            return key_esc;
        }
        if (introducer == '[' && b == 'M') return x10_mouse(read);
        if (introducer == '[' && b == '<') return sgr_mouse(read);
        if (introducer == '[' && b == '[') {
            // Linux console: ESC [ [ A to E are F1 to F5.
            int f = take(read, gap_ms_);
            return f >= 'A' && f <= 'E' ? function_key(f - 'A' + 1, 0) : 0;
        }
        std::vector<int> params;
        std::string digits;
        // Parameters: decimal numbers separated by ';', up to a final byte.
        while ((b >= '0' && b <= '9') || b == ';') {
            if (b == ';') {
                params.push_back(digits.empty() ? 1 : std::stoi(digits));
                digits.clear();
            } else if (digits.size() < 6) {
                digits += static_cast<char>(b);
            }
            b = take(read, gap_ms_);
            if (b < 0) return 0;
        }
        if (!digits.empty()) params.push_back(std::stoi(digits));
        int first = params.empty() ? 1 : params[0];
        if (introducer == 'O') {
            // SS3, sometimes with a modifier digit (ESC O 5 P).
            int mods = params.empty() ? 0 : mods_of(first);
            if (b >= 'a' && b <= 'd') mods |= mod_ctrl;
            return letter_key(b, mods);
        }
        int mods = params.size() >= 2 ? mods_of(params[1]) : 0;
        switch (b) {
        case '~': return tilde_key(first, mods);
        case '^': return tilde_key(first, mods | mod_ctrl);
        case '$': return tilde_key(first, mods | mod_shift);
        case '@': return tilde_key(first, mods | mod_ctrl | mod_shift);
        case 'Z': return key_shift_tab;
        default:
            // ESC [ 1 ; 5 H: the modifier is the second parameter.
            if (b >= 'a' && b <= 'd') mods |= mod_shift;
            return letter_key(b, mods);
        }
    }
    if (is_letter(b)) return kit_alt_letter_key(b);
    if (b >= '1' && b <= '9') return key_alt_1 - (b - '1');
    if (b == '0') return key_alt_1 - 9;
    // Esc and then some other key: the Esc now, the key next time.
    held_ = b;
    return key_esc;
}

// ESC [ M and three bytes: the button code and the column and row, each
// plus 32 (the cells counted from 1).
int kit_key_decoder::x10_mouse(const kit_byte_reader& read) {
    int bytes[3];
    for (int& b : bytes) {
        b = take(read, gap_ms_);
        if (b < 0) return 0;
    }
    return mouse_event(bytes[0] - 32, false, bytes[1] - 33, bytes[2] - 33);
}

// ESC [ < code ; column ; row, then M for a press or m for a release.
int kit_key_decoder::sgr_mouse(const kit_byte_reader& read) {
    int numbers[3] = {0, 0, 0};
    int n = 0;
    for (;;) {
        int b = take(read, gap_ms_);
        if (b < 0) return 0;
        if (b >= '0' && b <= '9') {
            if (numbers[n] < 100000) numbers[n] = numbers[n] * 10 + (b - '0');
        } else if (b == ';' && n < 2) {
            ++n;
        } else if ((b == 'M' || b == 'm') && n == 2) {
            return mouse_event(numbers[0], b == 'm', numbers[1] - 1, numbers[2] - 1);
        } else {
            return 0;
        }
    }
}

int kit_key_decoder::mouse_event(int code, bool release, int col, int row) {
    kit_mouse_report m;
    m.row = std::max(0, row);
    m.col = std::max(0, col);
    if (code & 64) {
        m.kind = kit_mouse_report::what::wheel;
    } else if (code & 32) {
        m.kind = kit_mouse_report::what::motion;
    } else if ((code & 3) == 3) {
        m.kind = kit_mouse_report::what::release;  // the X10 form names no button
    } else {
        m.kind = release ? kit_mouse_report::what::release : kit_mouse_report::what::press;
        m.button = code & 3;
    }
    mouse_ = m;
    return kit_key_mouse_report;
}

int kit_key_decoder::utf8_character(const kit_byte_reader& read, int lead) {
    int more = (lead & 0xE0) == 0xC0   ? 1
               : (lead & 0xF0) == 0xE0 ? 2
               : (lead & 0xF8) == 0xF0 ? 3
                                       : -1;
    if (more < 0) return 0;
    char32_t code = static_cast<char32_t>(lead & (0x3F >> more));
    for (int i = 0; i < more; ++i) {
        int b = take(read, gap_ms_);
        if (b < 0) return 0;
        if ((b & 0xC0) != 0x80) {
            held_ = b;
            return 0;
        }
        code = (code << 6) | static_cast<char32_t>(b & 0x3F);
    }
    if (int alt = eight_bit(static_cast<int>(code))) return alt;
    int byte = cp437_from_unicode(code);
    return byte < 0 ? 0 : byte;
}
