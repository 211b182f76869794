// support/crypt.h: scrambled text files.
//
// PLA files and the device library are stored as scrambled text: every
// character passes through a 7-bit rotor machine (three rotors of 128
// entries: a permutation, its inverse and a reflector that pairs entries).
// The transform is its own inverse, so reading and writing use the same
// step, each side of the module with its own position and turnover
// counters. A PLA file starts with a 7-byte header made from the time it was
// written; the header and the suite's key piece form the file's key. The
// device library has no header and is read under the device-library key.
//
// The keys are settings of the installation (support/settings.h:
// "key_piece", "device_library_key", "default_key"), read on first use;
// they are never printed.
//
// The rotors and counters are module state, one set per program: one key is
// in force at a time, and setting up a key resets both sides. Before any key
// is set up all rotors are zero.
//
// Files are read and written as binary streams. The scrambled text never
// holds the bytes 13 and 26 (they are written as 241 and 240), so a file
// that passed through a DOS text-mode copy reads the same: the reader drops
// every raw byte 13 (left by a CR LF line end) and takes a raw byte 26 as
// the end of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

/// The three position counters of one side of the machine.
struct crypt_counters {
    int position = 0;  ///< characters since the last turnover, 0 to 127
    int turnover = 0;  ///< number of turnovers, 0 to 127
    int offset = 0;    ///< the turnover counter as the transform applies it
};

/// The machine: rotors and counters (read-only view for inspection).
struct crypt_state {
    std::uint8_t rotor1[128] = {};  ///< a permutation of 0..127
    std::uint8_t rotor2[128] = {};  ///< the inverse of rotor 1
    std::uint8_t rotor3[128] = {};  ///< a pairing: rotor3[rotor3[i]] == i
    crypt_counters work;            ///< used by getcrypt
    crypt_counters read;            ///< the file being read
    crypt_counters write;           ///< the file being written
    crypt_counters before_read;     ///< read side before the last crypt_getc
    int last_raw = EOF;             ///< raw character the last crypt_getc took
    int last_read = EOF;            ///< what the last crypt_getc gave
    int lines_read = 0;             ///< line ends read since the key was set up
};

/// The machine as it stands.
[[nodiscard]] const crypt_state& crypt_current();

/// The key normalisation: 13 characters made from the first 13 of `key`
/// (missing characters and blanks count as the filler letter). The first
/// character of the result is always the filler letter.
[[nodiscard]] std::string crypt_key_normalise(std::string_view key);

/// Builds the rotors from the first 13 characters of `key` (normalised) and
/// sets every counter to 0.
void crypt_setup(std::string_view key);
/// crypt_setup with `key`, or with the default key when `key` is none.
void crypt_set_key(const char* key);
/// crypt_setup with the device-library key.
void crypt_set_device_key();

/// Transforms one character with the working counters and steps them. EOF
/// passes unchanged. 240 and 241 are taken as 26 and 13; any other value of
/// 128 or above is a character the machine cannot carry: the message
/// "\ngetcrypt: input non-ASCII 0x%02x\n" goes to the standard error stream
/// and the program ends with exit code 1.
int getcrypt(int c);

/// Reads one raw character, remembers it and the read-side counters, and
/// returns it descrambled (or EOF).
int crypt_getc(std::FILE* stream);
/// Puts the raw character of the last crypt_getc back on the stream and
/// restores the read-side counters (and the count of lines read). One level
/// only; `c` is not used.
void crypt_ungetc(int c, std::FILE* stream);
/// Called by crypt_getc with a raw byte the machine cannot carry, before
/// the non-ASCII report; a reader sets it to report the byte with its file
/// and line (a handler that returns lets the report and the exit follow).
/// An empty function removes it.
void crypt_on_bad_input(std::function<void(int)> handler);
/// Scrambles one character with the write-side counters and writes it.
/// Characters outside 7-bit ASCII end the program as getcrypt says.
void crypt_putc(int c, std::FILE* stream);
/// Formats and writes every character of the result as crypt_putc would.
[[gnu::format(printf, 2, 3)]] void crypt_printf(std::FILE* stream, const char* format, ...);

/// True when every character of `text` can be written through the machine
/// without ending the program: 7-bit ASCII and the escapes 240 and 241
/// (which read back as themselves). Writers check the texts of a file before
/// they write anything, so a bad character never leaves a cut-off file
/// behind.
[[nodiscard]] bool crypt_is_writable(std::string_view text);

/// Reads one blank-separated field. `format` is "%s", "%Ns" (at most N
/// characters; a longer word is cut and its rest is the next field), "%d"
/// or "%Nd". Blanks before the field are skipped; the blank that ends it is
/// left unread. Text goes to `text`; a number field is converted like atoi
/// (leading sign and digits, 0 without digits, saturating at the 32-bit
/// limits) into `number`. Returns 1 when the field holds at least one
/// character, 0 at the end of the file (the target is then empty or 0). A
/// format other than these, or whose letter does not fit the target, is
/// reported on the standard error stream and the program ends with code 1.
int crypt_get_int_str(std::FILE* stream, const char* format, std::string& text);
int crypt_get_int_str(std::FILE* stream, const char* format, int& number);

/// The 7 raw header bytes of a file written at `seconds`: byte i is the
/// (i+1)-th decimal digit counted from the least significant, XOR i.
[[nodiscard]] std::string crypt_header_bytes(std::int64_t seconds);

/// Reads the 7 header bytes, forms the file key and sets it up. With `keep`
/// nonzero the file key is kept for a following crypt_write_header with
/// reuse; else it is dropped. A header cut short by the end of the file (or
/// holding a zero character) gives a key of the characters before it.
void crypt_read_header(std::FILE* stream, int keep);
/// Writes the 7 header bytes and sets the file key up. With `reuse` the
/// header kept by the last crypt_read_header is written again (the output
/// gets the input's header and key); without it, or when no header was
/// kept, a new header is made from the current time. Drops the kept key.
void crypt_write_header(std::FILE* stream, int reuse);
