// support/pla.cpp: the PLA record: creation, planes and release.
#include "pla.h"

#include "mem.h"
#include "msg.h"

namespace {

// Indexed by pla_ext, so the order must follow the enum: 1 is ".OE", 30 is ".BLIF". A text left
// out would shift the later ones and leave a null pointer at the end.
const char* const ext_texts[pla_ext_count] = {
    "",    ".OE",  ".RE", ".PR", ".AR", ".AP",    ".SR",    ".SP",   ".C",    ".S",  ".R",
    ".J",  ".K",   ".D",  ".T",  ".Q",  ".FC",    ".LD",    ".CE",   ".LE",   ".LH", ".PIN",
    ".FB", ".REG", ".CP", ".X1", ".X2", ".STATE", ".ASYNC", ".SYNC", ".BLIF",
};

// Indexed by pla_regtype. pla_parse_signal compares upper-cased tokens with these words, so they
// also decide what is read.
const char* const regtype_words[] = {"", "COM", "REG_D", "REG_T", "REG_SR", "REG_JK", "REG_G"};

// The default number of rows keeps the planes near 32000 characters.
constexpr int default_plane_chars = 32000;
constexpr int default_rows_max = 500;

}  // namespace

const char* pla_ext_text(int code) {
    if (code < 0 || code >= pla_ext_count) return "";
    return ext_texts[code];
}

const char* pla_regtype_word(int type) {
    if (type < 0 || type > pla_reg_g) return "";
    return regtype_words[type];
}

void pla_free(pla* p) { delete p; }

void pla_prepare_planes(pla& p) {
    // Only a warning, so with both counts 0 Fatal Error 79 follows. The fatal checks also keep the
    // divisor below from being 0.
    if (p.inputs == 0 && p.outputs == 0)
        msg_report(msg_warning, 78, "Input file is not a correct PLA file.\n");
    if (p.inputs == 0)
        msg_report(msg_fatal, 79, "no inputs found in PLA. (Inputs may have been reduced out.)\n");
    if (p.outputs == 0)
        msg_report(msg_fatal, 80, "no outputs found in PLA. (.o must be declared before terms)\n");
    if (p.rows == 0) {
        // 100 inputs and 60 outputs give 32000 / 160 = 200 rows; 10 and 6 give 2000, cut to 500.
        int rows = default_plane_chars / (p.inputs + p.outputs);
        p.rows = rows > default_rows_max ? default_rows_max : rows;
    }
    // Replaces whatever the planes held, so this must run before terms are stored.
    p.in_plane.assign(static_cast<std::size_t>(p.rows),
                      std::string(static_cast<std::size_t>(p.inputs), '-'));
    p.out_plane.assign(static_cast<std::size_t>(p.rows),
                       std::string(static_cast<std::size_t>(p.outputs), '~'));
}

pla_handle pla_new(int inputs, int outputs, int pins, int nodes, int terms) {
    SUITE_CHECK(inputs >= 0 && outputs >= 0 && pins >= 0 && nodes >= 0 && terms >= 0, "pla");
    pla_handle p(new pla);
    p->inputs = inputs;
    p->outputs = outputs;
    p->pins = pins;
    p->nodes = nodes;
    p->terms = terms;
    // With 0 terms this leaves rows at 0, and pla_prepare_planes takes the default.
    p->rows = terms;
    p->type = pla_type_f;
    p->in_signals.emplace(static_cast<std::size_t>(inputs));
    p->out_signals.emplace(static_cast<std::size_t>(outputs));
    p->pin_signals.resize(static_cast<std::size_t>(pins));
    p->node_signals.resize(static_cast<std::size_t>(nodes));
    p->phase = std::string(static_cast<std::size_t>(outputs), '1');
    pla_prepare_planes(*p);
    return p;
}
