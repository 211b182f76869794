// tabspell/spellrun.cpp: the language table, the text buffers of a run and
// the shared signal look-ups.
#include "spellrun.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "mem.h"
#include "strutil.h"

namespace {

// The extension carries its own dot because open_files appends it directly to a base name.
struct lang_row {
    const char* keyword;
    const char* extension;
};

// Indexed by spell_lang.
constexpr lang_row lang_table[] = {
    {"", ".eqn"},     {"morv", ".mrv"},   {"pds", ".pds"}, {"vrx", ".pds"},
    {"snap", ".bee"}, {"miseqn", ".eqn"}, {"act", ".pds"}, {"plus", ".pld"},
};

// The index is not range-checked, so a new enumerator needs its row at the same position in the
// table.
const lang_row& row_of(spell_lang lang) { return lang_table[static_cast<int>(lang)]; }

// Formats twice: once to measure, once to write at the end of `out`. The measuring pass uses a
// copy because vsnprintf consumes the argument list it is given.
void append_vformat(std::string& out, const char* format, std::va_list args) {
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty text and a formatting error (a negative count) both leave `out` as it was.
    if (n <= 0) return;
    std::size_t at = out.size();
    // The extra byte holds the terminating null and is cut off afterwards. Appending "12" to "AB"
    // grows the string to 5 and ends at 4.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, args);
    out.resize(at + static_cast<std::size_t>(n));
}

}  // namespace

const char* spell_lang_keyword(spell_lang lang) { return row_of(lang).keyword; }

const char* spell_lang_extension(spell_lang lang) { return row_of(lang).extension; }

spell_lang spell_lang_find(std::string_view keyword) {
    // Row 0 has the empty keyword and is skipped; an unmatched keyword gives the same result as no
    // language.
    for (int i = 1; i < static_cast<int>(std::size(lang_table)); ++i) {
        if (strcmp_nocase(keyword, lang_table[i].keyword) == 0) return static_cast<spell_lang>(i);
    }
    return spell_lang::none;
}

bool spell_is_pds_like(spell_lang lang) {
    return lang == spell_lang::pds || lang == spell_lang::vrx || lang == spell_lang::act ||
           lang == spell_lang::plus;
}

// Text taken from a PLA belongs in the arguments, since a '%' inside the format would start a
// conversion. run.column does not move with what is appended here.
void spell_printf(spell_run& run, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    append_vformat(run.eqn, format, args);
    va_end(args);
}

void spell_pin_printf(spell_run& run, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    append_vformat(run.pin, format, args);
    va_end(args);
}

std::vector<pla_signal>& spell_outputs(pla& p) {
    SUITE_CHECK(p.out_signals.has_value(), "tabspell");
    return *p.out_signals;
}

const std::vector<pla_signal>& spell_outputs(const pla& p) {
    SUITE_CHECK(p.out_signals.has_value(), "tabspell");
    return *p.out_signals;
}

const std::vector<pla_signal>& spell_inputs(const pla& p) {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<pla_signal> none;
    return p.in_signals ? *p.in_signals : none;
}

// Only the signal name is compared, so Q.D and Q.OE get the same mark. fix_names rewrites pin and
// output names alike, which keeps this match working afterwards.
int pin_mark_of_output(const pla& p, int j) {
    const std::string& name = spell_outputs(p)[static_cast<std::size_t>(j)].name;
    for (const auto& pin : p.pin_signals) {
        if (pin.name == name) return pin.polarity;
    }
    return 0;
}

namespace {

// The output with .X number `xnum`, the code and the name of output j.
int find_half(const pla& p, int j, int xnum) {
    const auto& outs = spell_outputs(p);
    const pla_signal& s = outs[static_cast<std::size_t>(j)];
    for (std::size_t k = 0; k < outs.size(); ++k) {
        // Name and code must both agree: Q.OE.X1 pairs with Q.OE.X2, but not with Q.D.X2. Among
        // duplicates the lowest index wins.
        if (outs[k].xnum == xnum && outs[k].ext == s.ext && outs[k].name == s.name)
            return static_cast<int>(k);
    }
    return -1;
}

}  // namespace

int xor_partner(const pla& p, int j) {
    if (spell_outputs(p)[static_cast<std::size_t>(j)].xnum != 1) return -1;
    return find_half(p, j, 2);
}

int xor_first_half(const pla& p, int j) {
    if (spell_outputs(p)[static_cast<std::size_t>(j)].xnum != 2) return -1;
    return find_half(p, j, 1);
}

int xor_role(const pla& p, int j) {
    // Index 0 is a valid partner, as in "P.X2 P.X1", hence the test against -1 and not for a
    // nonzero value.
    if (xor_partner(p, j) >= 0) return 1;
    if (xor_first_half(p, j) >= 0) return 2;
    return 0;
}

std::string spell_fix_name(spell_lang lang, std::string_view name) {
    const bool to_x = lang == spell_lang::pds || lang == spell_lang::vrx ||
                      lang == spell_lang::act || lang == spell_lang::snap;
    const bool raise = to_x || lang == spell_lang::plus;
    std::string fixed(name);
    for (char& c : fixed) {
        // This replacement can make two names equal (A_B and AXB), which fix_names checks before
        // it changes the PLA. For pds, in_a becomes INXA; plus gives IN_A.
        if (to_x && c == '_') c = 'X';
        else if (raise && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return fixed;
}
