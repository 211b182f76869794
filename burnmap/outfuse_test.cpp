#include "outfuse.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "jedec.h"
#include "jedec_checker.h"
#include "platform.h"
#include "test_support.h"

namespace {

// A PROM of 8 words of 4 bits; the address inputs a and b weigh 1 and 2.
const char* const small_prom =
    "\" $Header: tp8.dev,v 1.0 $\"\n\"%%A2\"\n'TP8 small PROM'\nPROM\n32\n1\n0 31 8 4 R\n0\n7 0 0\n"
    "I 1 -1 N\nI 2 -1 N\nG\nO T 0 N N 8 N N\nO T 1 N N 8 N N\nO T 2 N N 8 N N\nO T 3 N N 8 N N\n";

const char* const pal_design =
    "#$ PINS 3 a:2 b:3 y-:19\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob y-\n.p 1\n11 1\n.e\n";

class dispatch : public burnmap_testing::run_fixture {
protected:
    // A folder of the test's own: a death test's child must not remove it
    // on its way out, as it would a work_dir.
    void SetUp() override {
        run_fixture::SetUp();
        std::string name =
            (std::filesystem::temp_directory_path() / "burnmap-outfuse.XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        run.files.load.discard();
        std::filesystem::remove_all(dir_);
        run_fixture::TearDown();
    }

    /// Maps the design and opens the load file for `format`.
    void prepare(int format) {
        run.device_kind = static_cast<unsigned char>(device.kind);
        map_and_program();
        run.options.format_code = format;
        run.files.load_name = (dir_ / (std::string("load") + load_file_extension(format))).string();
        ASSERT_TRUE(run.files.load.open(run.files.load_name));
    }

    /// What the load file holds once committed.
    std::string committed() {
        EXPECT_TRUE(run.files.load.commit());
        std::ifstream in(run.files.load_name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    /// load_file_write ends the run with exit code 2 and `message`.
    void expect_ends(const char* message) {
        EXPECT_EXIT(
            {
                pla_testing::messages_to_stderr();
                load_file_write(run);
            },
            ::testing::ExitedWithCode(2), message);
    }

    std::filesystem::path dir_;
};

TEST(load_file_extension, by_format_code) {
    const struct {
        int format;
        const char* extension;
    } cases[] = {{91, ".jed"}, {92, ".jed"}, {93, ".jed"}, {82, ".p82"},
                 {87, ".p87"}, {83, ".p83"}, {88, ".p88"}, {14, ".pof"}};
    for (const auto& c : cases) EXPECT_STREQ(load_file_extension(c.format), c.extension);
    EXPECT_EQ(load_file_extension(0), nullptr);
}

// A PROM in a JEDEC file: fuse n is the inverted data bit 3 - n % 4 of
// address n / 4.
TEST_F(dispatch, prom_as_jedec) {
    set_up_text(small_prom,
                "#$ PINS 5 a:1 b:2 d0:4 d1:5 d3:7\n.i 2\n.o 3\n.type f\n.ilb a b\n.ob d0 d1 d3\n"
                ".p 2\n1- 100\n11 001\n.e\n");
    prepare(load_jedec_brief);
    load_file_write(run);
    EXPECT_EQ(shown(), "");
    const burnmap_testing::checked_jedec c =
        burnmap_testing::check_jedec(committed(), checksum_full, {{0, 8, 4}});
    EXPECT_EQ(c.problems, "");
    std::string fuses;
    for (int v : c.fuses) fuses += static_cast<char>('0' + v);
    EXPECT_EQ(fuses,
              "1011"
              "1010"
              "1011"
              "0010"
              "1111"
              "1111"
              "1111"
              "1111");
}

// The formats a device refuses.
TEST_F(dispatch, refused_formats) {
    const struct {
        int format;
        const char* message;
    } cases[] = {
        {83, "Fatal Error 5089: Format code 83 is not allowed, use -format default"},
        {87, "Fatal Error 5089: Format code 87 is not allowed, use -format default"},
        {14, "Fatal Error 5117: POF format is not allowed, use -format default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        restart();
        set_up("p16l8", pal_design);
        prepare(c.format);
        expect_ends(c.message);
    }
}

// An open vector file is counted first, its vectors go into the load file
// (JEDEC and POF alike) and, after a JEDEC file, it is closed.
TEST_F(dispatch, vectors_are_counted_first) {
    const char* const vectors = "S3; a b -> y $\n11->0;\n10->1;\n$\n";
    for (const char* device : {"p16l8", "tpof16"}) {
        SCOPED_TRACE(device);
        restart();
        set_up(device, device == std::string("p16l8")
                           ? pal_design
                           : "#$ PINS 3 a:1 b:2 y:5\n.i 2\n.o 1\n.type f\n.ilb a b\n"
                             ".ob y\n.p 1\n11 1\n.e\n");
        const bool jedec = device == std::string("p16l8");
        prepare(jedec ? load_jedec_brief : load_pof);
        run.files.vectors = std::tmpfile();
        std::fputs(vectors, run.files.vectors);
        load_file_write(run);
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(run.vectors_loaded, 2);
        const std::string file = committed();
        if (jedec) {
            EXPECT_EQ(run.files.vectors, nullptr);
            const auto c = burnmap_testing::check_jedec(file, checksum_full, {{0, 64, 32}});
            EXPECT_EQ(c.problems, "");
            EXPECT_EQ(c.vectors,
                      (std::vector<std::string>{"X11XXXXXXNXXXXXXXXLN", "X10XXXXXXNXXXXXXXXHN"}));
        } else {
            EXPECT_NE(file.find(std::string("11XNLNNN\0"
                                            "10XNHNNN\0",
                                            18)),
                      std::string::npos);
            std::fclose(run.files.vectors);
            run.files.vectors = nullptr;
        }
    }
}

// A POF file that cannot be written ends the run.
TEST_F(dispatch, a_failed_pof_write_is_fatal) {
    set_up("tpof16",
           "#$ PINS 3 a:1 b:2 y:5\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n");
    run.device_kind = static_cast<unsigned char>(device.kind);
    map_and_program();
    run.options.format_code = load_pof;
    run.files.load_name = "/dev/full";
    ASSERT_TRUE(run.files.load.open(run.files.load_name));
    expect_ends("Fatal Error 5084: EOF found when writing POF file '/dev/full'");
}

}  // namespace
