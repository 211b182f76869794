// morvc/util.h: character classes and small text and table helpers that the
// compiler's modules share.
//
// Every class here is plain ASCII. Bytes of 128 and above belong to no class
// (they are neither letters nor blanks), whatever the locale, so a source
// holding them reads the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Space, tab or line end.
[[nodiscard]] bool is_blank(int c);
/// An ASCII letter, '_' or '~'.
[[nodiscard]] bool is_identifier_start(int c);
/// An ASCII letter, digit, '_' or '~' ('.' ends an identifier).
[[nodiscard]] bool is_identifier_char(int c);
/// The line end character '\n'.
[[nodiscard]] bool is_line_end(int c);
/// A control character (1 to 31) other than tab, line end and carriage
/// return; NUL, DEL and space are not stray.
[[nodiscard]] bool is_stray_control(int c);
/// '0' to '9'.
[[nodiscard]] bool is_decimal_digit(int c);
/// 'A' to 'Z' or 'a' to 'z'.
[[nodiscard]] bool is_letter(int c);

/// Decimal text of a 16-bit unsigned number.
[[nodiscard]] std::string number_text(std::uint16_t n);
/// ASCII letters turned to upper (lower) case in place; other bytes stay.
void text_to_upper(std::string& text);
void text_to_lower(std::string& text);
/// '0'-'9' give 0-9, 'A'-'F' 10-15, any other character its code minus 87
/// (so 'a'-'f' give 10-15).
[[nodiscard]] int hex_digit_value(int c);
/// The value of a text of decimal digits; -1 for an empty text or one holding
/// anything else. Values beyond 2^31 - 1 stay at 2^31 - 1.
[[nodiscard]] std::int32_t decimal_text_value(std::string_view text);
/// '0'-'9' for 0-9, 'A'-'Z' for 10-35.
[[nodiscard]] char digit_character(int value);

/// Halving search of `text` in a table sorted by byte order, exact compare;
/// the index, or -1 when absent.
[[nodiscard]] int keyword_lookup(std::string_view text, const char* const* table, int count);
