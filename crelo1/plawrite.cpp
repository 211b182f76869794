// crelo1/plawrite.cpp: writing PLA, BLIF and KISS text, and the cube texts
// of the trace lines.
#include "plawrite.h"

#include <cstdio>

#include "cube.h"
#include "cubelist.h"
#include "options.h"

std::string cube_text(const_set cube, const char* output_map) {
    const cube_desc& cd = cube_desc_state();
    std::string out;
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v) {
        int bits = (set_contains(cube, 2 * v) ? 1 : 0) | (set_contains(cube, 2 * v + 1) ? 2 : 0);
        out += "?01-"[bits];
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        out += ' ';
        const bool is_output = v == cd.output_var;
        for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
            bool present = set_contains(cube, i);
            if (is_output) {
                out += output_map[present ? 1 : 0];
            } else {
                out += present ? '1' : '0';
            }
        }
    }
    return out;
}

std::string cube_text1(const_set cube) { return cube_text(cube, "01"); }
std::string cube_text2(const_set cube) { return cube_text(cube, "01"); }
std::string cube_text3(const_set cube) { return cube_text(cube, "01"); }

void trace_cofactor_list(const cube_list& T, const char* title, int level) {
    const bool verbose = crelo1_options().verbose_trace != 0;
    if (verbose && level == 0) std::printf("\n");
    std::printf("%s[%d]: ord(T)=%d\n", title, level, T.count());
    if (!verbose) return;
    std::printf("cofactor=%s\n", cube_text1(T.cof()).c_str());
    set temp = new_cube();
    for (std::int32_t i = 0; i < T.count(); ++i) {
        set_unite(temp, T[i], T.cof());
        std::printf("%4d. %s\n", i + 1, cube_text1(temp).c_str());
    }
    set_free(temp);
}

void trace_cube_list(const set_family* cover, const char* title, int level) {
    const bool verbose = crelo1_options().verbose_trace != 0;
    if (verbose && level == 0) std::printf("\n");
    std::printf("%s[%d]: ord(T)=%d\n", title, level, cover->count);
    if (!verbose) return;
    for (std::int32_t i = 0; i < cover->count; ++i)
        std::printf("%4d. %s\n", i + 1, cube_text1(sf_set(cover, i)).c_str());
}

void print_cover(const set_family* cover) {
    for (set p : sf_sets(cover)) std::printf("%s\n", cube_text1(p).c_str());
}

void trace_family(const set_family* family, const char* title, int level) {
    const bool verbose = crelo1_options().verbose_trace != 0;
    if (verbose && level == 0) std::printf("\n");
    std::printf("%s[%d]: ord(T)=%d\n", title, level, family->count);
    if (verbose) sf_show(family);
}
