// morvc/util.cpp: character classes and small text and table helpers.
#include "util.h"

#include <cstring>

// Explicit ranges are used instead of the <cctype> calls, which depend on the locale and are
// undefined for negative values other than EOF. A negative `c` simply fails both ranges.
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_decimal_digit(int c) { return c >= '0' && c <= '9'; }

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

bool is_identifier_start(int c) { return is_letter(c) || c == '_' || c == '~'; }

bool is_identifier_char(int c) { return is_identifier_start(c) || is_decimal_digit(c); }

bool is_line_end(int c) { return c == '\n'; }

bool is_stray_control(int c) { return c >= 1 && c <= 31 && c != '\t' && c != '\n' && c != '\r'; }

std::string number_text(std::uint16_t n) { return std::to_string(n); }

void text_to_upper(std::string& text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
}

void text_to_lower(std::string& text) {
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
}

// Nothing is rejected: 'a' is 97 and gives 10, but 'g' gives 16 and '/' gives -40. Callers must
// check the character first.
int hex_digit_value(int c) {
    if (is_decimal_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 87;
}

std::int32_t decimal_text_value(std::string_view text) {
    if (text.empty()) return -1;
    std::int64_t value = 0;
    for (char ch : text) {
        if (!is_decimal_digit(static_cast<unsigned char>(ch))) return -1;
        value = value * 10 + (ch - '0');
        // Clamping at each digit keeps the next multiplication far inside 64 bits however long the
        // text is. The loop goes on after the clamp, so a later non-digit still gives -1.
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<std::int32_t>(value);
}

// Values outside 0 to 35 are not checked.
char digit_character(int value) {
    if (value < 10) return static_cast<char>('0' + value);
    return static_cast<char>('A' + value - 10);
}

int keyword_lookup(std::string_view text, const char* const* table, int count) {
    int low = 0;
    int high = count - 1;
    // With a count of 0, `high` starts at -1 and the table is not read. For "DELTA" in ALPHA,
    // BETA, DELTA, GAMMA the probes are 1, then 2.
    while (low <= high) {
        int mid = (low + high) / 2;
        int cmp = text.compare(table[mid]);
        if (cmp == 0) return mid;
        if (cmp < 0) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}
