// Benchmarks of the PLA matrix of set arithmetic: an n-bit adder with carry
// out and an n-bit magnitude comparison, expanded, converted to covers in
// reduced mode (every new cube compared with the cover) and mapped to terms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "evalu8.h"
#include "msg.h"
#include "parse.h"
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

// The terms of one module's ON-set matrix for `sections` (section texts up
// to END), with the signals a0..a<n-1>, b.., s.., d0..d7 and co, lt, eq, y.
int terms_of(int n, const std::string& sections) {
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
    for (int i = 0; i < 8; ++i) declare(*run, "d" + std::to_string(i), 0);
    for (const char* p : {"co", "lt", "eq", "y"}) declare(*run, p, 0);
    std::FILE* text = std::tmpfile();
    std::fputs((sections + " END").c_str(), text);
    std::rewind(text);
    run->stack.design_stream = text;
    push_source(*run, source_kind::design_file, "");
    next_char(*run);
    next_token(*run);
    parse_sections(*run);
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
    const std::string eq = "EQUATIONS [co, " + set_of("s", n).substr(1) + " = [0, " +
                           set_of("a", n).substr(1) + " + [0, " + set_of("b", n).substr(1) + ";";
    int terms = 0;
    for (auto _ : state) terms = terms_of(n, eq);
    state.counters["terms"] = terms;
}
BENCHMARK(BM_adder)->DenseRange(6, 10, 2)->Unit(benchmark::kMillisecond);

void BM_compare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string eq = "EQUATIONS lt = " + set_of("a", n) + " < " + set_of("b", n) +
                           "; eq = " + set_of("a", n) + " == " + set_of("b", n) + ";";
    int terms = 0;
    for (auto _ : state) terms = terms_of(n, eq);
    state.counters["terms"] = terms;
}
BENCHMARK(BM_compare)->DenseRange(8, 14, 3)->Unit(benchmark::kMillisecond);

// Fixed pseudo-random numbers, the same on every run.
struct sequence {
    std::uint32_t state = 12345;
    std::uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
};

// A PROM-style truth table: every one of the 2^n input codes gets a row
// with an 8-bit output value.
void BM_prom_table(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sequence random;
    std::string table =
        "TRUTH_TABLE (" + set_of("a", n) + " -> [d7, d6, d5, d4, d3, d2, d1, d0])\n";
    for (int code = 0; code < (1 << n); ++code) {
        table += std::to_string(code) + " -> " + std::to_string(random.next() & 0xFF) + ";\n";
    }
    int terms = 0;
    for (auto _ : state) terms = terms_of(n, table);
    state.counters["terms"] = terms;
}
BENCHMARK(BM_prom_table)->Arg(8)->DenseRange(11, 14, 1)->Unit(benchmark::kMillisecond);

// `count` equations for one output, each a different minterm of the n
// inputs a0..a<n-1>: the equations join into one sum whose cover is built
// a term at a time.
void BM_one_output(benchmark::State& state) {
    const int n = 11;
    const int count = static_cast<int>(state.range(0));
    std::vector<int> codes(1 << n);
    for (int i = 0; i < (1 << n); ++i) codes[static_cast<std::size_t>(i)] = i;
    sequence random;
    for (std::size_t i = codes.size(); i > 1; --i) {
        std::swap(codes[i - 1], codes[random.next() % i]);
    }
    std::string eq = "EQUATIONS\n";
    for (int k = 0; k < count; ++k) {
        const int code = codes[static_cast<std::size_t>(k)];
        eq += "y =";
        for (int i = 0; i < n; ++i) {
            eq += std::string(i > 0 ? " &" : "") + ((code >> i) & 1 ? " a" : " !a") +
                  std::to_string(i);
        }
        eq += ";\n";
    }
    int terms = 0;
    for (auto _ : state) terms = terms_of(n, eq);
    state.counters["terms"] = terms;
}
BENCHMARK(BM_one_output)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
