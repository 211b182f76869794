// burnrun/ngetjed.cpp: the JEDEC file reader: fields, fuses, checksum,
// vectors and names.
#include "ngetjed.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "mem.h"
#include "msg.h"
#include "simmodel.h"
#include "simvec.h"

namespace {

// Reads a JEDEC fuse file in two stages that share one jedec_reader: jedec_read_header takes the
// first field and the device name from it, and jedec_read later goes on from the same stream
// position into the model. A jedec_scan holds one character of lookahead in the reader;
// read_fields picks a handler by that character, and the handlers fill the fuse store, the vector
// table and the signal and pin names. The model's fuse, pin and signal counts must be set before
// jedec_read, because the fields are checked against them and the tables are sized from them. Some
// mismatches only mark the run as failed and reading goes on; others are reported as fatal.
constexpr const char* module_name = "ngetjed";

// Limits of the reader, each as the file format has it.
constexpr std::size_t header_keep = 398;  // characters of the first field kept
constexpr std::size_t note_keep = 500;    // characters of an N field word
constexpr int vector_conditions = 88;     // test conditions a V field holds at least
constexpr std::string_view device_key = "JEDEC file for: ";

constexpr int stx = 0x02;
constexpr int etx = 0x03;

// '\v' is not white space here, although is_binary lets it pass in the header; inside an L or K
// field it is reported as an illegal fuse state.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_alnum(int c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A byte no text file holds: a control character other than white space,
// STX and ETX (NUL bytes are skipped before this is asked).
bool is_binary(int c) {
    return (c < 0x20 && !is_space(c) && c != '\v' && c != stx && c != etx) || c == 0x7f;
}

// One pass over the file with the reader's helpers; the model is the
// destination of jedec_read's fields.
class jedec_scan {
public:
    // `m` may be null while only the header is read. That path calls line_message with false
    // alone, and so never touches the model.
    jedec_scan(jedec_reader& r, sim_model* m) : r_(r), m_(m) {}

    // The next character: NUL bytes are skipped, a CR before LF is the
    // text-mode line end, '\n' counts a line. Every byte up to ETX counts
    // in the transmission sum, the skipped ones too; STX starts it afresh.
    void next() {
        for (;;) {
            int c = r_.in->get();
            if (c == std::char_traits<char>::eof()) {
                r_.c = -1;
                return;
            }
            // The reset comes before the addition, so that STX itself is part of the sum, and ETX
            // is added before summing stops. The bytes STX, 'A', ETX give 0x02 + 0x41 + 0x03 =
            // 0x46.
            if (c == stx && r_.summing) r_.sum = 0;
            if (r_.summing) r_.sum = static_cast<std::uint16_t>(r_.sum + c);
            if (c == etx) r_.summing = false;
            if (c == 0) continue;
            // The CR is already in the sum but is not handed on, so a CR LF pair counts as one
            // line. A CR without LF comes through as white space.
            if (c == '\r' && r_.in->peek() == '\n') continue;
            if (c == '\n') ++r_.line;
            r_.c = c;
            return;
        }
    }
    // Inside a field: neither its '*' nor the end of the file or of the
    // transmission.
    [[nodiscard]] bool in_field() const { return r_.c != '*' && r_.c != -1 && r_.c != etx; }
    void skip_white() {
        while (is_space(r_.c)) next();
    }
    void skip_field() {
        while (in_field()) next();
        end_field();
    }
    // Leaves the reader on the first character of the next field, or on ETX or -1. read_fields
    // switches on that character without skipping white space itself, so a field handler has to
    // finish here, directly or through skip_field.
    void end_field() {
        skip_white();
        if (r_.c == -1 || r_.c == etx) {
            line_message(false);
            msg_report(msg_fatal, 6122, "The file ends inside a field: it is cut short.\n");
        }
        if (r_.c != '*') {
            line_message(false);
            msg_report(msg_fatal, 6116, "Expecting end of field character '*'.\n");
        }
        next();
        skip_white();
    }
    // Before a warning the line message also fails the run.
    void line_message(bool fails) {
        msg_report(msg_plain, 0, "JEDEC File error at line %d.\n", r_.line);
        if (fails) m_->run_failed = 1;
    }

    void read_header();
    void read_fields();
    void check_vector_count();

private:
    std::int64_t decimal_below(std::int64_t limit, bool& pending);
    std::int64_t decimal();
    std::int64_t field_address(int number, char letter);
    void check_address(std::int64_t address, int number);
    void illegal_state(std::int64_t address, int number);
    void fuse_list_binary();
    void fuse_list_hex();
    void default_fuses();
    void checksum();
    void q_field();
    void default_condition();
    void vector();
    void note();
    void transmission_checksum();
    std::string word();
    void name_entry(const std::string& entry, bool nodes);

    jedec_reader& r_;
    sim_model* m_;
};

// Collects the first field up to its '*'. Characters past header_keep are still read and tested
// for binary bytes, just not kept, so a long header is cut and not refused.
void jedec_scan::read_header() {
    const auto not_jedec = [this](const char* why) {
        msg_report(msg_fatal, 6121, "File '%s' is not a JEDEC file: %s.\n", r_.name.c_str(), why);
    };
    if (r_.c == -1) not_jedec("it is empty");
    r_.header.clear();
    while (in_field()) {
        if (is_binary(r_.c)) {
            char why[48];
            std::snprintf(why, sizeof why, "line %d holds the byte 0x%02x", r_.line, r_.c);
            not_jedec(why);
        }
        // Text before STX does not belong to the transmission and is dropped. Once `framed` is
        // set, read_fields insists on an ETX before the end of the file.
        if (r_.c == stx) {
            r_.header.clear();
            r_.framed = true;
        } else if (r_.header.size() < header_keep) {
            r_.header += static_cast<char>(r_.c);
        }
        next();
    }
    if (r_.c != '*') not_jedec("its first field has no end '*'");
    // The key ends in a blank. With this one added, a header that stops right after "for:" still
    // matches, and gives an empty device name.
    r_.header += ' ';
    skip_field();
    r_.device_name.clear();
    const std::size_t at = r_.header.find(device_key);
    if (at == std::string::npos) return;
    // The name is taken before the blank added above goes: the key may end
    // on that blank. It is kept whole (AM27C1024 has nine characters).
    const std::string name = r_.header.substr(at + device_key.size());
    r_.header.pop_back();
    // The name ends at the first character that is not a letter or digit: "JEDEC file for: AB12 x"
    // gives "AB12".
    for (char ch : name) {
        if (!is_alnum(static_cast<unsigned char>(ch))) break;
        r_.device_name += ch;
    }
}

// Digits while the value stays below `limit`; `pending` tells whether a
// digit is left over.
std::int64_t jedec_scan::decimal_below(std::int64_t limit, bool& pending) {
    std::int64_t value = 0;
    while (is_digit(r_.c) && value < limit) {
        value = value * 10 + (r_.c - '0');
        next();
    }
    pending = is_digit(r_.c);
    return value;
}

// Digits without limit (the value saturates far beyond any count).
std::int64_t jedec_scan::decimal() {
    std::int64_t value = 0;
    while (is_digit(r_.c)) {
        // Further digits are consumed but no longer counted, so the value stays below
        // 10,000,000,000 and the reader still ends up behind the whole number.
        if (value < 1000000000) value = value * 10 + (r_.c - '0');
        next();
    }
    return value;
}

// The start address of an L or K field: below the fuse count, every digit used.
std::int64_t jedec_scan::field_address(int number, char letter) {
    const std::int32_t count = m_->fuses.fuse_count;
    next();
    bool pending = false;
    const std::int64_t address = decimal_below(count, pending);
    if (pending || address >= count) {
        line_message(false);
        msg_report(msg_fatal, number, "%c field address exceeds fuse limit '%ld'.\n", letter,
                   static_cast<long>(count) - 1);
    }
    return address;
}

// The callers write to the store straight after this check, so they depend on a fatal report not
// coming back.
void jedec_scan::check_address(std::int64_t address, int number) {
    if (address < m_->fuses.fuse_count) return;
    line_message(false);
    msg_report(msg_fatal, number, "Fuse address '%ld' exceeds fuse limit '%ld'.\n",
               static_cast<long>(address), static_cast<long>(m_->fuses.fuse_count) - 1);
}

void jedec_scan::illegal_state(std::int64_t address, int number) {
    line_message(false);
    msg_report(msg_fatal, number, "Illegal fuse state '%c' at fuse address '%ld'.\n", r_.c,
               static_cast<long>(address));
}

void jedec_scan::fuse_list_binary() {
    std::int64_t address = field_address(6101, 'L');
    while (in_field()) {
        if (r_.c == '0' || r_.c == '1') {
            check_address(address, 6102);
            // The store holds the opposite of the file's digit: '0' is kept as 1 and '1' as 0. The
            // K and F fields invert in the same way, and checksum() adds up the stored bytes, so
            // all of them have to agree.
            fuse_set(m_->fuses, static_cast<std::int32_t>(address), r_.c == '0' ? 1 : 0);
            ++address;
        } else if (!is_space(r_.c)) {
            illegal_state(address, 6103);
        }
        next();
    }
    end_field();
}

void jedec_scan::fuse_list_hex() {
    std::int64_t address = field_address(6104, 'K');
    while (in_field()) {
        const int digit = hex_digit_value(r_.c);
        if (digit >= 0) {
            // The check covers the digit's first fuse only: the last digit
            // may reach into the store's spare bits.
            check_address(address, 6105);
            for (int bit = 0; bit < 4; ++bit) {
                // The digit's highest bit belongs to the lowest address. 'A' (binary 1010) at
                // address 8 stores 0, 1, 0, 1 in fuses 8 to 11. If the last digit starts at the
                // last fuse, up to three positions beyond the fuse count are written, which the
                // store must have room for.
                const bool set = (digit & (8 >> bit)) != 0;
                fuse_set(m_->fuses, static_cast<std::int32_t>(address + bit), set ? 0 : 1);
            }
            address += 4;
        } else if (!is_space(r_.c)) {
            illegal_state(address, 6106);
        }
        next();
    }
    end_field();
}

// Sets every fuse, including those that an earlier L or K field has set, so the F field has to
// come before the fuse lists.
void jedec_scan::default_fuses() {
    next();
    if (r_.c != '0' && r_.c != '1') {
        line_message(false);
        msg_report(msg_fatal, 6107, "Illegal default fuse state '%c'.\n", r_.c);
    }
    const int value = r_.c == '0' ? 1 : 0;
    for (std::int32_t n = 0; n < m_->fuses.fuse_count; ++n) fuse_set(m_->fuses, n, value);
    next();
    end_field();
}

// Compares the field's value with the sum of the fuses as they stand at this point; a fuse list
// after the C field is not covered.
void jedec_scan::checksum() {
    fuse_store& store = m_->fuses;
    // The spare bits after the last fuse count as intact.
    for (int k = 0; k < 8; ++k) fuse_set(store, store.fuse_count + k, 1);
    std::uint16_t computed = 0;
    for (std::int32_t b = 0; b <= store.fuse_count / 8; ++b) {
        computed = static_cast<std::uint16_t>(computed + store.bytes[static_cast<std::size_t>(b)]);
    }
    next();
    unsigned value = 0;
    if (hex_digit_value(r_.c) < 0) {
        line_message(true);
        msg_report(msg_warning, 6114, "Hex number expected.\n");
    } else {
        while (hex_digit_value(r_.c) >= 0) {
            // A value with its top four bits in use has no room for another digit. Leading zeros
            // do not count: "01234" is accepted, while "12345" is refused at the 5. The value then
            // becomes 0, and is still compared with the computed sum below.
            if ((value & 0xF000u) != 0) {
                line_message(true);
                msg_report(msg_warning, 6115, "Hex number too large.\n");
                value = 0;
                break;
            }
            value = value << 4 | static_cast<unsigned>(hex_digit_value(r_.c));
            next();
        }
    }
    if (value != computed) {
        line_message(true);
        msg_report(msg_warning, 6112, "File Fuse Checksum = %04x.  RAM Fuse Checksum = %04x.\n",
                   value, static_cast<unsigned>(computed));
    }
    skip_field();
}

// QF and QP only confirm what the model already says and change nothing in it. QV records the
// promised count for check_vector_count and sizes the vector table. Other letters are passed over.
void jedec_scan::q_field() {
    next();
    const int letter = r_.c;
    next();
    while (r_.c == ' ') next();
    const std::int64_t value = decimal();
    switch (letter) {
    case 'F':
        if (value != m_->fuses.fuse_count) {
            line_message(false);
            msg_report(msg_fatal, 6109, "QF value '%ld' incorrect, '%ld' fuses expected.\n",
                       static_cast<long>(value), static_cast<long>(m_->fuses.fuse_count));
        }
        break;
    case 'P':
        if (value != m_->device_pin_count) {
            line_message(false);
            msg_report(msg_fatal, 6110, "QP value '%ld' incorrect, '%d' pins expected.\n",
                       static_cast<long>(value), m_->device_pin_count);
        }
        break;
    case 'V': {
        r_.declared_vectors = static_cast<long>(value);
        // The count is clamped before the cast and before the limit check, so a huge QV value
        // cannot overflow the int. The extra slot is there because vectors are numbered from 1.
        vec_table_set_slots(m_->table,
                            static_cast<int>(std::min<std::int64_t>(value, sim_vector_limit) + 1));
        if (r_.store_vectors && value > sim_vector_limit) {
            line_message(false);
            msg_report(msg_fatal, 6111, "QV value '%ld' is too large, '%d' vectors allowed.\n",
                       static_cast<long>(value), sim_vector_limit);
        }
        break;
    }
    default: break;
    }
    skip_field();
}

// The condition is checked for being 0 or 1 but not kept, so it has no effect on the vectors.
void jedec_scan::default_condition() {
    next();
    if (r_.c != '0' && r_.c != '1') {
        line_message(true);
        msg_report(msg_warning, 6108, "Illegal default test condition '%c'.\n", r_.c);
    }
    next();
    end_field();
}

void jedec_scan::vector() {
    next();
    ++r_.vector_fields;
    // decimal() takes every digit it meets, so white space has to part the vector number from
    // conditions that start with 0 or 1. Clamping to one past the limit keeps the cast in range
    // and still lets the check below see that the number is too large.
    const int number = static_cast<int>(std::min<std::int64_t>(decimal(), sim_vector_limit + 1));
    if (r_.store_vectors && number > sim_vector_limit) {
        line_message(false);
        msg_report(msg_fatal, 6127, "Vector %d is beyond the %d vectors a file may hold.\n", number,
                   sim_vector_limit);
    }
    skip_white();
    ++r_.sequence;
    if (r_.sequence != number) {
        // Counting goes on from the number found, so one gap gives one warning: vectors 1, 2, 5, 6
        // are reported at 5 only.
        r_.sequence = number;
        line_message(true);
        msg_report(msg_warning, 6117, "Vector %d is out of sequence.\n", number);
    }
    // A vector holds one condition per device pin; a device of more than
    // 88 pins that the assembler writes is read back whole.
    const int pins = m_->device_pin_count;
    const std::size_t limit = static_cast<std::size_t>(std::max(vector_conditions, pins));
    r_.note.clear();
    // White space between conditions is dropped. On a device of 24 pins up to 88 conditions are
    // gathered, so a vector of 30 gets the warning about its count; one of more than 88 stops here
    // and fails in end_field, which finds no '*'.
    while (in_field() && r_.note.size() < limit) {
        r_.note += static_cast<char>(r_.c);
        next();
        skip_white();
    }
    bool complete = r_.note.size() == static_cast<std::size_t>(pins);
    if (!complete) {
        line_message(true);
        msg_report(msg_warning, 6118, "Wrong number of test conditions in vector %d.\n", number);
    }
    for (char letter : r_.note) {
        if (vec_is_letter(static_cast<unsigned char>(letter))) continue;
        line_message(true);
        const auto byte = static_cast<unsigned char>(letter);
        if (byte >= 0x20 && byte < 0x7f) {
            msg_report(msg_warning, 6125, "Illegal test condition '%c' in vector %d.\n", letter,
                       number);
        } else {
            msg_report(msg_warning, 6125, "Illegal test condition 0x%02x in vector %d.\n", byte,
                       number);
        }
        complete = false;
        // One illegal condition is enough to keep the vector out of the table, so only the first
        // is reported.
        break;
    }
    end_field();
    if (r_.store_vectors && complete) vec_table_store(m_->table, number, r_.note);
}

// A word up to white space or '*', cut to the note buffer.
std::string jedec_scan::word() {
    std::string w;
    while (in_field() && !is_space(r_.c)) {
        if (w.size() < note_keep) w += static_cast<char>(r_.c);
        next();
    }
    skip_white();
    return w;
}

// The N of the field is still the current character, so the first word read is the whole "NOTE".
// Only NOTE PINS and NOTE NODES carry names; other notes are skipped.
void jedec_scan::note() {
    const std::string first = word();
    if (first != "NOTE") {
        skip_field();
        return;
    }
    const std::string second = word();
    if (second != "PINS" && second != "NODES") {
        skip_field();
        return;
    }
    const bool nodes = second == "NODES";
    while (in_field()) name_entry(word(), nodes);
    end_field();
}

// One "name:number" of a NOTE PINS or NOTE NODES field.
void jedec_scan::name_entry(const std::string& entry, bool nodes) {
    const std::size_t colon = entry.find(':');
    const std::string name = entry.substr(0, colon);
    long number = 0;
    if (colon != std::string::npos) {
        for (std::size_t k = colon + 1;
             k < entry.size() && is_digit(static_cast<unsigned char>(entry[k])); ++k) {
            // The cap keeps the number below 1,000,000 without overflow. An entry with no colon or
            // no digits leaves it at 0, which the next check refuses.
            if (number < 100000) number = number * 10 + (entry[k] - '0');
        }
    }
    if (number == 0 || number > m_->signal_count) {
        line_message(true);
        msg_report(msg_warning, 6119, "PIN or NODE '%s' has invalid or missing number '%d'\n",
                   name.c_str(), static_cast<int>(number));
        return;
    }
    const auto n = static_cast<std::size_t>(number);
    std::string& signal = m_->signal_names[n];
    // An empty string marks a number that has no name yet, which is why jedec_read fills in its
    // blanks only after all fields are read.
    if (signal.empty()) {
        signal = name;
        return;
    }
    // A device pin can have two names, one for the pin and one for the signal. The pin count is
    // tested first because device_pin_names has no entries beyond it.
    if (number <= m_->device_pin_count && m_->device_pin_names[n].empty()) {
        std::string& pin = m_->device_pin_names[n];
        if (nodes) {
            // The NODES name becomes the signal's, and the earlier name moves to the pin before it
            // is overwritten. After "CLK:1" under PINS, "n5:1" under NODES leaves pin 1 as CLK and
            // signal 1 as n5.
            pin = signal;
            signal = name;
        } else {
            pin = name;
        }
        return;
    }
    // Both names are taken, or the number is not a device pin. The names already held stay, and
    // the run is not failed.
    line_message(false);
    msg_report(msg_warning, 6120, "Pin or node '%d' has multiple names '%s' and '%s'\n",
               static_cast<int>(number), name.c_str(), signal.c_str());
}

// After ETX: up to four hex digits, the sum of every byte from STX to ETX.
// Absent or 0000 means not computed. What follows them is not read.
void jedec_scan::transmission_checksum() {
    const int etx_line = r_.line;
    next();
    unsigned value = 0;
    int digits = 0;
    for (; digits < 4 && hex_digit_value(r_.c) >= 0; ++digits) {
        value = value << 4 | static_cast<unsigned>(hex_digit_value(r_.c));
        next();
    }
    if (digits == 0 || value == 0 || value == r_.sum) return;
    // Reading past ETX may have counted a line end, so the message is put back on the line of the
    // ETX.
    r_.line = etx_line;
    line_message(true);
    msg_report(msg_warning, 6124,
               "File Transmission Checksum = %04x.  Computed Transmission Checksum = %04x.\n",
               value, static_cast<unsigned>(r_.sum));
}

// A QV field promises its count of V fields.
void jedec_scan::check_vector_count() {
    // A negative count means that no QV field has given one, since a field's own value is never
    // below 0.
    if (r_.declared_vectors < 0 || r_.declared_vectors == r_.vector_fields) return;
    line_message(true);
    msg_report(msg_warning, 6126, "QV value '%ld' incorrect, %d vectors found.\n",
               r_.declared_vectors, r_.vector_fields);
}

// Runs until ETX or the end of the file. An end inside a field is caught by end_field, so the
// check for a missing ETX below concerns files that stop between two fields. A file without STX
// may end that way.
void jedec_scan::read_fields() {
    while (r_.c != -1) {
        if (r_.c == etx) {
            check_vector_count();
            transmission_checksum();
            return;
        }
        switch (r_.c) {
        case 'L': fuse_list_binary(); break;
        case 'K':
        case 'H': fuse_list_hex(); break;
        case 'F': default_fuses(); break;
        case 'C': checksum(); break;
        case 'Q': q_field(); break;
        case 'X': default_condition(); break;
        case 'V': vector(); break;
        case 'N': note(); break;
        case '*':
        case 'A':
        case 'D':
        case 'G':
        case 'P':
        case 'R':
        case 'S':
        case 'T': skip_field(); break;
        default:
            line_message(true);
            msg_report(msg_warning, 6100, "Skipping unknown JEDEC field '%c'.\n", r_.c);
            skip_field();
            break;
        }
    }
    check_vector_count();
    if (r_.framed) {
        line_message(false);
        msg_report(msg_fatal, 6123, "The file ends without ETX: it is cut short.\n");
    }
}

}  // namespace

// Returns -1 for anything else, including '*' and the end-of-file value -1, so loops over hex
// digits stop there by themselves.
int hex_digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Leaves the lookahead, line number and transmission sum in `r`, positioned on the first field
// after the header, where jedec_read takes over.
std::string jedec_read_header(jedec_reader& r, std::istream& in) {
    r.in = &in;
    r.line = 1;
    jedec_scan scan(r, nullptr);
    scan.next();
    scan.read_header();
    return r.device_name;
}

void jedec_read(jedec_reader& r, sim_model& m, std::istream& in, int store_vectors) {
    // A reader serves for one read, and the model must hold no fuses yet; jedec_release brings a
    // used model back to that state.
    SUITE_CHECK(!r.read_done && m.fuses.bytes.empty(), module_name);
    // The lookahead character in `r` came from this stream, so going on with another one would mix
    // two files.
    SUITE_CHECK(r.in == &in, module_name);
    r.read_done = true;
    r.store_vectors = store_vectors;
    fuse_store_alloc(m.fuses, m.fuses.fuse_count);
    // Pins and signals are numbered from 1, so entry 0 stays unused and each table has one entry
    // more than its count.
    m.signal_names.assign(static_cast<std::size_t>(m.signal_count) + 1, std::string());
    m.device_pin_names.assign(static_cast<std::size_t>(m.device_pin_count) + 1, std::string());
    vec_table_start(m.table, m.device_pin_count);
    r.sequence = 0;

    jedec_scan scan(r, &m);
    scan.read_fields();

    // Signals come first: a pin without a name of its own then takes its signal's name, or the
    // single blank if that has none either. A pin numbered above the signal count keeps an empty
    // name.
    for (int n = 1; n <= m.signal_count; ++n) {
        std::string& name = m.signal_names[static_cast<std::size_t>(n)];
        if (name.empty()) name.assign(1, ' ');
    }
    for (int n = 1; n <= m.device_pin_count; ++n) {
        std::string& name = m.device_pin_names[static_cast<std::size_t>(n)];
        if (name.empty() && n <= m.signal_count) name = m.signal_names[static_cast<std::size_t>(n)];
    }
    r.note.clear();
    r.note.shrink_to_fit();
}

// Gives back the fuses and vectors and empties the names, but keeps both name tables at full size,
// so they can still be indexed by pin or signal number.
void jedec_release(sim_model& m) {
    m.fuses.bytes.clear();
    m.fuses.bytes.shrink_to_fit();
    m.table = vec_table{};
    m.signal_names.assign(static_cast<std::size_t>(m.signal_count) + 1, std::string());
    m.device_pin_names.assign(static_cast<std::size_t>(m.device_pin_count) + 1, std::string());
}
