/*
 * Runs small logs through fit_log_read and hands the resulting devices to fitter_list_rows, so one
 * table checks the result code, the count of fitting devices and the displayed rows together.
 */
#include "fitlist.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(fit_log_read, lists_the_fitting_devices_of_the_device_lines) {
    // A listed result may go with empty rows, as for "nofit" or the upper-case "FIT". In the mixed
    // log the indented "$DEVICE X fit" is passed over, as the keyword must start the line, and two
    // fitting devices remain.
    const struct {
        const char* name;
        const char* log;
        fit_log_result result;
        int fitting;
        std::vector<std::string> rows;
    } cases[] = {
        {"a_fitting_device", "$DEVICE P22V10 fit\n", fit_log_listed, 1, {"p22v10"}},
        {"with_a_file",
         "$DEVICE P22V10 fit CNT.PLA\n",
         fit_log_listed,
         1,
         {"p22v10     #  CNT.PLA"}},
        {"not_fitting", "$DEVICE P16V8 nofit\n", fit_log_listed, 0, {}},
        {"in_log_order_among_other_lines",
         "Fitting cnt.tt2\n$DEVICE P16V8 nofit\n$DEVICE P20V8 fit\r\n  $DEVICE X fit\n"
         "$DEVICE P22V10 fit a.pla\n",
         fit_log_listed,
         2,
         {"p20v8", "p22v10     #  a.pla"}},
        {"two_fields_skipped", "$DEVICE P22V10\n", fit_log_empty, 0, {}},
        {"five_fields_skipped", "$DEVICE P22V10 fit a.pla more\n", fit_log_empty, 0, {}},
        {"status_must_be_exactly_fit",
         "$DEVICE P22V10 FIT\n$DEVICE P16V8 fits\n",
         fit_log_listed,
         0,
         {}},
        {"no_device_lines", "nothing fitted\n", fit_log_empty, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.log);
        std::vector<fit_device> list;
        // Starts at -1 so that a count of 0 shows the reader set it.
        int fitting = -1;
        EXPECT_EQ(fit_log_read(in, list, fitting), c.result);
        EXPECT_EQ(fitting, c.fitting);
        EXPECT_EQ(fitter_list_rows(list), c.rows);
    }
}

}  // namespace
