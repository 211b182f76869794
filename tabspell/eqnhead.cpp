// tabspell/eqnhead.cpp: the equation file headers and the usage table.
#include "eqnhead.h"

#include <algorithm>
#include <string>
#include <vector>

#include "eqnwrite.h"
#include "strutil.h"

namespace {

int length(std::string_view s) { return static_cast<int>(s.size()); }

// The lines of a multi-line record text (each stored with its newline).
std::vector<std::string> lines_of(const std::optional<std::string>& text) {
    std::vector<std::string> lines;
    if (!text) return lines;
    std::size_t at = 0;
    while (at < text->size()) {
        // The last line may lack its newline, and then it ends at the end of the text. A closing
        // newline adds no empty line, but an empty line in the middle is kept.
        std::size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        lines.push_back(text->substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The lines joined by new lines, as one text.
std::string joined_text(const std::optional<std::string>& text) {
    std::string s = text.value_or("");
    // One closing newline at most is dropped; those between the lines stay, so a title of two
    // records prints across two lines.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void write_title_comments(spell_run& run, const pla& p) {
    for (const auto& line : lines_of(p.title)) write_comment(run, line);
}

// Writes each name followed by a blank, wrapping as the equations do.
void write_name_list(spell_run& run, const std::vector<pla_signal>& list) {
    for (const auto& s : list) {
        // Room is asked for before the name is printed, counting its blank, so that a wrap falls
        // between names and never inside one.
        advance_column(run, length(s.name) + 1);
        spell_printf(run, "%s ", s.name.c_str());
    }
}

// The name of the first "#$ PINS" record with pin number n, or none.
const std::string* pin_name(const pla& p, int n) {
    // Pins without a number hold 0, so callers ask from 1 upwards. The result points into `p` and
    // is valid only as long as that record is.
    for (const auto& s : p.pin_signals) {
        if (s.pin == n) return &s.name;
    }
    return nullptr;
}

int highest_pin(const pla& p) {
    // Stays 0 when there are no pins or none has a number; callers take 0 to mean that no numbered
    // list can be written.
    int high = 0;
    for (const auto& s : p.pin_signals) high = std::max(high, s.pin);
    return high;
}

const char* emulation_suffix(int code) {
    // A null result tells the caller to leave the output out of the emulation node list.
    switch (code) {
    case pla_ext_s: return "_S";
    case pla_ext_r: return "_R";
    case pla_ext_j: return "_J";
    case pla_ext_k: return "_K";
    default: return nullptr;
    }
}

// 'B' for a signal read back as an input and driven as an output, 'O' for
// one only driven, 'I' otherwise.
char snap_direction(const pla& p, const std::string& name) {
    bool is_input = false;
    for (const auto& s : spell_inputs(p)) {
        // One name can stand in several input columns with different extensions; only these four
        // count as reading the signal itself.
        if (s.name == name && (s.ext == pla_ext_none || s.ext == pla_ext_q ||
                               s.ext == pla_ext_pin || s.ext == pla_ext_fb)) {
            is_input = true;
        }
    }
    bool is_output = false;
    // Outputs match by name whatever their extension, so a signal with only a control column such
    // as .OE counts as driven too.
    for (const auto& s : spell_outputs(p)) is_output = is_output || s.name == name;
    if (is_output) return is_input ? 'B' : 'O';
    return 'I';
}

}  // namespace

void write_usage_table(spell_run& run, const pla& p) {
    const auto& outs = spell_outputs(p);
    spell_printf(run, "\nProduct Term Usage:\n\n");
    // Only these two types get the OFF-set columns; for the others the second count is added up
    // below but not printed.
    const bool reverse = p.type == pla_type_fr || p.type == pla_type_fdr;
    if (reverse) {
        spell_printf(run, "          %7s  %7s   %-35s\n", "Default", "Reverse", "Signal");
        spell_printf(run, "          %8s %8s  %-35s\n", "Polarity", "Polarity", "Signal");
        spell_printf(run, "          %7s  %7s   %-35s\n", "------", " ------", "------");
    } else {
        spell_printf(run, "          %7s    %-35s\n", " Terms", "Signal");
        spell_printf(run, "          %7s    %-35s\n", " -----", "------");
    }
    int total_on = 0, total_off = 0, best = 0;
    // Rows follow `run.order`, whose entries are indexes into the outputs, and the totals cover
    // just the outputs listed there.
    for (int j : run.order) {
        const pla_signal& s = outs[static_cast<std::size_t>(j)];
        const char* mark = s.polarity == pla_pol_minus ? "!" : " ";
        std::string signal = s.name + pla_ext_text(s.ext);
        total_on += s.usage;
        total_off += s.usage_zero;
        // The best total picks the cheaper polarity for each output separately, so it can be below
        // both totals: outputs with 3 and 5 terms and with 4 and 2 give totals of 7 and 7 but a
        // best of 3 + 2 = 5.
        best += std::min(s.usage, s.usage_zero);
        if (reverse) {
            spell_printf(run, "           %4d     %4d    %s%-35s\n", s.usage, s.usage_zero, mark,
                         signal.c_str());
        } else {
            spell_printf(run, "           %4d     %s%-35s\n", s.usage, mark, signal.c_str());
        }
    }
    if (reverse) {
        spell_printf(run, "\nTotal:     %4d     %4d", total_on, total_off);
        spell_printf(run, "\n\nBest Total:   %4d", best);
        spell_printf(run, "     (Totals assume no product term sharing)\n");
    } else {
        spell_printf(run, "\nTotal:     %4d", total_on);
        spell_printf(run, "      (Total assumes no product term sharing)\n");
    }
}

void write_morv_header(spell_run& run, const pla& p) {
    const std::string module = p.module.value_or("");
    // A missing module record and an empty one are treated alike, since MODULE needs a name.
    spell_printf(run, "\nMODULE %s\n", module.empty() ? "no_name" : module.c_str());
    const std::string title = joined_text(p.title);
    if (!title.empty()) spell_printf(run, "TITLE '%s'\n", title.c_str());
    if (!run.device.empty()) {
        spell_printf(run, "    %-33s DEVICE '%s';\n", p.jedecfile.value_or("").c_str(),
                     run.device.c_str());
    }
    // Nodes are declared as nodes, so the compiled design keeps them buried.
    auto declare = [&](const std::vector<pla_signal>& list, const char* format) {
        // `format` must take exactly one string, the name. The pin number, type and semicolon are
        // added here so that pins and nodes share the same rules.
        for (const auto& s : list) {
            spell_printf(run, format, s.name.c_str());
            // Number 0 means unassigned, and the declaration then goes out without a number.
            if (s.pin != 0) spell_printf(run, "%5d", s.pin);
            // A signal with neither polarity set gets no ISTYPE at all.
            if (s.polarity == pla_pol_minus) spell_printf(run, " ISTYPE 'invert' ");
            else if (s.polarity == pla_pol_plus) spell_printf(run, " ISTYPE 'buffer' ");
            spell_printf(run, ";\n");
        }
        if (!list.empty()) spell_printf(run, "\n\n");
    };
    declare(p.pin_signals, "    %-33s PIN  ");
    declare(p.node_signals, "    %33s NODE ");
}

void write_miseqn_header(spell_run& run, const pla& p) {
    spell_printf(run, "INORDER = ");
    // The text just written, "INORDER = ", is 10 characters long; the column is set by hand so
    // that wrapping counts it.
    run.column = 10;
    for (const auto& s : spell_inputs(p)) {
        const char* e = pla_ext_text(s.ext);
        advance_column(run, length(s.name) + length(e) + 1);
        spell_printf(run, "%s%s ", s.name.c_str(), e);
    }
    spell_printf(run, ";\nOUTORDER = ");
    run.column = 10;
    for (const auto& s : spell_outputs(p)) {
        // `xnum` goes before the extension: 1 and 2 name the two XOR parts of an output, and the
        // extension's own text is used only for other values.
        const char* suffix = s.xnum == 1 ? ".X1" : s.xnum == 2 ? ".X2" : pla_ext_text(s.ext);
        advance_column(run, length(s.name) + length(suffix) + 3);
        spell_printf(run, "%s%s ", s.name.c_str(), suffix);
    }
    spell_printf(run, ";\n");
}

void write_pds_header(spell_run& run, const pla& p) {
    // The fix-up depends on the language: m_1 becomes MX1 for pds but M_1 for plus. The check for
    // an empty name is made on the fixed text.
    const std::string module = spell_fix_name(run.lang, p.module.value_or(""));
    spell_printf(run, "\nTITLE %s\n", module.empty() ? "NO_NAME" : module.c_str());
    if (!run.device.empty()) {
        spell_printf(run, "\nCHIP   %s   %s;\n",
                     spell_fix_name(run.lang, p.jedecfile.value_or("")).c_str(),
                     spell_fix_name(run.lang, run.device).c_str());
    }

    // From here on, 0 means that the pins cannot be listed by number.
    int high = 0;
    if (run.lang != spell_lang::vrx && run.lang != spell_lang::act) {
        // A single pin without a number rules out the numbered list, because that pin would have
        // no place in it and would be lost.
        bool unnumbered = std::any_of(p.pin_signals.begin(), p.pin_signals.end(),
                                      [](const pla_signal& s) { return s.pin == 0; });
        high = unnumbered ? 0 : highest_pin(p);
    }
    if (high != 0 && p.nodes == 0) {
        // The sizes must stay in ascending order, as the first one that fits is taken: 18 becomes
        // 20 and 26 becomes 28. A pin number above 28 is kept as it is.
        for (int size : {20, 24, 28}) {
            if (high <= size) {
                high = size;
                break;
            }
        }
    }
    // Any node also forces the unordered form, even when all pins have numbers, since only this
    // branch lists nodes. For act the node list is left out.
    if (high == 0 || p.nodes != 0) {
        spell_printf(run, "\n;Pins (not in pin number order)\n      ");
        // The heading ends with a new line and six blanks, so the names start at column 6.
        run.column = 6;
        write_name_list(run, p.pin_signals);
        if (run.lang != spell_lang::act) {
            spell_printf(run, "\n;Nodes\n      ");
            run.column = 6;
            write_name_list(run, p.node_signals);
        }
    } else {
        spell_printf(run, "\n;PINLIST (Highest pin number = %d)\n      ", high);
        run.column = 6;
        for (int n = 1; n <= high; ++n) {
            const std::string* name = pin_name(p, n);
            // In this list the position is the pin number, so each gap must be filled with NC or
            // the later names would move to wrong pins.
            std::string_view shown = name ? std::string_view(*name) : std::string_view("NC");
            advance_column(run, length(shown) + 1);
            spell_printf(run, "%.*s ", length(shown), shown.data());
        }
    }
    spell_printf(run, "\n");
    run.column = 0;
    spell_printf(run, "\n");
    write_title_comments(run, p);
    spell_printf(run, "\n");
}

bool write_plus_extras(spell_run& run, const pla& p) {
    spell_printf(run, "\n;Flip Flop Emulation Nodes\n      ");
    run.column = 6;
    // Only outputs with an S, R, J or K extension are listed, written with an underscore as plain
    // node names: Q.J becomes Q_J.
    for (const auto& s : spell_outputs(p)) {
        const char* suffix = emulation_suffix(s.ext);
        if (suffix == nullptr) continue;
        advance_column(run, length(s.name) + length(suffix) + 1);
        spell_printf(run, "%s%s ", s.name.c_str(), suffix);
    }
    spell_printf(run, "\n\n");
    run.column = 0;
    if (p.pins != 0) {
        spell_printf(run, "\nPIN_ATTRIBUTE EXTERNAL\n      ");
        run.column = 6;
        write_name_list(run, p.pin_signals);
        spell_printf(run, "\n\n");
        run.column = 0;
    }
    // Lines of the PLUS compiler's own properties are passed through.
    bool starts_equations = false;
    // The first word of each property names the compiler it is meant for; it is compared without
    // regard to case and removed from the passed line. Properties for others are skipped.
    for (const auto& line : lines_of(p.property)) {
        std::size_t end = 0;
        while (end < line.size() && end < 8 && line[end] != ' ' && line[end] != '\t') ++end;
        std::string_view word(line.data(), end);
        // The test keeps `end` within the line, so a line that holds only the keyword gives an
        // empty rest instead of an out-of-range substr.
        if (end < line.size()) ++end;  // the blank after the word
        if (strcmp_nocase(word, "vokmer") != 0 && strcmp_nocase(word, "kelbi") != 0) continue;
        std::string rest = line.substr(end);
        // Double quotes in the property become single quotes in the output.
        std::replace(rest.begin(), rest.end(), '"', '\'');
        spell_printf(run, "%s\n", rest.c_str());
        // This is a prefix test, so both "equation" and "equations" count. The flag is never
        // cleared, so one such line among several is enough.
        if (strncmp_nocase(rest, "equation", 8) == 0) starts_equations = true;
    }
    spell_printf(run, "\n");
    run.column = 0;
    return starts_equations;
}

void write_snap_header(spell_run& run, const pla& p) {
    const int high = highest_pin(p);
    // The pin file goes to its own text through spell_pin_printf, apart from the equations, and
    // gets nothing when no pin has a number.
    if (high != 0) {
        spell_pin_printf(run, "\n");
        // Numbers without a pin are passed over here, unlike the PDS list, because each line
        // states its own number.
        for (int n = 1; n <= high; ++n) {
            if (const std::string* name = pin_name(p, n))
                spell_pin_printf(run, "Pin%-3d  =%s\n", n, name->c_str());
        }
        spell_pin_printf(run, "\n");
    }
    write_title_comments(run, p);
    spell_printf(run, "\n");
    spell_printf(run, "@PINLIST\n\n");
    // The loop goes over pointers, so neither list is copied; pins come before nodes.
    for (const auto* list : {&p.pin_signals, &p.node_signals}) {
        for (const auto& s : *list)
            spell_printf(run, "%-33s %c ;\n", s.name.c_str(), snap_direction(p, s.name));
    }
}
