/*
 * Checks device_open from the search through descrambling to the parsed record, together with the
 * errors it reports for faulty descriptions. Cases scramble a description, store it as a file of
 * its own or as a library member, open it by name and compare the fields of device_record. The
 * record outlives a single open, so the fixture calls device_release before and after each case.
 * Faults end the process and are checked in EXPECT_EXIT children by exit code and message.
 */
#include "devfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "crypt.h"
#include "msg.h"

namespace fs = std::filesystem;

namespace {

// `text` scrambled under the device-library key from a fresh start.
std::string scrambled(const std::string& text) {
    // crypt_putc writes to a stream, so the scrambled bytes go through a temporary file and are
    // read back. Setting the key on each call makes the result independent of text scrambled
    // earlier.
    std::FILE* f = std::tmpfile();
    crypt_set_device_key();
    for (char c : text) crypt_putc(static_cast<unsigned char>(c), f);
    std::rewind(f);
    std::string out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
    std::fclose(f);
    return out;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// An indexed device library of scrambled members.
std::string library(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string body, index;
    // The head is ten columns of number and a newline, 11 bytes, so the first member starts at
    // byte 11. Only the members are scrambled; the head, the count and the index stay plain.
    // Lengths are taken from the scrambled bytes, because those are what the file holds.
    const std::size_t start = 11;
    for (const auto& [name, text] : members) {
        std::string s = scrambled(text);
        index += name + ".dev " + std::to_string(start + body.size()) + " " +
                 std::to_string(s.size()) + "\n";
        body += s;
    }
    char head[16];
    std::snprintf(head, sizeof head, "%10zu\n", start + body.size());
    return head + body + std::to_string(members.size()) + "\n" + index;
}

// The cases that open this text expect one block whose first entry has the choices 1 and 2, and
// "s3" in strings[2]. Both are parts of the record that opening NOPAL does not clear.
const std::string groups_and_string3 =
    "'GRP' 2 PAL 100 0 24\n"
    "3 0 0 I -1 -1 N I -1 -1 N I 0 1 N\n"
    "B 1 1 1 5 0 1 2 3\n"
    "'s3'\n";

class devfile_test : public ::testing::Test {
protected:
    fs::path old_cwd;
    fs::path work;

    void SetUp() override {
        old_cwd = fs::current_path();
        char tmpl[] = "/tmp/devfileXXXXXX";
        work = ::mkdtemp(tmpl);
        fs::current_path(work);
        msg_reset_for_tests();
        // The device record is shared by the whole process, so what an earlier case left in it has
        // to go first.
        device_release();
    }
    void TearDown() override {
        device_release();
        fs::current_path(old_cwd);
        fs::remove_all(work);
        msg_reset_for_tests();
    }
    static void messages_to_stderr() {
        msg_init(0);
        msg_status().message_stream = msg_status().plain_stream = stderr;
    }
};

// No device file is written here: the name NOPAL alone yields a record with 280 identical pins and
// no fuses, arrays or nodes.
TEST_F(devfile_test, nopal_is_280_plain_pins) {
    ASSERT_EQ(device_open("NOPAL", nullptr), 0);
    const device_desc& d = device_record();
    EXPECT_EQ(d.title, "NOPAL");
    EXPECT_EQ(d.short_name, "");
    EXPECT_EQ(d.format, 0);
    EXPECT_EQ(d.kind, 'P');
    EXPECT_EQ(d.fuse_count, 0);
    EXPECT_EQ(d.array_count, 0);
    EXPECT_TRUE(d.arrays.empty());
    EXPECT_EQ(d.attributes, 0u);
    EXPECT_EQ(d.pin_count, 280);
    EXPECT_EQ(d.node_count, 0);
    EXPECT_EQ(d.third_count, 0);
    ASSERT_EQ(d.pins.size(), 280u);
    for (const device_pin& p : d.pins) {
        EXPECT_EQ(p.kind, 3);
        EXPECT_EQ(p.output.term_code, 4);
        EXPECT_EQ(p.output.reg.reg_class, 2);
        EXPECT_EQ(p.output.reg.type_code, 0);
        EXPECT_EQ(p.output.polarity.polarity_class, 4);
        EXPECT_EQ(p.level, 0);
        EXPECT_EQ(p.input.third_column, 0);
        EXPECT_EQ(p.input.reg.reg_class, 0);
        EXPECT_FALSE(p.name);
    }
    EXPECT_FALSE(d.strings[0]);
    EXPECT_FALSE(d.strings[1]);
}

// In lower case the name is an ordinary device name, so it is searched for as nopal.dev and the
// failed search ends with exit code 2.
TEST_F(devfile_test, nopal_is_compared_with_case) {
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_open("nopal", "/nonexistent");
        },
        ::testing::ExitedWithCode(2), "Fatal Error 0034: Can't open \\.dev file 'nopal\\.dev'");
}

TEST_F(devfile_test, own_file_is_descrambled_and_closed) {
    write_file(work / "tdev.dev", scrambled("\" $Header: tdev.dev,v 2.0 x $\"\n\"%%A2\n"
                                            "'TEST DEVICE' FPLA 64\n1 0 63 8 8 I 4\n1\n"
                                            "1 0 0 I 1 2 N 'fusel'\n"));
    ASSERT_EQ(device_open("TDEV", nullptr), 0);
    // device_open closes the stream itself once the description is read, so this fixture has no
    // stream to close in TearDown.
    EXPECT_EQ(device_search_result().stream, nullptr);
    const device_desc& d = device_record();
    EXPECT_EQ(d.title, "TEST DEVICE");
    // The short name is the version word taken from the $Header line, not a part of the title.
    EXPECT_EQ(d.short_name, "2.0");
    EXPECT_EQ(d.format, 1);
    EXPECT_EQ(d.kind, 'F');
    EXPECT_EQ(d.fuse_count, 64);
    ASSERT_EQ(d.arrays.size(), 1u);
    EXPECT_EQ(d.arrays[0].and_step, 4);
    EXPECT_EQ(d.strings[0], "fusel");
    ASSERT_EQ(d.pins.size(), 1u);
    EXPECT_EQ(d.pins[0].input.negative_column, 2);
}

// The second member is opened first. Its text is readable only if descrambling starts afresh at
// the member's own first byte instead of running on from the start of the library.
TEST_F(devfile_test, each_library_member_is_scrambled_on_its_own) {
    write_file(work / "morv4pld.dev", library({{"first", "'FIRST' 2 PAL 10 0 0 1 0 0 E\n"},
                                               {"second", "'SECOND' 2 PROM 10 0 0 2 0 0 X V\n"}}));
    ASSERT_EQ(device_open("second", nullptr), 0);
    EXPECT_EQ(device_record().title, "SECOND");
    EXPECT_EQ(device_record().kind, 'R');
    ASSERT_EQ(device_record().pins.size(), 2u);
    EXPECT_EQ(device_record().pins[1].kind, 6);
    device_release();
    ASSERT_EQ(device_open("First", nullptr), 0);
    EXPECT_EQ(device_record().title, "FIRST");
}

TEST_F(devfile_test, member_running_into_the_end_of_the_library_is_error_14) {
    // The member is the last thing in the file (its index comes first).
    std::string text = scrambled("'CUT' 2 PAL 10 0 0 2 0 0 E");
    // The head fills bytes 0 to 10 and the index follows at 11. The entry gives offset 30, so the
    // file is padded with blanks up to there and the member ends exactly where the file ends.
    std::string index = "1\ncut.dev 30 " + std::to_string(text.size()) + "\n";
    std::string head = "        " + std::to_string(11) + "\n";
    head.resize(11, ' ');
    std::string file = head + index;
    file.resize(30, ' ');
    write_file(work / "morv4pld.dev", file + text);
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_open("cut", nullptr);
        },
        ::testing::ExitedWithCode(1),
        "^Device File Error 0014:  Line: 1  Column: 26  in 'cut.dev' of './morv4pld.dev' \\(device "
        "cut\\): end of the library file inside the description\n$");
    // The same text as a file of its own reads to the missing pin record.
    write_file(work / "cut.dev", text);
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_open("cut", nullptr);
        },
        ::testing::ExitedWithCode(1),
        "^Device File Error 0002:  Line: 1  Column: 26  in './cut.dev' \\(device cut\\): end of "
        "the file inside a text or before a record\n$");
}

TEST_F(devfile_test, reported_faults) {
    // Fuse numbers run from 0 to 99 for a count of 100, so 100 is the first one refused. Column 8
    // is the blank behind the number: the reader has to pass the last digit to know that the
    // number is complete.
    write_file(work / "big.dev",
               scrambled("'T' 2\nPAL 100\n1\n0 99 10 10 P\n0 1 0 0\nS 1 100 0 0 0 0 0\n"));
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_open("big", nullptr);
        },
        ::testing::ExitedWithCode(1),
        "^Device File Error 0030:  Line: 6  Column: 8  in './big.dev' \\(device big\\): fuse "
        "number 100 is not below the fuse count 100\n$");
    // Unlike the other descriptions here, this one has neither the 2 behind the title nor a "%%A2"
    // line in front. That counts as an obsolete format and ends with exit code 2, while faults
    // inside a description end with 1.
    write_file(work / "old.dev", scrambled("'T' PAL 100\n"));
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_open("old", nullptr);
        },
        ::testing::ExitedWithCode(2),
        "^Fatal Error 0036: Obsolete device file format, unable to continue\\.\n$");
    // The carriage return is the tenth character of the line, and the file is written in binary
    // mode so that it arrives unchanged.
    write_file(work / "cr.dev", scrambled("'T' 2 PAL\r\n"));
    EXPECT_EXIT(
        {
            messages_to_stderr();
            (void)device_open("cr", nullptr);
        },
        ::testing::ExitedWithCode(1),
        "^Device File Error 0013:  Line: 1  Column: 10  in './cr.dev' \\(device cr\\): "
        "forbidden character\n$");
}

// Release has to empty the block table and strings[2] as well as the pins, since a following NOPAL
// would otherwise still show them.
TEST_F(devfile_test, release_leaves_no_block_table) {
    write_file(work / "grp.dev", scrambled(groups_and_string3));
    ASSERT_EQ(device_open("grp", nullptr), 0);
    ASSERT_EQ(device_record().blocks.size(), 1u);
    EXPECT_EQ(device_record().blocks[0].entries.at(0).choices, (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(device_record().strings[2], "s3");
    device_release();
    const device_desc& d = device_record();
    EXPECT_TRUE(d.blocks.empty());
    EXPECT_EQ(d.block_count, 0);
    EXPECT_TRUE(d.pins.empty());
    EXPECT_TRUE(d.arrays.empty());
    EXPECT_FALSE(d.strings[2]);
    // NOPAL after the release finds nothing of the block device.
    ASSERT_EQ(device_open("NOPAL", nullptr), 0);
    EXPECT_TRUE(device_record().blocks.empty());
    EXPECT_FALSE(device_record().strings[2]);
}

// Opening NOPAL replaces the pins but leaves strings[2] and the blocks of the previous device in
// the record. Code that changes devices has to call device_release in between to get rid of them.
TEST_F(devfile_test, nopal_over_an_unreleased_device_keeps_string3_and_blocks) {
    write_file(work / "grp.dev", scrambled(groups_and_string3));
    ASSERT_EQ(device_open("grp", nullptr), 0);
    ASSERT_EQ(device_open("NOPAL", nullptr), 0);
    EXPECT_EQ(device_record().strings[2], "s3");
    EXPECT_EQ(device_record().blocks.size(), 1u);
    EXPECT_EQ(device_record().pins.size(), 280u);
    device_release();
    EXPECT_TRUE(device_record().blocks.empty());
}

TEST_F(devfile_test, array_of_64_rows_of_32_is_consistent) {
    write_file(work / "arr.dev", scrambled("'A' 2 PAL 2048 1 0 2047 64 32 P 0 0 0 0\n"));
    ASSERT_EQ(device_open("arr", nullptr), 0);
    const device_array& a = device_record().arrays.at(0);
    // The last fuse is inclusive, hence the added 1: 64 * 32 + 0 = 2048 = 2047 + 1.
    EXPECT_EQ(a.rows * a.columns + a.first_fuse, a.last_fuse + 1);
}

}  // namespace
