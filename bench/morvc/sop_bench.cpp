// Benchmarks of the PLA matrix of set arithmetic: an n-bit adder with carry
// out and an n-bit magnitude comparison, expanded, converted to covers in
// reduced mode (every new cube compared with the cover) and mapped to terms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "evalu8.h"
#include "msg.h"
#include "pstruct.h"
#include "run.h"
#include "sections.h"
#include "stack.h"
#include "symbol.h"
#include "token.h"
#include "transfor.h"

namespace {

void declare(morvc_run& run, const std::string& name, int pin) {
    symbol* s = symbol_find_or_create(run, name);
    s->kind = symbol_kind::label;
    s->number = pin;
    s->value->kind = node_kind::signal;
    s->attributes = std::make_unique<signal_attributes>();
    s->attributes->declaration_kind = declared_pin;
    symbol_give_serial(run, *s);
}

std::string set_of(const char* prefix, int n) {
    std::string out = "[";
    for (int i = n - 1; i >= 0; --i) {
        out += prefix + std::to_string(i) + (i > 0 ? ",\n " : "]");  // lines stay short
    }
    return out;
}

// The terms of one module's ON-set matrix for `equations`.
int terms_of(int n, const std::string& equations) {
    msg_reset_for_tests();
    std::FILE* sink = std::fopen("/dev/null", "w");
    msg_init(0);
    msg_state& ms = msg_status();
    ms.message_stream = ms.plain_stream = ms.char_stream = sink;
    auto run = std::make_unique<morvc_run>();
    run->driver.module = std::make_unique<module_record>();
    for (const char* p : {"a", "b", "s"}) {
        for (int i = 0; i < n; ++i) declare(*run, p + std::to_string(i), 0);
    }
    for (const char* p : {"co", "lt", "eq"}) declare(*run, p, 0);
    std::FILE* text = std::tmpfile();
    std::fputs(("EQUATIONS " + equations).c_str(), text);
    std::rewind(text);
    run->stack.design_stream = text;
    push_source(*run, source_kind::design_file, "");
    next_char(*run);
    next_token(*run);
    parse_equations_section(*run);
    build_serial_index(*run);
    pla_handle p = build_pla_matrix(*run, run->driver.module->onset, matrix_onset);
    const int terms = p ? p->terms : 0;
    release_equation_list(run->driver.module->onset);
    run.reset();
    msg_reset_for_tests();
    std::fclose(sink);
    return terms;
}

void BM_adder(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string eq = "[co, " + set_of("s", n).substr(1) + " = [0, " +
                           set_of("a", n).substr(1) + " + [0, " + set_of("b", n).substr(1) + ";";
    int terms = 0;
    for (auto _ : state) terms = terms_of(n, eq);
    state.counters["terms"] = terms;
}
BENCHMARK(BM_adder)->DenseRange(6, 10, 2)->Unit(benchmark::kMillisecond);

void BM_compare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string eq = "lt = " + set_of("a", n) + " < " + set_of("b", n) +
                           "; eq = " + set_of("a", n) + " == " + set_of("b", n) + ";";
    int terms = 0;
    for (auto _ : state) terms = terms_of(n, eq);
    state.counters["terms"] = terms;
}
BENCHMARK(BM_compare)->DenseRange(8, 14, 3)->Unit(benchmark::kMillisecond);

}  // namespace
