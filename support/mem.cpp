// support/mem.cpp: guarded memory and the internal-error report.
#include "mem.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <unistd.h>

#include "platform.h"

namespace {

struct mem_state {
    int mode = mem_fail_message_exit;
    mem_failure_handler handler = nullptr;
    std::int64_t live = 0;
    std::int64_t sized = 0;
    bool started = false;
    void (*end_hook)() = nullptr;  ///< run before the out-of-memory end
};

mem_state& state() {
    static mem_state s;
    return s;
}

constexpr char out_of_memory_text[] = "Fatal error: out of memory\n";

[[noreturn]] void out_of_memory_end() {
    if (void (*hook)() = state().end_hook) {
        state().end_hook = nullptr;
        hook();
    }
    // Straight to the console: not a numbered message, never logged.
    std::fflush(stdout);
    ssize_t n = ::write(STDOUT_FILENO, out_of_memory_text, sizeof out_of_memory_text - 1);
    (void)n;
    platform_exit(1);
}

// The C++ side of the policy: operator new retries while this returns. A
// give-up would throw std::bad_alloc, which nothing catches (abort, no
// message), so it ends the program with the out-of-memory text instead.
void new_handler() {
    if (mem_on_failure() == 0) out_of_memory_end();
}

std::size_t sized_block_size(std::size_t size) {
    std::size_t s = (size + 1) & ~static_cast<std::size_t>(1);
    return s < 6 ? 6 : s;
}

void* allocate(std::size_t size, bool zeroed) {
    for (;;) {
        void* p = mem_failure_injected() ? nullptr
                  : zeroed               ? std::calloc(1, size)
                                         : std::malloc(size);
        if (p != nullptr) return p;
        if (mem_on_failure() == 0) return nullptr;
    }
}

}  // namespace

void mem_start() {
    mem_state& s = state();
    if (s.started) return;
    s.started = true;
    s.live = 0;
    if (const char* n = std::getenv(mem_fail_setting)) mem_inject_failure_at(std::atoll(n));
    if (const char* n = std::getenv(mem_signal_setting)) {
        const char* colon = std::strchr(n, ':');
        if (colon != nullptr) mem_inject_signal_at(std::atoll(n), std::atoi(colon + 1));
    }
    if (const char* n = std::getenv(mem_count_setting); n != nullptr && std::atoll(n) != 0)
        mem_count_allocations();
    std::set_new_handler(new_handler);
}

void mem_stop() { state().started = false; }

void mem_set_end_hook(void (*hook)()) { state().end_hook = hook; }

void mem_set_failure_mode(int mode, mem_failure_handler handler) {
    mem_state& s = state();
    s.mode = mode;
    s.handler = mode == mem_fail_ask_handler ? handler : nullptr;
}

int mem_on_failure() {
    mem_state& s = state();
    int mode = s.mode;
    if (mode == mem_fail_ask_handler) {
        SUITE_CHECK(s.handler != nullptr, "mem");
        mode = s.handler();
    }
    switch (mode) {
    case mem_fail_message_exit: out_of_memory_end();
    case mem_fail_silent_exit: platform_exit(1);
    case mem_fail_give_up: return 0;
    case mem_fail_retry: return 1;
    default: assert_fail("mode in 0..4", "mem", __LINE__);
    }
}

void* mem_alloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = allocate(size, false);
    if (p != nullptr) ++state().live;
    return p;
}

void* mem_alloc_zeroed(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = allocate(size, true);
    if (p != nullptr) ++state().live;
    return p;
}

void* mem_resize(void* block, std::size_t size) {
    if (block == nullptr) return mem_alloc(size);
    if (size == 0) {
        mem_release(block);
        return nullptr;
    }
    for (;;) {
        void* p = mem_failure_injected() ? nullptr : std::realloc(block, size);
        if (p != nullptr) return p;
        if (mem_on_failure() == 0) return nullptr;
    }
}

char* mem_dup_string(const char* text) {
    if (text == nullptr) return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* p = static_cast<char*>(mem_alloc(n));
    if (p != nullptr) std::memcpy(p, text, n);
    return p;
}

void mem_release(void* block) {
    if (block == nullptr) return;
    mem_state& s = state();
    SUITE_CHECK(s.live > 0, "mem");
    --s.live;
    std::free(block);
}

void* mem_alloc_sized(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = allocate(sized_block_size(size), true);
    if (p != nullptr) ++state().sized;
    return p;
}

void mem_release_sized(void* block, std::size_t size) {
    if (block == nullptr) return;
    (void)sized_block_size(size);
    mem_state& s = state();
    SUITE_CHECK(s.sized > 0, "mem");
    --s.sized;
    std::free(block);
}

std::int64_t mem_live_blocks() { return state().live; }
std::int64_t mem_sized_blocks() { return state().sized; }

// ---- Allocation-failure injection ------------------------------------------

namespace {

struct failure_injection {
    std::int64_t target = 0;  // 0: off
    std::int64_t count = 0;
    std::int64_t signal_at = 0;  // 0: off
    int signal = 0;
    bool counting = false;
};

failure_injection& injection() {
    static failure_injection f;
    return f;
}

// No allocation here: the text is formatted on the stack.
void tell(const char* format, long long n) {
    char buf[96];
    int len = std::snprintf(buf, sizeof buf, format, n);
    if (len > 0) {
        ssize_t w = ::write(STDERR_FILENO, buf, static_cast<std::size_t>(len));
        (void)w;
    }
}

void tell_count() { tell("mem: %lld allocations\n", injection().count); }

}  // namespace

void mem_count_allocations() {
    failure_injection& f = injection();
    if (f.counting) return;
    f.counting = true;
    std::atexit(tell_count);
}

void mem_inject_failure_at(std::int64_t n) {
    failure_injection& f = injection();
    f.target = n > 0 ? n : 0;
    f.count = 0;
}

void mem_inject_signal_at(std::int64_t n, int sig) {
    failure_injection& f = injection();
    f.signal_at = n > 0 && sig > 0 ? n : 0;
    f.signal = sig;
    f.count = 0;
}

bool mem_failure_injected() {
    failure_injection& f = injection();
    if (f.target == 0 && f.signal_at == 0 && !f.counting) return false;
    ++f.count;
    if (f.count == f.signal_at) ::raise(f.signal);
    if (f.count != f.target) return false;
    tell("mem: allocation %lld failed on purpose\n", f.count);
    return true;
}

// C++ allocations take part in the count: operator new asks the injection
// first, then hands over to the operator new it replaces (the C++ runtime's
// or a sanitizer's), found as the next definition of the symbol; not where
// SUITE_NEW_NOT_COUNTED (mem.h) says it cannot be replaced.

#ifndef SUITE_NEW_NOT_COUNTED
namespace {

// As when the heap has no block: the new handler decides.
void new_failed() {
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
}

#ifdef __SANITIZE_ADDRESS__
// The sanitizer's throwing operator new ends the program with its own report
// when the heap is exhausted, without asking the new handler; its nothrow
// form gives none instead, so the handler is asked here. The arrays have
// their own entry there, paired with the sanitizer's delete[].
using nothrow_new_fn = void* (*)(std::size_t, const std::nothrow_t&);

void* counted_new(std::size_t size, nothrow_new_fn next) {
    if (mem_failure_injected()) new_failed();
    for (;;) {
        if (void* p = next(size, std::nothrow)) return p;
        new_failed();
    }
}

}  // namespace

void* operator new(std::size_t size) {
    static const auto next =
        reinterpret_cast<nothrow_new_fn>(::dlsym(RTLD_NEXT, "_ZnwmRKSt9nothrow_t"));
    return counted_new(size, next);
}
void* operator new[](std::size_t size) {
    static const auto next =
        reinterpret_cast<nothrow_new_fn>(::dlsym(RTLD_NEXT, "_ZnamRKSt9nothrow_t"));
    return counted_new(size, next);
}
#else
}  // namespace

// The runtime's operator new[] calls this one, so arrays are counted too.
void* operator new(std::size_t size) {
    using new_fn = void* (*)(std::size_t);
    static const new_fn next = reinterpret_cast<new_fn>(::dlsym(RTLD_NEXT, "_Znwm"));
    if (mem_failure_injected()) new_failed();
    if (next != nullptr) return next(size);
    for (;;) {
        if (void* p = std::malloc(size != 0 ? size : 1)) return p;
        new_failed();
    }
}
#endif
#endif

#ifdef SUITE_SANITIZE
// Sanitizer builds: running out of memory must reach the failure mode, not
// abort inside the allocator.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

void assert_fail(const char* expression, const char* module, int line) {
    (void)expression;
    // Unbuffered write: nothing buffered elsewhere is flushed.
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "Internal error: line %d in file '%s'\n", line,
                          module != nullptr ? module : "");
    if (n > 0) {
        std::size_t len =
            static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1;
        ssize_t w = ::write(STDERR_FILENO, buf, len);
        (void)w;
    }
    platform_exit_now(2);
}
