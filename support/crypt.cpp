// support/crypt.cpp: the rotor machine, its streams and the file headers.
#include "crypt.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform.h"
#include "settings.h"

namespace {

// ---- Key normalisation constants ----------------------------------------
// Fixed values of the suite: every program must use the same ones, or the
// files one program writes cannot be read by another.
constexpr char filler = 'k';
constexpr std::int32_t mix_value = 419;       // L
constexpr std::int32_t position_factor = 11;  // a
constexpr std::int32_t position_offset = 5;   // b (below a, so a*i - b >= 0)
constexpr std::int32_t mix_divisor = 3;       // d
constexpr std::int32_t printable_step = 29;   // e

// The published set-up's constants.
constexpr std::int32_t seed_start = 123;
constexpr std::int32_t seed_multiplier = 5;
constexpr std::int32_t seed_modulus = 65521;

// A file's key is the 6-character key piece followed by the 7 header characters, which fills the
// 13 places exactly.
constexpr int key_length = 13;
constexpr int header_length = 7;
constexpr std::size_t key_piece_length = 6;

struct module_state {
    std::optional<std::string> file_key;  // kept by crypt_read_header
    std::vector<char> buffer;             // crypt_printf's work buffer
    std::function<void(int)> bad_input;   // set by crypt_on_bad_input
};

// Built on the first call, so it is ready even when used during another unit's static
// initialisation.
module_state& state() {
    static module_state s;
    return s;
}

// The machine, constant-initialised: read for every character, with no
// guard of its own.
constinit crypt_state the_machine{};

crypt_state& machine() { return the_machine; }

// Plain char is signed on some platforms and unsigned on others. The fixed sign makes a key byte
// such as 0xF0 count as -16 everywhere, so one key gives the same rotors on each.
int signed_byte(char c) { return static_cast<signed char>(c); }

// Signed 32-bit arithmetic with wrap-around, as the published set-up does.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(v); }

// Both rotations expect u in 0 to 31: 17 (10001) becomes 3 (00011) to the left and 24 (11000) to
// the right.
int rotate5_left(int u) { return ((u << 1) | (u >> 4)) & 31; }
int rotate5_right(int u) { return ((u >> 1) | (u << 4)) & 31; }

// One mixing pass from s into t; positions 1 to 12 are written.
void key_mix(const char* s, char* t) {
    // 419 gives selector 2 and mix 3 for position 1. After that both come from the character just
    // made, so each place depends on those before it.
    std::int32_t selector = mix_value % 3;
    std::int32_t mix = mix_value % 32;
    char y[key_length];
    // Works on a copy, because mix_first changes position 1 and s must stay as the caller gave it.
    std::memcpy(y, s, key_length);
    // Carries the last character into position 1, so the chain from left to right also depends on
    // the key's end. With 'k' (107) in both places: (107 + 419) / 3 = 175, 175 % 32 = 15, 15 ^ 107
    // = 100. A result that is a blank or DEL is dropped and position 1 stays.
    auto mix_first = [](char* k) {
        std::int32_t g =
            (((signed_byte(k[12]) + mix_value) / mix_divisor) % 32) ^ signed_byte(k[1]);
        if (g != ' ' && g != 127) k[1] = static_cast<char>(g);
    };
    mix_first(y);
    for (int i = 1; i < key_length; ++i) {
        std::int32_t v = ((signed_byte(y[i]) - 33) % 94) + 33;
        std::int32_t u = ((position_factor * i - position_offset) % 32) & 31;
        if (selector == 0) u = rotate5_left(u);
        else if (selector == 2) u = rotate5_right(u);
        // u and mix are below 32, so only the low five bits change. A printable v can then leave
        // the range 33 to 126 only as 32 or 127, and in both cases v is taken instead.
        std::int32_t w = u ^ v ^ mix;
        if (w == ' ' || w == 127) w = v;
        std::int32_t x = (w & ~31) | rotate5_right(w & 31);
        // For y[1] = 100: u = 6, rotated right to 3; w = 3 ^ 100 ^ 3 = 100; x = 96 | 2 = 98; z =
        // 94 % 94 + 33 = 33. Position 2 then starts with mix 22 and selector 2.
        std::int32_t z = ((x - 33 + printable_step) % 94) + 33;
        t[i] = static_cast<char>(z);
        mix = ((z + mix_value) / mix_divisor) % 32;
        selector = (z + mix_value) % 3;
    }
    mix_first(t);
}

// A blank is refused too, since crypt_key_normalise would turn it into the filler.
const std::string& key_setting(const char* name) {
    const std::string& key = settings_get(name);
    for (char c : key) {
        auto u = static_cast<unsigned char>(c);
        if (u < 33 || u > 126) settings_invalid(name, "must hold printable characters only");
    }
    return key;
}

// The length is fixed because crypt_write_header finds the header part of a kept key right after
// it.
const std::string& key_piece() {
    const std::string& piece = key_setting("key_piece");
    if (piece.size() != key_piece_length) settings_invalid("key_piece", "must be 6 characters");
    return piece;
}

// The transform with the given counters.
int transform(int c, crypt_counters& k) {
    // The end of the file passes through without moving the counters. 240 and 241 replace 26 and
    // 13 in enciphered text, because raw_getc ends at 26 and drops 13.
    if (c == EOF) return EOF;
    c &= 0xFF;
    if (c == 240) c = 26;
    else if (c == 241) c = 13;
    else if (c >= 128) {
        std::fflush(stdout);
        std::fprintf(stderr, "\ngetcrypt: input non-ASCII 0x%02x\n", static_cast<unsigned>(c));
        platform_exit(1);
    }
    const crypt_state& m = machine();
    // The way leads through rotor1, the pairs of rotor3 and back through rotor2, the inverse of
    // rotor1. As rotor3 undoes itself, the same call with the same counters turns enciphered text
    // back into plain text.
    int r =
        m.rotor2[(m.rotor3[(m.rotor1[(c + k.position) & 127] + k.offset) & 127] - k.offset) & 127] -
        k.position;
    r &= 127;
    // The position moves with each character. After 128 of them it restarts and the offset goes up
    // by one, so the pair repeats after 128 * 128 = 16384 characters.
    if (++k.position == 128) {
        k.position = 0;
        if (++k.turnover == 128) k.turnover = 0;
        k.offset = k.turnover;
    }
    if (r == 26) return 240;
    if (r == 13) return 241;
    return r;
}

// One character through the given side's counters, via the working ones.
int through_side(int c, crypt_counters& side) {
    // getcrypt knows only the working counters, so the side's own are lent to it and taken back.
    // Reading and writing thus advance independently, but what work held before is lost.
    crypt_state& m = machine();
    m.work = side;
    int r = getcrypt(c);
    side = m.work;
    return r;
}

// The next raw byte as a DOS text-mode read gave it: CR dropped, ^Z the end.
int raw_getc(std::FILE* stream) {
    int c;
    do c = std::getc(stream);
    while (c == 13);
    // The ^Z goes back so that a further read meets it again and still reports the end.
    if (c == 26) {
        std::ungetc(c, stream);
        return EOF;
    }
    return c;
}

[[noreturn]] void unsupported_format(const char* format) {
    std::fflush(stdout);
    std::fprintf(stderr, "crypt_get_int_str: format string \"%s\" not supported\n", format);
    platform_exit(1);
}

// Parses "%[N]s" or "%[N]d"; the letter and width, or the program ends.
std::size_t field_width(const char* format, char letter) {
    std::size_t len = std::strlen(format);
    if (len < 2 || format[0] != '%' || format[len - 1] != letter) unsupported_format(format);
    // A format without a number, such as "%s", gets the largest width; "%12s" gives 12.
    if (len == 2) return 32764;
    std::size_t n = 0;
    for (std::size_t i = 1; i + 1 < len; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(format[i]))) unsupported_format(format);
        n = n * 10 + static_cast<std::size_t>(format[i] - '0');
        // Capped after each digit, so a long row of digits cannot overflow n.
        if (n > 32764) n = 32764;
    }
    return n;
}

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one field of at most `width` characters; false at the end of the file.
bool read_field(std::FILE* stream, std::size_t width, std::string& field) {
    field.clear();
    int c;
    while ((c = crypt_getc(stream)) != EOF && is_space(c)) {
    }
    if (c == EOF) return false;
    // This character ended the skipping but belongs to the field; it goes back so that the loop
    // below counts it against the width.
    crypt_ungetc(c, stream);
    while (field.size() < width) {
        c = crypt_getc(stream);
        if (c == EOF) break;
        // The blank that ends a field stays in the stream for the next read.
        if (is_space(c)) {
            crypt_ungetc(c, stream);
            break;
        }
        field.push_back(static_cast<char>(c));
    }
    return !field.empty();
}

// Stops at the first character that is no digit, so "12ab" gives 12 and "ab" gives 0. Values out
// of range end at the nearest int; the magnitude may reach INT_MAX + 1 so that the lowest int
// still comes out exactly.
int to_number(const std::string& field) {
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    std::int64_t v = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        v = v * 10 + (field[i] - '0');
        if (v > std::int64_t{INT_MAX} + 1) v = std::int64_t{INT_MAX} + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

const crypt_state& crypt_current() { return machine(); }

// Short keys are filled up and characters past the 13th are ignored. In the first pass a middle
// character reaches the places from its own onward and, through mix_first, position 1; the second
// pass carries it to the others.
std::string crypt_key_normalise(std::string_view key) {
    char w[key_length];
    for (int i = 0; i < key_length; ++i) {
        char c =
            static_cast<std::size_t>(i) < key.size() ? key[static_cast<std::size_t>(i)] : filler;
        w[i] = c == ' ' ? filler : c;
    }
    char r[key_length];
    std::memset(r, ' ', key_length);
    key_mix(w, r);
    // key_mix writes no position 0, so the blank there becomes the filler, and the result begins
    // with it.
    for (char& c : r) {
        if (c == ' ') c = filler;
    }
    std::memcpy(w, r, key_length);
    key_mix(r, w);
    return std::string(w, key_length);
}

// Rebuilds the rotors and resets both sides' counters, so a stream still in progress under the old
// key cannot be continued afterwards.
void crypt_setup(std::string_view key) {
    std::string k =
        crypt_key_normalise(key.substr(0, std::min<std::size_t>(key.size(), key_length)));
    crypt_state& m = machine();
    std::int32_t seed = seed_start;
    for (int i = 0; i < key_length; ++i) seed = wrap(std::int64_t{seed} * signed_byte(k[i]) + i);
    for (int i = 0; i < 128; ++i) {
        // rotor1 starts as the identity and becomes a permutation by swaps alone. In rotor3 a 0
        // marks an entry without a partner.
        m.rotor1[i] = static_cast<std::uint8_t>(i);
        m.rotor2[i] = 0;
        m.rotor3[i] = 0;
    }
    for (int i = 0; i < 128; ++i) {
        seed = wrap(std::int64_t{seed_multiplier} * seed + signed_byte(k[i % key_length]));
        // The seed may be negative, and so may the remainder. The masks below take the low bits,
        // which keeps both indexes in range: -1 & 127 is 127.
        std::int32_t random = seed % seed_modulus;
        int top = 127 - i;
        int ic = (random & 127) % (top + 1);
        std::uint32_t rest = static_cast<std::uint32_t>(random) >> 8;
        std::swap(m.rotor1[top], m.rotor1[ic]);
        // The last entry is always paired by then; top 0 never divides.
        if (m.rotor3[top] != 0 || top == 0) continue;
        // The partner is below top, so no entry is paired with itself. Entries above top already
        // have partners and pairs use two at a time, so a free one is left for the search to find.
        ic = static_cast<int>((rest & 127) % static_cast<std::uint32_t>(top));
        while (m.rotor3[ic] != 0) ic = (ic + 1) % top;
        // With ic 0 this stores 0, the same as the mark for a free entry. That does no harm,
        // because later rounds look only below this top.
        m.rotor3[top] = static_cast<std::uint8_t>(ic);
        m.rotor3[ic] = static_cast<std::uint8_t>(top);
    }
    for (int i = 0; i < 128; ++i) m.rotor2[m.rotor1[i] & 127] = static_cast<std::uint8_t>(i);
    // Both sides start from zero, so text written after a set-up is readable after a set-up with
    // the same key.
    m.work = m.read = m.write = m.before_read = crypt_counters{};
    m.last_raw = EOF;
    m.last_read = EOF;
    m.lines_read = 0;
}

// Null selects the default_key setting, which is checked for printable characters; a key passed in
// is used without that check.
void crypt_set_key(const char* key) {
    if (key != nullptr) {
        crypt_setup(key);
        return;
    }
    crypt_setup(key_setting("default_key"));
}

void crypt_set_device_key() { crypt_setup(key_setting("device_library_key")); }

int getcrypt(int c) { return transform(c, machine().work); }

int crypt_getc(std::FILE* stream) {
    crypt_state& m = machine();
    // Saved before anything moves, so that crypt_ungetc can go back one step.
    m.before_read = m.read;
    int raw = raw_getc(stream);
    m.last_raw = raw;
    // The handler runs before the character reaches transform, which would end the program with
    // its own message. If the handler returns, that still happens.
    if (raw != EOF && raw >= 128 && raw != 240 && raw != 241 && state().bad_input)
        state().bad_input(raw);
    m.last_read = through_side(raw, m.read);
    if (m.last_read == '\n') ++m.lines_read;
    return m.last_read;
}

// The raw byte goes back, not the decoded character, and the counters return with it, so the next
// read decodes it the same way. Only one step is kept: a second call in a row changes nothing.
void crypt_ungetc(int /*c*/, std::FILE* stream) {
    crypt_state& m = machine();
    if (m.last_raw != EOF) std::ungetc(m.last_raw, stream);
    if (m.last_read == '\n') --m.lines_read;
    m.last_raw = EOF;
    m.last_read = EOF;
    m.read = m.before_read;
}

void crypt_on_bad_input(std::function<void(int)> handler) {
    state().bad_input = std::move(handler);
}

void crypt_putc(int c, std::FILE* stream) {
    // A byte that crypt_is_writable refuses ends the program in transform, so text of unknown
    // content needs that check first.
    int r = through_side(c == EOF ? EOF : (c & 0xFF), machine().write);
    if (r != EOF) std::putc(r, stream);
}

void crypt_printf(std::FILE* stream, const char* format, ...) {
    std::vector<char>& buf = state().buffer;
    if (buf.empty()) buf.resize(32764);
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up args; the copy serves the second try when the text did not fit.
    va_copy(again, args);
    int n = std::vsnprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) >= buf.size()) {
        // Longer than the buffer: grow it rather than cut the text.
        buf.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, again);
    }
    va_end(again);
    // n leaves out the closing NUL, and a negative n from a failed format writes nothing.
    for (int i = 0; i < n; ++i)
        crypt_putc(static_cast<unsigned char>(buf[static_cast<std::size_t>(i)]), stream);
}

bool crypt_is_writable(std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 128 && u != 240 && u != 241) return false;
    }
    return true;
}

int crypt_get_int_str(std::FILE* stream, const char* format, std::string& text) {
    std::size_t width = field_width(format, 's');
    return read_field(stream, width, text) ? 1 : 0;
}

// The whole field is consumed even if it is no number: "ab" gives the return value 1 and the
// number 0, while the end of the file gives 0 for both.
int crypt_get_int_str(std::FILE* stream, const char* format, int& number) {
    std::size_t width = field_width(format, 'd');
    std::string field;
    bool got = read_field(stream, width, field);
    number = got ? to_number(field) : 0;
    return got ? 1 : 0;
}

std::string crypt_header_bytes(std::int64_t seconds) {
    // The magnitude as unsigned, so the most negative value is no overflow.
    std::uint64_t t =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // The last seven decimal digits, lowest first, each exclusive-ored with its place: 1234 gives
    // the digits 4321000 and the bytes "4202456".
    std::string bytes(header_length, '\0');
    for (int i = 0; i < header_length; ++i) {
        bytes[static_cast<std::size_t>(i)] =
            static_cast<char>(('0' + static_cast<int>(t % 10)) ^ i);
        t /= 10;
    }
    return bytes;
}

void crypt_read_header(std::FILE* stream, int keep) {
    std::string key = key_piece();
    bool cut = false;
    for (int i = 0; i < header_length; ++i) {
        // Read with plain getc, since the header is not enciphered and yields the key for what
        // follows. A zero character ends the key, but the remaining header bytes are still
        // consumed so that the stream stands at the body.
        int c = std::getc(stream);
        if (c == EOF) break;
        int ch = (c ^ i) & 0xFF;
        if (ch == 0) cut = true;
        if (!cut) key.push_back(static_cast<char>(ch));
    }
    crypt_setup(key);
    if (keep != 0) state().file_key = key;
    else state().file_key.reset();
}

void crypt_write_header(std::FILE* stream, int reuse) {
    module_state& s = state();
    std::string key = key_piece();
    std::string bytes;
    // Only a complete kept key can be reused; one from a cut header is shorter, and the time is
    // taken instead.
    if (reuse != 0 && s.file_key && s.file_key->size() == key_piece_length + header_length) {
        for (int i = 0; i < header_length; ++i)
            bytes.push_back(static_cast<char>(
                (*s.file_key)[key_piece_length + static_cast<std::size_t>(i)] ^ i));
    } else {
        bytes = crypt_header_bytes(platform_now());
    }
    for (int i = 0; i < header_length; ++i) {
        // Undoes the exclusive or, so the key is the one crypt_read_header will derive from these
        // bytes.
        char ch = static_cast<char>(bytes[static_cast<std::size_t>(i)] ^ i);
        key.push_back(ch);
        std::putc(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]), stream);
    }
    // Comes after the header and before the body. It resets the reading side as well, so
    // enciphered input has to be finished by now.
    crypt_setup(key);
    // A kept key serves one header; the next reuse needs another crypt_read_header with keep set.
    s.file_key.reset();
}
