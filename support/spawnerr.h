// support/spawnerr.h: the report of a child program that failed.
//
// The tools that start other programs (the optimiser driver starts the
// minimiser; the fuse-map assembler and simulator start outside programs
// named by a device) hand the result of the start to this module. A child
// that could not be started, or that ended with a nonzero exit code, is
// reported as Fatal Error 205 with one sentence per kind of failure, and the
// program ends with exit code 2.
#pragma once

#include <cstdio>

struct platform_child_result;

/// The start result of a child program as the tools test it: 0 the child ran
/// and ended with exit code 0; a positive value its nonzero exit code (128
/// plus the signal number when a signal ended it); a negative value it was
/// not started, `error` holding the reason (an errno value) and `value`
/// being -error.
struct spawn_result {
    int value = 0;
    int error = 0;
};

/// The start result of a finished platform_run.
[[nodiscard]] spawn_result spawn_result_of(const platform_child_result& child);

/// The printf format explaining a start result (its arguments: the program
/// name, then the start result's value); none for 0.
[[nodiscard]] const char* spawn_error_text(const spawn_result& result);

/// Nothing for 0; otherwise Fatal Error 205 with spawn_error_text, the
/// program name and the start result, also written to `stream` when one is
/// given (a caller's own report file). Being fatal, it ends the program with
/// exit code 2.
void spawn_error_report(std::FILE* stream, const char* program, const spawn_result& result);
