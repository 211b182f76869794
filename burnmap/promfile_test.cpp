// The PROM data files: records byte for byte for small PROMs, the address
// and segment steps of large ones, the formats refused, and whole designs
// read back to binary by srec_cat and objcopy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "jedec_checker.h"
#include "outfuse.h"
#include "steps.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// PROMs of 32 words of 16 bits and of 24 words of 8 bits, on five address
// inputs a0-a4 (pins 1-5).
std::string small_prom(int words, int width) {
    std::string text = "'TPW test PROM'\n2\nPROM\n" + std::to_string(words * width) + "\n1\n0 " +
                       std::to_string(words * width - 1) + " " + std::to_string(words) + " " +
                       std::to_string(width) + " R\n0\n" + std::to_string(5 + width) + " 0 0\n";
    for (int a = 0; a < 5; ++a) text += "I " + std::to_string(1 << a) + " -1 N\n";
    for (int b = 0; b < width; ++b) text += "O O " + std::to_string(b) + " N N 32 N N\n";
    return text;
}

class prom_files : public burnmap_testing::run_fixture {
protected:
    /// Maps `pla` onto the device for `format` and writes the PROM file.
    std::string write(int format) {
        run.options.format_code = format;
        map_and_program();
        EXPECT_EQ(shown(), "");
        std::FILE* f = std::tmpfile();
        if (format == load_srec16 || format == load_srec24) {
            srec_write(run, f);
        } else {
            intelhex_write(run, f);
        }
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }
    std::string on(const char* device, int format, const std::string& pla) {
        set_up(device, pla);
        return write(format);
    }
    std::string on_text(const std::string& device_text, int format, const std::string& pla) {
        set_up_text(device_text, pla);
        return write(format);
    }
};

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int k = 0; k < n; ++k) r += s;
    return r;
}

// The lines of a file with CR LF line ends.
std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(file.substr(at, end - at));
    }
    EXPECT_EQ(at, file.size()) << "a last line without CR LF";
    return lines;
}

const char* const d0_is_a0 =
    "#$ PINS 2 a0:10 d0:1\n.i 1\n.o 1\n.type f\n.ilb a0\n.ob d0\n.p 1\n1 1\n.e\n";

// The 82S123 with d0 = a0 (the other bits never mapped stay 1): one
// record of 32 bytes FE FF ..., in every format.
TEST_F(prom_files, a_32_word_prom_in_one_record) {
    const std::string data = repeat("FEFF", 16);
    const struct {
        int format;
        std::string file;
    } cases[] = {
        {load_intel8, ":20000000" + data + "10\r\n:00000001FF\r\n"},
        {load_intel16, ":020000020000FC\r\n:20000000" + data + "10\r\n:00000001FF\r\n"},
        {load_srec16, "S1230000" + data + "0C\r\nS9030000FC\r\n"},
        {load_srec24, "S1230000" + data + "0C\r\nS9030000FC\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        restart();
        EXPECT_EQ(on("n82s123", c.format, d0_is_a0), c.file);
    }
}

// Words of 16 bits: low byte first in format 88, high byte first in 87.
// d0 = a0 and d8 = a1 give the words FEFE FEFF FFFE FFFF ...
TEST_F(prom_files, wide_words_in_the_formats_order) {
    const std::string pla =
        "#$ PINS 4 a0:1 a1:2 d0:6 d8:14\n.i 2\n.o 2\n.type f\n.ilb a0 a1\n.ob d0 d8\n"
        ".p 2\n1- 10\n-1 01\n.e\n";
    const std::vector<std::string> intel = lines_of(on_text(small_prom(32, 16), load_intel16, pla));
    ASSERT_EQ(intel.size(), 4u);
    EXPECT_EQ(intel[1].substr(0, 9 + 16), ":20000000FEFEFFFEFEFFFFFF");
    EXPECT_EQ(intel[2].substr(0, 9), ":20002000");
    restart();
    const std::vector<std::string> srec = lines_of(on_text(small_prom(32, 16), load_srec24, pla));
    ASSERT_EQ(srec.size(), 3u);
    EXPECT_EQ(srec[0].substr(0, 8 + 16), "S1230000FEFEFEFFFFFEFFFF");
    EXPECT_EQ(srec[1].substr(0, 8), "S1230020");
}

// A PROM of 24 words still writes a whole record: the table's words past
// the PROM are written as they stand (never programmed: all ones).
TEST_F(prom_files, words_past_the_prom_fill_the_record) {
    const std::string pla =
        "#$ PINS 2 a0:1 d0:6\n.i 1\n.o 1\n.type f\n.ilb a0\n.ob d0\n.p 1\n1 1\n.e\n";
    EXPECT_EQ(on_text(small_prom(24, 8), load_intel8, pla),
              ":20000000" + repeat("FEFF", 12) + repeat("FF", 8) + "0C\r\n:00000001FF\r\n");
}

// A full table of the 27C1024: 65,536 terms, one for every word, more for
// an output than its record's 16-bit term count; a table whose terms are
// not minterms (every address with a0 = 1 twice over) gives the same
// words as the addresses they cover.
TEST_F(prom_files, a_full_table_of_a_64k_prom) {
    std::string header = "#$ PINS 32";
    std::string ilb = ".ilb", ob = ".ob";
    for (int k = 0; k < 16; ++k) {
        header += " a" + std::to_string(k) + ":" + std::to_string(k < 9 ? 21 + k : 22 + k);
        ilb += " a" + std::to_string(k);
    }
    for (int k = 0; k < 16; ++k) {
        header += " d" + std::to_string(k) + ":" + std::to_string(k < 8 ? 19 - k : 18 - k);
        ob += " d" + std::to_string(k);
    }
    auto word = [](unsigned a) { return (a * 40503u + (a >> 7)) & 0xFFFFu; };
    std::string pla = header + "\n.i 16\n.o 16\n.type f\n" + ilb + "\n" + ob + "\n.p 65536\n";
    for (unsigned a = 0; a < 65536; ++a) {
        for (int k = 0; k < 16; ++k) pla += (a >> k & 1) != 0 ? '1' : '0';
        pla += ' ';
        for (int k = 0; k < 16; ++k) pla += (word(a) >> k & 1) != 0 ? '1' : '0';
        pla += '\n';
    }
    set_up("am27c1024", pla + ".e\n");
    map_and_program();
    EXPECT_EQ(shown(), "");
    int wrong = 0;
    for (unsigned a = 0; a < 65536; ++a) {
        for (int b = 0; b < 16; ++b) {
            if (run.prom.get(b, static_cast<int>(a)) != ((word(a) >> b & 1) != 0)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);

    restart();
    std::string halves = header + "\n.i 16\n.o 16\n.type f\n" + ilb + "\n" + ob + "\n.p 3\n";
    halves += "1--------------- 1000000000000001\n";
    halves += "1-------------1- 1000000000000000\n";
    halves += "-0-------------1 0100000000000000\n.e\n";
    set_up("am27c1024", halves);
    map_and_program();
    EXPECT_EQ(shown().find("Error"), std::string::npos);  // a2..a13 unused: warnings only
    for (unsigned a : {0u, 1u, 2u, 3u, 0x8000u, 0x8001u, 0x8003u, 0xFFFEu, 0xFFFFu}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(run.prom.get(0, static_cast<int>(a)), (a & 1) != 0);
        EXPECT_EQ(run.prom.get(15, static_cast<int>(a)), (a & 1) != 0);
        EXPECT_EQ(run.prom.get(1, static_cast<int>(a)), (a & 2) == 0 && (a & 0x8000) != 0);
        EXPECT_EQ(run.prom.get(2, static_cast<int>(a)), false);
    }
}

// Past 64K bytes format 87 changes to S2 records with 24-bit addresses,
// and format 88 starts a new segment after every 32 records; 82 and 83
// refuse such a PROM, and words of more than 8 bits, with no load file.
TEST_F(prom_files, large_proms) {
    auto pla = [](int a0, int d0) {
        return "#$ PINS 2 a0:" + std::to_string(a0) + " d0:" + std::to_string(d0) +
               "\n.i 1\n.o 1\n.type f\n.ilb a0\n.ob d0\n.p 1\n1 1\n.e\n";
    };
    const std::vector<std::string> srec = lines_of(on("t128k8", load_srec24, pla(1, 19)));
    ASSERT_EQ(srec.size(), 4097u);
    EXPECT_EQ(srec[2047].substr(0, 8), "S123FFE0");
    EXPECT_EQ(srec[2048].substr(0, 10), "S224010000");
    EXPECT_EQ(srec[4095].substr(0, 10), "S22401FFE0");
    restart();
    const std::vector<std::string> intel = lines_of(on("t128k8", load_intel16, pla(1, 19)));
    ASSERT_EQ(intel.size(), 4096u + 128 + 1);
    EXPECT_EQ(intel[0], ":020000020000FC");
    EXPECT_EQ(intel[33], ":020000020040BC");
    EXPECT_EQ(intel[34].substr(0, 9), ":20000000");
    EXPECT_EQ(intel[33 * 127], ":020000021FC01D");
    EXPECT_EQ(intel[4096 + 128], ":00000001FF");

    const struct {
        const char* device;
        int a0, d0;
        int format;
        const char* message;
    } refused[] = {
        {"t128k8", 1, 19, 82,
         "Command Line Error 5061: Invalid output type for PROM 82: more than 64K bytes, use 87 or "
         "88"},
        {"t128k8", 1, 19, 83,
         "Command Line Error 5061: Invalid output type for PROM 83: more than 64K bytes, use 87 or "
         "88"},
        {"am27c1024", 21, 19, 83, "Command Line Error 5061: Invalid output type for PROM 83\n"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.format);
        restart();
        set_up(r.device, pla(r.a0, r.d0));
        run.options.format_code = r.format;
        EXPECT_EXIT(
            {
                pla_testing::messages_to_stderr();
                map_and_program();
            },
            ::testing::ExitedWithCode(2), r.message);
    }
}

// ---- Whole designs, read back by srec_cat and objcopy ---------------------------------

bool have(const char* program) { return !platform_find_program(program, "").empty(); }

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct prom_design {
    const char* name;
    std::string source;
    int words, width;
    std::function<unsigned(unsigned)> word;  ///< the design's truth table
    std::vector<int> formats;
    bool optimised = false;  ///< mapped from tabtrim's PLA (ON- and OFF-sets)
};

// The 82S123: each data bit a function of the address, d6 GND and d7
// never mapped (1); two test vectors.
prom_design small_rom() {
    return {
        "rom",
        "MODULE rom\nTITLE 'small rom'\n  chip DEVICE 'N82S123';\n"
        "  a0, a1, a2, a3, a4 PIN 10, 11, 12, 13, 14;\n"
        "  d0, d1, d2, d3, d4, d5, d6 PIN 1, 2, 3, 4, 5, 6, 7 ISTYPE 'com';\n"
        "EQUATIONS\n  d0 = a0;\n  d1 = a1 $ a0;\n  d2 = a2 & a3;\n  d3 = a4 # a0;\n  d4 = !a1;\n"
        "  d5 = a0 & a1 & a2 & a3 & a4;\n  d6 = 0;\n"
        "TEST_VECTORS ([a0, a1, a2, a3, a4] -> [d0, d1, d2, d3, d4, d5, d6])\n"
        "  [1, 1, 1, 1, 1] -> [1, 0, 1, 1, 0, 1, 0];\n  [0, 1, 0, 0, 0] -> [0, 1, 0, 0, 0, 0, "
        "0];\nEND rom\n",
        32,
        8,
        [](unsigned a) {
            auto bit = [a](int k) { return a >> k & 1u; };
            return bit(0) | (bit(1) ^ bit(0)) << 1 | (bit(2) & bit(3)) << 2 |
                   (bit(4) | bit(0)) << 3 | (bit(1) ^ 1u) << 4 | (a == 31 ? 1u : 0u) << 5 | 1u << 7;
        },
        {82, 83, 87, 88}};
}

// Outputs written active low on the 82S123: d1 by its equation, d2 by its
// type. tabtrim's PLA holds both sets, and the polarity choice programs
// their complement; each word bit is still the level the design asks of
// the pin.
prom_design active_low_rom() {
    return {"neg",
            "MODULE neg\nTITLE 'active-low outputs'\n  chip DEVICE 'N82S123';\n"
            "  a0, a1, a2 PIN 10, 11, 12;\n  d0, d1 PIN 1, 2 ISTYPE 'com';\n"
            "  d2 PIN 3 ISTYPE 'com, neg';\n"
            "EQUATIONS\n  d0 = a0 & a1;\n  !d1 = a0 & a1;\n  d2 = a2 # a0;\n"
            "TEST_VECTORS ([a0, a1, a2] -> [d0, d1, d2])\n"
            "  [0, 0, 0] -> [0, 1, 0];\n  [1, 0, 0] -> [0, 1, 1];\n  [0, 1, 0] -> [0, 1, 0];\n"
            "  [1, 1, 0] -> [1, 0, 1];\n  [0, 0, 1] -> [0, 1, 1];\nEND neg\n",
            32,
            8,
            [](unsigned a) {
                auto bit = [a](int k) { return a >> k & 1u; };
                const unsigned both = bit(0) & bit(1);
                return both | (both ^ 1u) << 1 | (bit(2) | bit(0)) << 2 | 0xf8u;
            },
            {82, 83, 87, 88},
            true};
}

// The 27C1024 as a binary to Gray code converter; its nine-letter name
// and 65536 words reach burnrun whole.
prom_design gray_code() {
    std::string s = "MODULE gray\nTITLE 'binary to Gray code'\n  chip DEVICE 'AM27C1024';\n  ";
    std::string inputs, in_pins, outputs, out_pins, equations = "  g15 = b15;\n";
    for (int k = 0; k < 16; ++k) {
        const char* sep = k == 0 ? "" : ", ";
        inputs += sep + ("b" + std::to_string(k));
        in_pins += sep + std::to_string(k < 9 ? 21 + k : 22 + k);
        outputs += sep + ("g" + std::to_string(k));
        out_pins += sep + std::to_string(k < 8 ? 19 - k : 18 - k);
        if (k < 15)
            equations += "  g" + std::to_string(k) + " = b" + std::to_string(k + 1) + " $ b" +
                         std::to_string(k) + ";\n";
    }
    s += inputs + " PIN " + in_pins + ";\n  " + outputs + " PIN " + out_pins +
         " ISTYPE 'com';\nEQUATIONS\n" + equations +
         "TEST_VECTORS ([b15, b8, b1, b0] -> [g15, g14, g7, g0])\n"
         "  [0, 0, 0, 0] -> [0, 0, 0, 0];\n  [1, 1, 0, 1] -> [1, 1, 1, 1];\n"
         "  [1, 0, 1, 1] -> [1, 1, 0, 0];\nEND gray\n";
    return {"gray", s, 65536, 16, [](unsigned a) { return a ^ a >> 1; }, {87, 88}};
}

void PrintTo(const prom_design& d, std::ostream* os) { *os << d.name; }

class prom_designs : public testing::TestWithParam<prom_design> {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "burnmap-prom.XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    int run_here(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        const platform_child_result r =
            platform_run_in(std::string(SUITE_BIN_DIR) + "/" + program, args, dir_.string());
        return r.ended == platform_child_result::how::exited ? r.code : -1;
    }

    fs::path dir_;
};

// Every PROM file reads back to binary in srec_cat and in objcopy, each
// word the design's, in the format's byte order; the JEDEC file of the
// same design has fuse n = NOT data bit (w - 1 - n % w) of word n / w,
// and burnrun passes the vectors it holds.
TEST_P(prom_designs, read_back_as_the_truth_table) {
    if (!have("srec_cat") || !have("objcopy"))
        GTEST_SKIP() << "srec_cat (srecord) or objcopy (binutils) is missing";
    const prom_design& d = GetParam();
    std::ofstream(dir_ / (std::string(d.name) + ".mrv")) << d.source;
    ASSERT_EQ(run_here("morvc", {d.name, "-silent"}), 0);
    std::string pla = std::string(d.name) + ".tt1";
    if (d.optimised) {
        ASSERT_EQ(run_here("tabtrim", {pla, "-silent"}), 0);
        pla = std::string(d.name) + ".tt2";
    }
    for (int format : d.formats) {
        SCOPED_TRACE(format);
        const std::string base = std::string(d.name) + std::to_string(format);
        ASSERT_EQ(
            run_here("burnmap", {pla, "-format", std::to_string(format), "-o", base, "-silent"}),
            0);
        const std::string file = (dir_ / (base + load_file_extension(format))).string();
        const bool srec = format == 82 || format == 87;
        const std::vector<std::vector<std::string>> readers = {
            {"srec_cat", file, srec ? "-Motorola" : "-Intel", "-o", (dir_ / "a.bin").string(),
             "-Binary"},
            {"objcopy", "-I", srec ? "srec" : "ihex", "-O", "binary", file,
             (dir_ / "a.bin").string()}};
        for (const std::vector<std::string>& reader : readers) {
            SCOPED_TRACE(reader[0]);
            const burnmap_testing::tool_run r = burnmap_testing::run_captured(reader);
            ASSERT_EQ(r.code, 0) << r.output;
            const std::string bytes = slurp(dir_ / "a.bin");
            const int per_word = d.width > 8 ? 2 : 1;
            ASSERT_EQ(bytes.size(), static_cast<std::size_t>(d.words * per_word));
            int wrong = 0;
            for (int a = 0; a < d.words; ++a) {
                unsigned word =
                    static_cast<unsigned char>(bytes[static_cast<std::size_t>(a * per_word)]);
                if (per_word == 2) {
                    const unsigned second =
                        static_cast<unsigned char>(bytes[static_cast<std::size_t>(a * 2 + 1)]);
                    word = srec ? word << 8 | second : second << 8 | word;
                }
                if (word != (d.word(static_cast<unsigned>(a)) & ((1u << d.width) - 1)) &&
                    wrong++ < 3) {
                    ADD_FAILURE() << "word " << a << " is " << word;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }

    ASSERT_EQ(run_here("burnmap", {pla, "-format", "brief", "-o", "j", "-silent"}), 0);
    const burnmap_testing::checked_jedec j =
        burnmap_testing::check_jedec(slurp(dir_ / "j.jed"), 2, {{0, d.words, d.width}});
    EXPECT_EQ(j.problems, "");
    ASSERT_EQ(j.fuses.size(), static_cast<std::size_t>(d.words * d.width));
    int wrong = 0;
    for (std::size_t n = 0; n < j.fuses.size(); ++n) {
        const unsigned word = d.word(static_cast<unsigned>(n / static_cast<std::size_t>(d.width)));
        const int bit = d.width - 1 - static_cast<int>(n % static_cast<std::size_t>(d.width));
        if (j.fuses[n] != static_cast<int>(~word >> bit & 1u) && wrong++ < 3)
            ADD_FAILURE() << "fuse " << n;
    }
    EXPECT_EQ(wrong, 0);
    if (!j.vectors.empty()) {
        EXPECT_EQ(run_here("burnrun", {"j", "-silent"}), 0) << slurp(dir_ / "j.sim");
        const std::string count = std::to_string(j.vectors.size());
        EXPECT_NE(slurp(dir_ / "j.sim").find(count + " out of " + count + " vectors passed."),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(designs, prom_designs,
                         testing::Values(small_rom(), active_low_rom(), gray_code()),
                         [](const testing::TestParamInfo<prom_design>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
