// fuzz/burnrun_jedec_fuzz.cpp: burnrun's JEDEC reader and model builder on
// a JEDEC file's bytes.
//
// The first byte chooses the device the file is read for (from the
// installed device library); the rest is the file, read as burnrun reads
// it (header, every field with the vectors stored) and then built into the
// simulation model.
#include <sstream>
#include <string>

#include "devfile.h"
#include "devsetup.h"
#include "driver.h"
#include "ngetjed.h"
#include "simmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    static const char* const devices[] = {"P16L8", "P16R4", "P20R8", "P22V10", "G22V10"};
    const char* device = devices[size > 0 ? data[0] % 5 : 0];
    const std::string text =
        size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    fuzz::run([&] {
        device_open(device, nullptr);
        sim_model m;
        jedec_reader r;
        r.name = "fuzz.jed";
        std::istringstream in(text);
        jedec_read_header(r, in);
        sim_setup_counts(m, device_record());
        jedec_read(r, m, in, 1);
        build_sim_model(m, device_record());
        free_sim_model(m);
        jedec_release(m);
        device_release();
        return m.run_failed;
    });
    return 0;
}
