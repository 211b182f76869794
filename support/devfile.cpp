// support/devfile.cpp: the device record, opening and releasing a device.
//
// One device record per program. device_open finds the description with the
// library search, descrambles it under the device-library key from its own
// first character (each library member is scrambled on its own) and hands
// the characters to the reader (devfile_read.cpp). "NOPAL", the name of no
// device, is a built-in set-up of 280 plain I/O pins. A description whose
// entries do not fit its device (devfile_check.cpp) is refused like one
// that cannot be read. Every Device File Error names the file and the
// device being opened.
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

// The device being opened, for the messages: its name as asked, the file
// read and, for a library member, the member.
struct device_origin {
    std::string name;
    std::string file;
    std::string member;
};

device_origin& origin() {
    static device_origin o;
    return o;
}

// "  in 'file' (device NAME)", or nothing when no device is being opened.
std::string origin_text() {
    const device_origin& o = origin();
    if (o.file.empty()) return {};
    std::string text = "  in '";
    if (!o.member.empty()) text += o.member + "' of '";
    return text + o.file + "' (device " + o.name + ")";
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
    device_origin& o = origin();
    o.name = std::string(name);
    o.file = found.path;
    o.member = found.member;
    crypt_set_device_key();
    device_desc fresh;
    auto fault = devfile_read([stream] { return crypt_getc(stream); }, found.own_file, fresh);
    if (fault) devfile_report(*fault);
    if (auto entry = devfile_check_entries(fresh)) devfile_report_entry(*entry);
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
    const std::string where = origin_text();
    const std::string what = devfile_fault_text(fault);
    msg_report(msg_device_file, fault.code, " Line: %d  Column: %d%s: %s\n", fault.line,
               fault.column, where.c_str(), what.c_str());
    platform_exit(1);
}

std::string devfile_fault_text(const devfile_fault& fault) {
    switch (fault.code) {
    case 0: return "a quoted text or the block table's B expected";
    case 1: return "title longer than 127 characters";
    case 2: return "end of the file inside a text or before a record";
    case 3: return "device kind not FPLA, PAL or PROM";
    case 4: return "unknown record letter";
    case 5: return "unknown register letter";
    case 6: return "unknown register type letter";
    case 7: return "output source not T, F or O";
    case 8: return "polarity flag not I or N";
    case 9: return "unknown polarity letter";
    case 10: return "enable inversion not I or N";
    case 11: return "unknown enable letter";
    case 12: return "R or N expected";
    case 13: return "forbidden character";
    case 14: return "end of the library file inside the description";
    case 15: return "digit expected";
    case 16: return "unknown array letter";
    case 17: return "A, S or E expected";
    case 18: return "unknown output letter";
    case 19: return "A or S expected";
    case 20: return "load letter not N, T or E";
    case devfile_bad_i_pair: return "I or B expected after the fuse";
    case devfile_bad_count: return "count out of range";
    case 23: return "'.' expected after the F record";
    case 25: return "text longer than 63 characters";
    case 28: return "array's first fuse above its last";
    case 29: return "array's rows do not cover its fuses";
    case 30:
        return "fuse number " + std::to_string(fault.fuse_number.value_or(0)) +
               " is not below the fuse count " + std::to_string(fault.fuse_count);
    case 31: return "text after the last record";
    case 32: return "pin number outside the pins and nodes";
    case 99: return "N expected (pin names)";
    case 100: return "A expected (marked pins)";
    default: return "unreadable description";
    }
}

void devfile_report_family(const std::string& text) {
    const std::string where = origin_text();
    msg_report(msg_device_file, devfile_family_misfit, "%s: %s\n",
               where.empty() ? "" : where.c_str() + 1, text.c_str());
    platform_exit(1);
}

void devfile_report_entry(const devfile_entry_fault& fault) {
    const std::string where = origin_text();
    if (fault.pin == 0) {
        msg_report(msg_device_file, fault.code, " Line: %d%s: %s\n", fault.line, where.c_str(),
                   fault.text.c_str());
    } else {
        msg_report(msg_device_file, fault.code, " Line: %d%s, %s %d: %s\n", fault.line,
                   where.c_str(), fault.node ? "node" : "pin", fault.pin, fault.text.c_str());
    }
    platform_exit(1);
}
