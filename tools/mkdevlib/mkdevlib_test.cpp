/*
 * Checks the library builder against the real readers: text is normalised, checked, scrambled or
 * packed, written to a folder, and then found again through device_open() or device_locate(). The
 * fixture gives each test an empty current directory and released device state, because the search
 * looks at both files on disk and module-wide results. Later tests leave the builder aside and
 * open the installed libraries in SUITE_DATA_DIR, pinning their contents. A device must be opened
 * before device_record() is read, and a search must succeed before located_text() is called.
 */
#include "mkdevlib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "devfile.h"
#include "msg.h"

namespace fs = std::filesystem;

namespace {

class mkdevlib_test : public ::testing::Test {
protected:
    fs::path old_cwd;
    fs::path work;

    void SetUp() override {
        old_cwd = fs::current_path();
        // mkdtemp() overwrites the X characters in place, so the template has to be a writable
        // array and not a literal.
        char tmpl[] = "/tmp/mkdevlibXXXXXX";
        work = ::mkdtemp(tmpl);
        fs::current_path(work);
        // The message and device modules keep state across tests in one process; clearing it here
        // keeps an earlier test from affecting this one.
        msg_reset_for_tests();
        device_release();
    }
    void TearDown() override {
        device_release();
        // The old directory is restored before the folder is removed, so the process is not left
        // in a directory that no longer exists.
        fs::current_path(old_cwd);
        fs::remove_all(work);
    }
    void write(const fs::path& p, const std::string& bytes) {
        // Binary mode keeps the bytes as built; a translated line end would shift the positions in
        // the index.
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    // The item's text as the library search leaves it: a member up to its
    // length, a file of its own to its end.
    static std::string located_text() {
        const device_found& f = device_search_result();
        std::string s;
        int c;
        // A negative member_length means a file of its own. The length is tested before fgetc(),
        // so no character past the member is consumed.
        while ((f.member_length < 0 || static_cast<std::int32_t>(s.size()) < f.member_length) &&
               (c = std::fgetc(f.stream)) != EOF) {
            s += static_cast<char>(c);
        }
        // Closes the stream that the search left open, so this helper can be called only once per
        // device_locate().
        std::fclose(f.stream);
        return s;
    }
};

TEST_F(mkdevlib_test, normalise_gives_lf_line_ends_and_a_final_one) {
    // Covers CR LF, a lone CR and a missing final line end in one input.
    EXPECT_EQ(mkdevlib_normalise("a\r\nb\rc"), "a\nb\nc\n");
    EXPECT_EQ(mkdevlib_normalise("x\n"), "x\n");
    EXPECT_EQ(mkdevlib_normalise(""), "\n");
}

TEST_F(mkdevlib_test, check_device_names_the_fault) {
    EXPECT_FALSE(mkdevlib_check_device("'T' 2 PAL 10 0 0 0 0 0\n", false));
    EXPECT_EQ(mkdevlib_check_device("'T' 2\nPAL x\n", false),
              "Device File Error 15 at line 2, column 5: digit expected");
    // With no format number between the title and the type, the text is taken for the obsolete
    // format, which is reported without a position.
    EXPECT_EQ(mkdevlib_check_device("'T' PAL\n", false), "obsolete device file format");
    // A member must not run into the end of its text; a file of its own may not
    // hold anything after its last record.
    EXPECT_EQ(mkdevlib_check_device("'T' 2 PAL 10 0 0 1 0 0 E", false),
              "Device File Error 14 at line 1, column 24: end of the library file inside the "
              "description");
    // The X is the 24th character of the line, the first one after the six numbers.
    EXPECT_EQ(mkdevlib_check_device("'T' 2 PAL 10 0 0 0 0 0 X\n", true),
              "Device File Error 31 at line 1, column 24: text after the last record");
}

TEST_F(mkdevlib_test, device_library_members_read_back_through_the_search) {
    std::vector<mkdevlib_member> members = {
        {"one", "'ONE' 2 PAL 10 0 0 1 0 0 E\n"},
        {"two", "\" $Header: two.dev,v 3 $\"\n'TWO' 2 FPLA 20 0 1 1 0 0 X 'str'\n"},
    };
    write(work / "morv4pld.dev", mkdevlib_build(members, ".dev", true));
    // The member is stored as "two", so finding it as "TWO" shows that the search ignores case.
    ASSERT_EQ(device_open("TWO", work.c_str()), 0);
    EXPECT_EQ(device_record().title, "TWO");
    // The short name comes from the version in the $Header comment, here 3.
    EXPECT_EQ(device_record().short_name, "3");
    EXPECT_EQ(device_record().strings[0], "str");
    device_release();
    // Opening the first member after the second shows that each can be unscrambled from its own
    // position.
    ASSERT_EQ(device_open("one", work.c_str()), 0);
    EXPECT_EQ(device_record().title, "ONE");
    // A single description scrambled as a file of its own.
    write(work / "own.dev", mkdevlib_scramble("'OWN' 2 PROM 8 0 0 1 0 0 V\n"));
    device_release();
    // With no folder given, own.dev is found in the current directory, which SetUp() made the
    // test's folder.
    ASSERT_EQ(device_open("own", nullptr), 0);
    EXPECT_EQ(device_record().kind, 'R');
}

TEST_F(mkdevlib_test, include_and_fuse_libraries_hold_plain_members) {
    for (const char* ext : {".inc", ".pat"}) {
        SCOPED_TRACE(ext);
        std::vector<mkdevlib_member> members = {{"first", "text one\n"},
                                                {"second", "second\ntext\n"}};
        write(work / (std::string("morv4lib") + ext), mkdevlib_build(members, ext, false));
        ASSERT_EQ(device_locate("morv4lib", "SECOND", ext, work.c_str()), 0);
        EXPECT_FALSE(device_search_result().own_file);
        // "second" and its LF are 7 bytes, "text" and its LF are 5, giving 12.
        EXPECT_EQ(device_search_result().member_length, 12);
        EXPECT_EQ(located_text(), "second\ntext\n");
        ASSERT_EQ(device_locate("morv4lib", "first", ext, work.c_str()), 0);
        // Reading must stop after 9 bytes; otherwise the text of the second member would follow.
        EXPECT_EQ(located_text(), "text one\n");
    }
}

TEST_F(mkdevlib_test, layout_of_the_index) {
    // The first line takes 11 bytes, so "ab" lies at 11 with 3 bytes, "c" at 14 with 2, and the
    // index begins at 16.
    std::string bytes = mkdevlib_build({{"ab", "xy\n"}, {"c", "z\n"}}, ".inc", false);
    EXPECT_EQ(bytes,
              "        16\n"
              "xy\nz\n"
              "2\n"
              "ab.inc 11 3\n"
              "c.inc 14 2\n");
}

// The installed device library: each test device pins its counts, and
// together they use every record letter and optional part.
TEST_F(mkdevlib_test, shipped_device_library) {
    const struct {
        const char* name;
        const char* short_name;
        int format;
        char kind;
        int fuses, arrays, pins, nodes, third;
        std::uint32_t attributes;
    } devices[] = {
        {"tpal20", "1.0", 1, 'P', 2100, 1, 20, 0, 0, 0x9},
        {"tfpla", "1.1", 2, 'F', 4000, 2, 10, 4, 2, 0},
        {"tprom", "", 2, 'R', 256, 1, 15, 0, 0, 0},
        {"tmulti", "1.0", 1, 'P', 600, 5, 4, 2, 0, 0x20016},
    };
    // These sets gather the codes met across the four devices; they are compared as a whole after
    // the loop.
    std::set<int> kinds, out_types, conn_types, controls, options, terms, arrays, tails, sides;
    std::uint32_t all_attributes = 0;
    for (const auto& dev : devices) {
        SCOPED_TRACE(dev.name);
        ASSERT_EQ(device_open(dev.name, SUITE_DATA_DIR), 0);
        // Makes sure the record came from the library and not from a separate file of the same
        // name.
        ASSERT_FALSE(device_search_result().own_file);
        const device_desc& d = device_record();
        EXPECT_EQ(d.short_name, dev.short_name);
        EXPECT_EQ(d.format, dev.format);
        EXPECT_EQ(d.kind, dev.kind);
        EXPECT_EQ(d.fuse_count, dev.fuses);
        EXPECT_EQ(d.array_count, dev.arrays);
        EXPECT_EQ(d.pin_count, dev.pins);
        EXPECT_EQ(d.node_count, dev.nodes);
        EXPECT_EQ(d.third_count, dev.third);
        EXPECT_EQ(d.attributes, dev.attributes);
        all_attributes |= d.attributes;
        for (const auto& a : d.arrays) arrays.insert(a.code);
        for (const device_pin& p : d.pins) {
            kinds.insert(p.kind);
            // Pins of the kinds listed here, and of kind 20 below, add nothing to the output sets,
            // though their kind and registers are still counted.
            bool has_output = p.kind != 1 && p.kind != 4 && p.kind != 5 && p.kind != 6 &&
                              p.kind != 7 && p.kind != 8 && p.kind != 9 && p.kind != 10 &&
                              p.kind != 13;
            if (has_output && p.kind != 20) {
                out_types.insert(p.output.term_code);
                controls.insert(p.output.enable.enable_class);
                options.insert(p.output.polarity.polarity_class);
            }
            // Both registers are visited for every pin. Classes 0 and 7 are recorded as classes
            // only; 8 and 9 add no type_code, and just 4 and 5 add a second one.
            for (const device_register* k : {&p.input.reg, &p.output.reg}) {
                conn_types.insert(k->reg_class);
                if (k->reg_class == 0 || k->reg_class == 7) continue;
                if (k->reg_class != 8 && k->reg_class != 9) terms.insert(k->type_code);
                if (k->reg_class == 4 || k->reg_class == 5) terms.insert(k->type_code2);
                for (auto t : k->select_types) terms.insert(t);
                tails.insert(k->load_flag);
                sides.insert(k->preset_sync);
                sides.insert(k->reset_sync);
            }
        }
        device_release();
    }
    // The comparison is exact, so changing a shipped device fails here both when a code is lost
    // and when a new one appears.
    EXPECT_EQ(kinds, (std::set<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12,
                                    13, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(out_types, (std::set<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(conn_types, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(controls, (std::set<int>{0, 1, 2, 4}));
    EXPECT_EQ(options, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(terms, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(arrays, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(tails, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(sides, (std::set<int>{0, 1, 2}));
    // The bits come from two devices: 0x9 from tpal20 and 0x20016 from tmulti together give
    // 0x2001F.
    EXPECT_EQ(all_attributes & 0x2001F, 0x2001Fu);

    // tmulti's optional parts.
    ASSERT_EQ(device_open("tmulti", SUITE_DATA_DIR), 0);
    const device_desc& m = device_record();
    EXPECT_EQ(m.strings[1], "tpal20");
    // Asserted, not just expected, because blocks[0] is indexed next.
    ASSERT_EQ(m.blocks.size(), 2u);
    EXPECT_EQ(m.blocks[0].entries.at(1).choices, (std::vector<std::int16_t>{1, 2, 5, 6}));
    EXPECT_EQ(m.pins.at(0).name, "A");
    // tmulti has 4 pins and 2 nodes, and the nodes follow the pins, so indexes 4 and 5 are its
    // nodes.
    EXPECT_EQ(m.pins.at(4).name, "FB0");
    EXPECT_EQ(m.pins.at(3).level, 1);
    EXPECT_EQ(m.pins.at(5).level, 2);
    device_release();

    // tpal20 names its fuse library, which the installed fuse library holds.
    ASSERT_EQ(device_open("tpal20", SUITE_DATA_DIR), 0);
    // The string is optional, so it must be present before it is dereferenced below.
    ASSERT_TRUE(device_record().strings[0]);
    std::string fuse_library = *device_record().strings[0];
    ASSERT_EQ(device_locate("morv4lib", fuse_library, ".pat", SUITE_DATA_DIR), 0);
    EXPECT_NE(located_text().find("#$ FUSES 2048, 2049 : 2;"), std::string::npos);
}

TEST_F(mkdevlib_test, programs_find_the_installed_library_without_set_up) {
    ::unsetenv("MORV4DEV");
    // Neither a folder nor the environment variable points to the library here, so the search has
    // to reach the installed one by itself.
    ASSERT_EQ(device_open("TPROM", nullptr), 0);
    EXPECT_EQ(device_record().fuse_count, 256);
}

}  // namespace
