// morvc/pending_statefiles.cpp: stands in for the state-machine and netlist
// files until they are built (see sections.h): nothing is written, so the
// catalogue names no KISS file.
#include "run.h"
#include "sections.h"

void write_state_machine_file(morvc_run& run, pla& transitions) {
    (void)run;
    (void)transitions;
}

void write_netlist(morvc_run& run, const pla* onset, const pla* onoffset, const pla* transitions) {
    (void)run;
    (void)onset;
    (void)onoffset;
    (void)transitions;
}
