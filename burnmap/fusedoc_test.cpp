#include "fusedoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "array.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path golden_path(const std::string& name) {
    return fs::path(SUITE_SOURCE_DIR) / "burnmap" / "testdata" / name;
}

// Designs mapped without a message onto real devices.
constexpr const char* decoder_16l8 =
    "#$ TITLE two-to-four decoder\n#$ MODULE dec\n"
    "#$ PINS 7 a:2 b:3 en:4 y0-:19 y1-:18 y2-:17 y3-:16\n"
    ".i 3\n.o 6\n.type f\n.ilb a b en\n.ob y0- y1- y2- y3- y0.OE y1.OE\n.p 5\n"
    "-1- 110000\n1-- 101000\n0-- 010100\n-0- 001100\n--1 000011\n.e\n";
constexpr const char* counter_16r8 =
    "#$ TITLE two-bit counter\n#$ TITLE with enable\n#$ MODULE cnt\n"
    "#$ PINS 4 clk+:1 en+:2 q0-:19 q1-:18\n"
    ".i 4\n.o 4\n.type f\n.ilb clk en q0 q1\n.ob q0.REG- q1.REG- q0.C q1.C\n.p 6\n"
    "-00- 1000\n-11- 1000\n-0-0 0100\n--00 0100\n-111 0100\n1--- 0011\n.e\n";
constexpr const char* mix_22v10 =
    "#$ TITLE registered and combinational cells\n#$ MODULE mix\n"
    "#$ PINS 8 clk+:1 a+:2 b+:3 c+:4 q+:14 r-:15 o+:23 p-:22\n"
    ".i 5\n.o 8\n.type f\n.ilb clk a b c q\n.ob q.REG q.AR q.SP r.REG- o p- q.C r.C\n.p 8\n"
    "-11-- 10000000\n---1- 01000000\n-1-1- 00100000\n----0 00010000\n"
    "--1-- 00001100\n-1--- 00001000\n-0--- 00000100\n1---- 00000011\n.e\n";

// A run whose report is written into a folder of its own, with the date
// fixed.
class report : public burnmap_testing::run_fixture {
protected:
    fs::path dir;

    void SetUp() override {
        run_fixture::SetUp();
        setenv("SOURCE_DATE_EPOCH", "946684800", 1);
        std::string pattern = (fs::temp_directory_path() / "fusedoc_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        unsetenv("SOURCE_DATE_EPOCH");
        run.files.load.discard();
        run.files.report.discard();
        fs::remove_all(dir);
        run_fixture::TearDown();
    }

    // The files as a run on `base`.tt3 names them; the report stream open.
    void open_files(const std::string& base) {
        run.files.input_name = base + ".tt3";
        run.files.report_name = base + ".doc";
        run.files.load_name = base + ".jed";
        ASSERT_TRUE(run.files.report.open((dir / run.files.report_name).string()));
        ASSERT_TRUE(run.files.load.open((dir / run.files.load_name).string()));
    }

    // The driver's steps from the mapping to the report's last page.
    void map_and_report() {
        report_page_reset(run);
        map_and_program();
        report_write(run);
    }

    std::string report_text() {
        EXPECT_TRUE(run.files.report.commit());
        return read_file(dir / run.files.report_name);
    }

    // The report of `pla` on `device`, after the options are set by `options`.
    template <class F>
    std::string report_of(const std::string& device, const std::string& pla,
                          const std::string& base, F options) {
        set_up(device, pla);
        open_files(base);
        options(run.options);
        map_and_report();
        return report_text();
    }
};

// Whole reports of small designs on real devices, reviewed by eye and
// pinned; BURNMAP_UPDATE=1 rewrites them.
TEST_F(report, golden_reports) {
    const struct {
        const char* file;
        const char* device;
        const char* pla;
        int long_document, plcc_document;
        const char* signature;
    } cases[] = {
        {"dec_16l8_long.doc", "p16l8", decoder_16l8, 1, 0, nullptr},
        {"dec_16l8_plcc.doc", "p16l8", decoder_16l8, 0, 1, nullptr},
        {"cnt_16r8.doc", "p16r8", counter_16r8, 0, 0, "CNT2"},
        {"mix_22v10.doc", "p22v10", mix_22v10, 0, 0, nullptr},
    };
    const bool update = std::getenv("BURNMAP_UPDATE") != nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text =
            report_of(c.device, c.pla, std::string(c.file).substr(0, 3), [&](burnmap_options& o) {
                o.long_document = c.long_document;
                o.plcc_document = c.plcc_document;
                if (c.signature != nullptr) o.signature = c.signature;
            });
        EXPECT_EQ(shown(), "");
        if (update) {
            std::ofstream(golden_path(c.file), std::ios::binary) << text;
        } else {
            EXPECT_EQ(text, read_file(golden_path(c.file)));
        }
        restart();
    }
}

// The programmed-logic page alone: the lines between its title and the
// next page.
std::string programmed_logic(const std::string& text) {
    const std::size_t title = text.find("Programmed Logic ====\n\n\n");
    const std::size_t end = text.find('\f');
    if (title == std::string::npos) return "";
    const std::size_t start = text.find('\n', title) + 3;
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The P16L8 with pin 12 an XOR cell of 3 and 4 terms, active high.
std::string xor_16l8() {
    std::string text = burnmap_testing::device_source("p16l8");
    const std::string cell = "O T 1824 Y N 7 Y N T 1792 N";
    text.replace(text.find(cell), cell.size(), "O T 1824 N X 3 4 Y N T 1792 N");
    return text;
}

// How equations are written: constants, terms without literals, long
// products, XOR cells with and without their second operand.
TEST_F(report, equations_as_mapped) {
    const std::string long_names =
        "#$ PINS 6 first_long_input:2 second_long_input:3 third_long_input:4 "
        "fourth_long_input:5 fifth_long_input:6 o+:23\n";
    const struct {
        const char* device;  ///< a shipped device, or "xor" for xor_16l8
        std::string pla;
        const char* page;
        const char* distribution = "";  ///< lines of the distribution page
    } cases[] = {
        {"p22v10", "#$ PINS 1 o+:23\n.i 1\n.o 1\n.type f\n.ilb a\n.ob o\n.p 1\n- 1\n.e\n",
         "o     = (1);\n\n"},
        // The term without a literal writes nothing: no '#' before a.
        {"p22v10",
         "#$ PINS 2 a+:2 o+:23\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob o\n.p 2\n-- 1\n1- 1\n.e\n",
         "o     = (  a );\n\n"},
        {"p22v10",
         long_names +
             ".i 5\n.o 1\n.type f\n.ilb first_long_input second_long_input third_long_input "
             "fourth_long_input fifth_long_input\n.ob o\n.p 1\n11111 1\n.e\n",
         "o     = (  first_long_input & second_long_input & third_long_input \n"
         "     & fourth_long_input & fifth_long_input );\n\n"},
        {"xor",
         "#$ PINS 3 a+:2 b+:3 y+:12\n.i 2\n.o 2\n.type f\n.ilb a b\n.ob y y.X2\n.p 2\n1- 10\n-1 "
         "01\n.e\n",
         "y     = ((  a )\n        $\n          (  b ));\n\n",
         "y (X1)                         |   12     |   1   |   3   |   2\n"
         "y (X2)                         |   12     |   1   |   4   |   3\n"},
        {"xor",
         "#$ PINS 3 a+:2 b+:3 y+:12\n.i 2\n.o 1\n.type f\n.ilb a b\n.ob y\n.p 2\n1- 1\n-1 1\n.e\n",
         "y     = ((  a \n             #   b )\n        $ 0);\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pla);
        if (std::string(c.device) == "xor") {
            set_up_text(xor_16l8(), c.pla);
        } else {
            set_up(c.device, c.pla);
        }
        open_files("eqn");
        map_and_report();
        EXPECT_EQ(shown(), "");
        const std::string text = report_text();
        EXPECT_EQ(programmed_logic(text), c.page);
        EXPECT_NE(text.find(c.distribution), std::string::npos) << text;
        restart();
    }
}

// Mapping messages go to the screen and into the report, each on a line of
// its own; with an error counted the report holds the programmed logic,
// the chip diagram, the unused resources and the files only.
TEST_F(report, errors_leave_the_chart_and_the_fuse_map_out) {
    set_up("p16r8",
           "#$ PINS 3 oe:11 a:2 q-:19\n.i 2\n.o 2\n.type f\n.ilb oe a\n.ob q.REG- q.OE\n.p 2\n-1 "
           "10\n1- 01\n.e\n");
    open_files("err");
    run.options.long_document = 1;
    map_and_report();
    const std::string message =
        "Logical Error 5022: Polarity of pin 19's OE doesn't match with q.OE\n";
    EXPECT_EQ(shown(), message);
    const std::string text = report_text();
    EXPECT_EQ(programmed_logic(text),
              "q.D   = (  a ); \" ISTYPE 'INVERT'\nq.OE  = (  oe );\n" + message + "\n");
    for (const char* title : {"Chip Diagram", "Unused Resources", "I/O Files"}) {
        EXPECT_NE(text.find(title), std::string::npos) << title;
    }
    for (const char* title :
         {"Resource Allocations", "Product Terms Distribution", "List of Inputs", "Fuse Map"}) {
        EXPECT_EQ(text.find(title), std::string::npos) << title;
    }
}

// A page holds 60 lines and the header; the next page starts with a form
// feed and repeats every line of the title.
TEST_F(report, page_break_repeats_the_header) {
    set_up("p16l8",
           "#$ TITLE first line\n#$ TITLE second line\n#$ PINS 1 a:2\n"
           ".i 1\n.o 1\n.type f\n.ilb a\n.ob a\n.p 0\n.e\n");
    open_files("page");
    report_page_reset(run);
    report_new_page(run, page_programmed_logic);
    for (int k = 1; k <= 60; ++k) {
        report_printf(run, "line %d", k);
        report_line_end(run, false);
    }
    const std::string text = report_text();
    const std::string header =
        "\n\n\n" + std::string(70, ' ') + "Page %d\n" +
        "VY-MORV 4.30  -  Device Utilization Chart         Sat Jan  1 00:00:00 2000\n\n"
        "first line\nsecond line\n    ==== P16L8 Programmed Logic ====\n\n\n";
    auto page = [&](int n) {
        std::string h = header;
        h.replace(h.find("%d"), 2, std::to_string(n));
        return h;
    };
    // The header counts 12 lines here; after the 49th body line the page
    // counts 61, and the next line end starts page 2.
    std::string body1, body2;
    for (int k = 1; k <= 50; ++k) body1 += "line " + std::to_string(k) + "\n";
    for (int k = 51; k <= 60; ++k) body2 += "line " + std::to_string(k) + "\n";
    EXPECT_EQ(text, page(1) + body1 + "\f" + page(2) + body2);
    restart();

    // A title longer than a page fills its header; the next line end
    // starts the next page.
    std::string title;
    for (int k = 0; k < 70; ++k) title += "#$ TITLE t\n";
    set_up("p16l8", title + "#$ PINS 1 a:2\n.i 1\n.o 1\n.type f\n.ilb a\n.ob a\n.p 0\n.e\n");
    open_files("title");
    report_page_reset(run);
    report_new_page(run, page_programmed_logic);
    report_line_end(run, false);
    const std::string long_title = report_text();
    EXPECT_EQ(std::count(long_title.begin(), long_title.end(), '\f'), 1);
    const std::string page_end = "t\n    ==== P16L8 Programmed Logic ====\n\n\n";
    EXPECT_EQ(long_title.substr(long_title.size() - page_end.size()), page_end);
}

}  // namespace

namespace {

// Device text with the attribute word replaced.
std::string with_attributes(std::string text, const std::string& attributes) {
    const std::size_t comment = text.find("\" attributes");
    std::size_t start = text.rfind('\n', comment) + 1;
    text.replace(start, text.find(' ', start) - start, attributes);
    return text;
}

// A PLCC device of `pins` inputs (but a GND and a Vcc pin), one row wide.
std::string plcc_device(int pins) {
    const int columns = 2 * pins;
    const std::string c = std::to_string(columns);
    std::string text = "\" $Header: plcc.dev,v 1.0 $\"\n\"%%A2\"\n'PLCC" + std::to_string(pins) +
                       "'\nPAL\n" + c + "\n1\n0 " + std::to_string(columns - 1) + " 1 " + c +
                       " P\n" + "2097152\n" +  // attributes: the PLCC package
                       std::to_string(pins) + " 0 0\n";
    for (int p = 1; p <= pins; ++p) {
        if (p == pins / 4) {
            text += "G\n";
        } else if (p == 3 * pins / 4) {
            text += "V\n";
        } else {
            text += "I " + std::to_string(2 * p - 2) + " " + std::to_string(2 * p - 1) + " N\n";
        }
    }
    return text;
}

// The chip diagram's lines from its top edge to its bottom edge.
std::vector<std::string> plcc_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = text.find("  /-");
    at = text.rfind('\n', at) + 1;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        if (lines.back().find("|") == std::string::npos && lines.size() > 2) break;
        at = end + 1;
    }
    return lines;
}

}  // namespace

// The chip diagram follows the package and the "plcc" request: a PLCC
// device draws its PLCC diagram (narrow with names outside the body, wide
// with names inside), a 24-pin device asked for one warns and draws the
// DIP, and a PLCC device with even sides has none.
TEST_F(report, chip_diagrams) {
    const std::string long_name(30, 'n');
    for (int pins : {44, 68}) {
        SCOPED_TRACE(pins);
        const std::string names = "#$ PINS 4 " + long_name + "l:12 " + long_name +
                                  "r:" + std::to_string(pins == 44 ? 30 : 50) + " short:3 top:1\n";
        set_up_text(plcc_device(pins),
                    names + ".i 1\n.o 1\n.type f\n.ilb short\n.ob top\n.p 1\n1 1\n.e\n");
        open_files("plcc");
        msg_status().error_count = 1;  // as after a mapping error: no chart
        report_write(run);
        const std::string text = report_text();
        const std::vector<std::string> lines = plcc_lines(text);
        ASSERT_GT(lines.size(), static_cast<std::size_t>(pins / 4 * 2 + 4)) << text;
        const std::size_t o = lines[0].find('/') - 2, n = lines[0].size() - o - 4;
        EXPECT_EQ(n, static_cast<std::size_t>(pins / 4 * 4));
        for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
            SCOPED_TRACE(lines[k]);
            EXPECT_EQ(lines[k].at(o + 1), k == 1 ? '/' : '|');
            EXPECT_EQ(lines[k].at(o + n + 3), '|');
        }
        const std::size_t shown_length = pins == 68 ? 26 : 30;  // wide: cut to n / 2 - 8
        EXPECT_NE(text.find(long_name.substr(0, shown_length) + (pins == 68 ? " " : "l")),
                  std::string::npos)
            << text;
        EXPECT_EQ(shown(), "");
        restart();
    }

    set_up("p22v10", mix_22v10);
    open_files("dip");
    run.options.plcc_document = 1;
    msg_status().error_count = 1;
    report_write(run);
    EXPECT_EQ(shown(), "Warning 5116: PLCC chip diagram is not available for this device\n");
    EXPECT_NE(report_text().find("+---------\\       /---------+"), std::string::npos);
    restart();

    set_up_text(with_attributes(burnmap_testing::device_source("p22v10"), "2097152"), mix_22v10);
    open_files("none");
    msg_status().error_count = 1;
    report_write(run);
    EXPECT_EQ(shown(), "Logical Error 5073: ? not an odd # of pins on side of device for PLCC\n");
    const std::string text = report_text();
    EXPECT_EQ(text.find("Chip Diagram"), std::string::npos);
    EXPECT_NE(text.find("SIGNATURE: N/A"), std::string::npos);
}

// Register-type sets: an unused cell offering G and D shows "   G,D"; a set
// the report has no text for is a broken invariant.
TEST_F(report, flip_flop_types_of_unused_cells) {
    set_up("p16r8", counter_16r8);
    open_files("ff");
    run.model.sig(12)->out->reg->regtyp = 40;
    map_and_report();
    EXPECT_NE(report_text().find("   12  | OUTPUT | NORMAL  8   |   G,D\n"), std::string::npos);
    restart();

    set_up("p16r8", counter_16r8);
    run.model.sig(12)->out->reg->regtyp = 3;
    map_and_program();
    EXPECT_EXIT(
        {
            open_files("bad");
            pla_testing::messages_to_stderr();
            report_write(run);
        },
        ::testing::ExitedWithCode(2), "Internal error: line [0-9]+ in file 'fusedoc'");
}

// The files of the run: the fuse library and the fuse file are named only
// when the arrays were programmed, which a run with errors never does.
TEST_F(report, files_of_the_run) {
    for (bool programmed : {true, false}) {
        SCOPED_TRACE(programmed);
        set_up("p16l8", decoder_16l8);
        open_files("io");
        run.files.vector_name = "io.tmv";
        run.files.fuse_name = "io.fus";
        run.device_attributes = 0x1;
        run.string1 = "pallib";
        map_and_program();
        if (!programmed) {
            run.files.load.discard();
            msg_status().error_count = 1;
        }
        report_write(run);
        const std::string text = report_text();
        const std::size_t at = text.find("Input files\n");
        ASSERT_NE(at, std::string::npos);
        const std::string fuse_lines =
            programmed ? "Fuse library file: pallib.pat\nFuse file: io.fus\n" : "";
        EXPECT_EQ(text.substr(at),
                  "Input files\n===========\nMORV PLA file: io.tt3\nVector file: io.tmv\nDevice "
                  "library: P16L8.dev\n" +
                      fuse_lines +
                      "\nOutput files\n============\nReport file: io.doc\nProgrammer load file: "
                      "io.jed\n");
        restart();
    }
}

// A report that cannot be written ends the run.
TEST_F(report, write_failure_is_fatal) {
    set_up("p16l8", decoder_16l8);
    run.files.report_name = "full.doc";
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            if (!run.files.report.open("/dev/full")) std::exit(0);
            std::setvbuf(run.report_stream(), nullptr, _IONBF, 0);
            report_new_page(run, page_programmed_logic);
        },
        ::testing::ExitedWithCode(2), "Fatal Error 5078:  Writing to document file 'full.doc'");
}
