// morv4/cp437.h: characters of the PC code page 437.
//
// The shell's texts (menu files, designs, the box and line characters of
// its windows) are bytes of the PC's code page 437, and stay bytes in rows
// and files. They become Unicode only when drawn, and typed Unicode
// characters become bytes again when read as keys.
#pragma once

#include <string>
#include <string_view>

/// The character the PC showed for `byte` (control codes have glyphs too).
[[nodiscard]] char32_t cp437_to_unicode(unsigned char byte);
/// The byte for a typed character: itself below 128, else its code page
/// 437 byte; -1 when the code page has none.
[[nodiscard]] int cp437_from_unicode(char32_t code);
/// Appends a character (below U+10000) to `out` as UTF-8.
void utf8_append(std::string& out, char32_t code);
/// The text as UTF-8, byte by byte.
[[nodiscard]] std::string cp437_to_utf8(std::string_view bytes);
