// Benchmarks of the cube relations and of the containment passes: the loops
// every minimisation step runs over its covers.
#include <benchmark/benchmark.h>

#include <random>

#include "contain.h"
#include "cube.h"
#include "set.h"

namespace {

// A cube description of `inputs` binary variables and `outputs` outputs.
void setup(int inputs, int outputs) {
    // The description is global and shared by all benchmarks here, so each one calls setup before
    // random_cover, which takes its set size and variable ranges from it.
    cube_desc& cd = cube_desc_state();
    cube_desc_release();
    cd.num_binary_vars = inputs;
    cd.num_vars = inputs + 1;
    cd.var_size.assign(static_cast<std::size_t>(cd.num_vars), 0);
    cd.var_size.back() = outputs;
    cube_desc_setup();
}

// A cover of random cubes: each input a literal with probability 1/3.
set_family* random_cover(int cubes, unsigned seed) {
    const cube_desc& cd = cube_desc_state();
    // The standard fixes the output of mt19937, and plain modulo is used on it, so a seed gives
    // the same cover on every platform.
    std::mt19937 rng(seed);
    set_family* F = sf_create(cubes, cd.size);
    set p = new_cube();
    for (int c = 0; c < cubes; ++c) {
        set_assign(p, cd.full_cube);
        for (int v = 0; v < cd.num_binary_vars; ++v) {
            // One draw decides the whole input: 0 or 1 removes one part, 2 to 5 leave it free. As
            // at most one part goes, no input ends up empty; with 30 inputs a cube has about 10
            // literals.
            unsigned r = rng() % 6;
            if (r == 0) set_remove(p, 2 * v);
            if (r == 1) set_remove(p, 2 * v + 1);
        }
        const auto ov = static_cast<std::size_t>(cd.output_var);
        // Each output is dropped with probability 1/2, so about 10 of 20 remain.
        for (int i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i)
            if (rng() % 2) set_remove(p, i);
        sf_add(F, p);
    }
    set_free(p);
    return F;
}

// Runs over all ordered pairs, each cube with itself included: 256 * 256 = 65536 calls per
// iteration. The argument is the number of inputs; the outputs stay at 20.
void BM_cube_distance(benchmark::State& state) {
    setup(static_cast<int>(state.range(0)), 20);
    set_family* F = random_cover(256, 1);
    for (auto _ : state) {
        int total = 0;
        for (set p : sf_sets(F))
            for (set q : sf_sets(F)) total += cube_distance(p, q);
        // Keeps the sum observable, so the compiler can't discard the loops as dead code.
        benchmark::DoNotOptimize(total);
    }
    // The 64-bit iteration count comes first, so the whole product is computed in 64 bits.
    state.SetItemsProcessed(state.iterations() * F->count * F->count);
    sf_release(F);
}
BENCHMARK(BM_cube_distance)->Arg(16)->Arg(30)->Arg(100);

void BM_cube_distance01(benchmark::State& state) {
    setup(static_cast<int>(state.range(0)), 20);
    set_family* F = random_cover(256, 2);
    for (auto _ : state) {
        int total = 0;
        for (set p : sf_sets(F))
            for (set q : sf_sets(F)) total += cube_distance01(p, q);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * F->count * F->count);
    sf_release(F);
}
BENCHMARK(BM_cube_distance01)->Arg(16)->Arg(30)->Arg(100);

// The sum counts the intersecting pairs, which makes every result matter.
void BM_cubes_intersect(benchmark::State& state) {
    setup(static_cast<int>(state.range(0)), 20);
    set_family* F = random_cover(256, 3);
    for (auto _ : state) {
        int total = 0;
        for (set p : sf_sets(F))
            for (set q : sf_sets(F)) total += cubes_intersect(p, q) ? 1 : 0;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * F->count * F->count);
    sf_release(F);
}
BENCHMARK(BM_cubes_intersect)->Arg(16)->Arg(30)->Arg(100);

// Containment has a direction, so (p, q) and (q, p) are different questions and both are asked.
void BM_set_implies(benchmark::State& state) {
    setup(static_cast<int>(state.range(0)), 20);
    set_family* F = random_cover(256, 4);
    for (auto _ : state) {
        int total = 0;
        for (set p : sf_sets(F))
            for (set q : sf_sets(F)) total += set_implies(p, q) ? 1 : 0;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * F->count * F->count);
    sf_release(F);
}
BENCHMARK(BM_set_implies)->Arg(30)->Arg(100);

// Single-cube containment of a cover with many contained cubes.
void BM_sf_remove_contained(benchmark::State& state) {
    setup(30, 20);
    const int cubes = static_cast<int>(state.range(0));
    set_family* base = random_cover(cubes, 5);
    for (auto _ : state) {
        // The pass gets a clone because `base` must be intact for the next iteration; only the
        // returned family is released. The cloning is part of the measured time.
        set_family* F = sf_remove_contained(sf_clone(base));
        benchmark::DoNotOptimize(F->count);
        sf_release(F);
    }
    // Counts the cubes put in, not those that survive.
    state.SetItemsProcessed(state.iterations() * cubes);
    sf_release(base);
}
BENCHMARK(BM_sf_remove_contained)->Arg(300)->Arg(3000);

// Both operands are reduced once, outside the timed loop, so the loop measures the union of two
// covers already free of contained cubes, plus the two clones.
void BM_sf_union_contain(benchmark::State& state) {
    setup(30, 20);
    const int cubes = static_cast<int>(state.range(0));
    set_family* a = sf_remove_contained(random_cover(cubes, 6));
    set_family* b = sf_remove_contained(random_cover(cubes, 7));
    for (auto _ : state) {
        set_family* U = sf_union_contain(sf_clone(a), sf_clone(b));
        benchmark::DoNotOptimize(U->count);
        sf_release(U);
    }
    // Uses the requested sizes, not the reduced ones: 3000 counts as 6000 items per iteration.
    state.SetItemsProcessed(state.iterations() * cubes * 2);
    sf_release(a);
    sf_release(b);
}
BENCHMARK(BM_sf_union_contain)->Arg(300)->Arg(3000);

}  // namespace
