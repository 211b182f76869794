// support/spawnerr.cpp: the report of a child program that failed.
#include "spawnerr.h"

#include <cerrno>

#include "msg.h"
#include "platform.h"

// Folds the ways a child can end into one signed number: its exit code, 128 plus a signal, or a
// negated errno value.
spawn_result spawn_result_of(const platform_child_result& child) {
    using how = platform_child_result::how;
    spawn_result r;
    switch (child.ended) {
    case how::exited: r.value = child.code; break;
    case how::signalled:
        // A child ended by a signal failed; shells count that as 128 + signal.
        r.value = 128 + child.code;
        break;
    case how::not_found:
    case how::not_executable:
    case how::start_failed:
        // A start failure without an errno value gets one here, ENOENT or EINVAL. Were `error`
        // left at 0, `value` would be 0 too and the failure would read as success.
        r.error =
            child.error != 0 ? child.error : (child.ended == how::not_found ? ENOENT : EINVAL);
        r.value = -r.error;
        break;
    }
    return r;
}

// The sign of `value` decides first, and `error` is looked at only for a child that was not
// started. The default text prints the negative value, for instance -5 for EIO on Linux.
const char* spawn_error_text(const spawn_result& result) {
    if (result.value == 0) return nullptr;
    if (result.value > 0) return "Program '%s' returned error code %d.\n";
    switch (result.error) {
    case E2BIG: return "Program '%s' argument list too long.\n";
    case EACCES: return "Permission violation for program '%s'.\n";
    case ENOENT: return "Program '%s' was not found.\n";
    case ENOEXEC: return "Program '%s' was not executable.\n";
    case ENOMEM: return "Not enough memory to execute program '%s'.\n";
    case EMFILE: return "Too many files open to run program '%s'.\n";
    default: return "Program '%s' returned system error code %d.\n";
    }
}

void spawn_error_report(std::FILE* stream, const char* program, const spawn_result& result) {
    const char* text = spawn_error_text(result);
    if (text == nullptr) return;
    if (stream != nullptr) {
        // Both arguments are passed whatever the text; printf formats ignore a surplus one, so
        // sentences without %d need no call of their own.
        msg_report_to(stream, msg_fatal, 205, text, program, result.value);
    } else {
        msg_report(msg_fatal, 205, text, program, result.value);
    }
}
