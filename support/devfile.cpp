// support/devfile.cpp: the device record, opening and releasing a device.
//
// One device record per program. device_open finds the description with the
// library search, descrambles it under the device-library key from its own
// first character (each library member is scrambled on its own) and hands
// the characters to the reader (devfile_read.cpp). "NOPAL", the name of no
// device, is a built-in set-up of 280 plain I/O pins.
#include "devfile.h"

#include "crypt.h"
#include "devfile_int.h"
#include "msg.h"
#include "platform.h"

namespace {

device_desc& record() {
    static device_desc d;
    return d;
}

void nopal_setup(device_desc& d) {
    d.title = "NOPAL";
    d.short_name.clear();
    d.format = 0;
    d.kind = device_PAL;
    d.fuse_count = 0;
    d.array_count = 0;
    d.arrays.clear();
    d.attributes = 0;
    d.pin_count = 280;
    d.node_count = 0;
    d.third_count = 0;
    d.pins.assign(280, device_pin{});
    for (device_pin& p : d.pins) {
        p.kind = pin_P;
        p.output.term_code = term_PXOR;
        p.output.reg.reg_class = reg_P;
        p.output.reg.type_code = 0;
        p.output.polarity.polarity_class = polarity_A;
    }
    d.strings[0].reset();
    d.strings[1].reset();
    // String 3 and the block table stay as they are: none unless a device
    // read before was not released.
}

}  // namespace

const device_desc& device_record() { return record(); }

int device_open(std::string_view name, const char* search_path) {
    if (name == "NOPAL") {
        nopal_setup(record());
        return 0;
    }
    if (device_locate("morv4pld", name, ".dev", search_path) != 0) return 1;
    const device_found& found = device_search_result();
    std::FILE* stream = found.stream;
    crypt_set_device_key();
    device_desc fresh;
    auto fault = devfile_read([stream] { return crypt_getc(stream); }, found.own_file, fresh);
    if (fault) devfile_report(*fault);
    record() = std::move(fresh);
    devfile_search_state().stream = nullptr;
    if (std::fclose(stream) != 0) msg_report(msg_internal, 33, "DV0\n");
    return 0;
}

void device_release() {
    // Every table goes with its owner's storage; the counts go back to 0 so
    // nothing in the record points at what was released.
    device_desc& d = record();
    d.arrays.clear();
    d.arrays.shrink_to_fit();
    d.array_count = 0;
    d.pins.clear();
    d.pins.shrink_to_fit();
    d.pin_count = d.node_count = d.third_count = 0;
    d.blocks.clear();
    d.blocks.shrink_to_fit();
    d.block_count = 0;
    for (auto& s : d.strings) s.reset();
}

std::int16_t int_power(std::int16_t base, std::int16_t exponent) {
    std::int16_t r = 1;
    for (int i = 0; i < exponent; ++i) r = static_cast<std::int16_t>(r * base);
    return r;
}

void devfile_report(const devfile_fault& fault) {
    if (fault.kind == devfile_fault::what::obsolete_format) {
        msg_report(msg_fatal, 36, "Obsolete device file format, unable to continue.\n");
        platform_exit(2);  // not reached: the fatal message ends the program
    }
    if (fault.fuse_number)
        msg_report(msg_plain, 0, "fusenbr=%ld, ", static_cast<long>(*fault.fuse_number));
    msg_report(msg_device_file, fault.code, " Line: %d  Column: %d\n", fault.line, fault.column);
    platform_exit(1);
}
