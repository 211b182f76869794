// fuzz/mach_fmp_fuzz.cpp: burnmap's fitter-map reader on a map's bytes.
//
// The map is read for a fixed design on the MACHTEST test device (from the
// installed library): a counter in block A and a gate in block B. Then the
// equations are mapped, the unused macrocells' defaults set, the arrays
// programmed (when the mapping counted no error, as in a run) and the
// switch-matrix page written, so whatever the map leaves in the routes and
// the steered clusters is used as a run uses it.
#include <string>

#include "architec.h"
#include "devfile.h"
#include "devsetup.h"
#include "driver.h"
#include "eqnutil.h"
#include "mach.h"
#include "msg.h"
#include "patch1.h"
#include "polarity.h"
#include "run.h"
#include "steps.h"

namespace {

const char* const design =
    "#$ MODULE m\n#$ DEVICE machtest\n"
    "#$ PINS 7 clk+:1 en+:12 a+:16 b+:17 q0+:2 q1+:5 y:9\n"
    ".i 6\n.o 5\n.type fr\n.ilb clk en a b q0 q1\n.ob q0.C q1.C q0.REG q1.REG y\n.p 12\n"
    "1----- 11~~~\n-011-- ~~~~1\n-0--1- ~~1~~\n---11- ~~~~1\n-1--0- ~~1~~\n-0---1 ~~~1~\n"
    "--1--1 ~~~~1\n----01 ~~~1~\n-1--10 ~~~1~\n0----- 00~~~\n-1--1- ~~0~~\n-0--0- ~~0~~\n.e\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    const std::string map(reinterpret_cast<const char*>(data), size);
    fuzz::run([&] {
        fuzz::reset_messages();
        burnmap_run run;
        fuzz::file pla = fuzz::scrambled_stream(design);
        run.p = pla_read(pla.get(), "m.tt3");
        device_open("machtest", nullptr);
        build_signal_list(*run.p, run.lists);
        build_feedback_list(*run.p, run.lists);
        build_model(run.model, device_record());
        build_pin_list(run.lists, run.model.signal_count);
        build_node_list(run.lists, run.model.signal_count);
        pin_check(run);
        mach_swap_table(run);
        choose_polarities(run);
        premapping_pass(run);
        fuzz::file in = fuzz::memory_stream(map);
        mach_read_map(run, in.get(), "fuzz.fmp");
        report_page_reset(run);
        map_equations(run);
        device_release();
        fuse_array_build(run);
        fuse_list_apply(run);
        // As a run does: the arrays only when the mapping counted no error.
        if (msg_status().error_count == 0) arrays_program(run);
        mach_matrix_page(run);
        return 0;
    });
    return 0;
}
