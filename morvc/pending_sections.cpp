// morvc/pending_sections.cpp: stands in for the state-diagram, truth-table,
// fuse and test-vector parsers until they are built (see sections.h): their
// sections are passed over.
#include "parse.h"
#include "run.h"
#include "sections.h"

void parse_state_diagram(morvc_run& run) { skip_section(run); }

void parse_truth_table(morvc_run& run) { skip_section(run); }

void parse_fuses_section(morvc_run& run) { skip_section(run); }

void parse_test_vectors(morvc_run& run, int mode) {
    (void)mode;
    skip_section(run);
}
