// The POF writer: golden bytes for the small cases, and a packet walker
// that checks the packets' count, lengths and order and where every fuse
// of the fuse-data packets lands.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "steps.h"
#include "test_support.h"

namespace {

const char* const design =
    "#$ PINS 3 a:1 b:2 y:5\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n";

struct pof_packet {
    unsigned tag;
    std::string data;
};

unsigned le16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}
std::uint32_t le32(const std::string& s, std::size_t at) {
    return le16(s, at) | le16(s, at + 2) << 16;
}

// The packets of a POF file; a fault in the header, the count or a length
// fails the test.
std::vector<pof_packet> walk(const std::string& file) {
    std::vector<pof_packet> packets;
    EXPECT_EQ(file.substr(0, 8), std::string("POF\0\0\0\1\0", 8));
    if (file.size() < 12) return packets;
    const std::uint32_t count = le32(file, 8);
    std::size_t at = 12;
    while (at + 6 <= file.size()) {
        const unsigned tag = le16(file, at);
        const std::uint32_t length = le32(file, at + 2);
        EXPECT_LE(at + 6 + length, file.size()) << "packet " << packets.size();
        packets.push_back({tag, file.substr(at + 6, length)});
        at += 6 + length;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(packets.size(), count);
    return packets;
}

class pof : public burnmap_testing::run_fixture {
protected:
    std::string write(int vector_count = 0) {
        std::FILE* f = std::tmpfile();
        pof_write(run, f, vector_count);
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }
    void on(const char* device, const std::string& pla = design) {
        set_up(device, pla);
        map_and_program();
        ASSERT_EQ(shown(), "");
    }
};

// Without a title and vectors on the EPM5016 variant: 11 packets, no tag 3,
// 9 or 10; the fixed packets byte for byte; turbo on, no lock.
TEST_F(pof, fixed_packets_byte_for_byte) {
    on("tpof16");
    const std::string file = write();
    EXPECT_EQ(file.substr(0, 12), std::string("POF\0\0\0\1\0\x0b\0\0\0", 12));
    EXPECT_EQ(file.substr(12, 19 + 14 + 8), std::string("\1\0\x0d\0\0\0VY-MORV 4.30\0"
                                                        "\2\0\x08\0\0\0EPM5016\0"
                                                        "\5\0\2\0\0\0\0\0",
                                                        41));
    const std::string tail(
        "\7\0\x0d\0\0\0\x28\0\xff\0\1\0\1\0\x0f\0\0\0\0"
        "\7\0\x0d\0\0\0\xff\0\xfe\0\1\0\1\0\x0f\0\0\0\xff"
        "\x08\0\2\0\0\0\0\0",
        46);
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    std::vector<unsigned> tags;
    for (const pof_packet& p : walk(file)) tags.push_back(p.tag);
    EXPECT_EQ(tags, (std::vector<unsigned>{1, 2, 5, 7, 7, 7, 7, 7, 7, 7, 8}));
}

// The title, the lock and turbo off; with vectors the pin table and the
// vector rows, 3 vectors of a 68-pin device taking 3 x 69 + 4 bytes.
TEST_F(pof, title_options_and_vectors) {
    on("tpof32", "#$ TITLE a*b\n" + std::string(design));
    run.options.lock = 1;
    run.options.turbo = 0;
    run.files.vectors = std::tmpfile();
    run.files.vector_name = "v.tmv";
    std::fputs("S3; a b -> y $\n11->1;\n10->0;\n0 1 -> 0;\n$\n", run.files.vectors);
    const std::string file = write(vectors_count(run, run.files.vectors));
    std::fclose(run.files.vectors);
    run.files.vectors = nullptr;
    const std::vector<pof_packet> packets = walk(file);
    std::vector<unsigned> tags;
    std::map<unsigned, std::string> last;
    for (const pof_packet& p : packets) {
        tags.push_back(p.tag);
        last[p.tag] = p.data;
    }
    EXPECT_EQ(tags, (std::vector<unsigned>{1, 2, 3, 5, 7, 7, 7, 7, 7, 7, 7, 9, 10, 8}));
    EXPECT_EQ(last[2], std::string("EPM5032\0", 8));
    EXPECT_EQ(last[3], std::string("a*b\n\0", 5));  // the title as the PLA holds it
    EXPECT_EQ(last[5], "\xff\xff");
    EXPECT_EQ(last[7].back(), '\0');  // the turbo byte
    const std::string& pins = last[9];
    ASSERT_EQ(pins.size(), 9u * 68 + 2);
    EXPECT_EQ(le16(pins, 0), 68u);
    EXPECT_EQ(pins.substr(2, 18), std::string("01\0PIN01\0"
                                              "02\0PIN02\0",
                                              18));
    EXPECT_EQ(pins.substr(pins.size() - 9), std::string("68\0PIN68\0", 9));
    const std::string& rows = last[10];
    ASSERT_EQ(rows.size(), 211u);
    EXPECT_EQ(le32(rows, 0), 3u);
    const std::string tail(62, 'N');
    EXPECT_EQ(rows.substr(4, 69), "11XNHN" + tail + '\0');
    EXPECT_EQ(rows.substr(4 + 69 * 2, 69), "01XNLN" + tail + '\0');
}

// Each fuse below the last block's four fuses lands in exactly one data
// bit of the fuse-data packets, and nothing else does. The fuses are told
// apart by writing the file once per bit of their numbers.
TEST_F(pof, every_fuse_lands_in_one_data_bit) {
    const struct {
        const char* device;
        std::int32_t limit;
        std::size_t blocks;
    } variants[] = {{"tpof16", 13120, 5}, {"tpof24", 27360, 6}, {"tpof32", 46720, 5}};
    for (const auto& v : variants) {
        SCOPED_TRACE(v.device);
        restart();
        on(v.device);
        // The data bytes of the fuse-data packets, after their six header words.
        auto data_of = [&](const std::string& file) {
            std::string data;
            const std::vector<pof_packet> packets = walk(file);
            std::size_t seen = 0;
            for (const pof_packet& p : packets) {
                if (p.tag != 7 || seen++ >= v.blocks) continue;
                EXPECT_EQ(p.data.size(), 12u + le16(p.data, 4) * le16(p.data, 6));
                data += p.data.substr(12);
            }
            return data;
        };
        auto set_fuses = [&](auto blown) {
            for (std::int32_t n = 0; n < run.fuse_map.count; ++n) run.fuse_map.set(n, blown(n));
        };
        set_fuses([](std::int32_t) { return false; });
        EXPECT_EQ(data_of(write()).find_first_not_of('\0'), std::string::npos);
        set_fuses([&](std::int32_t n) { return n < v.limit; });
        const std::string used = data_of(write());
        std::vector<std::int32_t> fuse_at(used.size() * 8, 0);
        for (int bit = 0; (1 << bit) < v.limit; ++bit) {
            set_fuses([&](std::int32_t n) { return n < v.limit && (n >> bit & 1) != 0; });
            const std::string data = data_of(write());
            ASSERT_EQ(data.size(), used.size());
            for (std::size_t k = 0; k < fuse_at.size(); ++k) {
                if ((static_cast<unsigned char>(data[k / 8]) >> (k % 8) & 1) != 0)
                    fuse_at[k] |= 1 << bit;
            }
        }
        std::set<std::int32_t> fuses;
        std::size_t positions = 0;
        for (std::size_t k = 0; k < fuse_at.size(); ++k) {
            if ((static_cast<unsigned char>(used[k / 8]) >> (k % 8) & 1) == 0) continue;
            ++positions;
            fuses.insert(fuse_at[k]);
        }
        EXPECT_EQ(positions, static_cast<std::size_t>(v.limit));
        EXPECT_EQ(fuses.size(), static_cast<std::size_t>(v.limit));
        EXPECT_EQ(*fuses.rbegin(), v.limit - 1);
        // The four fuses from the limit are the last block's byte.
        set_fuses([&](std::int32_t n) { return n == v.limit + 2; });
        const std::vector<pof_packet> packets = walk(write());
        ASSERT_GE(packets.size(), 3u);
        EXPECT_EQ(packets[packets.size() - 3].data.back(), '\4');
    }
}

}  // namespace
