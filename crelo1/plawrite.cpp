// crelo1/plawrite.cpp: writing PLA, BLIF and KISS text, and the cube texts
// of the trace lines.
#include "plawrite.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "crelo1.h"
#include "crypt.h"
#include "cube.h"
#include "cubelist.h"
#include "msg.h"
#include "options.h"
#include "outcof.h"
#include "platform.h"
#include "plaread.h"
#include "runstat.h"

// Binary inputs come first with no blanks between them; each other variable follows after a blank
// with one character per part. output_map needs two characters, the first for a cleared output
// part and the second for a set one: with "~2" the output parts 0 and 1 print as "~2".
std::string cube_text(const_set cube, const char* output_map) {
    const cube_desc& cd = cube_desc_state();
    std::string out;
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v) {
        // Part 2v stands for the value 0 and part 2v+1 for the value 1. Only the first set gives 1
        // and prints '0', only the second gives 2 and prints '1', both give 3 and print '-'.
        // Neither gives 0 and prints '?', the mark of a cube that covers nothing.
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

// These three give the same text. Each call returns a string of its own, so several results can
// stand side by side in one print.
std::string cube_text1(const_set cube) { return cube_text(cube, "01"); }
std::string cube_text2(const_set cube) { return cube_text(cube, "01"); }
std::string cube_text3(const_set cube) { return cube_text(cube, "01"); }

// The title line with the cube count is printed in any case; the cofactor and the cubes follow
// only with verbose_trace on. Level 0 gets a blank line before it, which sets off each new
// outermost call.
void trace_cofactor_list(const cube_list& T, const char* title, int level) {
    const bool verbose = crelo1_options().verbose_trace != 0;
    if (verbose && level == 0) std::printf("\n");
    std::printf("%s[%d]: ord(T)=%d\n", title, level, T.count());
    if (!verbose) return;
    std::printf("cofactor=%s\n", cube_text1(T.cof()).c_str());
    set temp = new_cube();
    for (std::int32_t i = 0; i < T.count(); ++i) {
        // The cube is printed united with the cofactor, so a part set in the cofactor shows as
        // present in each line. The union goes to temp and leaves the list as it is.
        set_unite(temp, T[i], T.cof());
        std::printf("%4d. %s\n", i + 1, cube_text1(temp).c_str());
    }
    set_free(temp);
}

// Prints the same layout from packed rows. The caller must pass count rows of the word count a
// cube of the current description has, one after the other with no gaps.
void trace_cofactor_rows(const char* title, int level, const_set cof, const set_word* rows,
                         std::int32_t count) {
    const bool verbose = crelo1_options().verbose_trace != 0;
    if (verbose && level == 0) std::printf("\n");
    std::printf("%s[%d]: ord(T)=%d\n", title, level, count);
    if (!verbose) return;
    std::printf("cofactor=%s\n", cube_text1(cof).c_str());
    set temp = new_cube();
    const std::int32_t words = set_word_count(temp);
    for (std::int32_t i = 0; i < count; ++i) {
        // A set keeps its elements from word 1 on, while the rows hold only those element words.
        // With 2 words per cube, row 3 starts at rows[6] and fills temp[1] and temp[2]. Word 0
        // keeps what new_cube put there, which set_contains may rely on. Unlike
        // trace_cofactor_list, the row is not united with the cofactor.
        for (std::int32_t w = 0; w < words; ++w) temp[w + 1] = rows[i * words + w];
        std::printf("%4d. %s\n", i + 1, cube_text1(temp).c_str());
    }
    set_free(temp);
}

// Takes a plain cover, so there is no cofactor to print or unite. The cubes are numbered from 1,
// though sf_set counts from 0.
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

// The sets go to sf_show and not to cube_text1, which reads its argument by the variables of the
// cube description and so suits only cubes.
void trace_family(const set_family* family, const char* title, int level) {
    const bool verbose = crelo1_options().verbose_trace != 0;
    if (verbose && level == 0) std::printf("\n");
    std::printf("%s[%d]: ord(T)=%d\n", title, level, family->count);
    if (verbose) sf_show(family);
}

// ---- Output text -----------------------------------------------------------

void sink_putc(const pla_sink& out, int c) {
    // A sink without a stream swallows its text, so the writers need no check of their own. All
    // output text passes through here, which keeps the choice between scrambled and plain in one
    // place.
    if (out.stream == nullptr) return;
    if (out.scrambled) {
        crypt_putc(c, out.stream);
    } else {
        std::fputc(c, out.stream);
    }
}

void sink_puts(const pla_sink& out, std::string_view text) {
    // The cast keeps characters above 127 from turning into negative values on platforms where
    // char is signed.
    for (char c : text) sink_putc(out, static_cast<unsigned char>(c));
}

// The text is formatted twice, first only to learn its length and then into a string of that size,
// so names of any length fit.
void sink_printf(const pla_sink& out, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up args, so the second pass needs a copy taken before it.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // An empty result or a format error writes nothing. ".p 3\n" gives n = 5, so 6 bytes are made
    // to hold the closing null, and the resize cuts that null off again before the text is
    // written.
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
        sink_puts(out, text);
    }
    va_end(again);
}

// ---- PLA, BLIF and KISS ----------------------------------------------------

namespace {

// The name of a part; none for a part the PLA has no name slot for (also
// the "first part" of a variable declared with no parts).
const std::string& part_name(const minimiser_pla& pla, std::int32_t part) {
    // The function returns a reference, so the empty name has to outlive the call.
    static const std::string none;
    if (part < 0 || static_cast<std::size_t>(part) >= pla.part_names.size()) return none;
    return pla.part_names[static_cast<std::size_t>(part)];
}

// A BLIF name: the signal name of a PLA name, which may carry a polarity
// mark and a pin number or register type after it (y0-, q1.oe-:14,
// F1:REG_JK), or one made from the position when the PLA has none.
std::string blif_name(const std::string& pla_name, const char* prefix, std::int32_t position) {
    // Without a mark the search gives npos and substr keeps the whole name. "q1.oe-:14" becomes
    // "q1.oe" and "F1:REG_JK" becomes "F1". A name that starts with a mark leaves nothing and is
    // replaced like a missing one, for instance by "in3" for position 3.
    std::string name = pla_name.substr(0, pla_name.find_first_of(":+-"));
    return name.empty() ? prefix + std::to_string(position) : name;
}

std::string input_name(const minimiser_pla& pla, std::int32_t var) {
    return blif_name(part_name(pla, 2 * var + 1), "in", var);
}

// Needs an output variable, because output_var is used as an index. Both callers loop up to
// output_count(), which is 0 without one, so the call is not reached then.
std::string output_name(const minimiser_pla& pla, std::int32_t k) {
    const cube_desc& cd = cube_desc_state();
    return blif_name(part_name(pla, cd.var_first[static_cast<std::size_t>(cd.output_var)] + k),
                     "out", k);
}

// var_last is the last part itself and not one past it, hence the + 1: parts 4 to 5 are 2 outputs.
std::int32_t output_count() {
    const cube_desc& cd = cube_desc_state();
    if (cd.output_var < 0) return 0;
    const auto ov = static_cast<std::size_t>(cd.output_var);
    return cd.var_last[ov] - cd.var_first[ov] + 1;
}

void write_cover(const pla_sink& out, const set_family* F, const char* map) {
    if (F == nullptr) return;
    for (set p : sf_sets(F)) write_cube(out, p, map);
}

// A null cover counts as 0, in step with write_cover, which writes no line for it. The ".p" count
// depends on the two agreeing.
std::int32_t cubes_of(const set_family* F) { return F == nullptr ? 0 : F->count; }

}  // namespace

void blif_model_name(std::string& name) {
    // Looks at one place only, the fourth character from the end, and so changes a dot before a
    // three-letter extension. "top.blf" becomes "top_blf", while "top.blif" and "a.b" stay as they
    // are.
    if (name.size() >= 4 && name[name.size() - 4] == '.') name[name.size() - 4] = '_';
}

// Writes the groups in the order they are stored. The reader puts the group read last first, so
// reading a written file again turns their order round.
void write_statebits_records(const minimiser_pla& pla, const pla_sink& out) {
    for (const statebits_group& g : pla.statebits) {
        sink_printf(out, "#$ %s %d ", "STATEBITS", static_cast<int>(g.names.size()));
        for (const std::string& name : g.names) sink_printf(out, "%s ", name.c_str());
        sink_puts(out, "\n");
    }
}

void write_pin_records(const pla_sink& out, const std::string& name, const minimiser_pla& pla,
                       int output_type) {
    // Without pins nothing is written, and that includes the BLIF header lines below.
    if (pla.pin_count <= 0) return;
    const cube_desc& cd = cube_desc_state();
    if (output_type == output_blif) {
        // The model is named after the file alone, so a directory in the
        // output name does not reach the netlist's model reference.
        std::string model = name.substr(platform_name_start(name));
        blif_model_name(model);
        // These lines open the model that write_blif_body fills with ".names" tables and closes
        // with ".end", so they have to come first. Both use input_name and output_name, which
        // keeps the signal names of header and tables the same.
        sink_printf(out, ".model %s\n", model.c_str());
        sink_puts(out, ".inputs ");
        for (std::int32_t v = 0; v < cd.num_binary_vars; ++v)
            sink_printf(out, "%s ", input_name(pla, v).c_str());
        sink_puts(out, "\n.outputs ");
        for (std::int32_t k = 0; k < output_count(); ++k)
            sink_printf(out, "%s ", output_name(pla, k).c_str());
        sink_puts(out, "\n");
        return;
    }
    // The line gives pin_count and then the names, so the two must agree: the reader refuses a
    // PINS line that does not hold as many names as its count says.
    sink_printf(out, "#$ PINS %d ", pla.pin_count);
    for (const std::string& pin : pla.pin_names) sink_printf(out, "%s ", pin.c_str());
    sink_puts(out, "\n");
}

void write_node_records(const pla_sink& out, const minimiser_pla& pla, int /*output_type*/) {
    // The record is written for every output type, BLIF included.
    if (pla.node_count <= 0) return;
    sink_printf(out, "#$ NODES %d ", pla.node_count);
    for (const std::string& node : pla.node_names) sink_printf(out, "%s ", node.c_str());
    sink_puts(out, "\n");
}

bool write_pla_with_records(const pla_sink& out, const std::string& name, minimiser_pla& pla,
                            int output_type) {
    const cube_desc& cd = cube_desc_state();
    // The refusal comes before any output, so a rejected PLA leaves the sink untouched. The
    // outputs count as one multi-valued variable, so a count of 1 is still an ordinary PLA and
    // only a second one is too many.
    if (output_type == output_blif && cd.mv_var_count > 1) {
        std::printf("Multi-valued format not allowed in BLIF.\n");
        std::fflush(stdout);
        return false;
    }
    write_statebits_records(pla, out);
    if (pla.device) sink_printf(out, "#$ DEVICE %s\n", pla.device->c_str());
    // The records go out before the body, because the BLIF header written here has to stand ahead
    // of the tables.
    write_pin_records(out, name, pla, output_type);
    write_node_records(out, pla, output_type);
    return write_pla(out, &name, pla, output_type);
}

// BLIF and KISS are chosen by their exact value; any other output_type is taken as a set of bits
// that picks the covers. A null name only leaves out the progress message.
bool write_pla(const pla_sink& out, const std::string* name, minimiser_pla& pla, int output_type) {
    if (output_type == output_blif) {
        if (cube_desc_state().mv_var_count > 1) {
            std::printf("Multi-valued format not allowed in BLIF.\n");
            std::fflush(stdout);
            return false;
        }
        if (name != nullptr)
            msg_report(msg_plain, 0, "Writing BLIF format to %s...\n", name->c_str());
        return write_blif_body(out, pla);
    }
    if (output_type == output_kiss) {
        if (name != nullptr)
            msg_report(msg_plain, 0, "Writing KISS format to %s...\n", name->c_str());
        write_kiss(out, pla);
        return true;
    }
    if (name != nullptr) msg_report(msg_plain, 0, "Writing PLA format to %s...\n", name->c_str());
    write_pla_header(out, pla, output_type);
    // The count stands ahead of the cubes in the file, so it is added up first from the same bits
    // that choose the covers below. The reader ends the program when a file holds fewer cubes than
    // ".p" says.
    std::int32_t cubes = 0;
    if (output_type & output_f) cubes += cubes_of(pla.F);
    if (output_type & output_d) cubes += cubes_of(pla.D);
    if (output_type & output_r) cubes += cubes_of(pla.R);
    sink_printf(out, ".p %d\n", cubes);
    // With the ON-set alone a plain 0 or 1 will do, since the reader drops '0' when there is no
    // ".type". With several covers the character tells which one a cube belongs to, and '~' for a
    // cleared output keeps the cube from entering another cover there.
    if (output_type == output_f) {
        write_cover(out, pla.F, "01");
        sink_puts(out, ".e\n");
    } else {
        if (output_type & output_f) write_cover(out, pla.F, "~1");
        if (output_type & output_d) write_cover(out, pla.D, "~2");
        if (output_type & output_r) write_cover(out, pla.R, "~0");
        sink_puts(out, ".end\n");
    }
    return true;
}

void write_pla_header(const pla_sink& out, const minimiser_pla& pla, int output_type) {
    const cube_desc& cd = cube_desc_state();
    // A file of the ON-set alone needs no ".type" line: the reader's default is fd, and no '-' is
    // written among its outputs.
    if (output_type != output_f) {
        sink_puts(out, ".type ");
        if (output_type & output_f) sink_putc(out, 'f');
        if (output_type & output_d) sink_putc(out, 'd');
        if (output_type & output_r) sink_putc(out, 'r');
        sink_puts(out, "\n");
    }
    // Inputs and outputs alone fit ".i" and ".o"; any further multi-valued variable needs ".mv".
    // Two binary inputs with variables of 3 and 5 parts give ".mv 4 2 3 5". The sizes are written
    // positive, also for a variable that was read as symbolic.
    if (cd.mv_var_count <= 1) {
        sink_printf(out, ".i %d\n", cd.num_binary_vars);
        if (cd.output_var >= 0) sink_printf(out, ".o %d\n", output_count());
    } else {
        sink_printf(out, ".mv %d %d", cd.num_vars, cd.num_binary_vars);
        for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            sink_printf(out, " %d", cd.var_last[vi] - cd.var_first[vi] + 1);
        }
        sink_puts(out, "\n");
    }
    const bool names = !pla.part_names.empty();
    // Part 1 is the name slot of input 0, and it alone decides whether the line is written. When
    // it is empty the whole line is left out, whatever the other inputs are called.
    if (names && cd.num_binary_vars > 0 && !part_name(pla, 1).empty()) {
        sink_puts(out, ".ilb");
        for (std::int32_t v = 0; v < cd.num_binary_vars; ++v) {
            std::string name = part_name(pla, 2 * v + 1);
            // "a.BLIF" is written as "a". A name that is nothing but ".BLIF" stays, because
            // cutting it would leave a blank in the list and one name too few for the reader.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".BLIF") == 0)
                name.resize(name.size() - 5);
            sink_printf(out, " %s", name.c_str());
        }
        sink_puts(out, "\n");
    }
    // As for the inputs, the first output's name stands for all of them. The test on output_var
    // has to come first, since it is used as an index right after.
    if (names && cd.output_var >= 0 &&
        !part_name(pla, cd.var_first[static_cast<std::size_t>(cd.output_var)]).empty()) {
        sink_puts(out, ".ob");
        const auto ov = static_cast<std::size_t>(cd.output_var);
        for (std::int32_t i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i)
            sink_printf(out, " %s", part_name(pla, i).c_str());
        sink_puts(out, "\n");
    }
    for (std::int32_t v = cd.num_binary_vars; names && v < cd.num_vars; ++v) {
        // The outputs have their names in ".ob" already. The variable number after "var=" counts
        // from 0 and includes the binary inputs.
        if (v == cd.output_var) continue;
        const auto vi = static_cast<std::size_t>(v);
        if (part_name(pla, cd.var_first[vi]).empty()) continue;
        sink_printf(out, ".label var=%d", v);
        for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i)
            sink_printf(out, " %s", part_name(pla, i).c_str());
        sink_puts(out, "\n");
    }
    // Has to follow the size lines: the reader takes "#.phase" as the phase of the covers only
    // when the sizes are known, and as a plain comment before that. A '0' marks an output whose
    // cover is written in negative phase, so the covers can be read back as they stand.
    if (pla.phase != nullptr && cd.output_var >= 0) {
        sink_puts(out, "#.phase ");
        const auto ov = static_cast<std::size_t>(cd.output_var);
        for (std::int32_t i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i)
            sink_putc(out, set_contains(pla.phase, i) ? '1' : '0');
        sink_puts(out, "\n");
    }
}

void write_cube(const pla_sink& out, const_set cube, const char* output_map) {
    sink_puts(out, cube_text(cube, output_map));
    sink_putc(out, '\n');
}

// Intersects the cubes, starting from the full cube. An input keeps both parts only if each cube
// leaves it open, so a missing part means that some cube depends on it. For 01- and 0-- the result
// is 01-: the first two inputs matter, the third does not. An empty cover leaves the full cube and
// so no input at all.
void cube_support(const set_family* cover, set support) {
    const cube_desc& cd = cube_desc_state();
    set_assign(support, cd.full_cube);
    for (set p : sf_sets(cover)) set_intersect(support, support, p);
}

bool write_blif_body(const pla_sink& out, minimiser_pla& pla) {
    const cube_desc& cd = cube_desc_state();
    if (cd.mv_var_count > 1) {
        std::printf("Multi-valued format not allowed in BLIF.\n");
        std::fflush(stdout);
        return false;
    }
    set support = new_cube();
    const std::int32_t first_output =
        cd.output_var >= 0 ? cd.var_first[static_cast<std::size_t>(cd.output_var)] : 0;
    for (std::int32_t k = 0; k < output_count(); ++k) {
        // T holds the cubes of F for this one output and is released at the end of the round. Each
        // output gets a ".names" table of its own.
        set_family* T =
            output_uncofactor(output_cofactor(pla.F, first_output + k), first_output + k);
        cube_support(T, support);
        std::vector<std::int32_t> inputs;
        // Inputs that no cube of this output depends on are left out of its table, which keeps the
        // rows short. The same list drives the names and the row characters, so columns and names
        // stay in step. With no input left, a row is just the output value.
        for (std::int32_t v = 0; v < cd.num_binary_vars; ++v)
            if (!(set_contains(support, 2 * v) && set_contains(support, 2 * v + 1)))
                inputs.push_back(v);
        sink_puts(out, ".names ");
        for (std::int32_t v : inputs) sink_printf(out, "%s ", input_name(pla, v).c_str());
        sink_printf(out, "%s\n", output_name(pla, k).c_str());
        // An output in negative phase has its complement's cover: its rows
        // give the OFF-set (" 0"), and none at all the constant 1.
        const bool negative = pla.phase != nullptr && !set_contains(pla.phase, first_output + k);
        // In positive phase an empty cover needs no row, because a BLIF table without rows is the
        // constant 0.
        if (negative && T->count == 0) sink_puts(out, " 1\n");
        for (set p : sf_sets(T)) {
            for (std::int32_t v : inputs) {
                int bits = (set_contains(p, 2 * v) ? 1 : 0) | (set_contains(p, 2 * v + 1) ? 2 : 0);
                // The same coding as in cube_text, but an input without a value is written as 'x'.
                sink_putc(out, "x01-"[bits]);
            }
            sink_puts(out, negative ? " 0\n" : " 1\n");
        }
        sf_release(T);
    }
    set_free(support);
    sink_puts(out, ".end\n");
    return true;
}

// Writes rows of the ON-set and the DC-set only, with no size lines and no OFF-set. The maps give
// '1' and '2' for set outputs, which tells the two kinds of row apart.
void write_kiss(const pla_sink& out, const minimiser_pla& pla) {
    if (pla.F != nullptr)
        for (set p : sf_sets(pla.F)) write_kiss_cube(out, pla, p, "~1");
    if (pla.D != nullptr)
        for (set p : sf_sets(pla.D)) write_kiss_cube(out, pla, p, "~2");
}

// The cube "0 10 011" with the state name s0 is written through "~1" as "0 s0 ~11". The reader has
// joined the next state to the outputs, so it appears here as characters of the output part and
// not as a name.
void write_kiss_cube(const pla_sink& out, const minimiser_pla& pla, const_set cube,
                     const char* output_map) {
    const cube_desc& cd = cube_desc_state();
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v) {
        int bits = (set_contains(cube, 2 * v) ? 1 : 0) | (set_contains(cube, 2 * v + 1) ? 2 : 0);
        sink_putc(out, "?01-"[bits]);
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        if (v == cd.output_var) continue;
        const auto vi = static_cast<std::size_t>(v);
        std::int32_t found = -1;
        for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
            if (!set_contains(cube, i)) continue;
            // A state column has room for one name, so a cube that holds two states, such as 11,
            // cannot be written and ends the program. The binary inputs of its row have gone out
            // by then.
            if (found >= 0) minimiser_fatal("more than 1 part in a symbolic variable");
            found = i;
        }
        sink_putc(out, ' ');
        if (found < 0) {
            sink_putc(out, '~');
        } else {
            const std::string& name = part_name(pla, found);
            // Without a name the position inside the variable is used, counted from 0: part 5 of a
            // variable that starts at part 4 is written as 1.
            sink_puts(out, name.empty() ? std::to_string(found - cd.var_first[vi]) : name);
        }
    }
    if (cd.output_var >= 0) {
        sink_putc(out, ' ');
        const auto ov = static_cast<std::size_t>(cd.output_var);
        for (std::int32_t i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i)
            sink_putc(out, output_map[set_contains(cube, i) ? 1 : 0]);
    }
    sink_putc(out, '\n');
}
