// burnmap/jedec.cpp: the JEDEC load file, field by field in the order a
// programmer reads it. The fuse array holds a set bit for a BLOWN fuse,
// written '1'; an INTACT fuse is '0'. The brief and hex forms leave out
// the rows that hold no BLOWN fuse: the F0 field makes them intact.
#include "jedec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "msg.h"
#include "outfuse.h"
#include "pla.h"
#include "platform.h"
#include "run.h"
#include "steps.h"

namespace {

constexpr char stx = 0x02, etx = 0x03;
constexpr char carriage_return = '\r';

// A NOTE PINS line is closed once its counted length passes this.
constexpr int note_line_limit = 72;

constexpr const char* day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Mon Jan 01 12:00:00 1990".
std::string created_on() {
    const std::tm t = platform_broken_time(platform_now());
    char text[40];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d",
                  day_names[(t.tm_wday % 7 + 7) % 7], month_names[(t.tm_mon % 12 + 12) % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return text;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

// The NOTE table of one signal list: entries " name.ext:pin" on lines of
// `keyword`, a line closed once its counted length passes the limit.
void note_table(jedec_output& out, const std::vector<pla_signal>& signals, const char* title,
                const char* keyword) {
    out.put(title);
    int length = 0;
    bool open = false;
    for (const pla_signal& s : signals) {
        if (s.pin == 0) continue;
        if (!open) {
            out.put(keyword);
            length = 9;
            open = true;
        }
        out.put(' ');
        out.put(s.name);
        out.put(pla_ext_text(s.ext));
        out.put(':');
        out.put(jedec_number(s.pin));
        length += static_cast<int>(s.name.size()) + 4;
        if (length > note_line_limit) {
            out.put("*\n");
            open = false;
        }
    }
    if (open) out.put("*\n");
}

bool row_has_blown(const fuse_bits& f, std::int32_t first, int width) {
    for (int k = 0; k < width; ++k) {
        if (f.blown(first + k)) return true;
    }
    return false;
}

void put_row(jedec_output& out, const fuse_bits& f, std::int32_t first, int width) {
    for (int k = 0; k < width; ++k) out.put(f.blown(first + k) ? '1' : '0');
}

// One hex digit per four fuses from the row's first, the first fuse the
// digit's 8; a last group past the row's end takes the next row's fuses
// (and fuses past the device read as intact).
void put_hex_row(jedec_output& out, const fuse_bits& f, std::int32_t first, int width) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int k = 0; k < width; k += 4) {
        int value = 0;
        for (int b = 0; b < 4; ++b) value = value << 1 | (f.blown(first + k + b) ? 1 : 0);
        out.put(digits[value]);
    }
}

void fuse_rows(jedec_output& out, const burnmap_run& run, int format) {
    const fuse_bits& f = run.fuse_map;
    for (const PARR& a : run.model.arrays) {
        if (format == load_jedec_full) {
            out.put('L');
            out.put(jedec_fuse_number(a.stfuse));
            out.put(" \n");
            for (int r = 0; r < a.numPT; ++r) {
                if (r > 0) out.put('\n');
                put_row(out, f, a.stfuse + static_cast<std::int32_t>(r) * a.inc, a.inc);
            }
            out.put("*\n");
            continue;
        }
        for (int r = 0; r < a.numPT; ++r) {
            const std::int32_t first = a.stfuse + static_cast<std::int32_t>(r) * a.inc;
            if (!row_has_blown(f, first, a.inc)) continue;
            out.put(format == load_jedec_hex ? 'K' : 'L');
            out.put(jedec_fuse_number(first));
            out.put(' ');
            if (format == load_jedec_hex) {
                put_hex_row(out, f, first, a.inc);
            } else {
                put_row(out, f, first, a.inc);
            }
            out.put("*\n");
        }
    }
}

// ---- Test vectors ---------------------------------------------------------------

// The reader of the vector file, for both passes: the first counts the
// vectors, the second turns every vector line into a row of per-pin test
// characters. Items are separated by blanks, tabs and line ends.
class vector_reader {
public:
    using text_sink = std::function<void(const std::string&)>;
    using row_sink = std::function<void(int, const std::string&)>;

    vector_reader(burnmap_run& run, std::FILE* vectors)
        : run_(run), in_(vectors), name_(run.files.vector_name.c_str()) {}

    // First pass: the vector lines of every block, read as the second pass
    // reads them (so a fault is found before anything is written, and a
    // '$' in a line is no block's end), counted; rewinds the file.
    int count() {
        int vectors = 0;
        start();
        while (block_header(false)) {
            for (int c = next_item(); c != '$' && c != EOF; c = next_item()) {
                (void)vector_line(c, false);
                ++vectors;
            }
        }
        std::rewind(in_);
        return vectors;
    }

    // Second pass: each block's D text and each vector's row.
    void write(const text_sink& text, const row_sink& row) {
        start();
        text_ = &text;
        int number = 0;
        while (block_header(true)) {
            for (int c = next_item(); c != '$' && c != EOF; c = next_item())
                row(++number, vector_line(c, true));
        }
    }

private:
    int next_raw() { return std::fgetc(in_); }
    static bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    int next_item() {
        int c = next_raw();
        while (blank(c)) c = next_raw();
        return c;
    }
    static char shown(int c) { return c == EOF ? ' ' : static_cast<char>(c); }

    // The leading '#' lines are passed over; the first item after them is
    // kept for the first block.
    void start() {
        std::rewind(in_);
        int c = next_item();
        while (c == '#') {
            while (c != '\n' && c != EOF) c = next_raw();
            c = next_item();
        }
        ahead_ = c;
    }
    int item() {
        if (ahead_ != none) {
            const int c = ahead_;
            ahead_ = none;
            return c;
        }
        return next_item();
    }

    // A decimal number after blanks; -1 when there is none.
    long decimal() {
        int c = next_item();
        if (c < '0' || c > '9') {
            if (c != EOF) std::ungetc(c, in_);
            return -1;
        }
        long n = 0;
        while (c >= '0' && c <= '9') {
            if (n < 100000000L) n = n * 10 + (c - '0');
            c = next_raw();
        }
        if (c != EOF) std::ungetc(c, in_);
        return n;
    }

    // The T, D and S records of the next block; false at the end of the file.
    bool block_header(bool writing) {
        int c = item();
        if (c == EOF) return false;
        if (c == 'T') {
            while (c != '$' && c != EOF) c = next_raw();
            c = next_item();
        }
        if (c == 'D') {
            const long length = decimal();
            (void)next_raw();  // the opening quote
            std::string text;
            for (long k = 0; k < length; ++k) {
                const int t = next_raw();
                if (t == EOF) break;
                text += t == '*' ? ' ' : static_cast<char>(t);
            }
            if (writing) (*text_)(text);
            c = next_item();
        }
        if (c != 'S') msg_report(msg_internal, 5086, "No symbol found in %s\n", name_);
        symbols();
        return true;
    }

    // The S record: a count, the ';', the names with the "->" between the
    // inputs and the outputs, and the closing '$'.
    void symbols() {
        const long count = decimal();
        if (count < 0) msg_report(msg_fatal, 5093, "Bad symbol count in %s\n", name_);
        (void)next_raw();  // the ';'
        pins_.clear();
        inputs_ = 0;
        int c = next_item();
        for (;;) {
            if (c == '-') {
                // The "->" marker: it and the next two characters.
                (void)next_raw();
                (void)next_raw();
                inputs_ = static_cast<int>(pins_.size());
                c = next_item();
            } else if (c == '(') {
                while (c != ')' && c != EOF) c = next_raw();
                c = next_item();
            } else if (static_cast<long>(pins_.size()) == count) {
                break;
            } else {
                if (c == '$' || c == EOF)
                    msg_report(msg_fatal, 5093, "Bad symbol count in %s\n", name_);
                std::string symbol;
                while (!blank(c) && c != EOF) {
                    symbol += static_cast<char>(c);
                    c = next_raw();
                }
                if (symbol.size() > name_limit()) {
                    msg_report(msg_fatal, 5095, "Symbol name '%.40s...' too long in %s\n",
                               symbol.c_str(), name_);
                }
                pins_.push_back(pin_of(symbol));
                if (blank(c)) c = next_item();
            }
        }
        if (c != '$')
            msg_report(msg_fatal, 5091, "'%c' expected, '%c' found while reading %s\n", '$',
                       shown(c), name_);
    }

    // The longest name a #$ PINS signal can have, with its extension.
    static std::size_t name_limit() {
        std::size_t longest = 0;
        for (int code = 0; code < pla_ext_count; ++code)
            longest = std::max(longest, std::strlen(pla_ext_text(code)));
        return pla_name_max + longest;
    }

    // The pin of the #$ PINS signal whose name with its extension is the
    // symbol; 0 for none or a pin outside the device.
    int pin_of(const std::string& symbol) const {
        for (const pla_signal& s : run_.p->pin_signals) {
            if (s.name + pla_ext_text(s.ext) != symbol) continue;
            return s.pin >= 1 && s.pin <= run_.model.pin_count ? s.pin : 0;
        }
        return 0;
    }

    // One vector line whose first item is `c`, as the row of its pins;
    // `writing`: the pass that writes it, which points out conflicts.
    std::string vector_line(int c, bool writing) {
        const device_model& m = run_.model;
        std::string row(static_cast<std::size_t>(m.pin_count), 'X');
        for (int n = 1; n <= m.pin_count; ++n) {
            const int t = m.sig(n)->pinty;
            if (t == pinty_NC || t == pinty_PWR || t == pinty_GND)
                row[static_cast<std::size_t>(n - 1)] = 'N';
        }
        const int symbols = static_cast<int>(pins_.size());
        for (int k = 0; k < inputs_; ++k) {
            if (k > 0) c = next_item();
            if (c == '$' || c == '-' || c == EOF) {
                msg_report(msg_internal, 5090, "Illegal character '%c' found while reading %s\n",
                           shown(c), name_);
            }
            if (const int pin = pins_[static_cast<std::size_t>(k)]; pin > 0) {
                row[static_cast<std::size_t>(pin - 1)] = c == 'V' ? 'D' : static_cast<char>(c);
            }
        }
        if (inputs_ > 0) c = next_item();
        if (c != '-')
            msg_report(msg_fatal, 5091, "'%c' expected, '%c' found while reading %s\n", '-',
                       shown(c), name_);
        (void)next_raw();  // the '>'
        for (int k = inputs_; k < symbols; ++k) {
            c = next_item();
            if (c == '$' || c == ';' || c == EOF) {
                msg_report(msg_internal, 5090, "Illegal character '%c' found while reading %s\n",
                           shown(c), name_);
            }
            const int pin = pins_[static_cast<std::size_t>(k)];
            if (pin == 0) continue;
            char& at = row[static_cast<std::size_t>(pin - 1)];
            const char value = c == '1'   ? 'H'
                               : c == '0' ? 'L'
                               : c == 'V' ? 'D'
                               : c == 'X' ? 'N'
                                          : static_cast<char>(c);
            // An input value of the same vector stays; one that disagrees
            // with the output is pointed out.
            if (at == '0' || at == '1') {
                if (writing &&
                    ((at == '0' && value == 'H') || (at == '1' && value == 'L') || value == 'Z')) {
                    msg_report(msg_warning, 5117,
                               "Test vector has conflicting input and output values for pin %d\n",
                               pin);
                }
                continue;
            }
            at = value;
        }
        c = next_item();
        if (c != ';')
            msg_report(msg_fatal, 5091, "'%c' expected, '%c' found while reading %s\n", ';',
                       shown(c), name_);
        return row;
    }

    static constexpr int none = -2;

    burnmap_run& run_;
    std::FILE* in_;
    const char* name_;
    int ahead_ = none;
    std::vector<int> pins_;  // per symbol its pin, 0 for none
    int inputs_ = 0;
    const text_sink* text_ = nullptr;
};

// A character as the write-failure message shows it: a control character
// as its escape, so the message keeps its line.
std::string shown_char(char c) {
    switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) return std::string(1, c);
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
    return text;
}

}  // namespace

// ---- Test vectors --------------------------------------------------------------

int vectors_count(burnmap_run& run, std::FILE* vectors) {
    return vector_reader(run, vectors).count();
}

void vectors_write(burnmap_run& run, jedec_output& out) {
    vector_reader(run, run.files.vectors)
        .write(
            [&](const std::string& text) {
                out.put("N ");
                out.put(text);
                out.put("*\n");
            },
            [&](int number, const std::string& row) {
                out.put('V');
                out.put(jedec_fuse_number(number));
                out.put(' ');
                out.put(row);
                out.put("*\n");
            });
}

std::vector<std::string> vector_rows(burnmap_run& run) {
    std::vector<std::string> rows;
    vector_reader(run, run.files.vectors)
        .write([](const std::string&) {},
               [&](int, const std::string& row) { rows.push_back(row); });
    return rows;
}

// ---- Character output ----------------------------------------------------------

void jedec_output::write(char c) {
    if (std::fputc(static_cast<unsigned char>(c), file_) == EOF) {
        msg_report(msg_fatal, 5084, "EOF found when writing %s to JEDEC file\n",
                   shown_char(c).c_str());
    }
    sum_ = static_cast<std::uint16_t>(sum_ + static_cast<unsigned char>(c));
}

void jedec_output::put(char c) {
    if (c != '\n') {
        write(c);
        return;
    }
    write(carriage_return);
    write('\n');
    if (mode_ == checksum_crlf) write(carriage_return);
}

void jedec_output::put(std::string_view text) {
    for (char c : text) put(c);
}

// ---- Numbers ------------------------------------------------------------------

std::string jedec_number(std::int32_t n) {
    if (n < 0) msg_report(msg_internal, 5085, "negative jedec number\n");
    return std::to_string(n);
}

std::string jedec_fuse_number(std::int32_t n) {
    if (n < 0) msg_report(msg_internal, 5085, "negative jedec number\n");
    const int width = n < 9999 ? 4 : n < 99999 ? 5 : 6;
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, static_cast<int>(n));
    return text;
}

std::uint16_t jedec_fuse_checksum(const burnmap_run& run) {
    const fuse_bits& f = run.fuse_map;
    unsigned sum = 0;
    // The bits past the last fuse are never set, so a last partial byte
    // counts only its fuses.
    const auto bytes = static_cast<std::size_t>((f.count + 7) / 8);
    for (std::size_t k = 0; k < bytes && k < f.bytes.size(); ++k) sum += f.bytes[k];
    return static_cast<std::uint16_t>(sum);
}

// ---- The file ------------------------------------------------------------------

void jedec_write(burnmap_run& run, std::FILE* file, int format, int vector_count) {
    const burnmap_options& o = run.options;
    const device_model& m = run.model;
    const pla& p = *run.p;
    jedec_output out(file, o.checksum_mode);

    if (o.checksum_mode != checksum_none) out.put(stx);
    out.put("VY-MORV 4.32");
    out.put(" Trelvik Corp. JEDEC file for: ");
    out.put(m.type_name);
    out.put(" V");
    out.put(m.short_name);
    out.put('\n');
    out.put("Created on: ");
    out.put(created_on());
    out.put("\n\n");

    if (p.title) {
        for (char c : *p.title) out.put(c == '*' ? ' ' : c);
    }
    out.put("*\n");

    out.put("QP");
    out.put(jedec_number(m.pin_count));
    out.put("* QF");
    out.put(jedec_number(m.total_fuses));
    out.put("* ");
    out.put("QV");
    out.put(jedec_number(vector_count > 0 ? vector_count : 0));
    out.put('*');
    if (format == load_jedec_brief || format == load_jedec_hex) out.put(" F0*");
    out.put('\n');

    if (o.lock != 0) out.put("G1*");
    out.put(o.dont_care_fuses != 0 ? " X1*\n" : " X0*\n");

    if (!p.pin_signals.empty()) {
        note_table(out, p.pin_signals, "NOTE Table of pin names and numbers*\n", "NOTE PINS");
    }
    if (!p.node_signals.empty()) {
        note_table(out, p.node_signals, "NOTE Table of node names and numbers*\n", "NOTE NODES");
    }

    fuse_rows(out, run, format);
    // The vector file's D texts give N fields even when it holds no vector.
    if (run.files.vectors != nullptr) vectors_write(run, out);

    out.put('C');
    out.put(hex4(jedec_fuse_checksum(run)));
    out.put("*\n");

    if (o.checksum_mode != checksum_none) {
        out.put(etx);
        out.put(o.checksum_mode == checksum_dummy ? std::string("0000") : hex4(out.sum()));
        out.put('\n');
    }
    if (std::fflush(file) != 0)
        msg_report(msg_fatal, 5084, "EOF found when writing %s to JEDEC file\n",
                   shown_char('\n').c_str());
}
