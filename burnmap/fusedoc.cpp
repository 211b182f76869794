// burnmap/fusedoc.cpp: the documentation report: its page layout and line
// writer, the equations as mapped, and the pages written after the load
// file.
//
// Every line of the report ends through report_line_end, which counts the
// lines of the page and starts the next page (of the current kind) after
// 60. The equation writer keeps its own output column and wraps a line at
// column 76; its column counts what the layout rules add, not every
// character written, so the wrap points are those of the report's format.
#include "fusedoc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "eqnutil.h"
#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "platform.h"
#include "run.h"
#include "steps.h"
#include "version.h"

namespace {

constexpr const char* module_name = "fusedoc";
#define DOC_CHECK(cond) SUITE_CHECK(cond, module_name)

constexpr const char* banner_text = suite_version;
// The comparison in report_line_end is "greater than", so the counter climbs to 61 and the line
// end after that turns the page. A header without title lines leaves the counter at 10, so 51
// further line ends bring it to 61 and the 52nd starts the next page.
constexpr int lines_per_page = 60;
// Reaching this column breaks the line: a count of 75 stays on the line, 76 wraps.
constexpr int wrap_column = 76;

// Equation kinds (equation_kind): constants and a single literal.
constexpr int kind_vcc = 1, kind_gnd = 2, kind_literal = 3;

// Page titles by page kind; %s is the device's type name.
constexpr const char* page_titles[] = {
    "                         ==== %s Chip Diagram ====",
    "                ==== %s Resource Allocations ====",
    "    ==== %s Programmed Logic ====",
    "    ==== %s Fuse Map ====",
    "    ==== %s Test Vectors ====",
    "    ==== List of inputs ====",
    "                ==== %s Product Terms Distribution ====",
    "    ==== %s Unused Resources ====",
    "    ==== I/O Files ====",
    "    ==== Switch Matrix Output ====",
};

report_state& doc(burnmap_run& run) { return run.doc; }

void line_end(burnmap_run& run) { report_line_end(run, false); }

// Neither line_end nor report_line writes the margin, so a page function calls this before the
// text of each line that is to be indented.
void margin(burnmap_run& run) { report_text(run, spaces(doc(run).margin)); }

// A formatted text of any length.
std::string vformat(const char* format, std::va_list args) {
    // The first vsnprintf uses up args, so a second pass over a long text needs its own copy,
    // taken before the first call.
    std::va_list again;
    va_copy(again, args);
    char text[256];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    std::string out;
    // vsnprintf returns the full length without the terminating NUL, so 255 characters still fit
    // in the buffer and 256 do not. A negative result, a formatting error, gives an empty text.
    if (n < static_cast<int>(sizeof text)) {
        out = n > 0 ? text : "";
    } else {
        // One extra byte gives vsnprintf room for its terminating NUL, which pop_back then removes
        // so that the string's size is the text's length.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.pop_back();
    }
    va_end(again);
    return out;
}

// One line of the report: the text and a line end.
[[gnu::format(printf, 2, 3)]] void report_line(burnmap_run& run, const char* format, ...) {
    // The text is formatted before it reaches report_text, and the line end goes through line_end,
    // so the line is counted and may turn the page. The format should not carry a line break of
    // its own, as that one would go uncounted.
    std::va_list args;
    va_start(args, format);
    report_text(run, vformat(format, args));
    va_end(args);
    line_end(run);
}

// The date as the standard 24-character text and its line break.
std::string date_line() {
    const std::tm t = platform_broken_time(platform_now());
    char text[64];
    // %e pads a one-digit day with a blank, which keeps the text at 24 characters on any day of
    // the month. The line break at the end becomes part of the returned text.
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &t);
    return text;
}

// Page header: page number, banner and date, the design's title lines, the
// page title. Its lines are counted but never break the page, so a title
// longer than a page cannot start header after header.
void page_header(burnmap_run& run) {
    report_state& d = doc(run);
    // This hides the file's own line_end inside the header. That one goes through report_line_end,
    // which calls page_header on a full page and could so enter the header again from within
    // itself.
    auto line_end = [&] {
        report_text(run, "\n");
        ++d.lines;
    };
    // The form feed goes before a page rather than after it, so page 1, as set by
    // report_page_reset, starts without one and the report does not open with an empty sheet.
    if (d.page != 1) report_text(run, "\f");
    d.lines = 0;
    for (int k = 0; k < 3; ++k) line_end();
    margin(run);
    // The padding shrinks as the margin grows, so the page number stays in place: margin + 10 +
    // (60 - margin) puts "Page" after 70 columns for any margin up to 60.
    report_printf(run, "          %sPage %d", spaces(60 - d.margin).c_str(), d.page);
    line_end();
    margin(run);
    report_printf(run, "%s  -  Device Utilization Chart%s %9s", banner_text,
                  spaces(8 - d.margin).c_str(), date_line().c_str());
    line_end();
    if (run.p && run.p->title) {
        const std::string& title = *run.p->title;
        // Each title line gets its own margin and is counted. "A\nB\n" gives two lines, because
        // after the second break the position equals the size and the loop ends; two breaks in a
        // row give a line holding just the margin.
        for (std::size_t at = 0; at < title.size();) {
            std::size_t end = title.find('\n', at);
            if (end == std::string::npos) end = title.size();
            margin(run);
            report_text(run, std::string_view(title).substr(at, end - at));
            line_end();
            at = end + 1;
        }
    }
    margin(run);
    // The kind indexes page_titles, so a value outside the table falls back to the chip diagram
    // title. A new page kind needs its title at the matching place in the table, and this upper
    // bound must follow.
    const int kind = d.kind >= 0 && d.kind <= page_switch_matrix ? d.kind : page_chip_diagram;
    // The type name is passed for every kind; titles without a %s ignore it, as printf formats
    // allow.
    report_printf(run, page_titles[kind], run.model.type_name.c_str());
    for (int k = 0; k < 3; ++k) line_end();
    // These two are added to the count without writing anything, so a page takes two fewer lines
    // of content than the written header alone would leave room for.
    d.lines += 2;
    ++d.page;
}

// Columns index out_signals directly. The run's PLA and its signal list must be present and the
// column must be 0 or more, so callers test a slot for a negative column first.
const pla_signal& out_signal(const burnmap_run& run, int column) {
    return (*run.p->out_signals)[static_cast<std::size_t>(column)];
}
const pla_signal& in_signal(const burnmap_run& run, int column) {
    return (*run.p->in_signals)[static_cast<std::size_t>(column)];
}
char phase_of(const burnmap_run& run, int column) {
    return run.phase[static_cast<std::size_t>(column)];
}

// The terms of a column in its phase.
int terms_of(const burnmap_run& run, int column) {
    const pla& p = *run.p;
    int n = 0;
    for (int t = 0; t < p.terms; ++t) {
        // The same test selects the terms that term_list prints, so the count in the distribution
        // agrees with the terms of the written equation.
        if (output_is(out_at(p, t, column), phase_of(run, column))) ++n;
    }
    return n;
}

// A name cut to 20 characters with its extension, padded to `width`.
std::string padded_name(const pla_signal& s, std::size_t width, const char* marker = "") {
    // The cut applies to the name alone, before extension and marker are added. A 25-character
    // name with a 2-character extension and " (X1)" becomes 20 + 2 + 5 = 27 characters and is
    // padded to 30. A text longer than the width is not cut again.
    std::string text = s.name.substr(0, 20) + ext_text(s.ext) + marker;
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// ---- The equations ------------------------------------------------------------------

bool is_register_input(int ext) {
    return ext == pla_ext_s || ext == pla_ext_r || ext == pla_ext_j || ext == pla_ext_k ||
           ext == pla_ext_d || ext == pla_ext_t;
}

// The "!" before an equation's "(" for marks a and b, equation kind k and
// extension x; a term list leaves it off register inputs.
const char* prefix(bool a, bool b, int k, int x, bool term_list) {
    if (x == pla_ext_reg) return a ? "!" : "";
    // Without an extension the two inversions cancel: a and b both set give no "!", one of them
    // alone gives it.
    if (x == pla_ext_none) return a != b ? "!" : "";
    if (term_list && is_register_input(x)) return "";
    // Constants and single literals are left without the "!" here, and a plays no part for these
    // extensions.
    return b && k != kind_vcc && k != kind_gnd && k != kind_literal ? "!" : "";
}

// Writes one equation. The column and term indentation live in the run's report state, not in the
// object, and the constructor sets both afresh, so one writer must be finished before the next is
// created.
class equation_writer {
public:
    equation_writer(burnmap_run& run, int indentation) : run_(run), d_(run.doc) {
        // Continuation lines are indented five columns deeper than the equation itself: an
        // indentation of 4 gives 9.
        d_.term_indentation = indentation + 5;
        d_.column = 0;
    }

    void wrap(int n) { wrap(n, d_.term_indentation); }
    // Call this before writing the text it accounts for. At column 70 a text of 8 makes 78, so the
    // line breaks first and the text opens the next one. The column is then set to the indentation
    // alone, without the 8; adding them would move later wrap points.
    void wrap(int n, int indentation) {
        d_.column += n;
        if (d_.column < wrap_column) return;
        line_end(run_);
        report_text(run_, spaces(indentation));
        d_.column = indentation;
    }

    // The column must go back to 0 with each deliberate line end, or the next wrap would count on
    // from the finished line.
    void end_line() {
        line_end(run_);
        d_.column = 0;
    }

    // The terms of column c in its phase, as "( a & b # c )".
    void term_list(int c, bool a, bool b, int kind) {
        // Each term starts a new line led by "#", and its literals are joined by "&". For the
        // terms a & !b and c, the first line holds a & !b after the parenthesis, the second holds
        // "#" and c, and the closing parenthesis follows.
        const pla& p = *run_.p;
        const int ti = d_.term_indentation;
        wrap(2);
        report_text(run_, prefix(a, b, kind, out_signal(run_, c).ext, true));
        report_text(run_, "(");
        // Tracks whether a term with at least one literal has been written, while first tracks the
        // literals within the current term. Together they decide between no separator, "&" and
        // "#".
        bool wrote = false;
        for (int t = 0; t < p.terms; ++t) {
            if (!output_is(out_at(p, t, c), phase_of(run_, c))) continue;
            bool first = true;
            for (int i = 0; i < p.inputs; ++i) {
                const char ch = in_at(p, t, i);
                if (!is_literal(ch)) continue;
                // The "#" waits for the first literal of a later term. A term without literals
                // therefore writes nothing and leaves no separator behind.
                if (first && wrote) {
                    end_line();
                    wrap(ti + 5);
                    report_printf(run_, "%s   %c ", spaces(ti + 5).c_str(), '#');
                }
                const pla_signal& s = in_signal(run_, i);
                const int length =
                    static_cast<int>(s.name.size() + std::string_view(ext_text(s.ext)).size());
                // A "!" costs one column more. The count is one below the characters the next call
                // writes, since the trailing blank is left out; changing it would shift the wrap
                // points of the report.
                wrap(length + (ch == '0' ? 3 : 2));
                report_printf(run_, "%c %s%s%s ", first ? ' ' : '&', ch == '0' ? "!" : "",
                              s.name.c_str(), ext_text(s.ext));
                first = false;
            }
            if (!first) wrote = true;
        }
        // With no literal written, the parentheses enclose the constant: 1 for a Vcc equation, 0
        // for a ground one. For other kinds they stay empty.
        if (!wrote) {
            wrap(1);
            if (kind == kind_vcc) report_text(run_, "1");
            if (kind == kind_gnd) report_text(run_, "0");
        }
        wrap(1);
        report_text(run_, ")");
    }

    void write(const output_signal& record, int slot, int pin, int indentation, int kind) {
        const int c = record.slot[static_cast<std::size_t>(slot)];
        const pla& p = *run_.p;
        // A pin without a signal is allowed here: both marks are then false and pt is null, so the
        // equation is written without "!" and without the XOR cell form.
        const SIG* s = run_.model.sig(pin);
        const bool a = s != nullptr && (s->sigATT & sigatt_xor_inverted) != 0;
        const bool b = s != nullptr && (s->sigATT & sigatt_inverted) != 0;
        const PT* pt = s != nullptr && s->out != nullptr ? s->out->pt : nullptr;
        const int ti = d_.term_indentation;
        const pla_signal& cs = out_signal(run_, c);
        const char* ext = cs.ext == pla_ext_reg ? ".D" : ext_text(cs.ext);

        // The column starts from a fixed allowance of indentation + 7 and not from the length of
        // the name, so a long name does not bring the first wrap forward.
        wrap(indentation + 7, ti);
        const int ext_length = static_cast<int>(std::string_view(ext).size());
        // The extension is padded to four characters, so for names of equal length the "=" lines
        // up: ".D" is followed by two blanks of padding.
        report_printf(run_, "%s%s%s = ", cs.name.c_str(), ext, spaces(4 - ext_length).c_str());

        // Just the main and output enable slots can have a second XOR operand. A column of 0 or
        // more there means the equation is the XOR of two term lists; -1 means there is none.
        const int operand = slot == slot_main ? record.slot[slot_main_x2]
                            : slot == slot_oe ? record.slot[slot_oe_x2]
                                              : -1;
        const bool xor_cell = pt != nullptr && pt->trmtyp == term_XOR;
        // The "!" is written once before the outer parenthesis, and both term lists get false
        // marks. Inverting an operand as well would change the logic, since !(x $ y) equals !x $
        // y, while !(!x $ y) is x $ y again.
        if (operand >= 0) {
            report_text(run_, prefix(a, b, kind, cs.ext, false));
            report_text(run_, "(");
            term_list(c, false, false, kind);
            end_line();
            report_printf(run_, "%s   $", spaces(ti).c_str());
            end_line();
            report_printf(run_, "%s     ", spaces(ti).c_str());
            // The second operand is a column of its own, so its kind is worked out in its own
            // phase; the kind passed to write belongs to the first operand.
            term_list(operand, false, false, equation_kind(p, operand, phase_of(run_, operand)));
            report_text(run_, ")");
        } else if (slot == slot_main && xor_cell) {
            report_text(run_, prefix(a, b, kind, cs.ext, false));
            report_text(run_, "(");
            term_list(c, false, false, kind);
            end_line();
            // The cell has an XOR gate but the design gives it no second operand, so the gate's
            // other input is a constant set by its fuse: blown reads as 1, intact as 0. Without an
            // XOR product term or with a negative fuse number, 0 is written.
            const int ref = pt->xorpt != nullptr ? pt->xorpt->stfuse[0] : -1;
            const bool blown =
                ref >= 0 && run_.model.fuses[static_cast<std::size_t>(ref)].state == fuse_BLOWN;
            report_printf(run_, "%s   $ %c)", spaces(ti).c_str(), blown ? '1' : '0');
        } else if (slot == slot_oe) {
            // An output enable takes the XOR mark alone; the inversion of the output itself must
            // not turn the enable term's sign.
            term_list(c, a, false, kind);
        } else {
            term_list(c, a, b, kind);
        }

        wrap(1);
        report_text(run_, ";");
        if (is_register_input(cs.ext) || cs.ext == pla_ext_reg) {
            // 18 is the exact length of either note, so they wrap as a whole. The note reports
            // mark b, which prefix does not show on register inputs.
            wrap(18);
            report_text(run_, b ? " \" ISTYPE 'INVERT'" : " \" ISTYPE 'BUFFER'");
        }
        end_line();

        // The bounds test has to come before shared_columns, as a column past the end of the
        // sharing list has no entry to return.
        if (!run_.model.fam.fam_peel || c >= static_cast<int>(run_.lists.sharing.size())) return;
        int count = 0;
        const std::array<int, 2>& shared = shared_columns(run_.lists, c, count);
        if (count == 0) return;
        std::string note = "NOTE: " + cs.name + " joins with " + out_signal(run_, shared[0]).name;
        wrap(static_cast<int>(note.size()));
        report_text(run_, note);
        // The record holds two columns, so the note names at most two partners. The second is
        // wrapped separately and may land on the next line.
        if (count > 1) {
            note = ", " + out_signal(run_, shared[1]).name;
            wrap(static_cast<int>(note.size()));
            report_text(run_, note);
        }
        end_line();
    }

private:
    burnmap_run& run_;
    report_state& d_;
};

// ---- Chip diagram ---------------------------------------------------------------------

// The name each device pin shows: its "#$ PINS" record, else a "#$ NODES"
// record naming the pin, "!" before a name declared active low; GND and
// Vcc for the unnamed supply pins.
std::vector<std::string> pin_names(const burnmap_run& run) {
    const pla& p = *run.p;
    const int count = run.model.pin_count;
    // One element more than there are pins, so that the pin number is the index; element 0 stays
    // empty.
    std::vector<std::string> names(static_cast<std::size_t>(count + 1));
    auto shown = [](const pla_signal& s) {
        std::string n = s.polarity == pla_pol_minus ? "!" + s.name : s.name;
        // The limit is applied after the "!" is added, so a name declared active low shows at most
        // 35 characters of its own.
        if (n.size() > 36) n.resize(36);
        return n;
    };
    for (const pla_signal& s : p.pin_signals) {
        if (s.pin < 1 || s.pin > count) {
            msg_report(msg_warning, 5074, "Signal %s was declared but not used\n", s.name.c_str());
            continue;
        }
        // A later pin record for the same pin replaces an earlier one, whereas the node records
        // below fill just the pins still empty. The order of the two loops gives pin records their
        // precedence.
        names[static_cast<std::size_t>(s.pin)] = shown(s);
    }
    for (const pla_signal& s : p.node_signals) {
        if (s.pin >= 1 && s.pin <= count && names[static_cast<std::size_t>(s.pin)].empty()) {
            names[static_cast<std::size_t>(s.pin)] = shown(s);
        }
    }
    for (int n = 1; n <= count; ++n) {
        std::string& name = names[static_cast<std::size_t>(n)];
        if (!name.empty()) continue;
        if (run.model.sig(n)->pinty == pinty_GND) name = "GND";
        if (run.model.sig(n)->pinty == pinty_PWR) name = "Vcc";
    }
    return names;
}

// The rows must keep the body 27 columns wide: a blank, two digits, 20 blanks, two digits and two
// blanks between the bars. The edges above and below are drawn to the same width, so changing one
// row means changing them all.
void dip_diagram(burnmap_run& run, const std::vector<std::string>& names) {
    const int count = run.model.pin_count;
    const std::string s24 = spaces(24);
    report_new_page(run, page_chip_diagram);
    line_end(run);
    margin(run);
    report_line(run, "%s         %9s", s24.c_str(), run.model.type_name.c_str());
    line_end(run);
    for (const char* edge : {"+---------\\       /---------+", "|          \\     /          |",
                             "|           -----           |"}) {
        margin(run);
        report_line(run, " %s%s", s24.c_str(), edge);
    }
    for (int i = 1; i <= count / 2; ++i) {
        // Facing pins add up to count + 1. On a 24-pin device pin 1 faces 24 and pin 12 faces 13.
        const int j = count - i + 1;
        margin(run);
        // Left names are aligned to the right and right names to the left, so both touch the body.
        // The precision cuts a name at 24 characters, which keeps the bars in place.
        report_line(run, "%24.24s | %2d%s%2d  | %-24.24s",
                    names[static_cast<std::size_t>(i)].c_str(), i, spaces(20).c_str(), j,
                    names[static_cast<std::size_t>(j)].c_str());
        margin(run);
        report_line(run, "                         |%s |", spaces(26).c_str());
    }
    margin(run);
    report_line(run, "                         |%s|", spaces(27).c_str());
    margin(run);
    report_line(run, "%s`---------------------------'", spaces(25).c_str());
    line_end(run);
}

// The pins of a PLCC's four sides, counter-clockwise from pin 1 in the
// middle of the top side.
struct plcc_sides {
    std::vector<int> top, left, bottom, right;
};

// s is the number of pins a side and must be odd, so that pin 1 has d pins on each hand. With 44
// pins, s = 11 and d = 5: the top reads 6 to 1 then 44 to 40, the left 7 to 17, the bottom 18 to
// 28 and the right 39 down to 29. Top and bottom are listed from left to right, left and right
// from top to bottom, ready for drawing.
plcc_sides sides_of(int count, int s) {
    const int d = s / 2;
    plcc_sides sd;
    for (int n = d + 1; n >= 1; --n) sd.top.push_back(n);
    for (int n = count; n >= count - d + 1; --n) sd.top.push_back(n);
    for (int n = d + 2; n <= d + 1 + s; ++n) sd.left.push_back(n);
    for (int n = d + s + 2; n <= d + 2 * s + 1; ++n) sd.bottom.push_back(n);
    for (int n = count - d; n >= count - d - s + 1; --n) sd.right.push_back(n);
    return sd;
}

void plcc_diagram(burnmap_run& run, const std::vector<std::string>& names) {
    const int count = run.model.pin_count;
    const int s = count / 4;
    // An even side has no middle pin for sides_of to start from. chip_diagram can still get here
    // with one when the package itself is of this kind, so the test is needed in both places.
    if (s % 2 == 0) {
        msg_report(msg_logical, 5073, "? not an odd # of pins on side of device for PLCC\n");
        return;
    }
    // w is the column width of one pin along the top and bottom, n the width of the whole side. A
    // 28-pin device has 7 pins a side at 3 columns, so 21; a 44-pin one has 11 at 4, so 44.
    const int w = s <= 10 ? 3 : 4;
    const int n = s * w;
    const plcc_sides sd = sides_of(count, s);
    auto name = [&](int pin) -> const std::string& { return names[static_cast<std::size_t>(pin)]; };
    int longest_side = 0;
    for (const std::vector<int>* side : {&sd.left, &sd.right}) {
        for (int pin : *side)
            longest_side = std::max(longest_side, static_cast<int>(name(pin).size()));
    }
    // From 50 columns on, the names of the left and right pins are printed inside the body; below
    // that they stand outside it. With 68 pins, 17 a side, n is 68 and the names go inside.
    const bool wide = n >= 50;
    int page = 0, g = 0;
    if (wide) {
        page = 2 * longest_side + n + 4;
        // Inside the body a name gets at most n / 2 - 8 columns. For n = 68 that is 26, which
        // leaves 68 - 52 - 8 = 8 blanks between two names of full length.
        g = std::min(longest_side, n / 2 - 8);
    } else {
        page = 2 * longest_side + n + 4 <= 80 ? 80 : 132;
    }
    // o is the blank space left of the body. On an 80-column page with n = 44 it is (80 - 44 - 2)
    // / 2 = 17, and that is also the room for an outside name, so g is limited to it.
    const int o = (page - n - 2) / 2;
    if (!wide) g = std::min(longest_side, o);
    const std::string so = spaces(o);

    // Names written downwards, one character a line: the top side's end on
    // the last line, the bottom side's start on the first.
    auto vertical_names = [&](const std::vector<int>& pins, bool end_aligned) {
        int height = 0;
        for (int pin : pins) height = std::max(height, static_cast<int>(name(pin).size()));
        for (int k = 0; k < height; ++k) {
            std::string line = spaces(o + 2);
            for (int pin : pins) {
                const std::string& text = name(pin);
                // When aligned at the end, a short name starts lower: with a height of 5 a
                // three-letter name begins at k = 2, so its last letter stands directly above the
                // body. A negative position or one past the end gives a blank cell.
                const int at = end_aligned ? k - (height - static_cast<int>(text.size())) : k;
                if (at >= 0 && at < static_cast<int>(text.size())) {
                    // The letter takes the last column of its cell, the same one that holds the
                    // units digit in numbers, so each name stands in line with its pin number.
                    line += spaces(w - 1) + text[static_cast<std::size_t>(at)];
                } else {
                    line += spaces(w);
                }
            }
            margin(run);
            report_text(run, line);
            line_end(run);
        }
    };
    auto numbers = [&](const std::vector<int>& pins, const char* start) {
        std::string line = so + start;
        char number[8];
        for (int pin : pins) {
            std::snprintf(number, sizeof number, "%2d", pin);
            line += spaces(w - 2) + number;
        }
        margin(run);
        report_line(run, "%s |", line.c_str());
    };
    auto wall = [&] {
        margin(run);
        report_line(run, "%s |%s |", so.c_str(), spaces(n).c_str());
    };

    report_new_page(run, page_chip_diagram);
    line_end(run);
    margin(run);
    report_line(run, "%s%s",
                spaces((page - static_cast<int>(run.model.type_name.size())) / 2).c_str(),
                run.model.type_name.c_str());
    line_end(run);
    vertical_names(sd.top, true);
    margin(run);
    report_line(run, "%s  /%s", so.c_str(),
                std::string(static_cast<std::size_t>(n + 1), '-').c_str());
    numbers(sd.top, " /");
    char format[128];
    if (wide) {
        // The field widths depend on the device, so the format is built first and doubled percent
        // signs survive into it. The two formats take their arguments in different orders, so each
        // must change together with its report_printf call below. Both keep n + 1 columns between
        // the bars, as wall does.
        std::snprintf(format, sizeof format, "%%s | %%2d %%-%d.%ds %%s%%%d.%ds %%2d |", g, g, g, g);
    } else {
        std::snprintf(format, sizeof format, "%%%d.%ds | %%2d%%s %%2d | %%-%d.%ds", o, g, o, g);
    }
    for (int r = 0; r < s; ++r) {
        wall();
        const int left = sd.left[static_cast<std::size_t>(r)],
                  right = sd.right[static_cast<std::size_t>(r)];
        margin(run);
        if (wide) {
            report_printf(run, format, so.c_str(), left, name(left).c_str(),
                          spaces(n - 2 * g - 8).c_str(), name(right).c_str(), right);
        } else {
            report_printf(run, format, name(left).c_str(), left, spaces(n - 6).c_str(), right,
                          name(right).c_str());
        }
        line_end(run);
    }
    wall();
    numbers(sd.bottom, " |");
    margin(run);
    report_line(run, "%s %s", so.c_str(),
                std::string(static_cast<std::size_t>(n + 3), '-').c_str());
    vertical_names(sd.bottom, false);
    line_end(run);
}

void chip_diagram(burnmap_run& run) {
    const std::vector<std::string> names = pin_names(run);
    const int per_side = run.model.pin_count / 4;
    // Asking for a PLCC page on a device with an even side, such as 24 pins with 6 a side, gives
    // this warning, and the DIP diagram is drawn unless the package is of kind 2.
    if (run.options.plcc_document != 0 && per_side % 2 == 0) {
        msg_report(msg_warning, 5116, "PLCC chip diagram is not available for this device\n");
    }
    if (run.model.package == 2 || (run.options.plcc_document != 0 && per_side % 2 == 1)) {
        plcc_diagram(run, names);
    } else {
        dip_diagram(run, names);
    }
    margin(run);
    report_line(run, "%sSIGNATURE: %s", spaces(24).c_str(),
                run.options.signature ? run.options.signature->c_str() : "N/A");
}

// ---- Utilization chart ----------------------------------------------------------------------

struct chart_row {
    const char* name;
    int available = 0;
    int requirement = 0;  ///< -1: shown as "-"
    int utilization = 0;
};

void chart_line(burnmap_run& run, const chart_row& r) {
    // The test also guards the division. With 10 available and 3 used the line shows 7 unused and
    // 70 percent. A row the device does not offer still shows its requirement, with "-" in the
    // other columns.
    if (r.available > 0) {
        char requirement[16] = "  -";
        if (r.requirement >= 0)
            std::snprintf(requirement, sizeof requirement, "%3d", r.requirement);
        const int unused = r.available - r.utilization;
        report_line(run, "%-22s|    %3d    |     %3s     |   %3d       |   %3d (%3d %c)", r.name,
                    r.available, requirement, r.utilization, unused, unused * 100 / r.available,
                    '%');
    } else {
        report_line(run, "%-22s|      -    |     %3d     |     -       |     -", r.name,
                    r.requirement);
    }
}

class chart {
public:
    explicit chart(burnmap_run& run) : run_(run), m_(run.model), l_(run.lists) {}

    void write() {
        report_new_page(run_, page_resources);
        report_line(run_, "        Device        | Resource  |   Design    |    Part     |  ");
        report_line(run_, "       Resources      | Available | Requirement | Utilization | Unused");
        report_line(
            run_, "======================|===========|=============|=============|==============");
        empty_line();
        inputs();
        empty_line();
        outputs();
        empty_line();
        buried();
        if (m_.device_kind == device_FPLA) {
            // The total is the divisor of the percentage below. An FPLA gets this one line for its
            // terms; other devices get a page with the terms of each output.
            DOC_CHECK(run_.total_terms >= 1);
            const int unused = run_.total_terms - run_.terms_used;
            report_line(
                run_,
                "Product terms         |    %3d    |     %3d     |   %3d       |   %3d (%3d %c)",
                run_.total_terms, run_.terms_used, run_.terms_used, unused,
                unused * 100 / run_.total_terms, '%');
        } else {
            distribution();
        }
        input_list();
    }

private:
    void empty_line() {
        report_line(run_, "                      |           |             |             |");
    }

    const SIG& sig(int n) const { return *m_.sig(n); }
    const REG* reg_of(int n) const { return sig(n).out != nullptr ? sig(n).out->reg : nullptr; }
    // Pin and node numbers start at 1, while the lists look a signal up by an index from 0, hence
    // n - 1. A negative result means no record is attached to the pin.
    bool drives_output(int n) const { return signal_of_pin(l_, n - 1) >= 0; }
    bool carries_feedback(int n) const { return feedback_of_pin(l_, n - 1) >= 0; }
    bool is_output_type(int n) const {
        return sig(n).pinty == pinty_OUTPUT || sig(n).pinty == pinty_INOUT;
    }
    bool is_dedicated_input(int n) const {
        const SIG& s = sig(n);
        // Clock and enable pins count as inputs just when they also have a path into the array.
        return s.pinty == pinty_INPUT ||
               ((s.pinty == pinty_CLOCK || s.pinty == pinty_ENAPIN) && s.in != nullptr);
    }
    // A pin read as a plain input.
    bool has_pin_feedback(int pin) const {
        for (const feedback_record& fb : l_.feedbacks) {
            if (fb.pin == pin && fb.col[0] >= 0) return true;
        }
        return false;
    }
    bool main_is_literal(const output_signal& r) const {
        return equation_kind(*run_.p, r.main, phase_of(run_, r.main)) == kind_literal;
    }
    // The predicate is a plain function pointer, so the lambdas passed in cannot capture; the
    // chart is handed to them as an argument instead.
    int records(bool (*pred)(const chart&, const output_signal&)) const {
        int n = 0;
        for (const output_signal& r : l_.outputs) n += pred(*this, r) ? 1 : 0;
        return n;
    }

    void inputs() {
        chart_row dedicated{"Dedicated input pins"}, combinatorial{"Combinatorial inputs"};
        chart_row registered{"Registered inputs"}, regcom{"Reg/Com inputs", 0, -1, 0};
        for (int n = 1; n <= m_.pin_count; ++n) {
            if (!is_dedicated_input(n)) continue;
            ++dedicated.available;
            if (carries_feedback(n)) ++dedicated.utilization;
            // A dedicated pin that also has an output cell counts in the first row alone, so the
            // combinatorial row can have fewer available than the dedicated one.
            if (sig(n).out != nullptr) continue;
            ++combinatorial.available;
            if (carries_feedback(n)) ++combinatorial.utilization;
        }
        for (const feedback_record& fb : l_.feedbacks) {
            // Counts a feedback whose first column is its sole use, on a pin that drives nothing,
            // which is a signal that needs no more than an input pin.
            if (fb.col[0] >= 0 && fb.col[1] < 0 && fb.col[2] < 0 && !drives_output(fb.pin))
                ++dedicated.requirement;
        }
        for (int n = m_.pin_count + 1; n <= m_.signal_count; ++n) {
            const REG* reg = reg_of(n);
            if (sig(n).nodty != NODEpin || !is_output_type(n) || reg == nullptr) continue;
            // A register without a programmable bypass is registered for good; one with a bypass
            // can be either and goes to the Reg/Com row.
            chart_row& row = reg->PRGbypass == RCnone ? registered : regcom;
            ++row.available;
            if (drives_output(n)) ++row.utilization;
        }
        // A registered node whose equation is a single literal is taken as an input register.
        // buried() leaves the same records out of its registers row, so the two tests must stay
        // opposites or a record would be counted twice or not at all.
        registered.requirement = records([](const chart& c, const output_signal& r) {
            return r.listkind == 2 && r.regkind != 0 && c.main_is_literal(r);
        });
        // What remains of the used input pins after the registered inputs are taken off: 8 used
        // with 3 registered gives 5. A device without dedicated inputs shows 0.
        combinatorial.requirement =
            dedicated.available > 0 ? dedicated.utilization - registered.requirement : 0;
        for (const chart_row* row : {&dedicated, &combinatorial, &registered})
            chart_line(run_, *row);
        if (regcom.available > 0) chart_line(run_, regcom);
    }

    void outputs() {
        chart_row dedicated{"Dedicated output pins"}, bidirectional{"Bidirectional pins"};
        chart_row combinatorial{"Combinatorial outputs"}, registered{"Registered outputs"};
        chart_row regcom{"Reg/Com outputs", 0, -1, 0}, xors{"Two-input XOR"};
        for (int n = 1; n <= m_.pin_count; ++n) {
            const int type = sig(n).pinty;
            const bool drives = drives_output(n);
            if (type == pinty_OUTPUT) {
                ++dedicated.available;
                if (drives) ++dedicated.utilization;
            }
            if (type == pinty_INOUT) {
                ++bidirectional.available;
                if (drives || carries_feedback(n)) ++bidirectional.utilization;
            }
            if (!is_output_type(n)) continue;
            const REG* reg = reg_of(n);
            // A pin counts twice in this chart: once by its direction above and once by its
            // register here.
            chart_row& row = reg == nullptr             ? combinatorial
                             : reg->PRGbypass == RCnone ? registered
                                                        : regcom;
            ++row.available;
            if (drives) ++row.utilization;
        }
        // This loop runs over the nodes too, since buried cells can have an XOR as well. Their use
        // is counted when the fuse is blown and the node drives an output; for a device pin the
        // blown fuse is enough.
        for (int n = 1; n <= m_.signal_count; ++n) {
            const PT* pt = is_output_type(n) && sig(n).out != nullptr ? sig(n).out->pt : nullptr;
            if (pt == nullptr || pt->trmtyp != term_XOR) continue;
            ++xors.available;
            const int ref = pt->xorpt != nullptr ? pt->xorpt->stfuse[0] : -1;
            const bool blown =
                ref >= 0 && m_.fuses[static_cast<std::size_t>(ref)].state == fuse_BLOWN;
            if (blown && (n <= m_.pin_count || drives_output(n))) ++xors.utilization;
        }
        dedicated.requirement = records(
            [](const chart& c, const output_signal& r) { return !c.has_pin_feedback(r.pin); });
        bidirectional.requirement = records([](const chart& c, const output_signal& r) {
            return r.listkind == 1 && c.has_pin_feedback(r.pin);
        });
        combinatorial.requirement = records(
            [](const chart&, const output_signal& r) { return r.regkind == 0 && r.listkind != 2; });
        registered.requirement = records(
            [](const chart&, const output_signal& r) { return r.regkind != 0 && r.listkind != 2; });
        xors.requirement =
            records([](const chart&, const output_signal& r) { return r.slot[slot_main_x2] >= 0; });
        for (const chart_row* row : {&dedicated, &bidirectional, &combinatorial, &registered})
            chart_line(run_, *row);
        if (regcom.available > 0) chart_line(run_, regcom);
        chart_line(run_, xors);
    }

    void buried() {
        chart_row nodes{"Buried nodes"}, registers{"Buried registers"},
            combinatorials{"Buried combinatorials"};
        // Nodes start right after the last pin. Nodes of type NODEpin belong to the registered
        // input rows and are left out here.
        for (int n = m_.pin_count + 1; n <= m_.signal_count; ++n) {
            if (!is_output_type(n) || sig(n).nodty != NODEpri) continue;
            const bool drives = drives_output(n);
            chart_row& row = reg_of(n) != nullptr ? registers : combinatorials;
            ++nodes.available;
            ++row.available;
            if (!drives) continue;
            ++nodes.utilization;
            ++row.utilization;
        }
        nodes.requirement =
            records([](const chart&, const output_signal& r) { return r.listkind == 2; });
        registers.requirement = records([](const chart& c, const output_signal& r) {
            return r.listkind == 2 && r.regkind != 0 && !c.main_is_literal(r);
        });
        combinatorials.requirement = records(
            [](const chart&, const output_signal& r) { return r.listkind == 2 && r.regkind == 0; });
        for (const chart_row* row : {&nodes, &registers, &combinatorials}) chart_line(run_, *row);
    }

    // One line of the distribution: name, pin, terms used, available, left.
    void distribution_line(const std::string& name, int pin, int used, int available) {
        report_line(run_, "%s | %4d     | %3d   | %3d   | %3d", name.c_str(), pin, used, available,
                    available - used);
    }

    void distribution() {
        report_new_page(run_, page_distribution);
        report_line(run_, "            Signal             |    Pin   | Terms | Terms | Terms");
        report_line(run_, "             Name              | Assigned | Used  |  Max  | Unused");
        report_line(run_, "===============================|==========|=======|=======|=======");
        for (const output_signal& r : l_.outputs) {
            const SIG* s = m_.sig(r.pin);
            DOC_CHECK(s != nullptr && s->out != nullptr && s->out->pt != nullptr);
            const PT& pt = *s->out->pt;
            const int counts[4] = {pt.pterm0, pt.pterm1, pt.pterm2, pt.pterm3};
            int available = 0;
            // groups and split say how many of the counts apply, limited to the four entries. Two
            // groups of 8 and 4 terms with one split of 2 give 14 available.
            for (int k = 0; k < pt.groups && k < 4; ++k) available += counts[k];
            for (int k = 0; k < pt.split && k < 4; ++k) available += pt.split_pterm[k];
            const bool has_x2 = r.slot[slot_main_x2] >= 0;
            const pla_signal& main = out_signal(run_, r.main);
            distribution_line(has_x2 ? padded_name(main, 30, " (X1)") : padded_name(main, 30),
                              r.pin, terms_of(run_, r.main), available);
            // The second column is fed from the same product terms, so it is set against the same
            // maximum as the main one.
            if (const int c = r.slot[slot_second]; c >= 0) {
                distribution_line(padded_name(out_signal(run_, c), 30), r.pin, terms_of(run_, c),
                                  available);
            }
            if (const int c = r.slot[slot_main_x2]; c >= 0) {
                // The second XOR operand has terms of its own, counted in the XOR's record, so the
                // main maximum does not apply. Without such a record the maximum shows as 0.
                const int xor_terms =
                    pt.trmtyp == term_XOR && pt.xorpt != nullptr ? pt.xorpt->pterm0 : 0;
                distribution_line(padded_name(out_signal(run_, c), 30, " (X2)"), r.pin,
                                  terms_of(run_, c), xor_terms);
            }
        }
    }

    const char* input_kind(const pla_signal& in, int pin) const {
        // The extension is looked at first because a feedback does not read the pin, and the pin's
        // type would then say nothing about the source.
        if (in.ext == pla_ext_fb || in.ext == pla_ext_q) return "REG FB";
        if (in.ext != pla_ext_none) return "COMB FB";
        const SIG* s = m_.sig(pin);
        if (s == nullptr) return " - ";
        switch (s->pinty) {
        case pinty_INPUT: return "INPUT";
        case pinty_INOUT: return "BIDIR";
        case pinty_CLOCK: return s->in != nullptr ? "CLK/IN" : "CLK";
        case pinty_ENAPIN: return s->in != nullptr ? "OE/IN" : "OE";
        default: return " - ";
        }
    }

    void input_list() {
        report_line(run_, "     ==== List of Inputs/Feedbacks ====");
        report_line(run_, "Signal Name                    | Pin      | Pin Type");
        report_line(run_, "============================== |==========|=========");
        for (const feedback_record& fb : l_.feedbacks) {
            // One record can feed the array through several columns; each one in use gets its own
            // line under the same pin number.
            for (int c : fb.col) {
                if (c < 0) continue;
                const pla_signal& in = in_signal(run_, c);
                report_line(run_, "%s | %4d     | %s", padded_name(in, 30).c_str(), fb.pin,
                            input_kind(in, fb.pin));
            }
        }
    }

    burnmap_run& run_;
    const device_model& m_;
    const signal_lists& l_;
};

// ---- Unused resources -------------------------------------------------------------------

const char* flip_flop_text(int regtyp) {
    static const struct {
        int set;
        const char* text;
    } types[] = {
        {0, "    -   "}, {1, "    RS"},    {2, "    JK"},    {4, "    T"},
        {8, "    D"},    {10, "  JK,D"},   {12, "   T,D"},   {16, "  LATCH"},
        {24, "  D,LAT"}, {28, " D,T,LAT"}, {32, "    G"},    {34, "  JK,G"},
        {40, "   G,D"},  {44, " D,T,G"},   {92, " D,T,L,C"}, {204, " D,T,C"},
    };
    for (const auto& t : types) {
        if (t.set == regtyp) return t.text;
    }
    DOC_CHECK(!"register-type set");
    return "";
}

void unused_resources(burnmap_run& run) {
    const device_model& m = run.model;
    report_new_page(run, page_unused);
    report_line(run, " Pin   |  Pin   |   Product   | Flip-flop");
    report_line(run, "Number |  Type  |   Terms     |   Type");
    report_line(run, "=======|========|=============|==========");
    bool any = false;
    for (int n = 1; n <= m.signal_count; ++n) {
        const SIG& s = *m.sig(n);
        // A signal that already has an output equation is in use and is not listed.
        if ((s.sigATT & sigatt_output_seen) != 0) continue;
        const PT* pt = s.out != nullptr ? s.out->pt : nullptr;
        const bool pin = n <= m.pin_count;
        // Supply, clock and enable pins have no place in this table. Of the nodes, the next test
        // keeps just those of type NODEpri with product terms.
        if (pin && s.pinty != pinty_INPUT && s.pinty != pinty_OUTPUT && s.pinty != pinty_INOUT)
            continue;
        if (!pin && (s.nodty != NODEpri || pt == nullptr)) continue;
        const char* type = pin ? (s.pinty == pinty_INPUT    ? " INPUT"
                                  : s.pinty == pinty_OUTPUT ? "OUTPUT"
                                                            : " BIDIR")
                               : "BURIED";
        // This text stays in place for input pins, for signals without product terms and for nodes
        // whose terms add up to 0.
        char terms[32] = "     -      ";
        if (pt != nullptr && pt->trmtyp == term_XOR) {
            std::snprintf(terms, sizeof terms, "XOR  %2d,%2d  ", pt->pterm0, pt->pterm1);
        } else if (pt != nullptr && s.pinty != pinty_INPUT) {
            // A pin counts its groups' terms, a node its group and region terms.
            int sum = pin ? 0 : pt->pterm0 + pt->pterm1;
            const int counts[4] = {pt->pterm0, pt->pterm1, pt->pterm2, pt->pterm3};
            for (int k = 0; pin && k < pt->groups && k < 4; ++k) sum += counts[k];
            // A node without terms of its own is shown as IN_REG and keeps the "-" set above;
            // other signals show their sum.
            if (!pin && sum == 0) type = "IN_REG";
            else std::snprintf(terms, sizeof terms, "NORMAL %2d   ", sum);
        }
        const int regtyp = s.out != nullptr && s.out->reg != nullptr ? s.out->reg->regtyp : 0;
        report_line(run, "  %3d  | %s | %s|%s", n, type, terms, flip_flop_text(regtyp));
        any = true;
    }
    if (!any) report_line(run, "   -   |    -   |     -       |    -");
}

// ---- I/O files and the fuse map --------------------------------------------------------------

void io_files(burnmap_run& run) {
    const burnmap_files& f = run.files;
    report_new_page(run, page_files);
    report_printf(run, "Module: '%s'", run.p->module.value_or("").c_str());
    for (int k = 0; k < 3; ++k) line_end(run);
    report_line(run, "Input files");
    report_line(run, "===========");
    report_line(run, "MORV PLA file: %s", f.input_name.c_str());
    if (!f.vector_name.empty()) report_line(run, "Vector file: %s", f.vector_name.c_str());
    report_line(run, "Device library: %s.dev", run.model.type_name.c_str());
    // The fuse library and the fuse file are read with the arrays, which a
    // run with errors never programs; its load file is gone by then.
    const bool programmed = f.load.is_open();
    const std::uint32_t attributes = run.device_attributes;
    // The library line needs both conditions: the device names a string and is not mapped by an
    // outside program.
    const bool library =
        (attributes & device_has_string1) != 0 && (attributes & device_mapped_outside) == 0;
    if (programmed && library && run.string1)
        report_line(run, "Fuse library file: %s.pat", run.string1->c_str());
    if (programmed && !f.fuse_name.empty()) report_line(run, "Fuse file: %s", f.fuse_name.c_str());
    line_end(run);
    report_line(run, "Output files");
    report_line(run, "============");
    report_line(run, "Report file: %s", f.report_name.c_str());
    report_line(run, "Programmer load file: %s", f.load_name.c_str());
}

// Whether fuse k of row `row` of array a is programmed (blown). A PROM's
// words are read from its word table, where a data bit of 1 is an intact
// fuse, first fuse most significant.
bool is_programmed(const burnmap_run& run, const PARR& a, int row, std::int32_t fuse, int k) {
    const prom_table& t = run.prom;
    // The word table is used when its width matches the row and the row lies within it; otherwise
    // the fuse map answers. With a width of 8, k = 0 reads bit 7 and k = 7 reads bit 0.
    if (a.artyp == artyp_PROM && t.width == a.inc && row < t.words)
        return !t.get(a.inc - 1 - k, row);
    return run.fuse_map.blown(fuse + k);
}

void fuse_map(burnmap_run& run) {
    report_new_page(run, page_fuse_map);
    // fuse and address run on from one array to the next. They advance in the loop header, so a
    // row skipped below still moves them and later rows keep their true numbers.
    std::int32_t fuse = 0;
    long address = 0;
    for (const PARR& a : run.model.arrays) {
        const bool prom = a.artyp == artyp_PROM;
        const int group = prom ? 8 : 10;
        std::string heading = prom ? " Addr  Data  " : spaces(7);
        char number[16];
        for (int g = 0; g < a.inc; g += group) {
            std::snprintf(number, sizeof number, "%-4d", g);
            // The number takes four columns and the blanks group - 3, together one more than the
            // group, which matches its cells and the gap after them: 4 + 5 = 9 for groups of 8.
            heading += number + spaces(group - 3);
        }
        margin(run);
        report_text(run, heading);
        line_end(run);
        for (int r = 0; r < a.numPT; ++r, fuse += a.inc, ++address) {
            std::string cells;
            long data = 0;
            bool any = false;
            for (int k = 0; k < a.inc; ++k) {
                const bool programmed = is_programmed(run, a, r, fuse, k);
                any = any || programmed;
                // The first fuse ends up as the highest bit, and an intact fuse is a 1. A row of
                // eight with just the first fuse programmed gives 7f and the cells -XXXXXXX.
                data = data << 1 | (programmed ? 0 : 1);
                cells += programmed ? '-' : 'X';
                if ((k + 1) % group == 0) cells += ' ';
            }
            // A row with no programmed fuse is left out of the map, which keeps an unused part of
            // the array from filling pages.
            if (!any) continue;
            margin(run);
            if (!prom) {
                report_printf(run, "%5ld: ", static_cast<long>(fuse));
            } else if (a.inc <= 8) {
                report_printf(run, " %04lx:  %02lx:  ", address, data);
            } else {
                report_printf(run, " %04lx: %04lx: ", address, data);
            }
            report_text(run, cells);
            line_end(run);
        }
    }
}

}  // namespace

// ---- The line writer -------------------------------------------------------------------------

std::string spaces(int n) {
    // Zero and negative counts give an empty text, so callers can pass a difference such as 60 -
    // margin without testing it.
    return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

void report_text(burnmap_run& run, std::string_view text) {
    std::FILE* f = run.report_stream();
    // Without a report stream the text is dropped, which lets the writers be called in a run that
    // produces no report. Line breaks inside the text are not counted toward the page;
    // report_line_end is the way to end a line.
    if (f == nullptr || text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::ferror(f) != 0) {
        msg_report(msg_fatal, 5078, " Writing to document file '%s'",
                   run.files.report_name.c_str());
    }
}

void report_printf(burnmap_run& run, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    report_text(run, vformat(format, args));
    va_end(args);
}

void report_message(burnmap_run& run, int cls, int number, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    // The text is already formatted, so it is passed through "%s"; a percent sign in a signal name
    // would otherwise be read as a new format. The line end goes through report_line_end to be
    // counted.
    msg_report_to(run.report_stream(), cls, number, "%s", text.c_str());
    report_line_end(run);
}

void report_page_reset(burnmap_run& run) {
    report_state& d = run.doc;
    // Page 1 is what keeps the form feed out of the first header. The line counter needs no reset
    // here because page_header sets it.
    d.page = 1;
    d.margin = 0;
    d.column = 0;
}

void report_new_page(burnmap_run& run, int kind) {
    // The kind is kept for the pages that follow: when this one fills up, report_line_end starts
    // the next with the same title.
    run.doc.kind = kind;
    if (run.report_stream() != nullptr) page_header(run);
}

void report_line_end(burnmap_run& run, bool with_screen) {
    // The screen gets its line end even when there is no report, so this has to come before the
    // test of the stream.
    if (with_screen) msg_report(msg_text, 0, "\n");
    if (run.report_stream() == nullptr) return;
    // The break is written before the count is tested, so the last line of a page is complete when
    // the header's form feed follows.
    report_text(run, "\n");
    report_state& d = run.doc;
    if (d.lines > lines_per_page) {
        page_header(run);
    } else {
        ++d.lines;
    }
}

void report_write_equation(burnmap_run& run, const output_signal& record, int slot, int pin,
                           int indentation, int kind) {
    // The second XOR operands are written as part of their main or enable equation, so a caller
    // may go through all slots in turn without printing them twice.
    if (run.report_stream() == nullptr || slot == slot_main_x2 || slot == slot_oe_x2) return;
    if (record.slot[static_cast<std::size_t>(slot)] < 0) return;
    equation_writer(run, indentation).write(record, slot, pin, indentation, kind);
}

void report_write(burnmap_run& run) {
    if (run.report_stream() == nullptr) return;
    // Taken once before the first page, so an error reported while the pages are being written
    // does not change which pages follow. The chart and the fuse map describe a finished fit and
    // are left out after errors; the diagram, the unused resources and the file list are written
    // either way.
    const bool clean = msg_status().error_count == 0;
    chip_diagram(run);
    if (clean) chart(run).write();
    unused_resources(run);
    io_files(run);
    if (clean && run.options.long_document != 0) {
        fuse_map(run);
        if (run.model.fam.fam_mach) mach_matrix_page(run);
    }
}
