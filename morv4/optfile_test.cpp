/*
 * Checks the option tables and the two files that keep them, one beside the design and one for the
 * environment. Values go out through options_to_rows, which escapes and wraps them, and come back
 * through options_from_rows. The tables are shared by the whole process, so the fixture resets
 * them around each test, and it owns the items that hold the flag values. Tests set records
 * directly, write, change the state and read again, so that a match can be credited to the reader.
 */
#include "optfile.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "dmcparse.h"
#include "kit.h"
#include "kit_testing.h"
#include "kitmenu.h"
#include "kitglue.h"
#include "mem.h"
#include "menuerr.h"
#include "msg.h"
#include "kitform.h"
#include "picklist.h"
#include "shell_testing.h"
#include "test_workdir.h"

namespace {

// Runs outside the fixture, so it resets the tables itself. No flag has an item bound here, so
// only the type of DAUpd is looked at and not its value.
TEST(option_tables, hold_the_keys_in_file_order_with_their_defaults) {
    option_tables_reset();
    const auto& design = design_options();
    // An ASSERT, because design[51] below would read past the end of a shorter table.
    ASSERT_EQ(design.size(), 109u);
    EXPECT_STREQ(design.front().key, "CLnon");
    EXPECT_STREQ(design[51].key, "FDevc");
    EXPECT_STREQ(design.back().key, "GrZ1_");
    // Each radio group starts with one button selected.
    int selected = 0;
    for (const auto& r : design) {
        // Only records of type radio count. A record of type single is left out even when its byte
        // equals option_selected.
        if (r.type == option_type::radio && r.byte == option_selected) ++selected;
    }
    EXPECT_EQ(selected, 19);  // one in each of the 18 groups, and SyFNt
    EXPECT_EQ(option("MTurb").byte, option_set);
    EXPECT_EQ(option("Sm1st").size, 15u);
    EXPECT_EQ(option("EEdit").text, "ed");
    EXPECT_EQ(option("DfFoc").byte, 25);
    EXPECT_EQ(environment_options().size(), 8u);
    EXPECT_EQ(option("DAUpd").type, option_type::flag);
}

}  // namespace

namespace {

// A working folder, the tables at their defaults with the Defaults flags
// bound to items, the design cnt.mrv, and Esc for every message box.
class option_files : public shell_screen_test {
protected:
    // The base class goes first, then the reset, then the binding. The reset leaves item pointers
    // alone: tests reset the tables again later and still reach their flags through the records.
    void SetUp() override {
        shell_screen_test::SetUp();
        option_tables_reset();
        for (std::size_t i = 0; i < flags_.size(); ++i) option(flag_keys[i]).item = &flags_[i];
        design_release();
        // The name has no directory, so cnt.mop and cnt.opt are looked for in the scratch folder.
        design_set(1, "cnt.mrv");
    }
    void TearDown() override {
        // The records outlive flags_ and a reset does not unbind them, so without this loop a
        // later test would follow pointers into a destroyed fixture.
        for (const char* k : flag_keys) option(k).item = nullptr;
        design_release();
        option_tables_reset();
        shell_screen_test::TearDown();
    }
    static void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next line of a test reads it.
        std::ofstream(name, std::ios::binary) << text;
    }
    // What the screen showed when the last box waited for its key.
    std::string last_box() const { return keys_.last_screen(); }

    // The order matters: flags_[i] belongs to flag_keys[i], so flags_[0] is DAUpd.
    static constexpr const char* flag_keys[] = {"DAUpd", "DAFit", "DTabs", "ERdOn", "DPaus"};
    test_workdir dir_{"morv4-optfile"};
    std::array<kit_item, 5> flags_{};
};

// Every record of a table with a value other than its default.
void change_every_value(std::vector<option_record>& table) {
    int n = 0;
    for (option_record& r : table) {
        ++n;
        switch (r.type) {
        case option_type::radio:
        case option_type::single:
            // A byte of 7 becomes 32; another one becomes 7, 8 or 9 by its position. The fourth
            // record at 32 gets 7 + 4 % 3 = 8.
            r.byte = static_cast<unsigned char>(r.byte == 7 ? 32 : 7 + n % 3);
            break;
        case option_type::string:
            // The blank, the backslash and the quotes put the escaping to work. With a three-digit
            // n the text has 12 characters, so a 15-character field still holds it whole.
            r.text = std::string("v") + std::to_string(n) + " a\\b \"q\"";
            // The tail adds 61 characters, up to 73 in all. The reader cuts a text to the field's
            // size, so a new string option with a size between 16 and about 70 would fail the
            // round trip.
            if (r.size > 15)
                r.text += " and a longer tail that reaches the wrap " + std::string(20, 'w');
            break;
        // The value of a flag lives in its item, not in the record, so the item is what gets
        // flipped.
        case option_type::flag: set_item_check(r.item, item_checked(r.item) == 0); break;
        // The selection of a choice is kept by the pick lists, which are not attached in the round
        // trip, so there is nothing to change.
        case option_type::choice: break;
        }
    }
}

// Three parallel lists with one entry per record in table order, so two snapshots are equal only
// when every record agrees in byte, text and check.
struct snapshot {
    std::vector<unsigned char> bytes;
    std::vector<std::string> texts;
    std::vector<int> checks;
    bool operator==(const snapshot&) const = default;
};
snapshot values(const std::vector<option_record>& table) {
    snapshot s;
    for (const option_record& r : table) {
        s.bytes.push_back(r.byte);
        s.texts.push_back(r.text);
        // Asked for every record, also those without an item, which keeps the three lists the same
        // length.
        s.checks.push_back(item_checked(r.item));
    }
    return s;
}

TEST_F(option_files, both_tables_round_trip_through_their_rows) {
    for (auto* table : {&design_options(), &environment_options()}) {
        SCOPED_TRACE(table == &design_options() ? "design" : "environment");
        change_every_value(*table);
        // Taken before the reset below, which would wipe the values the rows are compared against.
        snapshot written = values(*table);
        std::vector<std::string> rows = options_to_rows(*table);
        EXPECT_EQ(rows.back(), "");
        for (const auto& r : rows) EXPECT_LE(r.size(), option_line_width + 2) << r;
        option_tables_reset();
        // Puts each flag opposite to what was written. The design pass leaves DAUpd on and the
        // others off, the environment pass flips them to off and on, and this line sets on and off
        // again, so the right values must come from the rows.
        for (std::size_t i = 0; i < flags_.size(); ++i) set_item_check(&flags_[i], i == 0);
        // Guards the test itself: if the state already matched here, the comparison after reading
        // would prove nothing.
        EXPECT_NE(values(*table), written);
        options_from_rows(*table, rows);
        EXPECT_EQ(values(*table), written);
    }
}

TEST_F(option_files, values_are_written_by_type) {
    // CLnon is still selected too. The writer puts out both as 7 and does not settle the group.
    option("CLStn").byte = option_selected;
    // A text of blanks alone is written as an empty one.
    option("CArgs").text = "   ";
    option("SmWat").text = "C:\\dir \"x\"";
    set_item_check(option("DPaus").item, true);
    // A flag without an item has no value to write, so its row is the key and a blank.
    option("DAFit").item = nullptr;
    // The list of keys limits the output to those records; the empty closing row comes all the
    // same.
    std::vector<std::string> design =
        options_to_rows(design_options(), {"CLnon", "CLStn", "CArgs", "SmWat"});
    EXPECT_EQ(design, (std::vector<std::string>{"CLnon 7", "CLStn 7", "CArgs \"\"",
                                                "SmWat \"C:\\\\dir \\\"x\\\"\"", ""}));
    std::vector<std::string> env =
        options_to_rows(environment_options(), {"EEdit", "DPaus", "DAFit"});
    EXPECT_EQ(env, (std::vector<std::string>{"EEdit \"ed\"", "DPaus 1", "DAFit ", ""}));
}

TEST_F(option_files, long_lines_wrap_and_read_back_as_written) {
    struct wrap_case {
        const char* name;
        std::string value;
        std::size_t rows;
    };
    // The escaped form is what gets wrapped: 78 backslashes double to 156 characters and take four
    // rows, where 78 plain x's take three.
    const wrap_case cases[] = {
        {"80 characters with blanks", std::string(30, 'a') + " " + std::string(40, 'b'), 2},
        {"no blank in the value", std::string(78, 'x'), 3},
        {"backslashes at the cuts", std::string(78, '\\'), 4},
        {"a blank right after the key only", std::string(150, 'y'), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        option("SDbas").text = c.value;
        std::vector<std::string> rows = options_to_rows(design_options(), {"SDbas"});
        // Drops the empty closing row, so that the count covers the value alone.
        rows.pop_back();
        EXPECT_EQ(rows.size(), c.rows);
        // Stops before the last row, which has nothing to continue and so no trailing backslash.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            EXPECT_EQ(rows[i].back(), '\\');
            EXPECT_LE(rows[i].size(), option_line_width + 2);
        }
        // Cleared so that the text compared below must come from the rows.
        option("SDbas").text.clear();
        options_from_rows(design_options(), rows);
        // The direct assignment above does not cut the text but the reader does, so a value longer
        // than the field is expected back shortened.
        EXPECT_EQ(option("SDbas").text, c.value.substr(0, option("SDbas").size));
    }
    // The first row of a value with blanks ends in " \".
    option("SDbas").text = std::string(30, 'a') + " " + std::string(40, 'b');
    EXPECT_EQ(options_to_rows(design_options(), {"SDbas"})[0],
              "SDbas \"" + std::string(30, 'a') + " \\");
}

TEST_F(option_files, the_reader_takes_what_a_file_gives) {
    options_from_rows(design_options(),
                      {
                          "CLStn 7",   // the group is not repaired
                          "Bogus 7",   // an unknown key is passed over
                          "CLExp 32",  // and CLExp was still the expected one
                          "",          // an empty row
                          "Sm1st \"abcdefghijklmnopqrstuvwxyz\"",  // cut to 15
                          "SmWat \"C:\\\\old\\\\dir\"",  // an older file's doubled backslashes
                          "CArgs \"-x \\\"y\\\" z\"",    // an escaped quote
                          "MTurb",                       // no number: the byte stays
                          "OExct 999",                   // not a byte: the byte stays
                      });
    // No row names CLnon, so it keeps its default although CLStn is now selected as well.
    EXPECT_EQ(option("CLnon").byte, option_selected);
    EXPECT_EQ(option("CLStn").byte, option_selected);
    EXPECT_EQ(option("CLExp").byte, option_clear);
    EXPECT_EQ(option("Sm1st").text, "abcdefghijklmno");
    EXPECT_EQ(option("SmWat").text, "C:\\old\\dir");
    EXPECT_EQ(option("CArgs").text, "-x \"y\" z");
    EXPECT_EQ(option("MTurb").byte, option_set);
    EXPECT_EQ(option("OExct").byte, option_clear);
    options_from_rows(environment_options(), {"DAUpd 0", "DPaus 1", "ERdOn"});
    EXPECT_EQ(item_checked(option("DAUpd").item), 0);
    EXPECT_EQ(item_checked(option("DPaus").item), 1);
    EXPECT_EQ(item_checked(option("ERdOn").item), 0);
}

TEST_F(option_files, the_design_options_are_written_and_read_beside_the_source) {
    design_set(1, "sub/cnt.mrv");
    // The writer does not make folders, as the missing/ case below shows, so this one has to exist
    // first.
    std::filesystem::create_directory("sub");
    EXPECT_EQ(design_option_file(), "sub/cnt.mop");
    option("CLnon").byte = option_clear;
    option("CLExp").byte = option_selected;
    option("FDevc").text = "P22V10";
    design_options_changed();
    EXPECT_TRUE(design_options_unsaved());
    ASSERT_TRUE(write_design_options());
    EXPECT_FALSE(design_options_unsaved());
    std::string file = slurp("sub/cnt.mop");
    // The 25 characters are two rows of 8 with their line ends, 18 together, and the 7 of "CLExp
    // 7".
    EXPECT_EQ(file.substr(0, 25), "CLnon 32\nCLStn 32\nCLExp 7");
    EXPECT_NE(file.find("\nFDevc \"P22V10\"\n"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 3), "7\n\n");  // GrZ1_, then the empty row
    option_tables_reset();
    read_design_options();
    EXPECT_EQ(option("CLExp").byte, option_selected);
    EXPECT_EQ(option("FDevc").text, "P22V10");
    // A folder that cannot take the file: error 14, still unsaved.
    design_set(1, "missing/cnt.mrv");
    // The successful write cleared the unsaved state, so it is set again to show that a failed
    // write keeps it.
    design_options_changed();
    EXPECT_FALSE(write_design_options());
    EXPECT_TRUE(design_options_unsaved());
    EXPECT_NE(last_box().find("Couldn't save options to file \"missing/cnt.mop\""),
              std::string::npos);
}

TEST_F(option_files, a_missing_or_foreign_option_file_changes_nothing) {
    read_design_options();
    std::filesystem::create_directory("cnt.mop");  // a folder of that name
    read_design_options();
    EXPECT_EQ(option("CLnon").byte, option_selected);
    // A screen is recorded when a message box waits for its key, so an empty list means that no
    // box came up.
    EXPECT_TRUE(keys_.screens.empty());  // nothing said
}

TEST_F(option_files, an_old_opt_file_is_renamed_once) {
    write("cnt.opt", "CLnon 32\nCLExp 7\n");
    read_design_options();
    EXPECT_FALSE(std::filesystem::exists("cnt.opt"));
    EXPECT_EQ(slurp("cnt.mop"), "CLnon 32\nCLExp 7\n");
    EXPECT_EQ(option("CLExp").byte, option_selected);
    EXPECT_NE(last_box().find("\"cnt.opt\" was renamed \"cnt.mop\"."), std::string::npos);
    // With a .mop there, or with other contents, an .opt stays as it is.
    write("cnt.opt", "CLnon 7\n");
    read_design_options();
    EXPECT_EQ(slurp("cnt.opt"), "CLnon 7\n");
    // With cnt.mop gone, the contents of cnt.opt are the one reason left for not renaming it.
    std::filesystem::remove("cnt.mop");
    write("cnt.opt", "some other program's options\n");
    // The rename above has already shown a box, so the count is compared instead of expecting
    // none.
    std::size_t boxes = keys_.screens.size();
    read_design_options();
    EXPECT_EQ(slurp("cnt.opt"), "some other program's options\n");
    EXPECT_FALSE(std::filesystem::exists("cnt.mop"));
    EXPECT_EQ(keys_.screens.size(), boxes);
}

TEST_F(option_files, the_environment_file_keeps_the_users_flags) {
    option("EEdit").text = "vi -n";
    set_item_check(option("DPaus").item, true);
    set_item_check(option("DAUpd").item, false);
    write_environment_options();
    EXPECT_EQ(environment_option_file(), "morvopt.mnu");
    // The whole file is compared, so a new environment option or a changed default must be added
    // here too.
    EXPECT_EQ(slurp("morvopt.mnu"),
              "ESrIn 88\nEEdit \"vi -n\"\nESchm \"\"\nERdOn 0\nDAUpd 0\nDTabs 0\n"
              "DPaus 1\nDAFit 0\n\n");
    option_tables_reset();
    // Both flags are set opposite to the file, so the checks below show what the reading did.
    set_item_check(option("DAUpd").item, true);
    set_item_check(option("DPaus").item, false);
    read_environment_options();
    EXPECT_EQ(option("EEdit").text, "vi -n");
    EXPECT_EQ(item_checked(option("DPaus").item), 1);
    EXPECT_EQ(item_checked(option("DAUpd").item), 0);
    // A file that cannot be written: error 16.
    ::chmod("morvopt.mnu", 0444);
    write_environment_options();
    EXPECT_NE(last_box().find("Couldn'write file \"morvopt.mnu\""), std::string::npos);
}

// The Select Options lists keep their selections as row numbers, and the
// dialog left without accepting gets the ones it opened with back.
TEST_F(option_files, choice_lists_keep_their_selections_and_a_cancel_restores_them) {
    // The blank before each entry is its mark column; a line starting with * opens a section.
    mfile_ptr menu =
        keyword_text("*DEVICE\n P16V8\n P22V10\n G22V10\n*MANUFACTURER\n AMD\n Lattice\n");
    kit_field device, maker;
    picklist_attach_criterion(device, "SDvic", "*DEVICE", menu.get());
    picklist_attach_criterion(maker, "SMnfc", "*MANUFACTURER", menu.get());
    // Rows count from 0 within the section, so " 1 2" marks P22V10 and G22V10.
    choice_apply_stored_selection("SDvic", " 1 2");
    std::vector<std::string> rows = options_to_rows(design_options(), {"SDvic", "SMnfc", "SSpc_"});
    // The double blank is the writer's separator followed by the one the stored text begins with.
    // SSpc_ has no list attached and is written like a list without marks.
    EXPECT_EQ(rows, (std::vector<std::string>{"SDvic  1 2", "SMnfc ", "SSpc_ ", ""}));
    choice_apply_stored_selection("SDvic", "");
    options_from_rows(design_options(), {"SMnfc  1", "SDvic  2"});
    EXPECT_EQ(choice_stored_selection("SDvic"), " 2");
    EXPECT_EQ(choice_typed_text("SMnfc"), "Lattice");
    // The snapshot holds " 2". Leaving without accepting brings it back over " 0"; the second
    // round accepts, and " 0" stays.
    picklist_snapshot();
    choice_apply_stored_selection("SDvic", " 0");
    picklist_restore(false);
    EXPECT_EQ(choice_stored_selection("SDvic"), " 2");
    picklist_snapshot();
    choice_apply_stored_selection("SDvic", " 0");
    picklist_restore(true);
    EXPECT_EQ(choice_stored_selection("SDvic"), " 0");
    // The lists live in static state, so they would otherwise still be attached in later tests.
    picklist_release();
}

}  // namespace
