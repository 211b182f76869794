// simengine/simvec.cpp: the stored vector table, the vector-file reader and
// the letters of the current vector.
#include "simvec.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mem.h"
#include "msg.h"
#include "simmodel.h"

namespace {

constexpr const char* module_name = "simvec";

// Pin-use marks of one stored letter.
int pin_use_of(char c) {
    switch (c) {
    case '0':
    case '1': return 1;
    case 'H':
    case 'L':
    case 'Z': return 2;
    case 'C':
    case 'K':
    case 'U':
    case 'D': return 1 | 4;
    default: return 0;
    }
}

// What a vector letter applies: its level (0, 1, the -Z value or the -X
// value) and the clock and preload switches it sets. 'V' is stored as 'D'
// first.
enum : std::uint8_t { lv_zero, lv_one, lv_float, lv_unknown };
enum : std::uint8_t { sets_pulse = 1, sets_edge = 2, sets_preload = 4 };
struct letter_effect {
    std::uint8_t level = lv_unknown;
    std::uint8_t sets = 0;
};

constexpr std::array<letter_effect, 256> letter_effects = [] {
    std::array<letter_effect, 256> t{};
    t.fill({lv_unknown, 0});
    const auto set = [&](char c, std::uint8_t level, std::uint8_t sets) {
        t[static_cast<unsigned char>(c)] = {level, sets};
    };
    set('0', lv_zero, 0);
    set('L', lv_zero, 0);
    set('1', lv_one, 0);
    set('H', lv_one, 0);
    set('C', lv_zero, sets_pulse | sets_edge);
    set('K', lv_one, sets_pulse | sets_edge);
    set('U', lv_zero, sets_edge);
    set('D', lv_one, sets_edge);
    set('V', lv_one, sets_edge);
    set('F', lv_float, 0);
    set('Z', lv_float, 0);
    set('P', lv_zero, sets_preload);
    return t;
}();

// Applies every vector letter; returns the switches they set.
std::uint8_t apply_letters(sim_model& m) {
    sim_run_state& r = m.run;
    const char levels[4] = {'0', '1', m.options.float_value ? '1' : '0',
                            m.options.unknown_value ? '1' : '0'};
    std::uint8_t sets = 0;
    const auto n = static_cast<std::size_t>(m.signal_count);
    for (std::size_t i = 0; i < n; ++i) {
        char& letter = r.vec_letters[i];
        if (letter == 'V') letter = 'D';
        const letter_effect e = letter_effects[static_cast<unsigned char>(letter)];
        sets |= e.sets;
        r.applied[i] = levels[e.level];
    }
    return sets;
}

// A vector file's output part sets the level of a pin that its input part
// leaves without a letter, as the JEDEC file written from the vector holds
// it: H and L drive 1 and 0, Z and F the -Z value; other letters leave the
// -X value. So a vector reads the same from either source.
void apply_expected_letters(sim_model& m) {
    sim_run_state& r = m.run;
    for (std::size_t i = 0; i < static_cast<std::size_t>(m.signal_count); ++i) {
        if (r.vec_letters[i] != '.') continue;
        switch (r.exp_letters[i]) {
        case 'H': r.applied[i] = '1'; break;
        case 'L': r.applied[i] = '0'; break;
        case 'Z':
        case 'F': r.applied[i] = m.options.float_value ? '1' : '0'; break;
        default: break;
        }
    }
}

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character as a message shows it.
std::string shown_char(int c) {
    if (c == -1) return "the end of the file";
    char text[8];
    if (c >= 0x20 && c < 0x7f) {
        std::snprintf(text, sizeof text, "'%c'", c);
    } else {
        std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(c) & 0xFFu);
    }
    return text;
}

// One call of the vector-file reader: the current character is one read
// ahead; "take" skips white space, "read" does not.
class tmv_scan {
public:
    tmv_scan(sim_model& m, std::istream& in) : m_(m), r_(m.reader), in_(in) {}

    int start();
    int next_vector();

private:
    void read() {
        const int c = in_.rdbuf()->sbumpc();
        r_.c = c == std::char_traits<char>::eof() ? -1 : c;
        if (r_.c == '\n') ++r_.line;
    }
    void take() {
        do read();
        while (is_blank(r_.c));
    }
    void skip_blanks() {
        while (is_blank(r_.c)) read();
    }
    int read_decimal();
    void read_names(bool vector_section);
    void read_description();
    void close_section() {
        r_.in_section = 0;
        r_.columns.clear();
        r_.column_names.clear();
    }
    int column_signal(std::size_t k) const { return k < r_.columns.size() ? r_.columns[k] : 0; }
    void read_state_name(bool input_part);
    void add_trace_name(const std::string& name, int number);
    // Where the reader is, for a message: the vector and the file's line.
    [[nodiscard]] std::string where() const;
    void fail(int number, const char* what) const;
    void cut_short(const char* inside) const;
    void check_column(std::size_t k) const;
    char checked_letter() const;

    sim_model& m_;
    tmv_reader& r_;
    std::istream& in_;
    bool trace_names_ = false;  // this section's names go into the trace list
};

std::string tmv_scan::where() const {
    return "vector " + std::to_string(m_.run.vector_number) + ", '" + m_.vector_name + "' line " +
           std::to_string(r_.line);
}

// A malformed vector: the given text, what was found and where.
void tmv_scan::fail(int number, const char* what) const {
    msg_report(msg_fatal, number, "%s: %s found in %s\n", what, shown_char(r_.c).c_str(),
               where().c_str());
}

void tmv_scan::cut_short(const char* inside) const {
    msg_report(msg_fatal, 6044, "Vector file '%s' ends at line %d inside %s: it is cut short.\n",
               m_.vector_name.c_str(), r_.line, inside);
}

// A column that a vector gives a letter must name a signal: the letters of
// a vector file for another design would test nothing. (A column of state
// names, a state register's, names no signal.)
void tmv_scan::check_column(std::size_t k) const {
    // Letters beyond the columns of a section without "->" have no name.
    if (column_signal(k) >= 1 || k >= r_.column_names.size()) return;
    msg_report(msg_fatal, 6042, "Signal '%s' of the vector file matches no signal: %s\n",
               r_.column_names[k].c_str(), where().c_str());
}

// The current character as a letter of the vector table.
char tmv_scan::checked_letter() const {
    if (r_.c == -1) cut_short("a vector");
    if (!vec_is_letter(r_.c)) {
        msg_report(msg_fatal, 6043, "Illegal vector letter %s in %s\n", shown_char(r_.c).c_str(),
                   where().c_str());
    }
    return static_cast<char>(r_.c);
}

int tmv_scan::start() {
    r_.stream = &in_;
    r_.in_section = 0;
    r_.trace_seen = 0;
    r_.columns.clear();
    r_.line = 1;
    read();
    skip_blanks();
    while (r_.c == '#') {
        while (r_.c != '\n' && r_.c != -1) read();
        take();
    }
    return 1;
}

// Digits after a record letter; the current character ends up on the
// first character after them.
int tmv_scan::read_decimal() {
    take();
    long value = 0;
    while (r_.c >= '0' && r_.c <= '9') {
        if (value < 1000000) value = value * 10 + (r_.c - '0');
        read();
    }
    return static_cast<int>(value);
}

void tmv_scan::add_trace_name(const std::string& name, int number) {
    if (!trace_names_) return;
    if (number >= 1) {
        m_.run.trace.push_back(number);
        return;
    }
    if (!m_.one_hot.name.empty() && name == m_.one_hot.name) {
        for (int index : m_.one_hot.indexes) m_.run.trace.push_back(index + 1);
    }
}

// The names of a T or S record, from its count to the '$' that closes it.
void tmv_scan::read_names(bool vector_section) {
    trace_names_ = m_.run.default_signals != 0 && (!vector_section || !r_.trace_seen);
    if (trace_names_) m_.run.trace.clear();
    const char* record = vector_section ? "an S record" : "a T record";
    const int count = read_decimal();
    if (vector_section) {
        r_.columns.assign(static_cast<std::size_t>(count), 0);
        r_.column_names.assign(static_cast<std::size_t>(count), std::string());
    }
    if (count >= 1) {
        skip_blanks();
        if (r_.c == ';') take();
    } else {
        while (r_.c != '$' && r_.c != -1) read();
    }
    for (int k = 0; k < count; ++k) {
        if (r_.c == -1) cut_short(record);
        std::string name;
        while (!is_blank(r_.c) && r_.c != -1) {
            name += static_cast<char>(r_.c);
            read();
        }
        const int number = sim_find_signal(m_, name);
        if (vector_section) {
            r_.columns[static_cast<std::size_t>(k)] = number;
            r_.column_names[static_cast<std::size_t>(k)] = name;
        }
        add_trace_name(name, number);
        take();
        if (r_.c == '(') {
            while (r_.c != ')' && r_.c != -1) read();
            take();
        }
        if (r_.c == '-') {
            r_.input_count = k + 1;
            read();  // the '>'
            take();
            if (trace_names_) m_.run.trace.push_back(trace_gap);
        }
    }
    if (!vector_section) r_.trace_seen = 1;
    if (r_.c == -1) cut_short(record);
    take();  // past the '$' that closes the record
}

// A D record: its length, the opening quote and that many characters kept
// as they stand, blanks included; '*' stands for a blank.
void tmv_scan::read_description() {
    const int count = read_decimal();
    skip_blanks();
    std::string text;
    for (int k = 0; k < count; ++k) {
        read();
        if (r_.c == -1) cut_short("a D record");
        text += r_.c == '*' ? ' ' : static_cast<char>(r_.c);
    }
    r_.description = std::move(text);
    take();
}

void tmv_scan::read_state_name(bool input_part) {
    std::string name;
    read();
    while (r_.c != -1 && (std::isalnum(r_.c) || r_.c == '_')) {
        name += static_cast<char>(r_.c);
        read();
    }
    const int number = sim_find_signal(m_, name);
    if (!m_.is_signal(number)) return;
    sim_run_state& run = m_.run;
    std::string& letters = input_part ? run.vec_letters : run.exp_letters;
    for (int index : m_.one_hot.indexes) {
        if (index >= 0 && index < m_.signal_count) {
            letters[static_cast<std::size_t>(index)] = input_part ? '0' : 'L';
        }
    }
    letters[static_cast<std::size_t>(number - 1)] = input_part ? '1' : 'H';
}

int tmv_scan::next_vector() {
    // Records before the vectors; several T and D records may follow one
    // another, so none ends the vectors early.
    while (!r_.in_section && (r_.c == 'T' || r_.c == 'D')) {
        if (r_.c == 'T') {
            read_names(false);
        } else {
            read_description();
        }
    }
    if (!r_.in_section && r_.c == 'S') {
        read_names(true);
        if (!r_.description) r_.description = std::string();
        r_.in_section = 1;
    }
    if (r_.c == '$') {
        close_section();
        take();
        return 1;
    }
    if (r_.c == -1) {
        if (r_.in_section) cut_short("a section (no closing '$')");
        return 0;
    }
    // Whatever else follows the sections means the file is damaged: the
    // vectors after it would be lost.
    if (!r_.in_section) {
        msg_report(msg_fatal, 6045, "%s opens neither a section nor a vector: '%s' line %d\n",
                   shown_char(r_.c).c_str(), m_.vector_name.c_str(), r_.line);
    }

    sim_run_state& run = m_.run;
    const auto inputs = static_cast<std::size_t>(r_.input_count);
    for (std::size_t k = 0; k < inputs; ++k) {
        if (r_.c == '$') fail(6035, "Reading input part of test vector");
        const int number = column_signal(k);
        if (r_.c == '@') {
            read_state_name(true);
        } else {
            const char letter = vec_is_letter(r_.c) ? static_cast<char>(r_.c) : checked_letter();
            if (number < 1) check_column(k);
            if (m_.is_signal(number))
                run.vec_letters[static_cast<std::size_t>(number - 1)] = letter;
        }
        take();
    }
    if (r_.c == -1) cut_short("a vector");
    if (r_.c != '-') fail(6037, "Reading test vector '->'");
    take();
    take();
    for (std::size_t k = inputs; k < r_.columns.size(); ++k) {
        if (r_.c == '$') fail(6038, "Reading output part of test vector");
        const int number = column_signal(k);
        if (r_.c == '@') {
            read_state_name(false);
        } else {
            const char letter = vec_is_letter(r_.c) ? static_cast<char>(r_.c) : checked_letter();
            if (number < 1) check_column(k);
            const char c = letter == '1' ? 'H' : letter == '0' ? 'L' : letter;
            if (m_.is_signal(number)) run.exp_letters[static_cast<std::size_t>(number - 1)] = c;
        }
        take();
    }
    if (r_.c == -1) cut_short("a vector");
    if (r_.c != ';') fail(6039, "Reading test vector ';'");
    take();
    if (r_.c == '$') {
        close_section();
        take();
    }
    return 1;
}

std::string_view without_bang(std::string_view name) {
    if (!name.empty() && name.front() == '!') name.remove_prefix(1);
    return name;
}

}  // namespace

void vec_table_start(vec_table& t, int pin_count) {
    t = vec_table{};
    t.pin_count = pin_count;
    t.pin_use.assign(static_cast<std::size_t>(pin_count > 0 ? pin_count : 0), 0);
}

void vec_table_set_slots(vec_table& t, int slots) { t.slot_count = slots; }

bool vec_table_store(vec_table& t, int number, std::string_view conditions) {
    if (t.pin_count <= 0 || conditions.size() != static_cast<std::size_t>(t.pin_count))
        return false;
    if (number < 0 || number >= t.slot_count) return false;
    if (t.rows == 0) t.pin_use.assign(static_cast<std::size_t>(t.pin_count), 0);
    if (number >= t.rows) {
        t.rows = number + 1;
        t.letters.resize(static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(t.pin_count),
                         0);
    }
    if (number > t.vector_count) t.vector_count = number;
    const std::size_t row =
        static_cast<std::size_t>(number) * static_cast<std::size_t>(t.pin_count);
    for (std::size_t k = 0; k < conditions.size(); ++k) {
        t.letters[row + k] = conditions[k];
        t.pin_use[k] |= pin_use_of(conditions[k]);
    }
    return true;
}

int vec_next(sim_model& m) {
    sim_run_state& r = m.run;
    ++r.vector_number;
    if (m.source == vec_source::table && r.vector_number > m.table.vector_count) return 0;
    r.clock_pulse = r.clock_edge = r.preload = 0;
    r.vec_letters.assign(static_cast<std::size_t>(m.signal_count), '.');
    r.exp_letters.assign(static_cast<std::size_t>(m.signal_count), '.');
    if (m.source == vec_source::file) {
        SUITE_CHECK(m.reader.stream != nullptr, module_name);
        if (tmv_read(m, *m.reader.stream, 0) == 0) return 0;
        ++r.vector_count;
    } else {
        const vec_table& t = m.table;
        const std::size_t row =
            static_cast<std::size_t>(r.vector_number) * static_cast<std::size_t>(t.pin_count);
        for (int n = 1; n <= t.pin_count && n <= m.signal_count; ++n) {
            const char c = t.letters[row + static_cast<std::size_t>(n - 1)];
            r.vec_letters[static_cast<std::size_t>(n - 1)] = c;
            if (m.pin(n).kind != 0) r.exp_letters[static_cast<std::size_t>(n - 1)] = c;
        }
    }
    const std::uint8_t sets = apply_letters(m);
    if (sets & sets_pulse) r.clock_pulse = 1;
    if (sets & sets_edge) r.clock_edge = 1;
    if (sets & sets_preload) r.preload = 1;
    if (m.source == vec_source::file) apply_expected_letters(m);
    return 1;
}

void vec_clock_edge(sim_model& m) {
    sim_run_state& r = m.run;
    for (std::size_t i = 0; i < r.vec_letters.size(); ++i) {
        const char c = r.vec_letters[i];
        if (c == 'C' || c == 'U') r.applied[i] = '1';
        if (c == 'K' || c == 'D') r.applied[i] = '0';
    }
}

void vec_clock_return(sim_model& m) {
    sim_run_state& r = m.run;
    for (std::size_t i = 0; i < r.vec_letters.size(); ++i) {
        const char c = r.vec_letters[i];
        if (c == 'C') r.applied[i] = '0';
        if (c == 'K') r.applied[i] = '1';
    }
}

bool vec_is_letter(int c) {
    static constexpr auto table = [] {
        std::array<bool, 0x80> t{};
        for (const char letter : std::string_view("01LHCKUDVFZPXN.B23456789"))
            t[static_cast<std::size_t>(letter)] = true;
        return t;
    }();
    return c > 0 && c < 0x80 && table[static_cast<std::size_t>(c)];
}

int tmv_read(sim_model& m, std::istream& in, int start) {
    tmv_scan scan(m, in);
    return start ? scan.start() : scan.next_vector();
}

int sim_find_signal(const sim_model& m, std::string_view name) {
    name = without_bang(name);
    if (name.empty()) return 0;
    for (int n = 1; n <= m.signal_count; ++n) {
        if (without_bang(m.signal_names[static_cast<std::size_t>(n)]) == name) return n;
    }
    for (int n = 1; n <= m.device_pin_count; ++n) {
        if (without_bang(m.device_pin_names[static_cast<std::size_t>(n)]) == name) return n;
    }
    return 0;
}
