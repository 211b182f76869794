// tabspell/eqnwrite.cpp: the equation text writer.
#include "eqnwrite.h"

#include <string>

#include "mem.h"
#include "msg.h"

namespace {

// Spellings of the dot-extension codes 0 to 30 in the PDS-like languages
// and in snap; none marks a code the language cannot express. The ".ASYNC",
// ".SYNC" and ".BLIF" codes have no spelling in either, so they stop the run
// like the other codes without one.
constexpr const char* pds_texts[pla_ext_count] = {
    "",   ".TRST", ".RSTF", ".SETF", ".RSTF", ".SETF", ".RSTF", ".SETF", ".CLKF", "_S",    "_R",
    "_J", "_K",    "",      "",      "",      nullptr, nullptr, ".CE",   ".CLKF", ".CLKF", "",
    "",   "",      nullptr, nullptr, nullptr, "",      nullptr, nullptr, nullptr,
};
// Both tables are indexed by the extension code itself, so an entry's position is its meaning. An
// empty string drops the extension silently, while a null pointer stops the run.
constexpr const char* snap_texts[pla_ext_count] = {
    "",   ".OE", ".RST",  ".SET",  ".RST",  ".SET",  ".RST",  ".SET",  ".CLK",  ".S",    ".R",
    ".J", ".K",  ".D",    ".T",    "",      nullptr, nullptr, nullptr, nullptr, nullptr, "",
    "",   ".D",  nullptr, nullptr, nullptr, ".D",    nullptr, nullptr, nullptr,
};

// The spellings of one operator, together with the width that write_operator adds to the column.
// The count has to match the text, blanks included: 3 for " = ", 4 for " := ", 1 for "!".
struct op_spelling {
    int count;
    const char* neutral;  // none, morv
    const char* miseqn;
    const char* pds;  // pds, vrx, act, plus, snap
};

// The table entries are static, so the returned reference stays valid after the call.
const op_spelling& spelling_of(spell_op kind) {
    static constexpr op_spelling equals{3, " = ", " = ", " = "};
    static constexpr op_spelling assign{4, " := ", " := ", " := "};
    static constexpr op_spelling and_op{3, " & ", " * ", " * "};
    static constexpr op_spelling or_op{3, " # ", " + ", " + "};
    static constexpr op_spelling xor_op{3, " $ ", " :+: ", " :+: "};
    static constexpr op_spelling not_op{1, "!", "!", "/"};
    switch (kind) {
    case spell_op::equals: return equals;
    case spell_op::assign: return assign;
    case spell_op::and_op: return and_op;
    case spell_op::or_op: return or_op;
    case spell_op::xor_op: return xor_op;
    case spell_op::not_op: return not_op;
    }
    // Reached only when kind holds a value that is none of the enumerators, for instance after a
    // cast.
    assert_fail("kind", "tabspell", __LINE__);
}

// printf-style "%.*s" takes its precision as an int, and the column is counted in int as well.
int length(std::string_view s) { return static_cast<int>(s.size()); }

// The conversion notes ahead of a T, SR or JK equation in a PDS-like
// language: the flip-flop is written as a D register fed by its own output.
void write_conversion_notes(spell_run& run, const pla& p, int j) {
    // The notes hang on the T, S or J output alone. An R or K output writes none, so the combined
    // equation of a flip-flop appears once.
    const pla_signal& s = spell_outputs(p)[static_cast<std::size_t>(j)];
    const char* n = s.name.c_str();
    char inv = pin_mark_of_output(p, j) == pla_pol_minus ? '/' : ' ';
    if (s.ext == pla_ext_t) {
        write_comment(run, "");
        write_comment(run, "T flip-flop equation converted to D flip-flop...");
    } else if (s.ext == pla_ext_s) {
        write_comment(run, "");
        write_comment(run, "SR f/f equation converted to D f/f...");
        // The names with _S and _R are not declared here. They are the left-hand sides that
        // pds_texts gives the S and R outputs, whose own equations define them. For an output S on
        // an inverted pin the line reads "/S :=(S * /S_R + S_S);".
        spell_printf(run, "%c%s :=(%s * /%s_R + %s_S);\n", inv, n, n, n, n);
    } else if (s.ext == pla_ext_j) {
        write_comment(run, "");
        write_comment(run, "JK f/f equation converted to D f/f...");
        spell_printf(run, "%c%s :=(%s_J * /%s + /%s_K * %s);\n", inv, n, n, n, n, n);
    }
}

// The left-hand side "name<ext> = "; false after a stop.
bool write_plain_lhs(spell_run& run, const pla_signal& s) {
    // The extension is looked up before the name is written, so a refused code leaves no
    // half-written left-hand side.
    auto e = ext_text(run, s.ext);
    if (!e) return false;
    advance_column(run, length(s.name) + length(*e) + 3);
    spell_printf(run, "%s%.*s = ", s.name.c_str(), length(*e), e->data());
    return true;
}

// The left-hand side of a T flip-flop in a PDS-like language: the next
// state is the present one XOR the T input.
void write_t_lhs(spell_run& run, const pla& p, int j) {
    const pla_signal& s = spell_outputs(p)[static_cast<std::size_t>(j)];
    const char* n = s.name.c_str();
    if (run.lang != spell_lang::plus) {
        // The 9 covers " := " (4) and " :+: " (5); the name itself stands twice.
        advance_column(run, 2 * length(s.name) + 9);
        spell_printf(run, "%s := %s :+: ", n, n);
    } else if (s.usage == 0) {
        spell_printf(run, "%s := %s\n;Note .T is ", n, n);
    } else if (t_always_toggles(p, j)) {
        spell_printf(run, "%s := !%s\n;Note .T is ", n, n);
    } else {
        // D2 carries the present state and D1 the T input. D2 is completed first because the sum
        // written by the caller must follow "D1 = ".
        spell_printf(run, "%s := %s.D1 XOR %s.D2\n\n", n, n, n);
        spell_printf(run, "%s.D2 = %s\n\n", n, n);
        advance_column(run, 2 * length(s.name) + 6);
        spell_printf(run, "%s.D1 = ", n);
    }
}

}  // namespace

// Call this before writing the n characters it counts, so that a break falls ahead of them.
// Reaching 75 exactly still fits: 70 plus 5 stays on the line, 70 plus 6 breaks.
void advance_column(spell_run& run, int n) {
    run.column += n;
    if (run.column > 75) {
        spell_printf(run, "\n      ");
        run.column = 6;
    }
}

// The three languages that are neither PDS-like nor snap (none, morv, miseqn) keep the shared
// spelling and so cannot stop here.
std::optional<std::string_view> ext_text(spell_run& run, int code) {
    // The code indexes the spelling tables below, so it is checked before the first access.
    SUITE_CHECK(code >= 0 && code < pla_ext_count, "tabspell");
    const char* shared = pla_ext_text(code);
    if (spell_is_pds_like(run.lang)) {
        const char* text = pds_texts[code];
        if (text == nullptr) {
            msg_report(msg_logical, 8006, "dot extension %s has no equivalent in PDS\n", shared);
            return std::nullopt;
        }
        // Only a warning: the spelling is still returned and the equation goes on.
        if (run.lang == spell_lang::act && (code == pla_ext_oe || code == pla_ext_ce)) {
            msg_report(msg_warning, 8006, "dot extension %s is not allowed in ACT PDS\n", shared);
        }
        return text;
    }
    if (run.lang == spell_lang::snap) {
        const char* text = snap_texts[code];
        if (text == nullptr) {
            msg_report(msg_logical, 8007, "dot extension %s has no equivalent in SNAP\n", shared);
            return std::nullopt;
        }
        return text;
    }
    return shared;
}

void write_operator(spell_run& run, spell_op kind) {
    const op_spelling& op = spelling_of(kind);
    advance_column(run, op.count);
    // The third spelling is the default; just none, morv and miseqn depart from it.
    const char* text = op.pds;
    if (run.lang == spell_lang::none || run.lang == spell_lang::morv) text = op.neutral;
    else if (run.lang == spell_lang::miseqn) text = op.miseqn;
    spell_printf(run, "%s", text);
}

// The column is neither read nor changed, so a long comment is not wrapped.
void write_comment(spell_run& run, std::string_view text) {
    const char* format = ";%.*s\n";
    switch (run.lang) {
    case spell_lang::none: format = "Note - %.*s\n"; break;
    case spell_lang::morv: format = "\"%.*s\n"; break;
    case spell_lang::snap: format = "\"%.*s\"\n"; break;
    case spell_lang::miseqn: format = "#%.*s\"\n"; break;
    default: break;
    }
    spell_printf(run, format, length(text), text.data());
}

// Repeated calls are harmless: once the code is .LH, a later call finds it without turning the
// polarity again. The change stays in the PLA, so the enable's own equation, written later, shows
// it.
bool has_latch_enable(pla& p, int j) {
    auto& outs = spell_outputs(p);
    const std::string name = outs[static_cast<std::size_t>(j)].name;
    for (auto& k : outs) {
        if (k.name != name || (k.ext != pla_ext_le && k.ext != pla_ext_lh)) continue;
        if (k.ext == pla_ext_le) {
            k.ext = pla_ext_lh;
            k.polarity = polarity_turned(k.polarity);
        }
        return true;
    }
    return false;
}

// The usage count settles that there is one term; the loop then finds it, and that first '1'
// decides the answer.
bool t_always_toggles(const pla& p, int j) {
    if (spell_outputs(p)[static_cast<std::size_t>(j)].usage != 1) return false;
    for (int t = 0; t < p.terms; ++t) {
        if (p.out_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)] != '1') continue;
        return p.in_plane[static_cast<std::size_t>(t)].find_first_not_of('-') == std::string::npos;
    }
    return false;
}

// A stop in the middle returns at once, leaving the opening parenthesis and the literals before it
// in the buffer.
bool write_sop(spell_run& run, const pla& p, char phase, int j, bool pds_like) {
    const auto& ins = spell_inputs(p);
    advance_column(run, 1);
    spell_printf(run, "(");
    bool any_term = false;
    for (int t = 0; t < p.terms; ++t) {
        const std::string& in_row = p.in_plane[static_cast<std::size_t>(t)];
        if (p.out_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)] != phase)
            continue;
        if (any_term) {
            // Each further term starts on its own line. The column is set to the 4 blanks before
            // the operator adds its own width.
            run.column = 4;
            spell_printf(run, "\n    ");
            write_operator(run, spell_op::or_op);
        }
        any_term = true;
        bool any_literal = false;
        for (std::size_t i = 0; i < in_row.size() && i < ins.size(); ++i) {
            char c = in_row[i];
            // Any other character, such as '-', means the term does not depend on this input.
            if (c != '0' && c != '1') continue;
            if (any_literal) write_operator(run, spell_op::and_op);
            any_literal = true;
            auto e = ext_text(run, ins[i].ext);
            if (!e) return false;
            // The name's width is counted before the NOT is written, so a line break falls ahead
            // of the NOT and not between it and the name.
            advance_column(run, length(ins[i].name) + length(*e));
            if (c == '0') write_operator(run, spell_op::not_op);
            spell_printf(run, "%s%.*s", ins[i].name.c_str(), length(*e), e->data());
        }
        // A term without literals is true for all inputs, so it is written as the constant one.
        if (!any_literal) spell_printf(run, "%s", pds_like ? "VCC" : "1");
    }
    // No term in this phase means the sum is empty, which is the constant zero.
    if (!any_term) spell_printf(run, "%s", pds_like ? "GND" : "0");
    spell_printf(run, ")");
    return true;
}

// Per output: settle the XOR role, the register or latch form and the negation, then write the
// left-hand side and the sum. The first half of a joined pair leaves its equation open for the
// second, so run.order must bring the two halves directly one after the other.
bool write_equations(spell_run& run, pla& p, char phase) {
    const bool pds_like = spell_is_pds_like(run.lang);
    const spell_lang lang = run.lang;
    for (int j : run.order) {
        // has_latch_enable may change other records, never the list itself.
        pla_signal& s = spell_outputs(p)[static_cast<std::size_t>(j)];
        const char* n = s.name.c_str();
        // miseqn writes every half as an equation of its own ("name.X1 =");
        // elsewhere a half without its partner is a whole, plain equation.
        const int half = lang == spell_lang::miseqn ? s.xnum : xor_role(p, j);

        run.column = 0;
        const bool registered =
            s.ext == pla_ext_reg || (pds_like && (s.ext == pla_ext_d || s.ext == pla_ext_state));
        // has_latch_enable rewrites a .LE record, so the tests ahead of it matter: for a language
        // that is not PDS-like it is not called and the .LE stays.
        const bool latched = registered && pds_like && has_latch_enable(p, j);
        if (pds_like && half != 2) write_conversion_notes(run, p, j);
        spell_printf(run, "\n");

        // A second half is left out because the pin's inversion belongs to the whole pair;
        // negating both halves would cancel out.
        const bool inv = pds_like && half != 2 && (s.ext == pla_ext_d || s.ext == pla_ext_state) &&
                         pin_mark_of_output(p, j) == pla_pol_minus;
        // Comparing with != works as XOR, so two reasons to negate cancel. A '-' mark written from
        // the OFF-set gives true != true, no negation; an unmarked .D on an inverted pin gives
        // false, then true after the next line.
        bool negate = (s.polarity == pla_pol_minus) != (phase == '0');
        negate = negate != inv;
        // vrx and act negate the right-hand side; so does a second half
        // that continues its first half's equation, where a NOT ahead of
        // the XOR operator would not parse.
        const bool negate_right =
            lang == spell_lang::vrx || lang == spell_lang::act ||
            (half == 2 && lang != spell_lang::plus && lang != spell_lang::miseqn);
        // The NOT goes ahead of the left-hand side, and clearing the flag keeps a second one from
        // being written ahead of the sum.
        if (negate && !negate_right) {
            write_operator(run, spell_op::not_op);
            negate = false;
        }

        const int len = length(s.name);
        if (half != 0 && lang == spell_lang::plus) {
            // The equation joining D1 and D2 is written once, with the first half.
            if (half == 1) spell_printf(run, "%s := %s.D1 XOR %s.D2\n\n", n, n, n);
            advance_column(run, len + 6);
            spell_printf(run, "%s.D%c = ", n, half == 1 ? '1' : '2');
        } else if (half != 0 && lang == spell_lang::miseqn) {
            advance_column(run, len + 6);
            spell_printf(run, "%s.X%c = ", n, half == 1 ? '1' : '2');
        } else if (half == 2) {
            write_operator(run, spell_op::xor_op);
        } else if (half == 0 && s.ext == pla_ext_t && pds_like) {
            write_t_lhs(run, p, j);
        } else if (latched) {
            // Latches are tested ahead of registers because a latched output counts as registered
            // too and would otherwise get ":=".
            advance_column(run, len + 4);
            spell_printf(run, "%s *= ", n);
        } else if (registered) {
            advance_column(run, len + 4);
            spell_printf(run, "%s := ", n);
        } else if (!write_plain_lhs(run, s)) {
            return false;
        }

        if (negate) write_operator(run, spell_op::not_op);
        if (!write_sop(run, p, phase, j, pds_like)) return false;
        run.column = 0;
        // In the languages that join a pair, the first half gets no semicolon, so that the second
        // half can go on with the XOR operator on the next line.
        const bool continued = half == 1 && lang != spell_lang::miseqn && lang != spell_lang::plus;
        if (!continued) spell_printf(run, ";\n");
    }
    return true;
}
