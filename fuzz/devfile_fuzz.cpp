// fuzz/devfile_fuzz.cpp: the device-file reader and the entry checks on
// description text.
//
// The text is read as the descrambled characters of a device file of its
// own, or, after a first character '~', of a library member. Characters are
// cut to 7 bits, as the descrambler hands them out.
#include "devfile.h"
#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    bool own_file = true;
    if (size > 0 && data[0] == '~') {
        own_file = false;
        ++data;
        --size;
    }
    std::string text = fuzz::seven_bit(data, size);
    fuzz::run([&] {
        std::size_t pos = 0;
        devfile_source next = [&]() -> int {
            return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF;
        };
        device_desc device;
        std::optional<devfile_fault> fault = devfile_read(next, own_file, device);
        // In the program a fault ends the run with its message.
        if (fault && fuzz::replaying()) devfile_report(*fault);
        if (fault) return 0;
        // A description read whole has its entries checked against it.
        std::optional<devfile_entry_fault> entry = devfile_check_entries(device);
        if (entry && fuzz::replaying()) devfile_report_entry(*entry);
        return 0;
    });
    return 0;
}
