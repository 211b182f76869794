// burnmap/promfile.cpp: the PROM data files, from the PROM word table:
// Motorola S-records (format 82, and 87 with 24-bit addresses past
// 0xFFFF) and Intel hex records (format 83, and 88 with extended segment
// address records). Records hold 32 data bytes; a word of more than 8
// bits takes two bytes in formats 87 (high byte first) and 88 (low byte
// first). Line ends are CR LF, as a DOS text file has them.
#include <cstdint>
#include <cstdio>

#include "msg.h"
#include "outfuse.h"
#include "run.h"
#include "steps.h"

namespace {

constexpr int record_bytes = 32;
constexpr int segment_records = 32;  // Intel hex 88: records per segment
constexpr unsigned segment_step = 0x40;

// Every character of the file; a byte goes out as two upper-case hex
// digits and is added to the record sum.
class hex_output {
public:
    explicit hex_output(std::FILE* file) : file_(file) {}

    void put(char c) {
        if (std::fputc(static_cast<unsigned char>(c), file_) == EOF) {
            msg_report(msg_fatal, 5083, "EOF found when writing %c to JEDEC Hex file\n", c);
        }
    }
    void put(const char* text) {
        while (*text != '\0') put(*text++);
    }
    void line_end() { put("\r\n"); }
    void byte(unsigned value) {
        static constexpr char digits[] = "0123456789ABCDEF";
        value &= 0xFFu;
        put(digits[value >> 4]);
        put(digits[value & 0xFu]);
        sum += value;
    }

    unsigned sum = 0;  ///< the bytes of the current record

private:
    std::FILE* file_;
};

// The bytes of the word table in address order: one per word, or two for
// a word of more than 8 bits in a format that takes them.
struct word_bytes {
    const prom_table& table;
    bool wide;
    bool high_first;

    [[nodiscard]] int addresses() const {
        return table.bits.empty() ? 0 : static_cast<int>(table.bits[0].size()) * 32;
    }
    [[nodiscard]] long count() const { return static_cast<long>(addresses()) * (wide ? 2 : 1); }
    [[nodiscard]] unsigned at(long k) const {
        const int address = static_cast<int>(wide ? k / 2 : k);
        unsigned word = 0;
        for (int b = 0; b < table.width; ++b) word |= (table.get(b, address) ? 1u : 0u) << b;
        if (!wide) return word & 0xFFu;
        const bool high = (k % 2 == 0) == high_first;
        return high ? word >> 8 & 0xFFu : word & 0xFFu;
    }
};

word_bytes bytes_of(const burnmap_run& run, bool high_first) {
    const int format = run.options.format_code;
    const bool wide_format = format == load_srec24 || format == load_intel16;
    return {run.prom, wide_format && run.prom.width > 8, high_first};
}

// The data in records of 32 bytes, a last one filled with zero bytes:
// `begin(at)` starts the record of byte `at`, `end()` closes one.
template <class Begin, class End>
void records(hex_output& out, const word_bytes& data, Begin begin, End end) {
    const long total = data.count();
    for (long at = 0; at < total || at % record_bytes != 0; ++at) {
        if (at % record_bytes == 0) {
            out.sum = 0;
            begin(at);
        }
        out.byte(at < total ? data.at(at) : 0u);
        if ((at + 1) % record_bytes == 0) end();
    }
}

}  // namespace

void srec_write(burnmap_run& run, std::FILE* file) {
    hex_output out(file);
    const bool long_addresses = run.options.format_code == load_srec24;
    auto begin = [&](long address) {
        if (long_addresses && address > 0xFFFF) {
            out.put("S2");
            out.byte(0x24);
            out.byte(static_cast<unsigned>(address >> 16));
        } else {
            out.put("S1");
            out.byte(0x23);
        }
        out.byte(static_cast<unsigned>(address >> 8));
        out.byte(static_cast<unsigned>(address));
    };
    auto end = [&] {
        out.byte(0xFFu - (out.sum & 0xFFu));
        out.line_end();
    };
    records(out, bytes_of(run, true), begin, end);
    out.put("S9030000FC");
    out.line_end();
}

void intelhex_write(burnmap_run& run, std::FILE* file) {
    hex_output out(file);
    const bool segments = run.options.format_code == load_intel16;
    auto checksum = [&] {
        out.byte((0x100u - (out.sum & 0xFFu)) & 0xFFu);
        out.line_end();
    };
    // Format 88: the extended segment address of every 1024 bytes.
    auto segment_record = [&](unsigned segment) {
        out.sum = 0;
        out.put(':');
        for (unsigned b : {0x02u, 0x00u, 0x00u, 0x02u, segment >> 8, segment & 0xFFu}) out.byte(b);
        checksum();
    };
    constexpr long segment_bytes = record_bytes * segment_records;
    if (segments) segment_record(0);
    auto begin = [&](long at) {
        if (segments && at > 0 && at % segment_bytes == 0) {
            segment_record(static_cast<unsigned>(at / segment_bytes) * segment_step);
            out.sum = 0;
        }
        const auto offset = static_cast<unsigned>(segments ? at % segment_bytes : at & 0xFFFF);
        out.put(':');
        out.byte(record_bytes);
        out.byte(offset >> 8);
        out.byte(offset);
        out.byte(0x00);
    };
    records(out, bytes_of(run, false), begin, checksum);
    out.put(":00000001FF");
    out.line_end();
}
