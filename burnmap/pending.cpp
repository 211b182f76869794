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

void borrow_terms(burnmap_run&, output_signal&, int, PT&) {
    not_built("The product-term borrowing");
}

void family_fixup(burnmap_run&, family_fix which, output_signal*, int) {
    static constexpr const char* names[] = {
        "The P20XV fix-up",
        "The P5100 regional-term fix-up",
        "The P5000 enable fix-up",
        "The E0310 polarity fix-up",
        "The enable polarity check",
        "The E1800 fix-up",
        "The E0600 fix-up",
        "The load-node fix-up",
        "The P3081 fix-up",
        "The F9800 clock pin check",
        "The SV8 fix-up",
        "The macrocell ring distribution",
        "The P330 shared feedback check",
        "The P333 adjacent feedback check",
    };
    not_built(names[static_cast<int>(which)]);
}
