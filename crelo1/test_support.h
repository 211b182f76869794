// crelo1/test_support.h: helpers for the minimiser's unit tests: setting up
// a cube description, writing covers as text and reading them back.
#pragma once

#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cube.h"
#include "plawrite.h"
#include "set.h"

namespace test {

/// A cube description of `binary` binary variables followed by
/// multiple-valued variables of the given sizes (the last one the output).
inline void setup_cube(int binary, std::vector<int> mv_sizes) {
    cube_desc& cd = cube_desc_state();
    cube_desc_release();
    cd.num_binary_vars = binary;
    cd.num_vars = binary + static_cast<int>(mv_sizes.size());
    cd.var_size.assign(static_cast<std::size_t>(cd.num_vars), 0);
    for (std::size_t i = 0; i < mv_sizes.size(); ++i)
        cd.var_size[static_cast<std::size_t>(binary) + i] = mv_sizes[i];
    cube_desc_setup();
}

/// A cube from its text: the binary variables as "01-?" characters, then
/// one word of '0'/'1' per multiple-valued variable, separated by blanks.
inline void parse_cube(set p, const std::string& text) {
    const cube_desc& cd = cube_desc_state();
    set_zero(p, cd.size);
    std::istringstream in(text);
    std::string word;
    int v = 0;
    if (cd.num_binary_vars > 0) {
        in >> word;
        for (int i = 0; i < cd.num_binary_vars; ++i) {
            char c = word.at(static_cast<std::size_t>(i));
            if (c == '0' || c == '-') set_insert(p, 2 * i);
            if (c == '1' || c == '-') set_insert(p, 2 * i + 1);
        }
        v = cd.num_binary_vars;
    }
    for (; v < cd.num_vars; ++v) {
        in >> word;
        const auto vi = static_cast<std::size_t>(v);
        for (int i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i)
            if (word.at(static_cast<std::size_t>(i - cd.var_first[vi])) == '1') set_insert(p, i);
    }
}

/// A new cover of the given cubes.
inline set_family* cover(std::initializer_list<const char*> cubes) {
    const cube_desc& cd = cube_desc_state();
    set_family* F = sf_create(static_cast<int>(cubes.size()), cd.size);
    set p = set_create(cd.size);
    for (const char* c : cubes) {
        parse_cube(p, c);
        sf_add(F, p);
    }
    set_free(p);
    return F;
}

/// The cubes of a cover as texts (map "01").
inline std::vector<std::string> texts(const set_family* F) {
    std::vector<std::string> out;
    for (set p : sf_sets(F)) out.push_back(cube_text1(p));
    return out;
}

/// A set of n elements holding the given elements.
inline set make_set(int n, std::initializer_list<int> elements) {
    set s = set_create(n);
    for (int e : elements) set_insert(s, e);
    return s;
}

/// The elements of a set.
inline std::vector<int> elements(const_set s) {
    std::vector<int> out;
    set_for_each(s, [&](int i) { out.push_back(i); });
    return out;
}

/// A family of n-element sets holding the given elements.
inline set_family* family(int n, std::initializer_list<std::initializer_list<int>> sets) {
    set_family* A = sf_create(static_cast<int>(sets.size()), n);
    set s = set_create(n);
    for (auto elems : sets) {
        set_zero(s, n);
        for (int e : elems) set_insert(s, e);
        sf_add(A, s);
    }
    set_free(s);
    return A;
}

inline std::vector<std::vector<int>> rows(const set_family* A) {
    std::vector<std::vector<int>> out;
    for (set p : sf_sets(A)) out.push_back(elements(p));
    return out;
}

}  // namespace test

namespace test {

/// Every point of the space (one part per variable), as cubes, calling
/// f(point) for each. A space of more than 2^20 points is sampled instead:
/// 100000 points chosen at random (fixed seed).
template <class F>
inline void for_each_point(F&& f) {
    const cube_desc& cd = cube_desc_state();
    double points = 1;
    for (int v = 0; v < cd.num_vars; ++v)
        points *= cd.var_last[static_cast<std::size_t>(v)] -
                  cd.var_first[static_cast<std::size_t>(v)] + 1;
    if (points > 1048576.0) {
        std::mt19937 rng(1);
        set sample = set_create(cd.size);
        for (int n = 0; n < 100000; ++n) {
            set_zero(sample, cd.size);
            for (int v = 0; v < cd.num_vars; ++v) {
                const auto vi = static_cast<std::size_t>(v);
                const int parts = cd.var_last[vi] - cd.var_first[vi] + 1;
                set_insert(sample, cd.var_first[vi] +
                                       static_cast<int>(rng() % static_cast<unsigned>(parts)));
            }
            f(sample);
        }
        set_free(sample);
        return;
    }
    std::vector<int> choice(static_cast<std::size_t>(cd.num_vars), 0);
    set point = set_create(cd.size);
    for (;;) {
        set_zero(point, cd.size);
        for (int v = 0; v < cd.num_vars; ++v)
            set_insert(point, cd.var_first[static_cast<std::size_t>(v)] +
                                  choice[static_cast<std::size_t>(v)]);
        f(point);
        int v = 0;
        for (; v < cd.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            if (++choice[vi] <= cd.var_last[vi] - cd.var_first[vi]) break;
            choice[vi] = 0;
        }
        if (v == cd.num_vars) break;
    }
    set_free(point);
}

/// True when some cube of F holds the point.
inline bool covers_point(const set_family* F, const_set point) {
    for (set p : sf_sets(F))
        if (set_implies(point, p)) return true;
    return false;
}

/// A random cover: each binary input a literal with probability 1/density,
/// each part of a multiple-valued variable present with probability 2/3.
template <class Rng>
inline set_family* random_cover(Rng& rng, int cubes, int density) {
    const cube_desc& cd = cube_desc_state();
    set_family* F = sf_create(cubes, cd.size);
    set p = set_create(cd.size);
    for (int c = 0; c < cubes; ++c) {
        set_ones(p, cd.size);
        for (int v = 0; v < cd.num_binary_vars; ++v) {
            unsigned r = rng() % static_cast<unsigned>(2 * density);
            if (r == 0) set_remove(p, 2 * v);
            if (r == 1) set_remove(p, 2 * v + 1);
        }
        for (int v = cd.num_binary_vars; v < cd.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            for (int i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i)
                if (rng() % 3 == 0) set_remove(p, i);
        }
        sf_add(F, p);
    }
    set_free(p);
    return F;
}

}  // namespace test

#include <cstdio>

#include "crypt.h"
#include "plaread.h"

namespace test {

/// A stream holding `text` scrambled as a PLA file, positioned after its
/// header (which has set up the key).
inline std::FILE* scrambled_stream(const std::string& text) {
    std::FILE* f = std::tmpfile();
    crypt_write_header(f, 0);
    for (char c : text) crypt_putc(static_cast<unsigned char>(c), f);
    std::rewind(f);
    crypt_read_header(f, 0);
    return f;
}

/// Everything written to a plain stream.
inline std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    return out;
}

/// The result of reading a PLA text: the record, the reader's result and
/// the lines it copied.
struct read_result {
    minimiser_pla_ptr pla;
    int status = 0;
    std::string copied;
};

/// Reads `text` as a fresh PLA (the cube description is torn down first).
inline read_result read_pla_text(const std::string& text, bool needs_dc = false,
                                 bool needs_off = false) {
    cube_desc_release();
    cube_desc_state().var_size.clear();
    std::FILE* in = scrambled_stream(text);
    std::FILE* copy = std::tmpfile();
    read_result r;
    r.status = read_minimiser_pla(in, pla_sink{copy, false}, needs_dc, needs_off, 3, r.pla);
    r.copied = contents(copy);
    std::fclose(in);
    std::fclose(copy);
    return r;
}

}  // namespace test
