// fuzz/scrambled_fuzz.cpp: the scrambled-file reader on raw file bytes.
//
// The first byte chooses how the rest is read: bit 0 set, under the
// device-library key with no header (a device file); else as a PLA file
// whose header gives the key (bit 1: kept for a writer's reuse). The
// characters are then read with crypt_getc, crypt_ungetc and the field
// reader in turn.
#include "crypt.h"
#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    if (size == 0) return 0;
    const int mode = data[0];
    std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::run([&] {
        fuzz::file in = fuzz::memory_stream(raw);
        if ((mode & 1) != 0) {
            crypt_set_device_key();
        } else {
            crypt_read_header(in.get(), (mode & 2) != 0 ? 1 : 0);
        }
        static const char* const formats[] = {"%s", "%d", "%5s", "%3d"};
        std::string text;
        int number = 0;
        // Every round takes at least one character, so size + 1 rounds end the file.
        for (std::size_t round = 0; round <= raw.size(); ++round) {
            int c = crypt_getc(in.get());
            if (c == EOF) break;
            if (round % 3 == 0) crypt_ungetc(c, in.get());
            const char* format = formats[round % 4];
            int got = format[std::char_traits<char>::length(format) - 1] == 'd'
                          ? crypt_get_int_str(in.get(), format, number)
                          : crypt_get_int_str(in.get(), format, text);
            if (got == 0) break;
        }
        fuzz::file out = fuzz::null_stream();
        crypt_write_header(out.get(), 1);
        return 0;
    });
    return 0;
}
