// burnmap/pof.cpp: the Programmer Object File of the EPM5016, EPM5024 and
// EPM5032 EPLDs: a header and a run of tagged packets (a 16-bit tag, a
// 32-bit length, the data), numbers little-endian, written byte for byte.
// The fuse map goes into fuse-data packets whose rows gather fuses that
// lie 10 rows of the array apart into one byte.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jedec.h"
#include "msg.h"
#include "pla.h"
#include "run.h"
#include "steps.h"
#include "version.h"

namespace {

// This text goes into the first packet, so the bytes of the load file change with the suite's
// version.
constexpr const char* creator = suite_version;

// One fuse-data block: the six header words, then where its fuses lie.
struct fuse_block {
    std::uint16_t h[6];  // h[2] rows, h[3] bytes per row, h[4] the mask
    std::int32_t start;
    // `a` is the number of fuses in one array row and `b` is the divisor that fuse_data uses to
    // spread the packet's rows over the array.
    std::int32_t a;
    std::int32_t b;
};

struct variant {
    const char* name;
    std::vector<fuse_block> blocks;
    // It follows directly on the single-byte blocks: for the EPM5016 these start at 12800 and
    // cover 160 array rows of 2 fuses, which ends at 13120.
    std::int32_t last_block_fuse;  // the four fuses of the last packet start here
};

const variant& variant_of(std::int32_t fuses) {
    static const variant epm5016{"EPM5016",
                                 {{{0, 0, 40, 64, 15, 0}, 0, 80, 16},
                                  {{0, 160, 40, 8, 15, 0}, 64, 80, 16},
                                  {{0, 173, 40, 1, 15, 0}, 12800, 2, 16},
                                  {{0, 176, 40, 8, 15, 0}, 72, 80, 16},
                                  {{0, 189, 40, 1, 15, 0}, 12801, 2, 16}},
                                 13120};
    static const variant epm5024{"EPM5024",
                                 {{{0, 0, 40, 64, 207, 0}, 0, 112, 24},
                                  {{0, 96, 40, 32, 207, 0}, 64, 112, 24},
                                  {{0, 160, 40, 8, 207, 0}, 96, 112, 24},
                                  {{0, 173, 40, 1, 207, 0}, 26880, 2, 24},
                                  {{0, 176, 40, 8, 207, 0}, 104, 112, 24},
                                  {{0, 189, 40, 1, 207, 0}, 26881, 2, 24}},
                                 27360};
    static const variant epm5032{"EPM5032",
                                 {{{0, 0, 40, 128, 255, 0}, 0, 144, 32},
                                  {{0, 160, 40, 8, 255, 0}, 128, 144, 32},
                                  {{0, 173, 40, 1, 255, 0}, 46080, 2, 32},
                                  {{0, 176, 40, 8, 255, 0}, 136, 144, 32},
                                  {{0, 189, 40, 1, 255, 0}, 46081, 2, 32}},
                                 46720};
    // The highest fuses read are 13123, 27363 and 46723, so the limits lie between the devices.
    // Any smaller count is taken as an EPM5016, without an error.
    if (fuses > 35000) return epm5032;
    if (fuses > 20000) return epm5024;
    return epm5016;
}

// The low byte goes first, so 0x1234 is written as 34 12; bits above the sixteenth are dropped.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFFu);
    out += static_cast<char>(v >> 8 & 0xFFu);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}
void put_text(std::string& out, const std::string& text) {
    out += text;
    out += '\0';
}

// A packet: tag, the length of its data, the data.
void packet(std::string& out, unsigned tag, const std::string& data) {
    // The length counts the data alone, without the six bytes of tag and length.
    put16(out, tag);
    put32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
}

std::string fuse_data(const fuse_bits& fuses, const fuse_block& block) {
    std::string data;
    for (std::uint16_t w : block.h) put16(data, w);
    const int rows = block.h[2], bytes = block.h[3], mask = block.h[4];
    // k is the number of mask bits in use, which is how many array rows one packet row gathers: 4
    // for mask 15, 6 for 207 and 8 for 255.
    int k = 0;
    for (int bit = 0; bit < 8; ++bit) k += mask >> bit & 1;
    for (int r = 0; r < rows; ++r) {
        // u is the array row of the lowest bit. With k = 4 and b = 16, packet rows 0 to 3 start at
        // array rows 0, 40, 80 and 120, and packet row 4 starts at 1. Packet row 39 starts at 129
        // and its last bit comes from row 159, so the 40 packet rows cover 160 array rows.
        const int u = (k * r) / block.b + ((k * r) % block.b) * 10;
        const std::int32_t first = block.start + u * block.a;
        for (int j = 0; j < bytes; ++j) {
            std::int32_t fuse = first + j;
            unsigned value = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // An unused bit stays 0 and does not advance the fuse. With mask 207, bits 3 and 6
                // therefore come from array rows that are just 10 apart.
                if ((mask >> bit & 1) == 0) continue;
                if (fuses.blown(fuse)) value |= 1u << bit;
                fuse += 10 * block.a;
            }
            data += static_cast<char>(value);
        }
    }
    return data;
}

std::string words(std::initializer_list<unsigned> list) {
    std::string data;
    for (unsigned w : list) put16(data, w);
    return data;
}

}  // namespace

void pof_write(burnmap_run& run, std::FILE* file, int vector_count) {
    const device_model& m = run.model;
    const pla& p = *run.p;
    const variant& v = variant_of(m.total_fuses);
    const bool vectors = vector_count > 0 && run.files.vectors != nullptr;

    std::string body;
    int packets = 0;
    // The file header holds the packet count, so the packets are collected in `body` first and
    // must be added through this lambda to be counted.
    auto add = [&](unsigned tag, const std::string& data) {
        packet(body, tag, data);
        ++packets;
    };
    std::string text;
    put_text(text, creator);
    add(1, text);
    text.clear();
    put_text(text, v.name);
    add(2, text);
    if (p.title) {
        text.clear();
        put_text(text, *p.title);
        add(3, text);
    }
    add(5, words({run.options.lock != 0 ? 0xFFFFu : 0u}));
    for (const fuse_block& block : v.blocks) add(7, fuse_data(run.fuse_map, block));
    std::string last = words({40, 255, 1, 1, 15, 0});
    unsigned four = 0;
    // Fuse i of the four becomes bit i: with the first and third blown, the byte is 5. The upper
    // four bits stay 0.
    for (int i = 0; i < 4; ++i) four |= (run.fuse_map.blown(v.last_block_fuse + i) ? 1u : 0u) << i;
    last += static_cast<char>(four);
    add(7, last);
    std::string turbo = words({255, 254, 1, 1, 15, 0});
    turbo += static_cast<char>(run.options.turbo != 0 ? 255 : 0);
    add(7, turbo);
    if (vectors) {
        const std::vector<std::string> rows = vector_rows(run);
        std::string pins;
        put16(pins, static_cast<unsigned>(m.pin_count));
        for (int n = 1; n <= m.pin_count; ++n) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d", n);
            put_text(pins, number);
            // Each pin contributes two texts, for example 01 and PIN01.
            put_text(pins, std::string("PIN") + number);
        }
        add(9, pins);
        std::string table;
        // The count comes from the rows actually built, not from vector_count, so it matches the
        // texts that follow.
        put32(table, static_cast<std::uint32_t>(rows.size()));
        for (const std::string& row : rows) put_text(table, row);
        add(10, table);
    }
    add(8, words({0}));

    std::string header("POF", 3);
    header += '\0';
    put16(header, 0);
    put16(header, 1);
    // The count includes the closing packet with tag 8, so the header can be built only after that
    // one has been added.
    put32(header, static_cast<std::uint32_t>(packets));
    const std::string all = header + body;
    // A buffered write can succeed and fail only when it reaches the disk, hence the flush before
    // success is assumed. The data holds arbitrary bytes, so the caller must have opened the file
    // in binary mode; closing it is also left to the caller.
    if (std::fwrite(all.data(), 1, all.size(), file) != all.size() || std::fflush(file) != 0) {
        msg_report(msg_fatal, 5084, "EOF found when writing POF file '%s'\n",
                   run.files.load_name.c_str());
    }
}
