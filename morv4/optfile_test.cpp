#include "optfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(option_tables, hold_the_keys_in_file_order_with_their_defaults) {
    option_tables_reset();
    const auto& design = design_options();
    ASSERT_EQ(design.size(), 109u);
    EXPECT_STREQ(design.front().key, "CLnon");
    EXPECT_STREQ(design[51].key, "FDevc");
    EXPECT_STREQ(design.back().key, "GrZ1_");
    // Each radio group starts with one button selected.
    int selected = 0;
    for (const auto& r : design) {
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
