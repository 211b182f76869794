/*
 * Runs device descriptions through devfile_check_entries, some expected to pass and some to fail.
 * The parameterised test loads a shipped description as text, swaps a fragment of it, parses the
 * result and compares the fault's code, pin, message and, except for overlaps, line. The edit
 * comes before parsing, so read_device_text has to accept the damaged text for the check to see
 * it. The other tests pass the shipped descriptions through unchanged and use short inline ones to
 * separate a shared group from an overlap.
 */
#include "devfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device_text.h"

namespace {

std::string shipped_text(const std::string& name) {
    // A file that cannot be opened yields an empty string here, so the failure shows up later, in
    // the test that uses the text.
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/data/devices/" + name + ".dev",
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One number of a shipped description changed: the first `from` becomes `to`.
struct damaged_entry {
    const char* name;
    const char* device;
    // Must be long enough that its first match in the file lies in the entry that `pin` names.
    const char* from;
    const char* to;
    int code;
    // Counted from 1, with nodes numbered on after the pins; 0 when a block switch feeds no valid
    // signal.
    int pin;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// damaged_entry; failures then show the case name instead of raw bytes.
void PrintTo(const damaged_entry& c, std::ostream* os) { *os << c.name; }

class devfile_check_damaged : public ::testing::TestWithParam<damaged_entry> {};

TEST_P(devfile_check_damaged, is_refused_naming_the_entry) {
    const damaged_entry& c = GetParam();
    std::string text = shipped_text(c.device);
    const std::size_t at = text.find(c.from);
    // Stops here if the fragment is gone from the device file, since replace would throw on npos.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    // Counting after the replacement is sound because the text before `at` is unchanged.
    int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    // A record continued on an indented line is reported at its first line.
    const std::size_t line_start = text.rfind('\n', at) + 1;
    // Steps back one line only, so an edit must lie on a record's first line or its first
    // continuation line.
    if (text[line_start] == ' ') --line;
    const device_desc d = read_device_text(text);
    const auto fault = devfile_check_entries(d);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->code, c.code);
    EXPECT_EQ(fault->pin, c.pin);
    EXPECT_EQ(fault->text, c.text);
    // The line of the faulty entry's record (an overlap: the later record).
    if (c.code != devfile_terms_overlap) {
        // An overlap is reported at the higher-numbered entry of the two, which need not be the
        // edited one.
        EXPECT_EQ(fault->line, line);
    }
}

// Messages are compared whole. In p16r4 a row has 32 fuses, so fuse 1280 starts row 40: 80 terms
// would end at row 120 of 64, while 16 end at row 56, fit the array and reach the overlap check
// instead. Fuse 1030 is 6 past a row start.
const damaged_entry damaged_entries[] = {
    {"terms_past_the_array", "p16r4", "O T 1280 Y N 8 ", "O T 1280 Y N 80 ", devfile_term_outside,
     14, "its 80 terms from row 40 run past the 64 rows of array 1"},
    {"terms_into_the_next_cell", "p16r4", "O T 1280 Y N 8 ", "O T 1280 Y N 16 ",
     devfile_terms_overlap, 14,
     "its terms from fuse 1280 share rows with the enable term of pin 13"},
    {"terms_not_at_a_row", "p16r4", "O T 1024 Y", "O T 1030 Y", devfile_term_outside, 15,
     "fuse 1030 of its terms is not the start of a row"},
    {"enable_term_not_at_a_row", "p22v10", "Y N T 5368", "Y N T 5369", devfile_term_outside, 14,
     "fuse 5369 of its enable term is not the start of a row"},
    {"terms_outside_the_and_array", "p22v10", "O T 0 N N 1 N N", "O T 5808 N N 1 N N",
     devfile_term_outside, 25, "fuse 5808 of its terms is not in an AND array"},
    {"columns_past_the_array", "p16r4", "I 0 1 N", "I 44 45 N", devfile_column_outside, 2,
     "its true column 44 is outside the 32 columns of the arrays"},
    {"feedback_column_past_the_array", "p16r4", "I 22 23 N", "I 22 33 N", devfile_column_outside,
     21, "its complement column 33 is outside the 32 columns of the arrays"},
    {"feedback_node_past_the_table", "p22v10", "0 36 1 26", "0 39 1 26", devfile_signal_outside, 23,
     "its register's feedback node 39 is not a pin or node"},
    {"clock_node_past_the_table", "p16r4", "0 21 1 -1", "0 21 25 -1", devfile_signal_outside, 14,
     "its clock node 25 is not a pin or node"},
    {"enable_pin_past_the_table", "p16r4", "8 E I 11 Y D 0 -1 0 21", "8 E I 99 Y D 0 -1 0 21",
     devfile_signal_outside, 14, "its enable pin 99 is not a pin or node"},
    {"bypass_fuse_missing", "p22v10", "A N 5811 R", "A N -5811 R", devfile_fuse_missing, 22,
     "its register names no bypass fuse"},
    {"register_of_type_c", "p22v10", "P D 0 -1 0 36", "P C 0 -1 0 36", devfile_entry_unusable, 23,
     "its register's type C is a choice of a select register only"},
    {"output_register_of_an_input", "p22v10", "P D 0 -1 0 36 1 26 S 25 A N 5809 R", "R 3",
     devfile_entry_unusable, 23, "its register is an input register (R)"},
    {"switched_feedback_without_node", "p22v10", "0 -1 0 36 1 26", "0 -1 0 0 1 26",
     devfile_signal_outside, 23, "its register names no feedback node to switch to"},
    {"block_number_past_the_table", "machtest", "1 I 22 23 N", "2 I 22 23 N", devfile_block_outside,
     32, "its block 2 is not one of the 2 of the block table"},
    {"block_node_past_the_table", "machtest", "17 19 32", "17 19 41", devfile_block_outside, 0,
     "block B PLB 5 feeds 41, not a pin or node"},
    {"block_node_without_columns", "machtest", "17 19 32", "17 19 33", devfile_block_outside, 33,
     "block B PLB 5 feeds it, and it has no input columns"},
    {"block_choice_past_the_table", "machtest", "0 3 5 7 9 13 15 17 19 26",
     "0 3 5 7 9 13 15 17 41 26", devfile_block_outside, 26,
     "block A PLB 5 chooses 41, not a pin or node"},
    {"block_choice_taken_past_the_choices", "machtest", "635 0 3", "635 9 3", devfile_block_outside,
     32, "block B PLB 5 has taken choice 9 of its 8"},
};

// Case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(shipped, devfile_check_damaged, ::testing::ValuesIn(damaged_entries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(devfile_check, every_shipped_device_fits) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(SUITE_SOURCE_DIR) + "/data/devices")) {
        if (entry.path().extension() != ".dev") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const device_desc d = read_device_text(shipped_text(entry.path().stem().string()));
        const auto fault = devfile_check_entries(d);
        // The streamed part is evaluated only when the expectation fails, so `fault` holds a value
        // whenever it is dereferenced.
        EXPECT_FALSE(fault) << "pin " << fault->pin << ": " << fault->text;
    }
}

// Groups that start at the same row are one group named twice (a node that
// describes its pin's terms, one enable term of several outputs).
TEST(devfile_check, one_group_named_twice_is_no_overlap) {
    // With 32 fuses a row, the second and third entries share the enable term in row 1, and the
    // fourth names rows 2 and 3 of the second's rows 2 to 5. Both pairs start at the same fuse and
    // are of the same sort, so they pass.
    const device_desc d = read_device_text(
        "'T' 2 PAL 1024 1 0 1023 32 32 P 0 3 1 0\n"
        "I 0 1 N\n"
        "O T 64 N N 4 Y N T 32 N\n"
        "O T 192 N N 4 Y N T 32 N\n"
        "O T 64 N N 2 N N\n");
    EXPECT_FALSE(devfile_check_entries(d));
    // Here the third entry's sum starts at fuse 32, the second's enable term. The first row is the
    // same, but a sum and an enable never count as one group.
    const device_desc sum_on_enable = read_device_text(
        "'T' 2 PAL 1024 1 0 1023 32 32 P 0 3 0 0\n"
        "I 0 1 N\n"
        "O T 64 N N 4 Y N T 32 N\n"
        "O T 32 N N 1 N N\n");
    const auto fault = devfile_check_entries(sum_on_enable);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->code, devfile_terms_overlap);
    EXPECT_EQ(fault->pin, 3);
}

}  // namespace
