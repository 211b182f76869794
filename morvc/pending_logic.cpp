// morvc/pending_logic.cpp: stands in for the equations, their expansion and
// the end-of-module files until they are built (see sections.h): EQUATIONS
// sections are passed over, equations are stored as parsed, and a module's
// end only settles its fuse file.
#include "parse.h"
#include "run.h"
#include "sections.h"

void parse_equations_section(morvc_run& run) { skip_section(run); }

void expand_node(morvc_run& run, value_node*& place) {
    (void)run;
    (void)place;
}

void write_module_files(morvc_run& run, const std::string& base) {
    (void)base;
    module_record& m = *run.driver.module;
    if (!m.fuses.is_open()) return;
    if (m.fuse_written != 0) {
        output_close(run, m.fuses);
    } else {
        output_delete(m.fuses);
    }
}
