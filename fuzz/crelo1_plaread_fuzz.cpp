// fuzz/crelo1_plaread_fuzz.cpp: the minimiser's PLA reader on PLA text.
//
// A first character '0' to '3' chooses the sets the reader must complete
// (bit 0 the DC-set, bit 1 the OFF-set) and is not part of the text; without
// one neither is computed. The text (cut to 7 bits) is scrambled into a
// PLA file and read as crelo1 reads its input, and a PLA that was read is
// written out as crelo1 writes its result.
#include "crelo1.h"
#include "cube.h"
#include "driver.h"
#include "options.h"
#include "plaread.h"
#include "plawrite.h"

#include "crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    static const minimiser_options defaults = crelo1_options();
    int needs = 0;
    if (size > 0 && data[0] >= '0' && data[0] <= '3') {
        needs = data[0] - '0';
        ++data;
        --size;
    }
    std::string plain = fuzz::seven_bit(data, size);
    fuzz::run([&] {
        fuzz::reset_messages();
        crelo1_options() = defaults;
        cube_desc_release();
        cube_desc_state().var_size.clear();
        fuzz::file in = fuzz::scrambled_stream(plain);
        crypt_read_header(in.get(), 0);
        fuzz::file out = fuzz::null_stream();
        const pla_sink sink{out.get(), true};
        minimiser_pla_ptr pla;
        int read = read_minimiser_pla(in.get(), sink, (needs & 1) != 0, (needs & 2) != 0,
                                      output_f | output_d, pla);
        if (read > 0) write_pla(sink, nullptr, *pla, output_f);
        return 0;
    });
    return 0;
}
