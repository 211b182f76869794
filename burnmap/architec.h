// burnmap/architec.h: the architecture mapping's checks on hardwired pins.
//
// A dedicated clock pin that does not enter the AND array (a CLOCK signal
// with neither an input nor an output record) may only feed clock
// equations; the check runs right after the model is built. Its messages
// go to the screen and into the documentation report.
#pragma once

struct burnmap_run;

/// Logical Error 5134 for every term that takes a hardwired clock pin's
/// input into an equation other than .C, .CE, .LE, .LH or .CP (once per term).
void check_hardwired_clocks(burnmap_run& run);
