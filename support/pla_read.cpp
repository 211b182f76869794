// support/pla_read.cpp: reading PLA files into the PLA record.
//
// The reader walks the descrambled text one character at a time and
// dispatches on the first character of each line: '#' lines carry the "#$"
// records and "#.phase", '.' lines the sizes, names and type, and lines
// starting with '0', '1', '-' or '2' are terms. Words are read with the
// scrambler's field reader; a failed read is a Fatal Error that ends the
// program.
//
// Counts come from the file, so they are checked before anything is sized
// by them: a count that is negative or larger than any PLA the suite
// handles gets the read error of that count, and a declared ".p" whose
// planes would be larger than the largest default planes gets the ".p"
// read error. Nothing is ever stored outside the planes.
//
// A file is complete only when it holds its end line (".e", or ".end" as
// the minimiser writes it for covers with don't-care or off-set terms), its
// terms are as many as ".p" declares and no term is cut short. Lines after
// the end line are still read, as they always were. A cut, empty,
// unreadable or foreign file is a Fatal Error naming the file and the line,
// so no caller ever works on part of a cover.
#include "pla.h"

#include <cctype>

#include "crypt.h"
#include "msg.h"

namespace {

// Largest count read from a file: the 16-bit range of the record's counts.
constexpr int count_max = 32767;
// Largest ".p": term rows are not held to the 16-bit range (a full table
// of a 64K-word PROM has 65,536 terms, a compiled truth table can have more).
constexpr int rows_max = (1 << 24) - 1;
// Largest planes a declared ".p" may ask for before a term is read: 64M
// characters, far beyond any real cover.
constexpr long long plane_chars_max = 1LL << 26;

constexpr std::size_t title_max = 500;
constexpr std::size_t property_max = 16000;
constexpr std::size_t tool_max = 20;
constexpr std::size_t date_max = 26;

struct reader {
    std::FILE* in;
    std::string_view name;
    pla& p;
    bool comments_only;
    int last = 0;  // the last character taken with next()
    bool planes_ready = false;
    bool ended = false;                   // an end line was read
    std::optional<int> declared_terms{};  // the first ".p"
    int declared_line = 0;                // and its line

    int next() {
        last = crypt_getc(in);
        return last;
    }

    // The line being read, counted from 1 after the header.
    [[nodiscard]] int line() const { return crypt_current().lines_read + 1; }

    // Reads the rest of the current line unless the last character ended it.
    void skip_line() {
        while (last != EOF && last != '\n') next();
    }

    bool word(const char* format, std::string& w) { return crypt_get_int_str(in, format, w) == 1; }

    // A count: fatal `number`/`text` when missing, negative or above `max`.
    int count(int number, const char* text, int max = count_max) {
        int n = 0;
        if (crypt_get_int_str(in, "%d", n) != 1 || n < 0 || n > max) {
            msg_report(msg_fatal, number, "%s", text);
        }
        return n;
    }

    void run();
    void finish(bool any_text);
    void hash_line();
    void record();
    void line_text(std::optional<std::string>& text, std::size_t max, bool accumulate, bool title);
    void signals(std::vector<pla_signal>& list, int n, const char* format, int number,
                 const char* text);
    void dot_line();
    void phase(std::optional<std::string>& target, int warning, const char* warning_text);
    void skip_term_blanks();
    void term_line();
};

void reader::run() {
    crypt_read_header(in, 0);
    // A byte the scrambler cannot carry means the file is no PLA file; it
    // is named with its place before the scrambler's own report.
    crypt_on_bad_input([this](int byte) {
        msg_report(msg_fatal, 87, "PLA file '%.*s' line %d: byte 0x%02x cannot be in a PLA file\n",
                   static_cast<int>(name.size()), name.data(), line(), byte);
    });
    struct handler_reset {
        ~handler_reset() { crypt_on_bad_input(nullptr); }
    } reset;
    bool any_text = false;
    for (;;) {
        int c = next();
        if (c == EOF || c == '\0') break;
        any_text = true;
        switch (c) {
        case '#': hash_line(); break;
        case '.': dot_line(); break;
        case '0':
        case '1':
        case '-':
        case '2':
            if (comments_only) skip_line();
            else term_line();
            break;
        default: break;
        }
    }
    finish(any_text);
}

void reader::finish(bool any_text) {
    const int n = static_cast<int>(name.size());
    const char* shown = name.data();
    if (std::ferror(in)) msg_report(msg_fatal, 88, "PLA file '%.*s' cannot be read\n", n, shown);
    if (!any_text) msg_report(msg_fatal, 83, "PLA file '%.*s' is empty\n", n, shown);
    if (!ended) {
        msg_report(msg_fatal, 84, "PLA file '%.*s' ends at line %d without its end line '.e'\n", n,
                   shown, line());
    }
    if (declared_terms && *declared_terms != p.terms) {
        msg_report(msg_fatal, 85, "PLA file '%.*s' line %d: .p declares %d terms, %d were found\n",
                   n, shown, declared_line, *declared_terms, p.terms);
    }
}

void reader::hash_line() {
    int c = next();
    if (c == '$') {
        record();
    } else if (c == '.') {
        std::string keyword;
        if (!word("%20s", keyword)) msg_report(msg_fatal, 53, "Error reading comment\n");
        // "#.phase" before ".o" is ignored.
        if (keyword == "phase" && p.outputs != 0)
            phase(p.hash_phase, 74, "Extra #.phase ignored\n");
    }
    skip_line();
}

void reader::signals(std::vector<pla_signal>& list, int n, const char* format, int number,
                     const char* text) {
    list.assign(static_cast<std::size_t>(n), pla_signal{});
    std::string token;
    for (auto& sig : list) {
        if (!word(format, token)) msg_report(msg_fatal, number, "%s", text);
        sig.usage = 0;
        sig.usage_zero = 0;
        pla_parse_signal(token, sig);
    }
}

// A line text after its keyword: the separator is dropped, the rest of the
// line kept (within `max` characters in all) and ended by a newline. A
// record line that ends right after its keyword clears TITLE and leaves the
// other texts as they were.
void reader::line_text(std::optional<std::string>& text, std::size_t max, bool accumulate,
                       bool title) {
    int sep = next();
    if (sep == '\n') {
        if (title) text.reset();
        return;
    }
    std::string line;
    std::size_t used = accumulate && text ? text->size() : 0;
    if (sep != EOF) {
        while (next() != EOF && last != '\n') {
            if (used + line.size() < max) line.push_back(static_cast<char>(last));
        }
    }
    // A text already full takes no more lines.
    if (used >= max) return;
    line.push_back('\n');
    if (accumulate && text) *text += line;
    else text = std::move(line);
}

void reader::record() {
    std::string keyword;
    if (!word("%20s", keyword)) msg_report(msg_fatal, 51, "Error reading comment\n");
    if (keyword == "PINS") {
        p.pins = count(65, "Error reading number of pin names\n");
        signals(p.pin_signals, p.pins, "%180s", 66, "Error reading input names in #$ PINS.\n");
    } else if (keyword == "NODES") {
        p.nodes = count(67, "Error reading number of node names\n");
        signals(p.node_signals, p.nodes, "%180s", 68, "Error reading input names in #$ NODES.\n");
    } else if (keyword == "FLIPFLOPS") {
        p.flipflops = count(67, "Error reading number of flipflop names\n");
        p.ff_signals.emplace();
        signals(*p.ff_signals, p.flipflops, "%300s", 68,
                "Error reading input names in #$ FLIPFLOPS.\n");
    } else if (keyword == "STATEBITS") {
        int n = count(67, "Error reading number of statebits names\n");
        pla_statebits group;
        group.names.resize(static_cast<std::size_t>(n));
        for (auto& name : group.names) {
            if (!word("%40s", name))
                msg_report(msg_fatal, 68, "Error reading input names in #$ STATEBITS.\n");
        }
        p.statebits.push_back(std::move(group));
    } else if (keyword == "TITLE") {
        line_text(p.title, title_max, true, true);
    } else if (keyword == "PROPERTY") {
        line_text(p.property, property_max, true, false);
    } else if (keyword == "TOOL") {
        line_text(p.tool, tool_max, false, false);
    } else if (keyword == "DATE") {
        line_text(p.date, date_max, false, false);
    } else {
        std::string value;
        if (!word("%180s", value))
            msg_report(msg_fatal, 52, "Error reading #$ '%s' comment\n", keyword.c_str());
        std::optional<std::string>* target = nullptr;
        if (keyword == "DEVICE") target = &p.device;
        else if (keyword == "JEDECFILE") target = &p.jedecfile;
        else if (keyword == "FUSEFILE") target = &p.fusefile;
        else if (keyword == "VECTORFILE") target = &p.vectorfile;
        else if (keyword == "MODULE") target = &p.module;
        else if (keyword == "AUXPLA") target = &p.auxpla;
        else if (keyword == "ONEHOTPLA") target = &p.onehotpla;
        else if (keyword == "STATE") target = &p.state;
        if (target != nullptr) *target = std::move(value);
    }
}

void reader::dot_line() {
    std::string keyword;
    if (!word("%20s", keyword)) msg_report(msg_fatal, 54, "Error reading dot comment\n");
    if (keyword == "e" || keyword == "end") ended = true;
    if (comments_only) {
        skip_line();
        return;
    }
    if (keyword == "i") {
        if (p.inputs != 0) msg_report(msg_warning, 55, "Extra .i ignored\n");
        else p.inputs = count(56, "Error reading number in .i\n");
    } else if (keyword == "o") {
        if (p.outputs != 0) msg_report(msg_warning, 57, "Extra .o ignored\n");
        else p.outputs = count(58, "Error reading number in .o\n");
    } else if (keyword == "p") {
        // A .p after the first term finds the planes made: it is extra.
        if (declared_terms || planes_ready) {
            msg_report(msg_warning, 59, "Extra .p ignored\n");
        } else {
            declared_line = line();
            p.rows = count(60, "Error reading number in .p\n", rows_max);
            declared_terms = p.rows;
        }
    } else if (keyword == "type") {
        p.type = pla_type_f;
        std::string value;
        if (!word("%5s", value)) msg_report(msg_fatal, 61, "Error reading type in .type\n");
        if (value == "f") p.type = pla_type_f;
        else if (value == "fd") p.type = pla_type_fd;
        else if (value == "fr") p.type = pla_type_fr;
        else if (value == "fdr") p.type = pla_type_fdr;
        else msg_report(msg_fatal, 62, "Unsupported value '%s' in .type", value.c_str());
    } else if (keyword == "ilb") {
        if (p.inputs != 0) {
            p.in_signals.emplace();
            signals(*p.in_signals, p.inputs, "%180s", 64, "Error reading input names in .ilb\n");
        }
    } else if (keyword == "ob") {
        if (p.outputs != 0) {
            p.out_signals.emplace();
            signals(*p.out_signals, p.outputs, "%180s", 63, "Error reading output names in .ob\n");
        }
    } else if (keyword == "phase") {
        phase(p.phase, 75, "Extra .phase ignored\n");
    }
    skip_line();
}

void reader::phase(std::optional<std::string>& target, int warning, const char* warning_text) {
    next();
    if (p.outputs == 0) {
        msg_report(msg_fatal, 73, "no outputs found in PLA. (.o must be declared before .phase)\n");
    }
    if (target) {
        msg_report(msg_warning, warning, "%s", warning_text);
        skip_line();
        return;
    }
    std::string chars;
    for (int k = 0; k < p.outputs; ++k) {
        skip_term_blanks();
        // A phase cut short by the end of the file keeps the rest.
        chars.push_back(last == EOF ? '1' : static_cast<char>(last));
        if (last != EOF) next();
    }
    target = std::move(chars);
}

void reader::skip_term_blanks() {
    while (last == ' ' || last == '|' || last == '\t' || last == '\n') {
        if (last == '\n') msg_report(msg_warning, 77, "product term spans more than one line\n");
        next();
    }
}

// A term line; `last` is its first character. The columns are read even
// when the file gave no names for them (usage is then not counted).
void reader::term_line() {
    if (!planes_ready) {
        if (static_cast<long long>(p.rows) * (p.inputs + p.outputs) > plane_chars_max) {
            msg_report(msg_fatal, 60, "Error reading number in .p\n");
        }
        pla_prepare_planes(p);
        planes_ready = true;
        if (!p.phase) p.phase = std::string(static_cast<std::size_t>(p.outputs), '1');
    }
    if (p.terms >= p.rows) msg_report(msg_fatal, 76, "Number of terms greater than .p\n");
    auto row = static_cast<std::size_t>(p.terms);
    std::string& in_row = p.in_plane[row];
    std::string& out_row = p.out_plane[row];
    auto* ins = p.in_signals ? &*p.in_signals : nullptr;
    auto* outs = p.out_signals ? &*p.out_signals : nullptr;

    const int term_line = line();
    auto cut_short = [&] {
        msg_report(msg_fatal, 86, "PLA file '%.*s' line %d: the term is cut short\n",
                   static_cast<int>(name.size()), name.data(), term_line);
    };
    for (std::size_t k = 0; k < in_row.size(); ++k) {
        if (last == EOF || last == '\n' || last == '\0') cut_short();
        if (last == '0' || last == '1') {
            in_row[k] = static_cast<char>(last);
            if (ins) ++(*ins)[k].usage;
        } else {
            in_row[k] = '-';
        }
        next();
    }
    skip_term_blanks();
    bool keeps_zero = p.type == pla_type_fr || p.type == pla_type_fdr;
    for (std::size_t k = 0; k < out_row.size(); ++k) {
        skip_term_blanks();
        if (last == EOF || last == '\0') cut_short();
        int c = last;
        next();
        if (c == '1' || c == '4') {
            out_row[k] = '1';
            if (outs) ++(*outs)[k].usage;
        } else if (c == '0') {
            out_row[k] = keeps_zero ? '0' : '~';
            if (keeps_zero && outs) ++(*outs)[k].usage_zero;
        } else if (c == '-' || c == '2') {
            out_row[k] = '-';
        } else {
            out_row[k] = '~';
        }
    }
    ++p.terms;
}

pla_handle read_with(std::FILE* stream, std::string_view name, bool comments_only) {
    pla_handle p(new pla);
    reader r{stream, name, *p, comments_only};
    r.run();
    return p;
}

bool ends_token(char c, bool dot_ends) {
    return c == '\0' || c == ':' || c == '+' || c == '-' || (dot_ends && c == '.');
}

// The extension code chosen by the letters at `s` (already upper case).
int extension_code(const std::string& s, std::size_t i, pla_signal& sig) {
    auto at = [&](std::size_t k) { return i + k < s.size() ? s[i + k] : '\0'; };
    switch (at(0)) {
    case 'A':
        if (at(1) == 'S') return pla_ext_async;
        if (at(1) == 'R') return pla_ext_ar;
        if (at(1) == 'P') return pla_ext_ap;
        return pla_ext_none;
    case 'B': return pla_ext_blif;
    case 'C':
        if (at(1) == 'E') return pla_ext_ce;
        if (at(1) == 'P') return pla_ext_cp;
        return pla_ext_c;
    case 'D': return pla_ext_d;
    case 'E': return pla_ext_oe;
    case 'F':
        if (at(1) == 'C') return pla_ext_fc;
        if (at(1) == 'B') return pla_ext_fb;
        return pla_ext_none;
    case 'J': return pla_ext_j;
    case 'K': return pla_ext_k;
    case 'L':
        if (at(1) == 'E') return pla_ext_le;
        if (at(1) == 'H') return pla_ext_lh;
        return pla_ext_ld;
    case 'O': return pla_ext_oe;
    case 'P':
        if (at(1) == 'I') return pla_ext_pin;
        return pla_ext_pr;
    case 'Q': return pla_ext_q;
    case 'R':
        if (at(1) == 'E' && at(2) == 'G') return pla_ext_reg;
        if (at(1) == 'E') return pla_ext_re;
        return pla_ext_r;
    case 'S':
        if (at(1) == 'R') return pla_ext_sr;
        if (at(1) == 'P') return pla_ext_sp;
        if (at(1) == 'T') return pla_ext_state;
        if (at(1) == 'Y') return pla_ext_sync;
        return pla_ext_s;
    case 'T': return pla_ext_t;
    case 'X':
        if (at(1) == '1') sig.xnum = 1;
        else if (at(1) == '2') sig.xnum = 2;
        return pla_ext_none;
    default: return pla_ext_none;
    }
}

}  // namespace

pla_handle pla_read(std::FILE* stream, std::string_view name) {
    return read_with(stream, name, false);
}

pla_handle pla_read_comments(std::FILE* stream, std::string_view name) {
    return read_with(stream, name, true);
}

void pla_parse_signal(std::string& token, pla_signal& sig) {
    sig.ext = pla_ext_none;
    sig.xnum = 0;
    sig.polarity = pla_pol_none;
    sig.pin = 0;
    std::size_t i = 0;
    if (!token.empty() && token[0] == '!') {
        msg_report(msg_warning, 70, "'!' ignored in %s\n", token.c_str());
        i = 1;
    }
    std::size_t end = i;
    while (end < token.size() && !ends_token(token[end], true)) ++end;
    sig.name = token.substr(i, end - i);
    if (sig.name.size() > pla_name_max) {
        sig.name.resize(pla_name_max);
        msg_report(msg_warning, 71, "Signal '%s'\nwas truncated at %d characters\n",
                   sig.name.c_str(), static_cast<int>(pla_name_max));
    }
    for (std::size_t k = end; k < token.size(); ++k) {
        token[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(token[k])));
    }
    i = end;
    auto at = [&](std::size_t k) { return k < token.size() ? token[k] : '\0'; };
    if (at(i) == '.') {
        ++i;
        sig.ext = extension_code(token, i, sig);
        while (!ends_token(at(i), true)) ++i;
        if (at(i) == '.') {
            ++i;
            if (at(i) == 'X' && at(i + 1) == '1') sig.xnum = 1;
            else if (at(i) == 'X' && at(i + 1) == '2') sig.xnum = 2;
            while (!ends_token(at(i), false)) ++i;
        }
    }
    if (at(i) == '-') {
        sig.polarity = pla_pol_minus;
        ++i;
    }
    if (at(i) == '+') {
        sig.polarity = pla_pol_plus;
        ++i;
    }
    if (at(i) != ':') return;
    ++i;
    if (std::isdigit(static_cast<unsigned char>(at(i)))) {
        long pin = 0;
        for (; std::isdigit(static_cast<unsigned char>(at(i))); ++i) {
            pin = pin * 10 + (at(i) - '0');
            if (pin > count_max) msg_report(msg_fatal, 72, "Error reading pin number\n");
        }
        sig.pin = static_cast<int>(pin);
        return;
    }
    std::string_view rest(token.c_str() + i, token.size() - i);
    for (int t = pla_reg_com; t <= pla_reg_g; ++t) {
        if (rest == pla_regtype_word(t)) sig.regtype = t;
    }
}
