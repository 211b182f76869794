/*
 * Checks the catalogue reader on texts in memory, and the design state through design_set and
 * dmc_refresh. The reader's cases sit in one table of input and expected result. The design_names
 * tests use the flow_test fixture: they put a catalogue in place first, then set or refresh the
 * design, and last compare the names, the checksum result or the Defaults check marks. That order
 * matters, because the catalogue is read during the set or refresh call.
 */
#include "dmcparse.h"

#include <gtest/gtest.h>

#include <sstream>

#include "flow_testing.h"

namespace {

TEST(dmc_read, reads_the_modules_and_refuses_broken_catalogues) {
    // Members after the result have defaults, so a case names just what it expects to differ; a
    // refused catalogue needs no more than its 0.
    const struct {
        const char* name;
        std::string text;
        int result;
        std::size_t modules = 0;
        const char* first = "";
        std::optional<std::string> jedec{}, device{}, flags{};
        bool assigned = false;
        int checksum = 0;
    } cases[] = {
        {"as_the_compiler_writes_it",
         "#$ SOURCEFILE cnt.mrv\n#$ MODULE CNT\n#$ FLAGS '-dev P16R8 -x'\n#$ DEVICE 'P16R8' "
         "ASSIGNED\n#$ PLAFILE CNT.tt1\n#$ JEDECFILE cntr\n",
         1, 1, "CNT", "cntr", "P16R8", "-dev P16R8 -x", true},
        {"a_checksum_and_a_device_without_assigned",
         "#$ MODULE m\n#$ DEVICE P22V10 placed\n#$ CHECKSUM 4660\n", 1, 1, "m", std::nullopt,
         "P22V10", std::nullopt, false, 4660},
        {"crlf_lines_blank_lines_and_foreign_lines_passed_over",
         "\r\n; a note\r\n#$ LISTFILE x.lst\r\n#$ MODULE a\r\n#$ KISSFILE a.xsm\r\n#$ MODULE b\r\n",
         1, 2, "a"},
        {"an_empty_flags_text_leaves_none", "#$ MODULE a\n#$ FLAGS ''\n", 1, 1, "a"},
        {"a_second_sourcefile", "#$ SOURCEFILE a.mrv\n#$ SOURCEFILE b.mrv\n#$ MODULE a\n", 0},
        {"a_module_line_before_the_first_module", "#$ DEVICE P16R8\n#$ MODULE a\n", 0},
        {"a_module_line_twice", "#$ MODULE a\n#$ PLAFILE a.tt1\n#$ PLAFILE b.tt1\n", 0},
        {"checksum_twice", "#$ MODULE a\n#$ CHECKSUM 1\n#$ CHECKSUM 1\n", 0},
        {"no_module", "#$ SOURCEFILE a.mrv\n", 0},
        {"a_module_without_a_name", "#$ MODULE\n", 0, 1},
        {"the_same_line_in_two_modules", "#$ MODULE a\n#$ PLAFILE a\n#$ MODULE b\n#$ PLAFILE b\n",
         1, 2, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        dmc_catalog cat;
        EXPECT_EQ(dmc_read(in, cat), c.result);
        // A refused catalogue may still hold what was read before the fault, so its content is not
        // compared.
        if (c.result == 0) continue;
        // This must stop the test on a mismatch, since front() on an empty list is undefined.
        ASSERT_EQ(cat.modules.size(), c.modules);
        const dmc_module& m = cat.modules.front();
        EXPECT_EQ(m.name, c.first);
        EXPECT_EQ(m.jedec_file, c.jedec);
        EXPECT_EQ(m.device, c.device);
        EXPECT_EQ(m.flags, c.flags);
        EXPECT_EQ(m.assigned, c.assigned);
        EXPECT_EQ(m.checksum, c.checksum);
    }
}

TEST(design_default_extension, adds_mrv_to_a_bare_name) {
    EXPECT_EQ(design_default_extension(""), "untitled.mrv");
    EXPECT_EQ(design_default_extension("dir/chip"), "dir/chip.mrv");
    EXPECT_EQ(design_default_extension("chip.pla"), "chip.pla");
    // The dot belongs to the directory here, so the name counts as having no extension.
    EXPECT_EQ(design_default_extension("a.b/chip"), "a.b/chip.mrv");
}

using design_names = flow_test;

TEST_F(design_names, the_catalogue_names_the_module_and_the_fuse_map) {
    // The catalogue has no directory although the source is in src, because dmc_refresh looks for
    // the base name alone. The module "other" must have no effect, as the first named one wins.
    put("cnt.dmc", 0, 0, "#$ MODULE CNT\n#$ JEDECFILE lib/cntr.jed\n#$ MODULE other\n");
    design_set(0, "src/cnt.mrv");
    EXPECT_EQ(current_module().base, "CNT");
    EXPECT_EQ(fusemap_base().base, "cntr");
    EXPECT_EQ(depend_file_name(target_compile), "CNT.tt1");
    EXPECT_EQ(depend_file_name(target_fuse_map), "cntr.jed");
    EXPECT_EQ(depend_file_name(target_source), "src/cnt.mrv");
    EXPECT_EQ(depend_file_name(target_catalogue), "src/cnt.dmc");
    EXPECT_EQ(depend_file_name(target_listing), "cnt.lst");
}

TEST_F(design_names, a_module_without_a_jedec_file_names_its_fuse_map_itself) {
    put("cnt.dmc", 0, 0, "#$ MODULE m1\n");
    design_set(0, "cnt.mrv");
    EXPECT_EQ(fusemap_base().base, "m1");
    EXPECT_EQ(depend_file_name(target_fuse_map), "m1.jed");
}

TEST_F(design_names, without_a_catalogue_the_source_names_everything) {
    // The DEVICE line ahead of any MODULE makes dmc_read return 0, so the later module m is not
    // used either.
    put("cnt.dmc", 0, 0, "#$ DEVICE P16R8\n#$ MODULE m\n");  // broken
    design_set(0, "cnt.mrv");
    EXPECT_EQ(current_module().base, "cnt");
    EXPECT_EQ(fusemap_base().base, "cnt");
    EXPECT_FALSE(module_device());
}

TEST_F(design_names, the_logic_is_unchanged_after_two_reads_of_one_checksum) {
    auto read = [&](const char* checksum) {
        put("cnt.dmc", 0, 0, std::string("#$ MODULE cnt\n#$ CHECKSUM ") + checksum + "\n");
        dmc_refresh();
        return logic_unchanged();
    };
    // Flag 1 sets the name without reading a catalogue, so the first read below is the one with 77
    // and has no equal value before it.
    design_set(1, "cnt.mrv");
    EXPECT_FALSE(read("77"));
    EXPECT_TRUE(read("77"));
    EXPECT_FALSE(read("78"));
    EXPECT_FALSE(read("0"));
    // Two equal zeros still do not match, because dmc_refresh replaces them with the unequal pair
    // 0 and -1.
    EXPECT_FALSE(read("0"));
    // No checksum line is a checksum of 0: never unchanged.
    put("cnt.dmc", 0, 0, "#$ MODULE cnt\n");
    dmc_refresh();
    dmc_refresh();
    EXPECT_FALSE(logic_unchanged());
}

TEST_F(design_names, a_refresh_empties_the_device_list_file) {
    option("FList").text = "other.sel";
    design_set(0, "cnt.mrv");
    EXPECT_EQ(option("FList").text, "");
}

TEST_F(design_names, a_pla_design_switches_the_flags_while_it_is_the_design) {
    // The user's setting starts as off, so the design's on is a visible change and the later
    // return to off can be told apart from it.
    set_item_check(option("ERdOn").item, false);
    design_set(0, "x.pla");
    EXPECT_FALSE(item_checked(option("DAUpd").item));
    EXPECT_TRUE(item_checked(option("ERdOn").item));
    EXPECT_EQ(status(), "Disabling auto-update for non MORV-HDL file");
    // The environment options keep the user's own settings.
    EXPECT_TRUE(design_user_flag("DAUpd"));
    EXPECT_FALSE(design_user_flag("ERdOn"));
    // The upper-case extension counts as well. If this second switch saved the marks again,
    // automatic update would be stored as off and the check after y.mrv would fail.
    design_set(0, "y.JED");  // still a fuse map: nothing changes
    EXPECT_FALSE(item_checked(option("DAUpd").item));
    design_set(0, "y.mrv");
    EXPECT_TRUE(item_checked(option("DAUpd").item));
    EXPECT_FALSE(item_checked(option("ERdOn").item));
}

TEST_F(design_names, a_flag_set_by_hand_under_a_pla_design_stays_the_users) {
    design_set(0, "x.pla");
    // The mark now differs from the design's value, so design_user_flag reads the mark itself and
    // the restore leaves it alone. DAUpd was not touched and is still given back.
    set_item_check(option("ERdOn").item, false);  // the user's choice meanwhile
    EXPECT_FALSE(design_user_flag("ERdOn"));
    design_set(0, "y.mrv");
    EXPECT_FALSE(item_checked(option("ERdOn").item));
    EXPECT_TRUE(item_checked(option("DAUpd").item));
}

TEST_F(design_names, before_the_menus_a_pla_design_waits_for_them) {
    // Without an item design_flags_apply returns early, so the mark is still on after design_set.
    // The direct call below, once the item is back, does the switch.
    option("DAUpd").item = nullptr;
    design_set(0, "x.pla");
    option("DAUpd").item = &flags_[0];
    EXPECT_TRUE(item_checked(option("DAUpd").item));
    design_flags_apply();
    EXPECT_FALSE(item_checked(option("DAUpd").item));
}

}  // namespace
