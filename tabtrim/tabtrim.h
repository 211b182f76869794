// tabtrim/tabtrim.h: the PLA optimiser driver.
//
// tabtrim turns the compiler's PLA of one module (<m>.tt1) into the next
// PLA of the flow (<m>.tt2). It minimises nothing itself: it prepares the
// PLA (the auxiliary PLA its "#$ AUXPLA" record names is merged in, with
// don't cares derived from the state bits, and .Q/.FB feedback columns are
// folded), runs the minimiser crelo1 as a child program under the chosen
// reduction strategy (reduce.h) and writes the result.
//
// Every file crelo1 reads or writes lives in a private working directory
// (workfile.h): the input and the auxiliary PLA are handed to it as copies
// there, so crelo1 never writes beside a design's own files, and the
// directory goes with everything in it when the run ends, however it ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pla.h"
#include "platform.h"

/// The state of one run.
struct tabtrim_state {
    // Names. Paths of working files lie in `work`; the messages show them
    // by their names there.
    std::string input;           ///< the PLA the strategies read
    std::string work_input;      ///< the name crelo1 is given for it in `work`; empty until made
    std::string output;          ///< the final output PLA
    std::string default_output;  ///< <dir><base>.tt(N+1) of the command-line input
    std::string aux;             ///< the "#$ AUXPLA" text, empty when there is none

    bool has_aux = false;
    bool has_statebits = false;

    // Strategy switches.
    bool group = false;   ///< term sharing (else by pin)
    bool choose = false;  ///< automatic polarity (else fixed)
    bool exact = false;
    bool none = false;
    bool dt = false;
    bool blif = false;

    bool echo = false;    ///< print every crelo1 command line (--a)
    bool silent = false;  ///< hand "-silent" to crelo1

    /// The final outputs, each written beside its final name before any
    /// message claims it, and put in place when the run ends; with the
    /// number of the fatal message a failure to put it there gives.
    struct kept_output {
        output_file file;
        int number = 0;
    };
    std::vector<kept_output> results;

    std::int64_t start_time = 0;
    work_dir work;
    std::string minimiser;  ///< crelo1's path, found on first use
};

/// The main routine: 0 after a completed run, 1 after the usage text. A
/// fatal or internal error ends the program with exit code 2.
int tabtrim_main(int argc, char** argv);

/// The don't-care pre-step: crelo1 derives the don't cares of the state bits
/// from the auxiliary PLA; they are merged into the input, and the result is
/// written as the working "tabtrim.tt1". Returns crelo1's result (0: any
/// other ends the program).
int extract_dont_cares(tabtrim_state& run);

/// A new PLA: `a` with the terms of `b` added as don't-care terms of every
/// output (type fd). Internal Error 2031 when either is none.
[[nodiscard]] pla_handle tabtrim_merge_pla(const pla* a, const pla* b);
