// support/pla_write.cpp: writing PLA files, merging two PLAs and the term
// utilities (joining, dropping, counting, applying the phase).
#include "pla.h"

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crypt.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "version.h"

namespace {

// Every copy of the writer in the suite names itself so in "#$ TOOL".
constexpr const char* banner = suite_version;

// ---- Checking the texts before anything is written -----------------------

void check_text(const std::string& text, const char* what) {
    if (crypt_is_writable(text)) return;
    for (char c : text) {
        if (!crypt_is_writable(std::string_view(&c, 1))) {
            msg_report(msg_fatal, 82, "Character 0x%02x in %s cannot be written to a PLA file\n",
                       static_cast<unsigned>(static_cast<unsigned char>(c)), what);
        }
    }
}

void check_text(const std::optional<std::string>& text, const char* what) {
    if (text) check_text(*text, what);
}

void check_names(const std::vector<pla_signal>& list, const char* what) {
    for (const auto& s : list) check_text(s.name, what);
}

void check_records(const pla& p) {
    check_text(p.date, "the DATE text");
    check_text(p.title, "the TITLE text");
    check_text(p.property, "the PROPERTY text");
    check_text(p.module, "the MODULE text");
    check_text(p.device, "the DEVICE text");
    check_text(p.jedecfile, "the JEDECFILE text");
    check_text(p.fusefile, "the FUSEFILE text");
    check_text(p.vectorfile, "the VECTORFILE text");
    check_text(p.auxpla, "the AUXPLA text");
    check_text(p.onehotpla, "the ONEHOTPLA text");
    check_text(p.state, "the STATE text");
    check_names(p.pin_signals, "a pin name");
    check_names(p.node_signals, "a node name");
    if (p.ff_signals) check_names(*p.ff_signals, "a flip-flop name");
    for (const auto& g : p.statebits) {
        for (const auto& n : g.names) check_text(n, "a state-bit name");
    }
}

void check_cover(const pla& p) {
    if (p.in_signals) check_names(*p.in_signals, "an input name");
    if (p.out_signals) check_names(*p.out_signals, "an output name");
    check_text(p.phase, "the phase");
    check_text(p.hash_phase, "the #.phase text");
    for (int t = 0; t < p.terms; ++t) {
        check_text(p.in_plane[static_cast<std::size_t>(t)], "the input plane");
        check_text(p.out_plane[static_cast<std::size_t>(t)], "the output plane");
    }
}

// A name with white space in it reads back as several names, shifting
// every later one.
constexpr const char* white_space = " \t\r\n\f\v";
bool is_one_word(const std::string& name) {
    return name.find_first_of(white_space) == std::string::npos;
}
// The blank name pla_new gives a signal: the column has no name yet.
bool is_unnamed(const std::string& name) {
    return !name.empty() && name.find_first_not_of(white_space) == std::string::npos;
}

// Input and output names are one word each, or still unnamed.
bool all_one_word_or_unnamed(const std::vector<pla_signal>& list) {
    for (const auto& s : list) {
        if (!is_one_word(s.name) && !is_unnamed(s.name)) return false;
    }
    return true;
}

bool all_one_word(const std::vector<pla_signal>& list) {
    for (const auto& s : list) {
        if (!is_one_word(s.name)) return false;
    }
    return true;
}

// The record's lists must be as long as its counts say.
void check_shape(const pla& p) {
    SUITE_CHECK(p.pin_signals.size() == static_cast<std::size_t>(p.pins), "pla");
    SUITE_CHECK(p.node_signals.size() == static_cast<std::size_t>(p.nodes), "pla");
    SUITE_CHECK((p.ff_signals ? p.ff_signals->size() : 0) == static_cast<std::size_t>(p.flipflops),
                "pla");
    SUITE_CHECK(!p.in_signals || p.in_signals->size() == static_cast<std::size_t>(p.inputs), "pla");
    SUITE_CHECK(!p.out_signals || p.out_signals->size() == static_cast<std::size_t>(p.outputs),
                "pla");
    SUITE_CHECK(p.terms >= 0 && p.terms <= p.rows, "pla");
    SUITE_CHECK(p.in_plane.size() >= static_cast<std::size_t>(p.terms), "pla");
    SUITE_CHECK(p.out_plane.size() >= static_cast<std::size_t>(p.terms), "pla");
}

// A name that is not one word, a row or phase of another width, would be
// written as a file that reads back as another PLA.

// The names of the "#$" lists, after their characters were checked.
void check_record_names(const pla& p) {
    SUITE_CHECK(all_one_word(p.pin_signals) && all_one_word(p.node_signals), "pla");
    SUITE_CHECK(!p.ff_signals || all_one_word(*p.ff_signals), "pla");
}

// The cover's names, phase and rows, after their characters were checked.
void check_cover_shape(const pla& p) {
    SUITE_CHECK(!p.in_signals || all_one_word_or_unnamed(*p.in_signals), "pla");
    SUITE_CHECK(!p.out_signals || all_one_word_or_unnamed(*p.out_signals), "pla");
    SUITE_CHECK(!p.phase || p.phase->size() == static_cast<std::size_t>(p.outputs), "pla");
    SUITE_CHECK(!p.hash_phase || p.hash_phase->size() == static_cast<std::size_t>(p.outputs),
                "pla");
    for (int t = 0; t < p.terms; ++t) {
        SUITE_CHECK(
            p.in_plane[static_cast<std::size_t>(t)].size() == static_cast<std::size_t>(p.inputs),
            "pla");
        SUITE_CHECK(
            p.out_plane[static_cast<std::size_t>(t)].size() == static_cast<std::size_t>(p.outputs),
            "pla");
    }
}

// ---- Writing ---------------------------------------------------------------

// Where the text goes: through the scrambler, or as plain text (the
// records at the head of a text file that is not scrambled).
struct record_out {
    record_out(std::FILE* stream, bool plain_text = false) : f(stream), plain(plain_text) {}
    std::FILE* f;
    bool plain;
};

void out_putc(int c, const record_out& out) {
    if (out.plain) {
        std::fputc(c, out.f);
    } else {
        crypt_putc(c, out.f);
    }
}

[[gnu::format(printf, 2, 3)]] void out_printf(const record_out& out, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    for (char c : text) out_putc(static_cast<unsigned char>(c), out);
}

// A multi-line text as one record line per line.
void write_lines(const record_out& f, const char* keyword, const std::string& text) {
    out_printf(f, "#$ %s ", keyword);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            if (i + 1 < text.size()) out_printf(f, "\n#$ %s ", keyword);
        } else {
            out_putc(static_cast<unsigned char>(c), f);
        }
    }
    out_putc('\n', f);
}

void write_word(const record_out& f, const char* keyword, const std::optional<std::string>& text) {
    if (text && !text->empty()) out_printf(f, "#$ %s %s\n", keyword, text->c_str());
}

void write_polarity_and_pin(const record_out& f, const pla_signal& s) {
    if (s.polarity == pla_pol_minus) out_putc('-', f);
    else if (s.polarity == pla_pol_plus) out_putc('+', f);
    if (s.pin != 0) out_printf(f, ":%d", s.pin);
}

void write_pin_list(const record_out& f, const char* keyword, const std::vector<pla_signal>& list) {
    out_printf(f, "#$ %s %d", keyword, static_cast<int>(list.size()));
    for (const auto& s : list) {
        out_printf(f, " %s%s", s.name.c_str(), pla_ext_text(s.ext));
        write_polarity_and_pin(f, s);
    }
    out_putc('\n', f);
}

// An unnamed column is written under the name pla_column_name gives it, so
// the names read back in their columns.
void write_signal_line(const record_out& f, const char* keyword,
                       const std::vector<pla_signal>& list, bool outputs) {
    out_printf(f, "%s", keyword);
    for (std::size_t k = 0; k < list.size(); ++k) {
        const pla_signal& s = list[k];
        const std::string name =
            is_unnamed(s.name) ? pla_column_name(outputs, static_cast<int>(k)) : s.name;
        out_printf(f, " %s%s", name.c_str(), pla_ext_text(s.ext));
        if (s.xnum != 0) out_printf(f, ".X%d", s.xnum);
        write_polarity_and_pin(f, s);
    }
    out_putc('\n', f);
}

std::string date_now() {
    std::tm tm = platform_broken_time(platform_now());
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

void write_records(const record_out& f, pla& p) {
    out_printf(f, "#$ TOOL %s\n", banner);
    if (!p.date) p.date = date_now() + "\n";
    out_printf(f, "#$ DATE %s", p.date->c_str());
    if (p.title) write_lines(f, "TITLE", *p.title);
    if (p.property) write_lines(f, "PROPERTY", *p.property);
    write_word(f, "MODULE", p.module);
    write_word(f, "DEVICE", p.device);
    write_word(f, "JEDECFILE", p.jedecfile);
    write_word(f, "FUSEFILE", p.fusefile);
    write_word(f, "VECTORFILE", p.vectorfile);
    write_word(f, "AUXPLA", p.auxpla);
    write_word(f, "ONEHOTPLA", p.onehotpla);
    write_word(f, "STATE", p.state);
    if (p.pins != 0) write_pin_list(f, "PINS", p.pin_signals);
    if (p.nodes != 0) write_pin_list(f, "NODES", p.node_signals);
    if (p.flipflops != 0) {
        out_printf(f, "#$ FLIPFLOPS %d", p.flipflops);
        for (const auto& s : *p.ff_signals)
            out_printf(f, " %s:%s", s.name.c_str(), pla_regtype_word(s.regtype));
        out_putc('\n', f);
    }
    for (const auto& g : p.statebits) {
        out_printf(f, "#$ STATEBITS %d", static_cast<int>(g.names.size()));
        for (const auto& n : g.names) out_printf(f, " %s", n.c_str());
        out_putc('\n', f);
    }
}

// Deletes term j: the rows after it move up; the freed last row is blank.
bool is_empty_term(const std::string& out_row) {
    return out_row.find_first_not_of('~') == std::string::npos;
}

// Maps each signal of `b` onto the last signal of `a` that `same` matches,
// or -1.
template <typename Match>
std::vector<int> map_signals(const std::vector<pla_signal>* a, const std::vector<pla_signal>* b,
                             int b_count, Match same) {
    std::vector<int> map(static_cast<std::size_t>(b_count), -1);
    if (a == nullptr || b == nullptr) return map;
    for (std::size_t j = 0; j < b->size(); ++j) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (same((*a)[i], (*b)[j])) map[j] = static_cast<int>(i);
        }
    }
    return map;
}

int unmatched(const std::vector<int>& map) {
    int n = 0;
    for (int m : map) n += m < 0 ? 1 : 0;
    return n;
}

// The list of a PLA's inputs or outputs as the merge sees it: its own, or,
// for a PLA without one, records named by pla_column_name.
std::vector<pla_signal> named_columns(const std::optional<std::vector<pla_signal>>& list, int count,
                                      bool output) {
    if (list) {
        SUITE_CHECK(list->size() == static_cast<std::size_t>(count), "pla");
        return *list;
    }
    std::vector<pla_signal> named(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        named[static_cast<std::size_t>(k)].name = pla_column_name(output, k);
    return named;
}

// Result columns of b's signals: the matched a column, or the next new one.
std::vector<int> result_columns(const std::vector<int>& map, int a_count) {
    std::vector<int> cols(map.size());
    int next = a_count;
    for (std::size_t j = 0; j < map.size(); ++j) cols[j] = map[j] >= 0 ? map[j] : next++;
    return cols;
}

void copy_signal(pla_signal& to, const pla_signal& from, bool full) {
    to.name = from.name;
    to.polarity = from.polarity;
    to.pin = from.pin;
    if (full) {
        to.ext = from.ext;
        to.xnum = from.xnum;
    }
}

// Fills the result's list: a's records, then b's unmatched ones.
void merge_list(std::vector<pla_signal>& to, const std::vector<pla_signal>* a,
                const std::vector<pla_signal>* b, const std::vector<int>& map, bool full) {
    std::size_t k = 0;
    if (a) {
        for (const auto& s : *a) copy_signal(to[k++], s, full);
    }
    if (b) {
        for (std::size_t j = 0; j < b->size(); ++j) {
            if (map[j] < 0) copy_signal(to[k++], (*b)[j], full);
        }
    }
}

std::optional<std::string> merged_word(const std::optional<std::string>& a,
                                       const std::optional<std::string>& b) {
    if (!a || a->empty()) return std::nullopt;
    if (!b || b->empty() || *b == *a) return a;
    return std::nullopt;
}

char phase_of(const pla& p, std::size_t k) {
    if (!p.phase || k >= p.phase->size()) return '1';
    return (*p.phase)[k];
}

// The records alone, checked as the whole file is.
void write_comments(const record_out& f, pla& p) {
    check_shape(p);
    check_records(p);
    check_record_names(p);
    write_records(f, p);
}

}  // namespace

void pla_write_comments(std::FILE* stream, pla& p) { write_comments(stream, p); }

void pla_write_plain_comments(std::FILE* stream, pla& p) {
    write_comments(record_out(stream, true), p);
}

void pla_write(std::FILE* stream, pla& p) {
    check_shape(p);
    check_records(p);
    check_cover(p);
    check_record_names(p);
    check_cover_shape(p);
    crypt_write_header(stream, 0);
    write_records(stream, p);
    crypt_printf(stream, ".i %d \n.o %d \n", p.inputs, p.outputs);
    static const char* const type_lines[] = {".type f\n", ".type fd\n", ".type fr\n",
                                             ".type fdr\n"};
    if (p.type >= pla_type_f && p.type <= pla_type_fdr)
        crypt_printf(stream, "%s", type_lines[p.type]);
    if (p.in_signals) write_signal_line(stream, ".ilb", *p.in_signals, false);
    if (p.out_signals) write_signal_line(stream, ".ob", *p.out_signals, true);
    if (p.phase) crypt_printf(stream, ".phase %s\n", p.phase->c_str());
    // The phase the covers stand in (a minimiser's result), so that no
    // output's complement is read back as the output.
    if (p.hash_phase) crypt_printf(stream, "#.phase %s\n", p.hash_phase->c_str());
    crypt_printf(stream, ".p %d\n", p.terms);
    bool zeros_as_tilde = p.type == pla_type_f || p.type == pla_type_fd;
    for (int t = 0; t < p.terms; ++t) {
        const std::string& in_row = p.in_plane[static_cast<std::size_t>(t)];
        std::string out_row = p.out_plane[static_cast<std::size_t>(t)];
        if (zeros_as_tilde) {
            for (char& c : out_row) {
                if (c == '~') c = '0';
            }
        }
        crypt_printf(stream, "%s %s\n", in_row.c_str(), out_row.c_str());
    }
    crypt_printf(stream, ".e\n");
}

pla_handle merge_PLA(const pla* first, const pla* second) {
    if (first == nullptr || second == nullptr)
        msg_report(msg_internal, 81, "NULL inputs to merge_PLA\n");
    const pla& a = *first;
    const pla& b = *second;
    msg_putc('.');

    // Columns without names get names first, so that every column of the
    // result has one and b's new columns land after a's.
    const auto a_ins = named_columns(a.in_signals, a.inputs, false);
    const auto b_ins = named_columns(b.in_signals, b.inputs, false);
    const auto a_outs = named_columns(a.out_signals, a.outputs, true);
    const auto b_outs = named_columns(b.out_signals, b.outputs, true);
    auto in_map =
        map_signals(&a_ins, &b_ins, b.inputs, [](const pla_signal& x, const pla_signal& y) {
            return x.ext == y.ext && x.name == y.name;
        });
    auto out_map =
        map_signals(&a_outs, &b_outs, b.outputs, [](const pla_signal& x, const pla_signal& y) {
            return x.ext == y.ext && x.xnum == y.xnum && x.name == y.name;
        });
    auto by_name = [](const pla_signal& x, const pla_signal& y) { return x.name == y.name; };
    auto pin_map = map_signals(&a.pin_signals, &b.pin_signals, b.pins, by_name);
    auto node_map = map_signals(&a.node_signals, &b.node_signals, b.nodes, by_name);

    pla_handle r =
        pla_new(a.inputs + unmatched(in_map), a.outputs + unmatched(out_map),
                a.pins + unmatched(pin_map), a.nodes + unmatched(node_map), a.terms + b.terms);
    r->device = merged_word(a.device, b.device);
    r->jedecfile = merged_word(a.jedecfile, b.jedecfile);
    r->fusefile = merged_word(a.fusefile, b.fusefile);
    r->vectorfile = merged_word(a.vectorfile, b.vectorfile);
    r->module = merged_word(a.module, b.module);
    r->auxpla = merged_word(a.auxpla, b.auxpla);
    r->onehotpla = merged_word(a.onehotpla, b.onehotpla);
    r->state = merged_word(a.state, b.state);
    r->title = a.title;
    r->property = a.property;
    r->date = a.date;
    r->type = a.type;
    msg_putc('.');

    merge_list(*r->in_signals, &a_ins, &b_ins, in_map, true);
    merge_list(*r->out_signals, &a_outs, &b_outs, out_map, true);
    std::string& phase = *r->phase;
    for (int k = 0; k < a.outputs; ++k)
        phase[static_cast<std::size_t>(k)] = phase_of(a, static_cast<std::size_t>(k));
    auto out_cols = result_columns(out_map, a.outputs);
    for (std::size_t j = 0; j < out_map.size(); ++j) {
        if (out_map[j] < 0) phase[static_cast<std::size_t>(out_cols[j])] = phase_of(b, j);
    }
    merge_list(r->pin_signals, &a.pin_signals, &b.pin_signals, pin_map, false);
    merge_list(r->node_signals, &a.node_signals, &b.node_signals, node_map, false);
    msg_putc('.');

    for (int t = 0; t < a.terms; ++t) {
        auto row = static_cast<std::size_t>(t);
        r->in_plane[row].replace(0, a.in_plane[row].size(), a.in_plane[row]);
        r->out_plane[row].replace(0, a.out_plane[row].size(), a.out_plane[row]);
    }
    msg_putc('.');

    auto in_cols = result_columns(in_map, a.inputs);
    for (int t = 0; t < b.terms; ++t) {
        const std::string& in_b = b.in_plane[static_cast<std::size_t>(t)];
        const std::string& out_b = b.out_plane[static_cast<std::size_t>(t)];
        std::string& in_r = r->in_plane[static_cast<std::size_t>(a.terms + t)];
        std::string& out_r = r->out_plane[static_cast<std::size_t>(a.terms + t)];
        for (std::size_t k = 0; k < in_cols.size() && k < in_b.size(); ++k)
            in_r[static_cast<std::size_t>(in_cols[k])] = in_b[k];
        for (std::size_t k = 0; k < out_cols.size() && k < out_b.size(); ++k)
            out_r[static_cast<std::size_t>(out_cols[k])] = out_b[k];
    }
    msg_putc('.');
    pla_count_literals(*r);
    return r;
}

namespace {

// Keeps the terms marked, in order; the rows left free at the end become
// empty rows, as deleting the other terms one by one leaves them.
void keep_terms(pla& p, const std::vector<char>& keep) {
    std::size_t n = 0;
    const auto terms = static_cast<std::size_t>(p.terms);
    for (std::size_t t = 0; t < terms; ++t) {
        if (keep[t] == 0) continue;
        if (n != t) {
            p.in_plane[n] = std::move(p.in_plane[t]);
            p.out_plane[n] = std::move(p.out_plane[t]);
        }
        ++n;
    }
    for (std::size_t r = n; r < terms; ++r) {
        p.in_plane[r].assign(static_cast<std::size_t>(p.inputs), '-');
        p.out_plane[r].assign(static_cast<std::size_t>(p.outputs), '~');
    }
    p.terms = static_cast<int>(n);
}

}  // namespace

void pla_join_terms(pla& p) {
    // Each term joins the first term of its input part: its marks other
    // than '~' overwrite that term's, and it goes.
    const auto terms = static_cast<std::size_t>(p.terms);
    std::unordered_map<std::string_view, std::size_t> first_of;
    first_of.reserve(terms);
    std::vector<char> keep(terms, 1);
    for (std::size_t t = 0; t < terms; ++t) {
        auto [at, fresh] = first_of.emplace(p.in_plane[t], t);
        if (fresh) continue;
        std::string& out_i = p.out_plane[at->second];
        const std::string& out_j = p.out_plane[t];
        for (std::size_t k = 0; k < out_j.size() && k < out_i.size(); ++k) {
            if (out_j[k] != '~') out_i[k] = out_j[k];
        }
        keep[t] = 0;
    }
    if (std::find(keep.begin(), keep.end(), 0) != keep.end()) keep_terms(p, keep);
}

void pla_drop_empty_terms(pla& p) {
    const auto terms = static_cast<std::size_t>(p.terms);
    std::vector<char> keep(terms, 1);
    bool any = false;
    for (std::size_t t = 0; t < terms; ++t) {
        if (is_empty_term(p.out_plane[t])) {
            keep[t] = 0;
            any = true;
        }
    }
    if (any) keep_terms(p, keep);
}

void pla_count_literals(pla& p) {
    if (p.in_signals) {
        for (auto& s : *p.in_signals) s.usage = 0;
    }
    if (p.out_signals) {
        for (auto& s : *p.out_signals) s.usage = s.usage_zero = 0;
    }
    if (p.in_signals) {
        for (std::size_t k = 0; k < p.in_signals->size(); ++k) {
            for (int t = 0; t < p.terms; ++t) {
                const std::string& row = p.in_plane[static_cast<std::size_t>(t)];
                if (k < row.size() && (row[k] == '1' || row[k] == '0')) ++(*p.in_signals)[k].usage;
            }
        }
    }
    msg_putc('.');
    if (p.out_signals) {
        for (std::size_t k = 0; k < p.out_signals->size(); ++k) {
            for (int t = 0; t < p.terms; ++t) {
                const std::string& row = p.out_plane[static_cast<std::size_t>(t)];
                char c = k < row.size() ? row[k] : '~';
                if (c == '1' || c == '4') ++(*p.out_signals)[k].usage;
                else if (c == '0') ++(*p.out_signals)[k].usage_zero;
            }
        }
    }
}

void pla_apply_phase(pla& p) {
    if (!p.hash_phase) return;
    const bool negative = p.hash_phase->find('0') != std::string::npos;
    // A PLA without ".ob" gets the names the merge gives unnamed columns,
    // so that its outputs can carry their polarities.
    if (negative && !p.out_signals && p.outputs > 0) {
        p.out_signals.emplace(static_cast<std::size_t>(p.outputs));
        for (int k = 0; k < p.outputs; ++k)
            (*p.out_signals)[static_cast<std::size_t>(k)].name = pla_column_name(true, k);
    }
    for (std::size_t k = 0; p.out_signals && k < p.out_signals->size() && k < p.hash_phase->size();
         ++k) {
        if ((*p.hash_phase)[k] != '0') continue;
        int& pol = (*p.out_signals)[k].polarity;
        pol = pol == pla_pol_minus ? pla_pol_none : pla_pol_minus;
    }
    // Applied: the covers now stand in the phase the polarities tell.
    p.hash_phase.reset();
}

std::string pla_column_name(bool output, int column) {
    return (output ? "out" : "in") + std::to_string(column);
}
