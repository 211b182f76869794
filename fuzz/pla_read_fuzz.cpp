// fuzz/pla_read_fuzz.cpp: the support library's PLA reader on PLA text.
//
// The text (cut to 7 bits, the characters a scrambled file holds) is
// scrambled into a PLA file, read for its "#" records and then whole, and
// a record with a cover is written back.
#include "driver.h"
#include "pla.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    std::string plain = fuzz::seven_bit(data, size);
    fuzz::run([&] {
        fuzz::reset_messages();
        fuzz::file in = fuzz::scrambled_stream(plain);
        pla_handle comments = pla_read_comments(in.get(), "fuzz.pla");
        std::rewind(in.get());
        pla_handle p = pla_read(in.get(), "fuzz.pla");
        if (p != nullptr && p->inputs > 0 && p->outputs > 0) {
            fuzz::file out = fuzz::null_stream();
            pla_write(out.get(), *p);
        }
        return 0;
    });
    return 0;
}
