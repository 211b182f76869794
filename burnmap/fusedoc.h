// burnmap/fusedoc.h: the documentation report.
//
// The report (".doc") is paginated text. Every page opens with a header:
// the page number, the banner with the date, every line of the design's
// title and the page's own title; after 60 lines the line writer starts the
// next page of the same kind. The mapping opens the programmed-logic page
// and writes every equation onto it as it is mapped, its messages between
// them (report_write_equation, report_line_end in steps.h). After the load
// file the driver asks for the other pages (report_write): the chip
// diagram with the signature, the utilization chart with the product-term
// distribution and the list of inputs (only without errors), the unused
// resources, the files of the run and, with "-document long", the fuse
// map. Without an open report stream nothing is written.
//
// A report write that fails is Fatal Error 5078 (exit 2); a broken
// invariant (an output without product terms on the distribution page, an
// FPLA without terms, an unknown register-type set) is an internal
// consistency failure naming fusedoc.
#pragma once

#include <string>
#include <string_view>

struct burnmap_run;

/// Page kinds; the number selects the page title.
enum report_page : int {
    page_chip_diagram = 0,
    page_resources = 1,
    page_programmed_logic = 2,
    page_fuse_map = 3,
    page_test_vectors = 4,  ///< has a title, no page of its own
    page_inputs = 5,        ///< has a title, no page of its own
    page_distribution = 6,
    page_unused = 7,
    page_files = 8,
    page_switch_matrix = 9,
};

/// The report's page state for one run (report_page_reset sets it).
struct report_state {
    int page = 1;    ///< the number the next page header shows
    int lines = 0;   ///< lines on the current page
    int margin = 0;  ///< blanks before the header and diagram lines
    int kind = page_chip_diagram;
    int column = 0;            ///< the equation writer's output column
    int term_indentation = 5;  ///< where the equation writer's wrapped lines start
};

/// Writes text into the report (nothing without a report stream); Fatal
/// Error 5078 naming the report when it cannot be written.
void report_text(burnmap_run& run, std::string_view text);
/// report_text of a formatted text.
[[gnu::format(printf, 2, 3)]] void report_printf(burnmap_run& run, const char* format, ...);
/// A text of n blanks (empty for n below 1).
[[nodiscard]] std::string spaces(int n);
/// A message of the mapping or its fix-ups: on the screen, in the log and
/// in the report, whose line it then ends. The format has no line end.
[[gnu::format(printf, 4, 5)]] void report_message(burnmap_run& run, int cls, int number,
                                                  const char* format, ...);
