// burnmap/pending.cpp: stand-ins for the driver's steps that are not built
// yet (see steps.h). Each one names its step and ends the run with exit
// code 2; the load file and the report, never committed, are removed.
#include "steps.h"

#include "msg.h"
#include "platform.h"
#include "run.h"

namespace {

[[noreturn]] void not_built(const char* step) {
    msg_report(msg_text, 0, "\n%s is not built yet.\n", step);
    msg_close();
    platform_exit(2);
}

}  // namespace

void mach_swap_table(burnmap_run&) { not_built("The MACH swap table"); }

void mach_fitter_map(burnmap_run&) { not_built("The MACH fitter map"); }
void mach_unused_defaults(burnmap_run&) { not_built("The MACH fitter map"); }
IN* mach_route(burnmap_run&, int) { not_built("The MACH switch matrix"); }
void mach_matrix_page(burnmap_run&) { not_built("The report's switch-matrix page"); }
