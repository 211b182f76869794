// crelo1/logic_test.h: truth tables for the minimiser's tests, and an
// independent brute-force prime and minimum-cover search to check results
// against. Nothing here uses the minimiser's own steps: covers are checked
// minterm by minterm.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "cube.h"
#include "plaread.h"
#include "set.h"
#include "test_support.h"

namespace logic {

enum value : std::uint8_t { off = 0, on = 1, dc = 2 };

/// A function of `inputs` binary inputs and `outputs` outputs: the value of
/// output o at the input assignment x (bit v of x is input v).
struct function {
    int inputs = 0;
    int outputs = 0;
    std::vector<std::uint8_t> table;

    function(int n, int m) : inputs(n), outputs(m), table(static_cast<std::size_t>(m) << n, off) {}
    [[nodiscard]] unsigned points() const { return 1u << inputs; }
    [[nodiscard]] std::uint8_t at(unsigned x, int o) const {
        return table[static_cast<std::size_t>(x) * static_cast<std::size_t>(outputs) +
                     static_cast<std::size_t>(o)];
    }
    void set_value(unsigned x, int o, std::uint8_t v) {
        table[static_cast<std::size_t>(x) * static_cast<std::size_t>(outputs) +
              static_cast<std::size_t>(o)] = v;
    }
};

/// The cube description of f: its inputs and one output variable.
inline void setup(const function& f) { test::setup_cube(f.inputs, {f.outputs}); }

inline std::int32_t output_part(int o) {
    const cube_desc& cd = cube_desc_state();
    return cd.var_first[static_cast<std::size_t>(cd.output_var)] + o;
}

/// True when the cube p holds the input assignment x.
inline bool holds_point(const_set p, unsigned x, int inputs) {
    for (int v = 0; v < inputs; ++v)
        if (!set_contains(p, 2 * v + static_cast<int>((x >> v) & 1u))) return false;
    return true;
}

/// One cube per input assignment that has an output of value `which`, with
/// exactly those outputs.
inline set_family* minterm_cover(const function& f, std::uint8_t which) {
    const cube_desc& cd = cube_desc_state();
    set_family* F = sf_create(4, cd.size);
    set p = set_create(cd.size);
    for (unsigned x = 0; x < f.points(); ++x) {
        set_zero(p, cd.size);
        bool any = false;
        for (int v = 0; v < f.inputs; ++v) set_insert(p, 2 * v + static_cast<int>((x >> v) & 1u));
        for (int o = 0; o < f.outputs; ++o) {
            if (f.at(x, o) == which) {
                set_insert(p, output_part(o));
                any = true;
            }
        }
        if (any) sf_add(F, p);
    }
    set_free(p);
    return F;
}

/// The function of an ON-set F and DC-set D as the reader sees them: don't
/// care where D holds the point, on where F does, off elsewhere.
inline function function_of(int inputs, int outputs, const set_family* F, const set_family* D) {
    function f(inputs, outputs);
    for (unsigned x = 0; x < f.points(); ++x) {
        for (int o = 0; o < outputs; ++o) {
            auto covers = [&](const set_family* A) {
                if (A == nullptr) return false;
                for (set p : sf_sets(A))
                    if (set_contains(p, output_part(o)) && holds_point(p, x, inputs)) return true;
                return false;
            };
            f.set_value(x, o, covers(D) ? dc : covers(F) ? on : off);
        }
    }
    return f;
}

/// f with on and off exchanged in the outputs o for which negative(o).
template <class Pred>
function complemented(const function& f, Pred negative) {
    function g = f;
    for (unsigned x = 0; x < f.points(); ++x)
        for (int o = 0; o < f.outputs; ++o)
            if (negative(o) && f.at(x, o) != dc) g.set_value(x, o, f.at(x, o) == on ? off : on);
    return g;
}

/// A minimiser PLA of f under the current description: its ON-set,
/// DC-set and OFF-set as minterm covers.
inline minimiser_pla_ptr pla_of(const function& f) {
    minimiser_pla_ptr pla = new_minimiser_pla();
    pla->F = minterm_cover(f, on);
    pla->D = minterm_cover(f, dc);
    pla->R = minterm_cover(f, off);
    return pla;
}

/// A random function: each value on, off or don't care with the given
/// weights.
template <class Rng>
function random_function(Rng& rng, int n, int m, int w_on, int w_off, int w_dc) {
    function f(n, m);
    const int total = w_on + w_off + w_dc;
    for (unsigned x = 0; x < f.points(); ++x) {
        for (int o = 0; o < m; ++o) {
            int r = static_cast<int>(rng() % static_cast<unsigned>(total));
            f.set_value(x, o, r < w_on ? on : r < w_on + w_off ? off : dc);
        }
    }
    return f;
}

/// True when F realises f: every on value covered, no off value covered.
inline bool realises(const set_family* F, const function& f) {
    for (unsigned x = 0; x < f.points(); ++x) {
        for (int o = 0; o < f.outputs; ++o) {
            bool covered = false;
            for (set p : sf_sets(F))
                if (set_contains(p, output_part(o)) && holds_point(p, x, f.inputs)) covered = true;
            if (covered && f.at(x, o) == off) return false;
            if (!covered && f.at(x, o) == on) return false;
        }
    }
    return true;
}

/// True when no point of the cube p is off in an output p holds.
inline bool implicant(const_set p, const function& f) {
    for (unsigned x = 0; x < f.points(); ++x) {
        if (!holds_point(p, x, f.inputs)) continue;
        for (int o = 0; o < f.outputs; ++o)
            if (set_contains(p, output_part(o)) && f.at(x, o) == off) return false;
    }
    return true;
}

/// True when no input literal of p can be dropped with p staying an
/// implicant.
inline bool prime_in_inputs(const_set p, const function& f) {
    set q = set_create(cube_desc_state().size);
    bool prime = true;
    for (int v = 0; v < f.inputs && prime; ++v) {
        if (set_contains(p, 2 * v) && set_contains(p, 2 * v + 1)) continue;
        set_assign(q, p);
        set_insert(q, 2 * v);
        set_insert(q, 2 * v + 1);
        if (implicant(q, f)) prime = false;
    }
    set_free(q);
    return prime;
}

/// True when every cube of F is needed: F without it no longer realises f.
inline bool irredundant(const set_family* F, const function& f) {
    for (std::int32_t i = 0; i < F->count; ++i) {
        set_family* G = sf_create(F->count, F->sf_size);
        for (std::int32_t j = 0; j < F->count; ++j)
            if (j != i) sf_add(G, sf_set(F, j));
        const bool still = realises(G, f);
        sf_release(G);
        if (still) return false;
    }
    return true;
}

/// True when some set of A other than `skip` (the same set in memory)
/// holds the point.
inline bool cover_holds_except(const set_family* A, const_set point, const_set skip) {
    for (set p : sf_sets(A))
        if (p != skip && set_implies(point, p)) return true;
    return false;
}

/// A random cover of the current description: each binary input a literal
/// with probability 2/(2 + spread), each part of another variable present
/// with probability 2/3 (and one at least).
template <class Rng>
set_family* random_cover(Rng& rng, int cubes, unsigned spread) {
    const cube_desc& cd = cube_desc_state();
    set_family* F = sf_create(cubes, cd.size);
    set p = set_create(cd.size);
    for (int c = 0; c < cubes; ++c) {
        set_assign(p, cd.full_cube);
        for (int v = 0; v < cd.num_binary_vars; ++v) {
            const unsigned r = rng() % (2 + spread);
            if (r == 0) set_remove(p, 2 * v);
            if (r == 1) set_remove(p, 2 * v + 1);
        }
        for (int v = cd.num_binary_vars; v < cd.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            for (int i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i)
                if (rng() % 3 == 0) set_remove(p, i);
            if (sets_disjoint(p, cd.var_part_sets[vi]))
                set_insert(
                    p, cd.var_first[vi] +
                           static_cast<int>(rng() % static_cast<unsigned>(cd.var_last[vi] -
                                                                          cd.var_first[vi] + 1)));
        }
        sf_add(F, p);
    }
    set_free(p);
    return F;
}

/// A multiple-output implicant for the brute-force search: an input cube
/// (care: inputs with a literal; bits: their values) and its outputs.
struct implicant_term {
    unsigned care = 0;
    unsigned bits = 0;
    unsigned outputs = 0;
};

inline bool term_holds(const implicant_term& t, unsigned x) { return (x & t.care) == t.bits; }

/// Every prime implicant of f (an input cube with the largest output set
/// it is an implicant of, not inside another such cube with the same or
/// more outputs) that covers an on value.
inline std::vector<implicant_term> brute_force_primes(const function& f) {
    std::vector<implicant_term> terms;
    const unsigned n = static_cast<unsigned>(f.inputs);
    // Every input cube: each input 0, 1 or absent.
    std::vector<unsigned> digits(n, 0);
    for (;;) {
        implicant_term t;
        for (unsigned v = 0; v < n; ++v) {
            if (digits[v] < 2) {
                t.care |= 1u << v;
                t.bits |= digits[v] << v;
            }
        }
        bool useful = false;
        for (int o = 0; o < f.outputs; ++o) {
            bool ok = true;
            bool has_on = false;
            for (unsigned x = 0; x < f.points(); ++x) {
                if (!term_holds(t, x)) continue;
                if (f.at(x, o) == off) ok = false;
                if (f.at(x, o) == on) has_on = true;
            }
            if (ok) t.outputs |= 1u << o;
            if (ok && has_on) useful = true;
        }
        if (useful) terms.push_back(t);
        unsigned v = 0;
        for (; v < n; ++v) {
            if (++digits[v] < 3) break;
            digits[v] = 0;
        }
        if (v == n) break;
    }
    // A term inside another one (fewer cares, matching bits) with at least
    // its outputs is not prime.
    std::vector<implicant_term> primes;
    for (const implicant_term& t : terms) {
        bool dominated = false;
        for (const implicant_term& u : terms) {
            if (&u == &t) continue;
            const bool inside = (u.care & ~t.care) == 0 && (t.bits & u.care) == u.bits;
            if (inside && (t.outputs & ~u.outputs) == 0 &&
                (u.care != t.care || u.outputs != t.outputs))
                dominated = true;
        }
        if (!dominated) primes.push_back(t);
    }
    return primes;
}

/// The smallest number of cubes of any cover of f, by an exhaustive search
/// over the prime implicants (iterative deepening; each level branches on
/// the on value with the fewest primes covering it).
inline int brute_force_minimum(const function& f) {
    using points_set = std::bitset<1024>;
    const std::vector<implicant_term> primes = brute_force_primes(f);
    points_set all;
    std::vector<points_set> covers(primes.size());
    for (unsigned x = 0; x < f.points(); ++x) {
        for (int o = 0; o < f.outputs; ++o) {
            if (f.at(x, o) != on) continue;
            const std::size_t k =
                static_cast<std::size_t>(x) * static_cast<std::size_t>(f.outputs) +
                static_cast<std::size_t>(o);
            all.set(k);
            for (std::size_t t = 0; t < primes.size(); ++t)
                if (term_holds(primes[t], x) && (primes[t].outputs >> o) & 1u) covers[t].set(k);
        }
    }
    std::function<bool(const points_set&, int)> search = [&](const points_set& left, int budget) {
        if (left.none()) return true;
        if (budget == 0) return false;
        std::size_t most = 0;
        for (const points_set& c : covers) most = std::max(most, (c & left).count());
        if (most == 0 || (left.count() + most - 1) / most > static_cast<std::size_t>(budget))
            return false;
        std::size_t point = 0;
        std::size_t fewest = primes.size() + 1;
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (!left.test(k)) continue;
            std::size_t n = 0;
            for (const points_set& c : covers) n += c.test(k) ? 1 : 0;
            if (n < fewest) {
                fewest = n;
                point = k;
            }
        }
        for (const points_set& c : covers)
            if (c.test(point) && search(left & ~c, budget - 1)) return true;
        return false;
    };
    for (int budget = 0;; ++budget)
        if (search(all, budget)) return budget;
}

}  // namespace logic
