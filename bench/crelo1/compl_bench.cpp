// Benchmarks of the complement: the OFF-set computation of the PLA reader.
// Reports the size of each complement next to its time.
#include <benchmark/benchmark.h>

#include <random>

#include "compl.h"
#include "cube.h"
#include "cubelist.h"
#include "set.h"

namespace {

// Points the global cube description at a new shape. The old description is released before the
// fields change, so each benchmark can pick its own sizes, and this must run before pla_cover,
// which reads them. All outputs form one extra variable after the binary ones: 16 inputs and 8
// outputs give 17 variables, the last of size 8.
void setup(int inputs, int outputs) {
    cube_desc& cd = cube_desc_state();
    cube_desc_release();
    cd.num_binary_vars = inputs;
    cd.num_vars = inputs + 1;
    cd.var_size.assign(static_cast<std::size_t>(cd.num_vars), 0);
    cd.var_size.back() = outputs;
    cube_desc_setup();
}

// Cubes of `literals` random input literals, each driving a few outputs,
// the way a compiled PLA's product terms look.
set_family* pla_cover(int cubes, int literals, unsigned seed) {
    const cube_desc& cd = cube_desc_state();
    std::mt19937 rng(seed);
    set_family* F = sf_create(cubes, cd.size);
    set p = new_cube();
    const auto ov = static_cast<std::size_t>(cd.output_var);
    const int outputs = cd.var_last[ov] - cd.var_first[ov] + 1;
    for (int c = 0; c < cubes; ++c) {
        // A full cube leaves every input free; taking out one of an input's two parts turns it
        // into a literal.
        set_assign(p, cd.full_cube);
        for (int k = 0; k < literals; ++k) {
            // Inputs are drawn with replacement, so `literals` is an upper bound on the distinct
            // inputs a cube reads.
            int v = static_cast<int>(rng() % static_cast<unsigned>(cd.num_binary_vars));
            // Input v owns positions 2v and 2v+1: for v = 3 this removes 6 or 7.
            set_remove(p, 2 * v + static_cast<int>(rng() % 2));
        }
        // The full cube drives every output, so clear them all, then put back one to three draws.
        // Repeated draws coincide, but at least one output stays.
        for (int i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i) set_remove(p, i);
        int drives = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < drives; ++k)
            set_insert(p,
                       cd.var_first[ov] + static_cast<int>(rng() % static_cast<unsigned>(outputs)));
        sf_add(F, p);
    }
    set_free(p);
    return F;
}

// Arguments: inputs, outputs, cubes, literals per cube.
void BM_complement(benchmark::State& state) {
    setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    set_family* F =
        pla_cover(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)), 9);
    std::int64_t result = 0;
    for (auto _ : state) {
        // Building the list and releasing the result are both inside the measured time.
        set_family* R = complement(list_of_cover(F));
        result = R->count;
        sf_release(R);
    }
    state.counters["cubes_in"] = F->count;
    state.counters["cubes_out"] = static_cast<double>(result);
    sf_release(F);
}
BENCHMARK(BM_complement)
    ->Args({16, 8, 100, 6})
    ->Args({30, 20, 200, 8})
    ->Args({30, 20, 400, 8})
    ->Args({30, 20, 400, 12})
    ->Unit(benchmark::kMillisecond);

// Same frame as BM_complement, but seed 10 gives a different cover even for equal arguments.
void BM_simplify(benchmark::State& state) {
    setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    set_family* F =
        pla_cover(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)), 10);
    std::int64_t result = 0;
    for (auto _ : state) {
        set_family* S = simplify(list_of_cover(F));
        result = S->count;
        sf_release(S);
    }
    state.counters["cubes_in"] = F->count;
    state.counters["cubes_out"] = static_cast<double>(result);
    sf_release(F);
}
BENCHMARK(BM_simplify)->Args({30, 20, 400, 8})->Unit(benchmark::kMillisecond);

}  // namespace
