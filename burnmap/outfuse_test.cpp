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

const char* const pal_design = "#$ PINS 3 a:2 b:3 y-:19\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob y-\n.p 1\n11 1\n.e\n";

class dispatch : public burnmap_testing::run_fixture {
protected:
    // A folder of the test's own: a death test's child must not remove it
    // on its way out, as it would a work_dir.
    void SetUp() override {
        run_fixture::SetUp();
        std::string name = (std::filesystem::temp_directory_path() / "burnmap-outfuse.XXXXXX").string();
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
    } cases[] = {{91, ".jed"}, {92, ".jed"}, {93, ".jed"}, {82, ".p82"}, {87, ".p87"},
                 {83, ".p83"}, {88, ".p88"}, {14, ".pof"}};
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
    const burnmap_testing::checked_jedec c = burnmap_testing::check_jedec(committed(), checksum_full, {{0, 8, 4}});
    EXPECT_EQ(c.problems, "");
    std::string fuses;
    for (int v : c.fuses) fuses += static_cast<char>('0' + v);
    EXPECT_EQ(fuses, "1011" "1010" "1011" "0010" "1111" "1111" "1111" "1111");
}

// The formats a device refuses, and the writers that are not built yet.
TEST_F(dispatch, refused_and_pending_formats) {
    const struct {
        const char* device;  // nullptr: the small PROM
        int format;
        const char* message;
    } cases[] = {
        {"p16l8", 83, "Fatal Error 5089: Format code 83 is not allowed, use -format default"},
        {"p16l8", 87, "Fatal Error 5089: Format code 87 is not allowed, use -format default"},
        {"p16l8", 14, "Fatal Error 5117: POF format is not allowed, use -format default"},
        {nullptr, 82, "The S-record writer is not built yet."},
        {nullptr, 88, "The Intel-hex writer is not built yet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        restart();
        if (c.device != nullptr) {
            set_up(c.device, pal_design);
        } else {
            set_up_text(small_prom, "#$ PINS 2 a:1 d0:4\n.i 1\n.o 1\n.type f\n.ilb a\n.ob d0\n.p 1\n1 1\n.e\n");
        }
        prepare(c.format);
        expect_ends(c.message);
    }
}

// An open vector file is counted first; that step is not built yet.
TEST_F(dispatch, vectors_are_counted_first) {
    set_up("p16l8", pal_design);
    prepare(load_jedec_brief);
    run.files.vectors = std::tmpfile();
    expect_ends("Copying test vectors into the load file is not built yet.");
    std::fclose(run.files.vectors);
    run.files.vectors = nullptr;
}

}  // namespace
