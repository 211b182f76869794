// support/mem.h: guarded memory, the suite's allocation policy, and the
// internal-error report.
//
// Every allocation of a program goes through one failure policy. The C-style
// calls below count the blocks they hand out, so a release without a live
// block is caught; mem_start() also installs the policy as the C++ new
// handler, so std containers and `new` fail the same way. In the tools the
// policy is mode 0: "Fatal error: out of memory" on standard output and exit
// code 1. The menu shell sets mode 3 with a handler that frees what it can.
// A C++ allocation cannot hand back none: where the policy gives up, it ends
// the program as mode 0 does.
#pragma once

#include <cstddef>
#include <cstdint>

/// What an allocation does when the heap has no block for it.
enum mem_failure_mode : int {
    mem_fail_message_exit = 0,  ///< print the out-of-memory text, exit code 1
    mem_fail_silent_exit = 1,   ///< exit code 1, silently
    mem_fail_give_up = 2,       ///< the allocation returns none
    mem_fail_ask_handler = 3,   ///< the handler's result (0 to 4) applies
    mem_fail_retry = 4,         ///< try the allocation again
};

/// Consulted in mode 3; returns the mode to apply to the current failure.
using mem_failure_handler = int (*)();

/// Resets the live count and installs the new handler (first call only, or
/// the first after mem_stop).
void mem_start();
/// Clears the started mark.
void mem_stop();
/// Stores the mode; the handler is kept in mode 3 only.
void mem_set_failure_mode(int mode, mem_failure_handler handler = nullptr);

/// An uninitialised block, or the failure mode's result (none on give-up).
/// Size 0 gives none without touching the heap.
[[nodiscard]] void* mem_alloc(std::size_t size);
/// As mem_alloc, zero-filled.
[[nodiscard]] void* mem_alloc_zeroed(std::size_t size);
/// Resizes (none: allocates; size 0: releases and returns none). On give-up
/// returns none and the old block stays valid.
[[nodiscard]] void* mem_resize(void* block, std::size_t size);
/// A counted copy of `text`; none for none.
[[nodiscard]] char* mem_dup_string(const char* text);
/// Gives a counted block back; none is ignored. Releasing with no live block
/// is an internal error (exit 2).
void mem_release(void* block);

/// Zero-filled block of max(6, size rounded up to even) bytes, counted apart;
/// the caller keeps the size and passes it back to mem_release_sized.
[[nodiscard]] void* mem_alloc_sized(std::size_t size);
void mem_release_sized(void* block, std::size_t size);

/// Carries out the failure mode: 1 means retry, 0 means give up (or does
/// not return).
int mem_on_failure();

/// Registers a function run once just before the out-of-memory text is
/// written and the program ends (a program holding the terminal gives it
/// back there, so the text can be read); none removes it.
void mem_set_end_hook(void (*hook)());

/// The environment setting that makes one allocation fail, for the
/// allocation-failure tests: MORV4_MEM_FAIL=N fails the Nth allocation
/// after mem_start (the counted calls above and C++ operator new alike) as
/// if the heap had no block, so the failure mode applies. The failed
/// allocation is named on standard error. Unset or 0: off.
inline constexpr const char* mem_fail_setting = "MORV4_MEM_FAIL";
/// Fails the nth allocation from now on (0: none); what mem_start does with
/// the setting.
void mem_inject_failure_at(std::int64_t n);
/// The setting that ends a run by a signal at a chosen moment, for the
/// tests that every ending signal leaves nothing behind:
/// MORV4_MEM_SIGNAL=N:S raises signal S at the Nth allocation after
/// mem_start (counted as MORV4_MEM_FAIL counts them; the allocation itself
/// is not failed). Unset or 0: off.
inline constexpr const char* mem_signal_setting = "MORV4_MEM_SIGNAL";
/// Raises `sig` at the nth allocation from now on (0: none).
void mem_inject_signal_at(std::int64_t n, int sig);
/// The setting that makes a run count its allocations: with MORV4_MEM_COUNT
/// set (to anything but 0) the number counted since mem_start is written
/// to standard error as the program exits ("mem: N allocations"), so the
/// tests know how many there are to fail.
inline constexpr const char* mem_count_setting = "MORV4_MEM_COUNT";
/// What mem_start does with the setting.
void mem_count_allocations();
/// Counts one allocation; true when it is the one to fail.
[[nodiscard]] bool mem_failure_injected();

// Under clang's AddressSanitizer the runtime's operator new is linked into
// the program and cannot be replaced, so there C++ allocations are not
// counted: only the C-style calls above fail on purpose.
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_NEW_NOT_COUNTED 1
#endif
#endif

/// Live counted blocks and sized blocks (64-bit: never wrap).
[[nodiscard]] std::int64_t mem_live_blocks();
[[nodiscard]] std::int64_t mem_sized_blocks();

/// Internal-error report: writes "Internal error: line %d in file '%s'\n" to
/// standard error and ends the process at once with exit code 2, flushing
/// nothing.
[[noreturn]] void assert_fail(const char* expression, const char* module, int line);

/// Consistency check naming the calling source module.
#define SUITE_CHECK(cond, module) \
    ((cond) ? static_cast<void>(0) : assert_fail(#cond, module, __LINE__))
