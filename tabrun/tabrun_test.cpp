// Tests of the driver's file names.
#include "tabrun.h"

#include <optional>
#include <string>

#include "tabrun_testing.h"

using namespace tabrun_testing;

namespace {

using tabrun_names = tabrun_test;

// The report digit is the fourth character of the input's extension, dot included: ".tt2" gives 2
// and ".ttx" gives x, while ".pl" is too short and falls back to 1. Without an output name the
// input's directory is dropped, so dir/design.tt3 reports to design.sm3.
TEST_F(tabrun_names, report_names_follow_the_input_extension) {
    const struct {
        const char* input;
        std::optional<std::string> output;
        const char *pla, *report;
    } cases[] = {
        {"design", std::nullopt, "design.tt1", "design.sm1"},
        {"design.tt2", std::nullopt, "design.tt2", "design.sm2"},
        {"dir/design.tt3", std::nullopt, "dir/design.tt3", "design.sm3"},
        {"design.pl", std::nullopt, "design.pl", "design.sm1"},
        {"a.b.ttx", std::nullopt, "a.b.ttx", "a.b.smx"},
        {"design.tt2", "report.txt", "design.tt2", "report.txt"},
        {"design.tt1", "report", "design.tt1", "report.sm1"},
        {"design.tt2", "out/report", "design.tt2", "out/report.sm2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        tabrun_files files;
        tabrun_name_files(files, c.input, c.output);
        EXPECT_EQ(files.input, c.pla);
        EXPECT_EQ(files.report, c.report);
    }
}

// The order of precedence is option, record, input: `named` carries a VECTORFILE that the option
// must override, and `plain` has none, so the name comes from the input's base.
TEST_F(tabrun_names, the_vector_file_is_named_by_option_record_or_input) {
    pla_handle named = read(pla_text("", "a", "y", "1 1\n", "#$ VECTORFILE other\n"));
    pla_handle plain = read(pla_text("", "a", "y", "1 1\n"));
    EXPECT_EQ(tabrun_vector_name(std::string("v"), *named, "dir/d.tt2"), "v.tmv");
    // An extension already present is kept, so ".tmv" is not added.
    EXPECT_EQ(tabrun_vector_name(std::string("v.vec"), *named, "dir/d.tt2"), "v.vec");
    EXPECT_EQ(tabrun_vector_name(std::nullopt, *named, "dir/d.tt2"), "other.tmv");
    EXPECT_EQ(tabrun_vector_name(std::nullopt, *plain, "dir/d.tt2"), "d.tmv");
}

}  // namespace
