// burnmap/jedec.cpp: the JEDEC load file, field by field in the order a
// programmer reads it. The fuse array holds a set bit for a BLOWN fuse,
// written '1'; an INTACT fuse is '0'. The brief and hex forms leave out
// the rows that hold no BLOWN fuse: the F0 field makes them intact.
#include "jedec.h"

#include <cstdio>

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
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", day_names[(t.tm_wday % 7 + 7) % 7],
                  month_names[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_year + 1900);
    return text;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

// The NOTE table of one signal list: entries " name.ext:pin" on lines of
// `keyword`, a line closed once its counted length passes the limit.
void note_table(jedec_output& out, const std::vector<pla_signal>& signals, const char* title, const char* keyword) {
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

}  // namespace

// ---- Character output ----------------------------------------------------------

void jedec_output::write(char c) {
    if (std::fputc(static_cast<unsigned char>(c), file_) == EOF) {
        msg_report(msg_fatal, 5084, "EOF found when writing %c to JEDEC file\n", c);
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
    if (vector_count > 0) vectors_write(run, out);

    out.put('C');
    out.put(hex4(jedec_fuse_checksum(run)));
    out.put("*\n");

    if (o.checksum_mode != checksum_none) {
        out.put(etx);
        out.put(o.checksum_mode == checksum_dummy ? std::string("0000") : hex4(out.sum()));
        out.put('\n');
    }
    if (std::fflush(file) != 0) msg_report(msg_fatal, 5084, "EOF found when writing %c to JEDEC file\n", '\n');
}
