// morvc/pending_statefiles.cpp: stands in for the state-machine and netlist
// files until they are built (see sections.h): asking for one is reported
// as not built yet (a counted error, so the run fails and the catalogue
// names none of the module's files).
#include "error.h"
#include "run.h"
#include "sections.h"

void write_state_machine_file(morvc_run& run, pla& transitions) {
    (void)transitions;
    compiler_message(run, msg_not_built, {"The state-machine file (.fsm)"});
}

void write_netlist(morvc_run& run, const pla* onset, const pla* onoffset, const pla* transitions) {
    (void)onset;
    (void)onoffset;
    (void)transitions;
    compiler_message(run, msg_not_built, {"The BLIF netlist (-blif)"});
}
