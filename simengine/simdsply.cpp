// simengine/simdsply.cpp: report header, trace displays, mismatch lines,
// summary and the model dump.
#include "simdsply.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "simmodel.h"
#include "version.h"

namespace {

constexpr const char* module_name = "simdsply";
constexpr const char* banner_text = suite_version;

// A negative index turns into a huge size_t, so a test such as at(t) < size() turns it away as
// well as one past the end.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Wave glyphs: high and was high, rise, low, fall, C pulse, K pulse, Z,
// anything else.
constexpr const char* ascii_glyphs[8] = {"  |", " ~|", "|  ", "|~ ", "|- ", " -|", "|||", " . "};
// Holds the same eight slots in the same order as ascii_glyphs, since wave_line picks an entry by
// number from whichever table rep_header installed. Every entry is three bytes wide; wave_line
// adds a blank on each side to fill a five-column cell.
constexpr const char* graphic_glyphs[8] = {
    "\x20\x20\xBA", "\xC8\xCD\xBB", "\xBA\x20\x20", "\xC9\xCD\xBC",
    "\xCC\xCD\xCD", "\xCD\xCD\xB9", "\xB1\xB1\xB1", "\x20\xB1\x20",
};

// The run's start time as the standard date text: "Mon Jan  6 09:30:00 1992\n".
std::string date_text(std::int64_t seconds) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm t = platform_broken_time(seconds);
    char buf[64];
    // The text ends in its own newline, so rep_header prints no line end after the date. The
    // modulo on weekday and month keeps an index that is too large inside the name tables.
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[t.tm_wday % 7],
                  months[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_year + 1900);
    return buf;
}

// Signal numbers start at 1. A trace entry outside the compared or known signals is drawn as a
// blank column, and this test has to come before any lookup by n or n - 1.
bool is_gap(const sim_model& m, int number) {
    return number < 1 || number > m.compared_count || number > m.signal_count;
}

// The character the trace tables show for signal index i; `ck_rule`: at
// level brief an undriven signal given C or K shows the letter.
char shown_char(const sim_model& m, std::size_t i, bool ck_rule) {
    const sim_run_state& r = m.run;
    const char vec = r.vec_letters[i];
    char c = r.out_letters[i];
    // A '.' means the device does not drive the signal, so the level on it is shown instead. With
    // vector letter C and level 0, the result is C under ck_rule at level brief and 0 otherwise.
    if (c == '.') {
        const bool keep =
            ck_rule && (vec == 'C' || vec == 'K') && m.options.level == trace_level::brief;
        c = keep ? vec : r.levels[i];
    }
    // An output that has let go while the vector drives the pin with 1 or 0 shows the level on the
    // pin, not Z.
    if (c == 'Z' && (vec == '1' || vec == '0')) c = r.levels[i];
    return c;
}

// Stores what each signal shows now, as the "before" state for the next wave_line. It passes false
// for ck_rule, so an undriven signal is stored with its level even where the trace showed the
// letter C or K.
void refresh_shown(sim_model& m) {
    sim_run_state& r = m.run;
    r.shown.resize(static_cast<std::size_t>(m.signal_count));
    for (std::size_t i = 0; i < r.shown.size(); ++i) r.shown[i] = shown_char(m, i, false);
}

// "%s [" + letters of the compared signals, 64 to a bracket, + "]\n".
void letter_list(const sim_model& m, const char* title, const std::string& letters) {
    std::FILE* f = m.report;
    std::fprintf(f, "%s [", title);
    for (int i = 0; i < m.compared_count; ++i) {
        // The list ends early when the letters run out or a NUL is met, so a short string is not
        // read past its end.
        if (at(i) >= letters.size() || letters[at(i)] == '\0') break;
        // Signal index 64 closes the bracket and opens a new one on the next line. The eleven
        // blanks line it up under the first bracket only because the callers' titles are ten
        // characters long.
        if (i > 0 && i % 64 == 0) std::fputs("]\n           [", f);
        std::fputc(letters[at(i)], f);
    }
    std::fputs("]\n", f);
}

// Writes the signal names downwards, one character a row, above the trace columns. The six leading
// blanks match the width line_start gives a four-digit vector number, and the cell widths of two
// and five must match table_line and wave_line.
void column_header(sim_model& m) {
    std::FILE* f = m.report;
    const bool table = m.run.mode == trace_mode::table;
    int height = 0;
    for (int n : m.run.trace) {
        if (is_gap(m, n)) continue;
        const std::string& name = m.signal_names[at(n)];
        // A name that starts with a blank takes five rows: the letter P or N and four digit
        // places.
        const int len = !name.empty() && name[0] == ' ' ? 5 : static_cast<int>(name.size());
        height = std::max(height, len);
    }
    height = std::min(height, 35);
    std::fputs("\n", f);
    // The loop runs one row past the names, which leaves a blank row between them and the first
    // trace line.
    for (int row = 0; row <= height; ++row) {
        std::fputs("\n      ", f);
        for (int n : m.run.trace) {
            char c = ' ';
            if (!is_gap(m, n)) {
                std::string_view name = m.signal_names[at(n)];
                if (!name.empty() && name[0] == ' ') {
                    // A signal without a name of its own: P or N and its number.
                    const int divisors[] = {1000, 100, 10, 1};
                    if (row == 0) {
                        c = n <= m.device_pin_count ? 'P' : 'N';
                    } else if (row <= 4) {
                        const int d = divisors[row - 1];
                        // Leading zeros are blank in the thousands and hundreds places but are
                        // kept in the tens place: 7 gives two blanks, then 0 and 7, while 123
                        // gives one blank, then 1, 2 and 3.
                        if (d < 100 || n >= d) c = static_cast<char>('0' + n / d % 10);
                    }
                } else {
                    // A name too long for the header keeps its last 35 characters. The height is
                    // capped at the same 35, so first below cannot become negative.
                    if (name.size() > 35) name.remove_prefix(name.size() - 35);
                    // Names are aligned at the bottom. With height 8, a three-letter name starts
                    // at row 5 and ends at row 7. Numbered signals start at row 0 instead.
                    const int first = height - static_cast<int>(name.size());
                    if (row >= first && row < height) c = name[at(row - first)];
                }
            }
            std::fprintf(f, table ? " %c" : "  %c  ", c);
        }
    }
}

// Starts a trace line in `line`: only the first line of a vector carries
// its number.
void line_start(const sim_model& m, int& last_vector, std::string& line) {
    line.clear();
    const int vector = m.run.vector_number;
    // The caller passes its own last_vector, so table and wave lines track this separately.
    // Further passes of the same vector get blanks of equal width in place of the number.
    if (last_vector != vector) {
        line += "\nV";
        if (vector >= 0) {
            // At least four digits, zeros in front.
            char digits[12];
            int n = 0;
            // Digits are collected lowest first and then copied out backwards: 42 is stored as 2,
            // 4, 0, 0 and comes out as 0042. A number above 9999 takes more digits and shifts its
            // line to the right.
            for (unsigned v = static_cast<unsigned>(vector); n < 4 || v != 0; v /= 10)
                digits[n++] = static_cast<char>('0' + v % 10);
            while (n > 0) line += digits[--n];
        } else {
            char number[16];
            // The width counts the minus sign, so -1 comes out as -001.
            std::snprintf(number, sizeof number, "%04d", vector);
            line += number;
        }
        line += ' ';
        last_vector = vector;
    } else {
        line += "\n      ";
    }
}

// A trace line begins with its newline and does not end with one, so whatever is printed next has
// to start a new line itself.
void put_line(const sim_model& m, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), m.report);
}

void table_line(sim_model& m) {
    sim_run_state& r = m.run;
    std::string& line = r.line;
    line_start(m, r.table_last_vector, line);
    for (int n : r.trace) {
        line += ' ';
        line += is_gap(m, n) ? ' ' : shown_char(m, at(n - 1), true);
    }
    put_line(m, line);
}

// C, Z, '.' and the NUL used when nothing has been stored yet all count as not high, so a 1 that
// follows one of them is drawn as a rise.
bool was_high(char c) { return c == 'H' || c == '1' || c == 'K'; }

void wave_line(sim_model& m) {
    sim_run_state& r = m.run;
    std::string& line = r.line;
    line_start(m, r.wave_last_vector, line);
    for (int n : r.trace) {
        if (is_gap(m, n)) {
            line += "     ";
            continue;
        }
        const char c = shown_char(m, at(n - 1), true);
        // The earlier state comes from the last refresh_shown. Before the first one the vector may
        // be too short, and NUL stands in for the missing entry.
        const char before = at(n - 1) < r.shown.size() ? r.shown[at(n - 1)] : '\0';
        int glyph;
        switch (c) {
        case '0':
        // A signal that was 1 and is now 0 gets glyph 3, the fall. If it is still 0 after the next
        // refresh it gets glyph 2, the steady low.
        case 'L': glyph = was_high(before) ? 3 : 2; break;
        case '1':
        case 'H': glyph = was_high(before) ? 0 : 1; break;
        case 'C': glyph = 4; break;
        case 'K': glyph = 5; break;
        case 'Z': glyph = 6; break;
        default: glyph = 7; break;
        }
        line += ' ';
        line += r.glyphs[at(glyph)];
        line += ' ';
    }
    put_line(m, line);
}

// ---- Macro view -----------------------------------------------------------

char level_char(const sim_model& m, int number) {
    // A number that names no signal reads as level '0' rather than indexing outside the levels.
    return m.is_signal(number) ? m.run.levels[at(number - 1)] : '0';
}

long first_fuse_of(const sim_model& m, int term) {
    return term >= 0 && at(term) < m.terms.size() ? static_cast<long>(m.terms[at(term)].first_fuse)
                                                  : 0L;
}

char tf(int v) { return v ? 'T' : 'F'; }

// Only the two inverting kinds count; a plain exor does not get the O mark in the drawing.
bool inverted(const sim_sum& s) { return s.out == out_kind::invert || s.out == out_kind::nxor; }

// One term-list row; `tag` none for the OE row.
void term_row(const sim_model& m, const sim_sum& s, const char* tag) {
    std::FILE* f = m.report;
    const bool pla = m.part_name == "PLA";
    std::string chars;
    auto terms_of = [&](int first, int count) {
        for (int k = first; k < first + count; ++k) {
            // A term number outside the model's term list is shown as F.
            const int t = s.terms[at(k)];
            chars += tf(t >= 0 && at(t) < m.terms.size() && m.terms[at(t)].value);
        }
    };
    // Each label written here is eight columns wide for numbers that fit their fields, so the
    // opening bracket lines up with the continuation rows further down.
    switch (s.arr) {
    case array_kind::fpla:
    case array_kind::list:
        std::fprintf(f, "\nPT%5ld ", first_fuse_of(m, s.stPT1));
        terms_of(0, s.num1);
        // The terms are stored as one list: the first num1 belong to the first group and the next
        // num2 to the second. The sign between them is $ for the exclusive-or kinds and # for the
        // others.
        if (s.num2 >= 1) {
            chars += s.out == out_kind::exor || s.out == out_kind::nxor ? " $ " : " # ";
            terms_of(s.num1, s.num2);
        }
        break;
    case array_kind::gnd:
        std::fputs("\nLOW     ", f);
        chars = "F";
        break;
    case array_kind::pwr:
        std::fputs("\nHIGH    ", f);
        chars = "T";
        break;
    case array_kind::pin:
        std::fprintf(f, "\n%s%3d ",
                     pla                           ? "Col "
                     : s.num1 > m.device_pin_count ? "Node"
                                                   : "Pin ",
                     s.num1);
        chars = level_char(m, s.num1);
        break;
    case array_kind::pinand:
        std::fprintf(f, "\nPT%5ld ", first_fuse_of(m, s.stPT1));
        // This kind does not use the terms list. Its num1 terms are consecutive, starting at
        // stPT1, and num2 is a signal number.
        for (int k = 0; k < s.num1; ++k) {
            const int t = s.stPT1 + k;
            chars += tf(t >= 0 && at(t) < m.terms.size() && m.terms[at(t)].value);
        }
        chars += " & !";
        // The level is printed as it stands on the signal; the inversion is shown only by the ! in
        // front of it.
        chars += level_char(m, s.num2);
        break;
    case array_kind::and2:
    // Here num1 and num2 are both signal numbers, not term counts.
    case array_kind::or2: {
        const bool is_and = s.arr == array_kind::and2;
        std::fprintf(f, is_and ? "\n%2d & %2d " : "\n%2d # %2d ", s.num1, s.num2);
        chars += level_char(m, s.num1);
        chars += is_and ? " & " : " # ";
        chars += level_char(m, s.num2);
        break;
    }
    case array_kind::prom:
        std::fputs("\nPROM    ", f);
        chars = tf(s.value);
        break;
    default: SUITE_CHECK(false, module_name);
    }
    // The spare ten leaves room for the separators and levels added to the term letters; a longer
    // text means the sum does not fit the model.
    SUITE_CHECK(chars.size() <= m.terms.size() + 10, module_name);
    std::fputc('[', f);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && i % 24 == 0) std::fputs("]   |          |\n        [", f);
        std::fputc(chars[i], f);
    }
    // Fills the last row up to 24 places so that the closing bracket lines up. 30 letters need 18
    // blanks and 48 need none. An empty text is a special case, since the formula would give 0
    // instead of a full row.
    const std::size_t pad = chars.empty() ? 24 : (24 - chars.size() % 24) % 24;
    for (std::size_t i = 0; i < pad; ++i) std::fputc(' ', f);
    if (tag == nullptr) {
        std::fputs("]---------------------", f);
    } else {
        std::fprintf(f, "]--%c| %3s = %c  |", inverted(s) ? 'O' : '-', tag, s.value ? 'H' : 'L');
    }
}

void macro_cell(const sim_model& m, int n) {
    std::FILE* f = m.report;
    const sim_pin& p = m.pin(n);
    const sim_reg* reg = p.reg.get();
    const reg_kind type = reg != nullptr ? reg->type : reg_kind::comb;
    const char* in1_tag = "IN1";
    const char* in2_tag = "IN2";
    const char* or_tag = "OR";
    const char* pin_tag = m.part_name == "PLA" ? " Col" : n <= m.device_pin_count ? " Pin" : "Node";
    // Renames the input rows to suit the register kind. Kinds not listed keep OR, IN1 and IN2.
    switch (type) {
    case reg_kind::dff:
    case reg_kind::raff:
    case reg_kind::lff:
    case reg_kind::vxff:
    case reg_kind::gff:
    case reg_kind::lhff:
    case reg_kind::dffa:
    case reg_kind::lhffa:
    case reg_kind::maxff:
    case reg_kind::lffa: or_tag = "D"; break;
    case reg_kind::tff: or_tag = "T"; break;
    case reg_kind::jkff:
    case reg_kind::jkdff:
        in1_tag = "J";
        in2_tag = "K";
        break;
    case reg_kind::rsff:
        // With an in1 node the S input is that node's OR sum, and the cell's own sum keeps its OR
        // tag. Without one, the cell's own sum is the S input.
        if (reg->in1 >= 1) {
            in1_tag = "S";
        } else {
            or_tag = "S";
        }
        in2_tag = "R";
        break;
    default: break;
    }

    if (const sim_sum* oe = p.list(term_slot::oe)) {
        term_row(m, *oe, nullptr);
        // The 55 columns put the O or the bar directly above the slanted edge of the output buffer
        // drawn on the next line.
        std::fprintf(f, "\n%55s%c\n", "", inverted(*oe) ? 'O' : '|');
    } else {
        std::fputs("\n", f);
    }
    std::fprintf(f, "     %37s %4s %3d   |\\\n", m.signal_names[at(n)].c_str(), pin_tag, n);
    std::fputs("                                                    --| >", f);
    std::fprintf(f, "%c--- %c   Vec=%c\n", p.polarity == out_kind::invert ? 'O' : '-',
                 m.run.out_letters[at(n - 1)], m.run.exp_letters[at(n - 1)]);

    const bool has_reg = reg != nullptr && type != reg_kind::comb;
    // A cell without a register, or with one of kind comb, has no stored state and gets a '.'.
    const char q = has_reg ? (reg->state ? 'H' : 'L') : '.';
    // Each branch leaves its last line open, because the first term_row that follows begins with a
    // newline.
    if (p.bypass != 0) {
        std::fputs("                                                   |  |/\n", f);
        std::fputs("                                    ---------------\n", f);
        std::fputs("                                   |  ----------\n", f);
        std::fprintf(f, "                                   | |   Q = %c  |", q);
    } else if (has_reg) {
        std::fputs("                                      ----------   |  |/\n", f);
        std::fprintf(f, "                                     |   Q = %c  |--", q);
    } else {
        std::fputs("                                      ----------   |  |/\n", f);
        std::fputs("                                     |          |--", f);
    }

    auto row = [&](const sim_sum* s, const char* tag) {
        if (s != nullptr) term_row(m, *s, tag);
    };
    // The register fields in1, in2 and fc hold signal numbers, and the row shows the OR sum of
    // that signal. A number that names no signal, or a signal without such a sum, gives null, and
    // row then prints nothing.
    auto or_of = [&](int number) -> const sim_sum* {
        return m.is_signal(number) ? m.pin(number).list(term_slot::or_sum) : nullptr;
    };
    row(p.list(term_slot::or_sum), or_tag);
    if (reg != nullptr) {
        row(or_of(reg->in1), in1_tag);
        row(or_of(reg->in2), in2_tag);
    }
    row(p.list(term_slot::ck), "CK");
    row(p.list(term_slot::ce), "CE");
    row(p.list(term_slot::ar), "AR");
    row(p.list(term_slot::sr), "SR");
    row(p.list(term_slot::ap), "AP");
    row(p.list(term_slot::sp), "SP");
    row(p.list(term_slot::al), "AL");
    row(p.list(term_slot::sl), "SL");
    if (reg != nullptr) row(or_of(reg->fc), "FC");
    std::fputs("\n                                      ----------\n", f);
}

void macro_view(const sim_model& m) {
    for (int n : m.run.trace) {
        // The gap test must come first, since m.pin(n) is looked up only for a number that passed
        // it. Signals of kind 0 get no drawing.
        if (is_gap(m, n) || m.pin(n).kind == 0) continue;
        macro_cell(m, n);
    }
    std::fputs("\n", m.report);
}

// ---- Model dump -----------------------------------------------------------

void dump_term_numbers(const sim_sum& s, int first, int count, std::FILE* out) {
    // Stops at the end of the stored list even when count asks for more, so the dump prints only
    // the numbers that are there.
    for (int k = first; k < first + count && at(k) < s.terms.size(); ++k)
        std::fprintf(out, " %d", s.terms[at(k)]);
}

}  // namespace

// Must run before the first wave trace, because besides printing the heading it fills run.glyphs,
// which wave_line reads.
void rep_header(sim_model& m) {
    std::FILE* f = m.report;
    const std::string date = date_text(m.start_time);
    std::fprintf(f, "Simulate %s  Date: %s", banner_text, date.c_str());
    // Without a separate vector file, the fuse file is named as the source of the vectors too.
    const std::string& vectors = m.vector_name.empty() ? m.input_name : m.vector_name;
    std::fprintf(f, "Fuse file: '%s'  Vector file: '%s'  Part: '%s'\n", m.input_name.c_str(),
                 vectors.c_str(), m.part_name.c_str());
    if (!m.header_text.empty()) std::fputs(m.header_text.c_str(), f);
    bool first = true;
    for (int n = 1; n <= m.device_pin_count && n <= m.signal_count; ++n) {
        // Only pins whose signal name differs from the device's own name are listed, and the
        // heading appears only when there is at least one.
        if (m.signal_names[at(n)] == m.device_pin_names[at(n)]) continue;
        if (first) std::fputs("\nCommon pin and node names\n", f);
        first = false;
        std::fprintf(f, "Pin %2d '%s'  Node %2d '%s'\n", n, m.device_pin_names[at(n)].c_str(), n,
                     m.signal_names[at(n)].c_str());
    }
    const auto& glyphs = m.options.graphics ? graphic_glyphs : ascii_glyphs;
    for (std::size_t k = 0; k < 8; ++k) m.run.glyphs[k] = glyphs[k];
}

void rep_before(sim_model& m, int vector) {
    std::FILE* f = m.report;
    sim_run_state& r = m.run;
    // The description is dropped once handled, so it is printed for one vector only. Even an empty
    // one asks for a new column header, which then follows the description.
    if (m.reader.description) {
        if (!m.reader.description->empty())
            std::fprintf(f, "\n\n***** %s *****\n", m.reader.description->c_str());
        m.reader.description.reset();
        r.header_needed = 1;
    }
    // The request is cleared only in the two modes that draw columns; in the other modes it stays
    // pending.
    if ((r.mode == trace_mode::table || r.mode == trace_mode::wave) && r.header_needed) {
        column_header(m);
        r.header_needed = 0;
    }
    if (r.mode == trace_mode::macro || r.mode == trace_mode::pins) {
        std::fprintf(f, "\nVector %d\n", vector);
        letter_list(m, "Vector In ", r.vec_letters);
    }
}

void rep_pass(sim_model& m, int pass, int changed) {
    // The first pass is shown in any case and a later one only if something changed. Mode pins
    // ignores this and prints each pass it is called for.
    const bool show = pass == 1 || changed != 0;
    switch (m.run.mode) {
    case trace_mode::none: break;
    case trace_mode::pins:
        std::fputs("\n", m.report);
        letter_list(m, "Device In ", m.run.levels);
        letter_list(m, "Device Out", m.run.out_letters);
        break;
    case trace_mode::table:
        if (show) table_line(m);
        break;
    case trace_mode::wave:
        if (show) {
            // The line has to be drawn before the refresh. The other way round, each signal would
            // be compared with its present state and no rise or fall would appear.
            wave_line(m);
            refresh_shown(m);
        }
        break;
    case trace_mode::macro:
        if (show) macro_view(m);
        break;
    }
}

void rep_after(sim_model& m) {
    // At level brief the settled state is shown here. Passing changed as 1 makes rep_pass print
    // although the pass number is 0.
    if (m.options.level == trace_level::brief) rep_pass(m, 0, 1);
    if (m.run.mode == trace_mode::macro) letter_list(m, "Vector Out", m.run.exp_letters);
    // Done in every mode, so that the next vector's wave glyphs start from the state this vector
    // ended in.
    refresh_shown(m);
}

void rep_compare(sim_model& m) {
    std::FILE* f = m.report;
    sim_run_state& r = m.run;
    bool first = true;
    const bool pla = m.part_name == "PLA";
    for (int n = 1; n <= m.compared_count && n <= m.signal_count; ++n) {
        const char expected = r.exp_letters[at(n - 1)];
        const char found = r.out_letters[at(n - 1)];
        // Only H, L and Z are checked. Any other expected letter is skipped and is not counted in
        // r.compared.
        if (expected != 'H' && expected != 'L' && expected != 'Z') continue;
        ++r.compared;
        // The letters must be identical: an expected H against a found 1 counts as a mismatch.
        if (expected == found) continue;
        // This function only clears the flag, so it must be set before the call for a vector
        // without mismatches to get the '.' mark.
        r.vector_passed = 0;
        if (first) std::fprintf(f, "\nVector %d\n", r.vector_number);
        first = false;
        const char* name = m.signal_names[at(n)].c_str();
        if (pla) {
            std::fprintf(f, "%s  '%c' found  '%c' expected\n", name, found, expected);
        } else {
            std::fprintf(f, "%s %2d, '%c' found  '%c' expected\n", name, n, found, expected);
        }
    }
    // One mark a vector: flushed a few times a second, not a write each.
    msg_putc_repeat(r.vector_passed ? '.' : '*', 1);
}

void rep_summary(sim_model& m) {
    // The total comes from the vector table when that is the source, and otherwise from the run's
    // own count.
    const int count = m.source == vec_source::table ? m.table.vector_count : m.run.vector_count;
    // The report gets the line as it stands; the console's line-end rule
    // (after the progress marks) is the console's own.
    std::fprintf(m.report, "\n%d out of %d vectors passed.\n", m.run.passed, count);
    msg_report(msg_plain, 0, "\n%d out of %d vectors passed.\n", m.run.passed, count);
}

void dump_out_kind(int code, std::FILE* out) {
    static const char* const names[] = {"UNUSED ", "NORMAL ", "INVERT ", "XOR    ", "NXOR   "};
    // A code without a name is printed as a number, so the dump can still show a model holding an
    // unexpected value.
    if (code >= 0 && code <= 4) {
        std::fputs(names[code], out);
    } else {
        std::fprintf(out, "buf=%d ", code);
    }
}

void dump_array_kind(int code, std::FILE* out) {
    static const char* const names[] = {"NA     ", nullptr,   "PAL    ", "FPLA   ", "SHARE  ",
                                        "GND    ", "PWR    ", "PIN    ", "PINAND ", "2AND   ",
                                        "2OR    ", "PROM   ", "PINXOR ", "LIST   "};
    // The names are indexed by the enum's numeric value, so their order must follow it. Code 1 has
    // no name and comes out as or=1.
    if (code >= 0 && code <= 13 && names[code] != nullptr) {
        std::fputs(names[code], out);
    } else {
        std::fprintf(out, "or=%d ", code);
    }
}

void dump_reg_kind(int code, std::FILE* out) {
    static const char* const names[] = {
        "COMB  ", "DFF   ", "TFF   ", "JKFF  ",  "JKDFF ", "RSFF  ",  "RAFF  ", "LFF   ", "VXFF  ",
        nullptr,  nullptr,  "GFF   ", "LHFF   ", "DFFA  ", "LHFFA  ", nullptr,  "PEEL  ", "MAXFF "};
    // Codes 9, 10 and 15 have no name and are printed as numbers, as is anything above 17. A new
    // name beyond that needs this limit raised too.
    if (code >= 0 && code <= 17 && names[code] != nullptr) {
        std::fputs(names[code], out);
    } else {
        std::fprintf(out, "reg=%d ", code);
    }
}

void dump_sum(const char* tag, const sim_sum& s, std::FILE* out) {
    std::fprintf(out, "\n%s ", tag);
    dump_out_kind(static_cast<int>(s.out), out);
    dump_array_kind(static_cast<int>(s.arr), out);
    std::fprintf(out, "stPT1=%04d stPT2=%04d num1=%02d num2=%02d share=%04ld", s.stPT1, s.stPT2,
                 s.num1, s.num2, static_cast<long>(s.share));
    // Only these two kinds have their terms list printed. For the others the stPT and num fields
    // above are all that is shown.
    if (s.arr == array_kind::fpla || s.arr == array_kind::list) {
        std::fputs("\nProduct term list:", out);
        dump_term_numbers(s, 0, s.num1, out);
        if (s.num2 >= 1) {
            // The $ here merely separates the two groups, whatever the output kind; term_row is
            // the one that chooses between $ and #.
            std::fputs(" $", out);
            dump_term_numbers(s, s.num1, s.num2, out);
        }
    }
}

void dump_arrays(const sim_model& m, std::FILE* out) {
    std::fputs("\nDEBUG INFO ARRAYS", out);
    for (std::size_t i = 0; i < m.arrays.size(); ++i) {
        const sim_array& a = m.arrays[i];
        std::fprintf(out, "\nArray=%2d type=%d startPT=%3d endPT=%3d ", static_cast<int>(i), a.type,
                     a.first_term, a.last_term);
    }
    std::fputs("\nDEBUG INFO Inputs", out);
    for (int n = 1; n <= m.signal_count; ++n) {
        // Inputs are stored from 0, so signal n is at n - 1, whereas signal_names is indexed by n
        // itself.
        const sim_input& in = m.inputs[at(n - 1)];
        std::fprintf(out, "\nPin=%2d norm=%2d used=%2d  inv=%2d used=%2d array=%2d", n, in.norm,
                     in.norm_used, in.inv, in.inv_used, in.array);
    }
    std::fputs("\n", out);
}

void dump_signals(const sim_model& m, std::FILE* out) {
    std::fputs("\nDEBUG INFO Outputs", out);
    for (std::size_t b = 0; b < m.blocks.size(); ++b) {
        const sim_block& block = m.blocks[b];
        // Blocks are lettered by position, so index 0 is A and index 2 is C.
        std::fprintf(out, "\nSwitch Matrix Block %c\n", static_cast<char>('A' + b));
        std::fputs("  selected input from node or pin\n", out);
        for (int v : block.selected) std::fprintf(out, " %3d", v);
        std::fputs("\n  PLB node, input into AND array\n", out);
        for (int v : block.node) std::fprintf(out, " %3d", v);
        std::fputs("\n  AND array input offsets\n", out);
        for (int v : block.true_column) std::fprintf(out, " %3d", v);
        std::fputs("\n", out);
        for (int v : block.complement_column) std::fprintf(out, " %3d", v);
        std::fputs("\n", out);
    }
    static const struct {
        const char* tag;
        term_slot slot;
    } order[] = {
        {"OR", term_slot::or_sum}, {"OE", term_slot::oe}, {"CK", term_slot::ck},
        {"CE", term_slot::ce},     {"AL", term_slot::al}, {"AR", term_slot::ar},
        {"AP", term_slot::ap},     {"SL", term_slot::sl}, {"SR", term_slot::sr},
        {"SP", term_slot::sp},
    };
    for (int n = 1; n <= m.signal_count; ++n) {
        const sim_pin& p = m.pin(n);
        std::fprintf(out, "\n\nPin %d = '%s'\n", n, m.signal_names[at(n)].c_str());
        dump_out_kind(static_cast<int>(p.polarity), out);
        std::fprintf(out, "bypass=%02d fbd=%02d fbqn=%02d fbq=%02d fbp=%02d ", p.bypass, p.fbd,
                     p.fbqn, p.fbq, p.fbp);
        if (const sim_reg* reg = p.reg.get()) {
            dump_reg_kind(static_cast<int>(reg->type), out);
            std::fprintf(out, "in1=%02d in2=%02d fc=%02d", reg->in1, reg->in2, reg->fc);
            static const char* const dyn[] = {nullptr, " dyn=DtoJK", " dyn=JKtoD", " dyn=DtoT",
                                              " dyn=TtoD"};
            const int d = static_cast<int>(reg->dyn);
            // Code 0 has a null entry in the table, so it must take the numeric branch and prints
            // dyn=0.
            if (d >= 1 && d <= 4) {
                std::fputs(dyn[d], out);
            } else {
                std::fprintf(out, " dyn=%d", d);
            }
        }
        for (const auto& o : order) {
            // A slot the pin does not use gives null and is left out. The sums appear in the order
            // of the table above, which differs from the row order in macro_cell.
            if (const sim_sum* s = p.list(o.slot)) dump_sum(o.tag, *s, out);
        }
    }
}
