// support/devfile_read.cpp: the grammar of a device description.
//
// A description is a text of letters, numbers, quoted strings and comments
// in a fixed order: header (revision line, format marker, title, version),
// kind, fuse count, arrays, attributes, one record per pin and node, then
// the optional parts the attributes announce. The reader looks one
// character ahead; every record letter selects what follows it. A fault
// stops the reading with its Device File Error code and the position of the
// current character; inside this file that is a thrown `stop`, turned into
// the returned fault at the module's edge.
#include "devfile.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Counts the record can hold. Pin and node numbers are 16-bit signal
// numbers, and the programs size their signal tables as pins + nodes +
// third count, so that sum must stay a positive 16-bit number.
constexpr std::int32_t max_signals = 32767;
// A table of 2^n entries is sized with int_power in 16-bit arithmetic, so n
// must keep 2^n a positive 16-bit number.
constexpr std::int16_t max_select_count = 14;

struct stop {
    devfile_fault fault;
};

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

class reader {
public:
    reader(const devfile_source& next, bool own_file, device_desc& d)
        : next_(next), own_file_(own_file), d_(d) {}

    void read_description() {
        advance();
        read_header();
        std::fflush(stdout);
        read_kind();
        std::fflush(stdout);
        fuse_count_mode_ = true;
        d_.fuses = fuse_number();
        fuse_count_mode_ = false;
        std::fflush(stdout);
        read_arrays();
        std::fflush(stdout);
        fuse_count_mode_ = true;
        d_.attributes = static_cast<std::uint32_t>(fuse_number());
        fuse_count_mode_ = false;
        std::fflush(stdout);
        read_pins();
        std::fflush(stdout);
        read_optional_parts();
        std::fflush(stdout);
    }

private:
    const devfile_source& next_;
    bool own_file_;
    device_desc& d_;
    int cur_ = EOF;
    int line_ = 1;
    int column_ = 0;
    bool fuse_count_mode_ = false;
    bool marker_ = false;

    [[noreturn]] void fail(int code) { fail_at(code, line_, column_); }
    [[noreturn]] void fail_at(int code, int line, int column) {
        devfile_fault f;
        f.code = code;
        f.line = line;
        f.column = column;
        throw stop{f};
    }

    // ---- Characters ------------------------------------------------------

    void advance() {
        for (;;) {
            int c = next_();
            if (c == EOF) {
                if (!own_file_) fail(14);
                cur_ = EOF;
                return;
            }
            if (c == 0 || c == '\r' || c == 127) continue;
            if ((c >= 1 && c <= 30 && c != '\t' && c != '\n') || c >= 128) {
                // Reported where the forbidden character stands.
                if (cur_ == '\n') {
                    fail_at(13, line_, 1);
                } else {
                    fail_at(13, line_, column_ + 1);
                }
            }
            ++column_;
            if (c == '\n') {
                ++line_;
                column_ = 0;
            }
            cur_ = c;
            return;
        }
    }

    // White space and comments; a comment runs from a double quote to the
    // next one or to the end of the line, which it consumes.
    void skip_blanks() {
        for (;;) {
            if (is_blank(cur_)) {
                advance();
            } else if (cur_ == '"') {
                advance();
                while (cur_ != '"' && cur_ != '\n' && cur_ != EOF) advance();
                if (cur_ != EOF) advance();
            } else {
                return;
            }
        }
    }

    void expect(int c, int code) {
        skip_blanks();
        if (cur_ != c) fail(code);
        advance();
    }

    // The letter after blanks, which must be one of `allowed`; passed over.
    int letter(std::string_view allowed, int code) {
        skip_blanks();
        if (cur_ == EOF || allowed.find(static_cast<char>(cur_)) == std::string_view::npos)
            fail(code);
        int c = cur_;
        advance();
        return c;
    }

    // ---- Numbers ---------------------------------------------------------

    // An optional '-' and digits in `base`, wrapping at 32 bits as the
    // stored width does.
    std::int32_t signed_digits(std::uint32_t base) {
        bool negative = false;
        if (cur_ == '-') {
            negative = true;
            advance();
        }
        if (!is_digit(cur_)) fail(15);
        std::uint32_t v = 0;
        while (is_digit(cur_)) {
            v = v * base + static_cast<std::uint32_t>(cur_ - '0');
            advance();
        }
        return static_cast<std::int32_t>(negative ? 0u - v : v);
    }

    std::int32_t fuse_number() {
        skip_blanks();
        std::uint32_t base = 10;
        if (cur_ == '&') {
            base = 8;
            advance();
        }
        const std::int32_t n = signed_digits(base);
        if (!fuse_count_mode_) {
            std::int64_t magnitude = std::llabs(static_cast<long long>(n));
            if (magnitude >= d_.fuses) {
                devfile_fault f;
                f.code = 30;
                f.line = line_;
                f.column = column_;
                f.fuse_number = n;
                throw stop{f};
            }
        }
        return n;
    }

    // A decimal number of 32 bits, with no range check.
    std::int32_t wide_number() {
        skip_blanks();
        return signed_digits(10);
    }

    // A decimal number of 16 bits, wrapping as the stored width does.
    std::int16_t small_number() { return static_cast<std::int16_t>(wide_number()); }

    std::int16_t count_number() {
        std::int16_t n = small_number();
        if (n < 0) fail(devfile_bad_count);
        return n;
    }

    std::int16_t select_count() {
        std::int16_t n = small_number();
        if (n < 0 || n > max_select_count) fail(devfile_bad_count);
        return n;
    }

    // Up to `limit` characters between single quotes.
    std::string quoted(std::size_t limit, int too_long) {
        expect('\'', 0);
        std::string s;
        while (cur_ != '\'') {
            if (cur_ == EOF) fail(2);
            if (s.size() == limit) fail(too_long);
            s += static_cast<char>(cur_);
            advance();
        }
        advance();
        return s;
    }

    // ---- Header, kind, arrays ------------------------------------------

    bool matches(std::string_view text) {
        for (char c : text) {
            if (cur_ != static_cast<unsigned char>(c)) return false;
            advance();
        }
        return true;
    }

    void read_header() {
        while (is_blank(cur_)) advance();
        if (cur_ == '"') {
            // An RCS-style line: "\" $Header: name,v 1.5 ..." gives the revision.
            if (matches("\" $Header:")) {
                while (cur_ != ',' && cur_ != '\n' && cur_ != EOF) advance();
                if (cur_ == ',') {
                    for (int i = 0; i < 3; ++i) advance();  // the comma and "v "
                    std::string rev;
                    while (rev.size() < 8 && cur_ != EOF && !is_blank(cur_)) {
                        rev += static_cast<char>(cur_);
                        advance();
                    }
                    d_.revision = rev;
                }
            }
            while (cur_ != '\n' && cur_ != EOF) advance();
            if (cur_ == '\n') advance();
        }
        static constexpr std::string_view marker = "\"%%A2";
        std::size_t matched = 0;
        while (matched < marker.size() && cur_ == marker[matched]) {
            advance();
            ++matched;
        }
        if (matched == marker.size()) {
            marker_ = true;
        } else if (matched > 0 && cur_ != '\n' && cur_ != EOF) {
            // A line that began like the marker: the rest of it is a comment.
            cur_ = '"';
        }
        d_.title = quoted(127, 1);
        if (marker_) {
            d_.version = 1;
        } else {
            skip_blanks();
            if (cur_ != '1' && cur_ != '2') {
                devfile_fault f;
                f.kind = devfile_fault::what::obsolete_format;
                f.code = 36;
                f.line = line_;
                f.column = column_;
                throw stop{f};
            }
            d_.version = small_number();
        }
    }

    void word_rest(std::string_view rest) {
        for (char c : rest) {
            if (cur_ != c) fail(3);
            advance();
        }
    }

    void read_kind() {
        skip_blanks();
        if (cur_ == 'F') {
            word_rest("FPLA");
            d_.kind = 'F';
        } else if (cur_ == 'P') {
            advance();
            if (cur_ == 'A') {
                word_rest("AL");
                d_.kind = 'P';
            } else if (cur_ == 'R') {
                word_rest("ROM");
                d_.kind = 'R';
            } else {
                fail(3);
            }
        } else {
            fail(3);
        }
    }

    void read_arrays() {
        d_.array_count = count_number();
        d_.arrays.clear();
        for (int i = 0; i < d_.array_count; ++i) {
            device_array a;
            a.stfuse = fuse_number();
            a.endfuse = fuse_number();
            if (a.stfuse > a.endfuse) fail(28);
            a.numPT = wide_number();
            a.inc = small_number();
            if (a.numPT < 0 || a.inc < 0) fail(devfile_bad_count);
            if (std::int64_t{a.numPT} * a.inc + a.stfuse != std::int64_t{a.endfuse} + 1) fail(29);
            static constexpr std::string_view types = "SRPIWABTM";
            int t = letter(types, 16);
            a.artyp = static_cast<std::int16_t>(types.find(static_cast<char>(t)));
            a.andinc = (t == 'I' || t == 'W') ? small_number() : a.inc;
            d_.arrays.push_back(a);
        }
    }

    // ---- Pins and nodes -------------------------------------------------

    std::int16_t term_letter() {
        static constexpr std::string_view letters = "RJTMLGXABHDECV";
        static constexpr std::int16_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13};
        int c = letter(letters, 6);
        return codes[letters.find(static_cast<char>(c))];
    }

    std::int16_t side_letter(int code) {
        int c = letter("ASE", code);
        return c == 'A' ? 1 : c == 'S' ? 0 : 2;
    }

    void term_block(device_conn& k) {
        if (k.type != 8 && k.type != 9) k.term_code = term_letter();
        k.c1 = small_number();
        k.c2 = small_number();
        k.c4 = small_number();
        k.c5 = small_number();
        k.c6 = small_number();
        k.pair1_value = small_number();
        k.pair1_side = side_letter(17);
        k.pair2_value = small_number();
        k.pair2_side = side_letter(17);
        int t = letter("NTE", 20);
        if (t == 'N') {
            k.tail_mode = 0;
            k.tail_value = -1;
        } else if (t == 'T') {
            k.tail_mode = 1;
            k.tail_value = small_number();
            k.tail_side = letter("AS", 19) == 'A' ? 1 : 0;
        } else {
            k.tail_mode = 2;
            k.tail_value = small_number();
        }
        k.c3 = -1;
        if (k.term_code == 7 || k.term_code == 4) {
            k.c3 = k.c4;
            if (k.c5 < 0) {
                k.c4 = static_cast<std::int16_t>(-k.c5);
                k.c5 = -1;
            } else {
                k.c4 = -1;
            }
        }
    }

    void fuse_pair(device_conn& k) {
        k.select = fuse_number();
        k.flag = letter("RN", 12) == 'R' ? 0 : 1;
    }

    void term_pair(device_conn& k) {
        k.fuse = fuse_number();
        k.second_code = term_letter();
    }

    void selection_block(device_conn& k) {
        std::int16_t n = select_count();
        k.select = n;
        k.select_fuses.clear();
        for (int i = 0; i < n; ++i) k.select_fuses.push_back(fuse_number());
        k.flag = small_number();
        k.term_code = 11;
        std::int16_t entries = int_power(2, n);
        k.select_table.clear();
        for (int i = 0; i < entries; ++i)
            k.select_table.push_back(static_cast<std::uint8_t>(term_letter()));
        skip_blanks();
    }

    void connection(device_conn& k) {
        static constexpr std::string_view types = "NYPEABDRMI";
        int c = letter(types, 5);
        k.type = static_cast<std::int16_t>(types.find(static_cast<char>(c)));
        switch (c) {
        case 'N': break;
        case 'Y': term_block(k); break;
        case 'P':
        case 'E':
        case 'D':
            term_block(k);
            fuse_pair(k);
            break;
        case 'A':
            term_block(k);
            fuse_pair(k);
            term_pair(k);
            break;
        case 'B':
            term_block(k);
            term_pair(k);
            break;
        case 'R': k.term_code = small_number(); break;
        case 'M':
            selection_block(k);
            term_block(k);
            break;
        case 'I':
            selection_block(k);
            term_block(k);
            k.fuse = fuse_number();
            if (cur_ == 'I') {
                k.second_code = 2;
            } else if (cur_ == 'B') {
                k.second_code = 1;
            } else {
                fail(devfile_bad_i_pair);
            }
            advance();
            k.c3 = small_number();
            break;
        }
    }

    void two_value_input(device_pin& p) {
        p.i1 = wide_number();
        p.i2 = small_number();
        p.i3 = -1;
        connection(p.conn1);
    }

    void three_value_input(device_pin& p) {
        p.i1 = small_number();
        p.i2 = small_number();
        p.i3 = small_number();
    }

    std::int16_t source_kind() {
        int c = letter("TFO", 7);
        return c == 'T' ? 0 : c == 'F' ? 1 : 2;
    }

    std::int16_t inversion() { return letter("IN", 10) == 'I' ? 1 : 0; }

    void output_part(device_pin& p) {
        p.out_src_kind = source_kind();
        p.out_src_fuse = fuse_number();

        int opt = letter("YNPBAE", 9);
        switch (opt) {
        case 'Y': p.option.mode = 1; break;
        case 'N': p.option.mode = 0; break;
        case 'P':
        case 'B':
        case 'A':
            p.option.mode = opt == 'P' ? 2 : opt == 'B' ? 3 : 4;
            p.option.fuse = fuse_number();
            p.option.flag = letter("IN", 8) == 'I' ? 0 : 1;
            break;
        case 'E':
            p.option.mode = 5;
            p.option.fuse = fuse_number();
            break;
        }

        output_type(p);

        switch (letter("NYEA", 11)) {
        case 'N': p.control.mode = 0; break;
        case 'Y':
            p.control.mode = 1;
            p.control.invert = inversion();
            p.control.src_kind = source_kind();
            p.control.src_fuse = fuse_number();
            break;
        case 'E':
            p.control.mode = 2;
            p.control.invert = inversion();
            p.control.value = small_number();
            break;
        case 'A':
            p.control.mode = 4;
            p.control.invert = inversion();
            p.control.value = small_number();
            p.control.src_kind = source_kind();
            p.control.src_fuse = fuse_number();
            break;
        }

        connection(p.conn2);
    }

    void output_type(device_pin& p) {
        auto o = [&] { return small_number(); };
        auto f = [&] { return fuse_number(); };
        int t = letter("NXSPCJBAERHDFM", 18);
        switch (t) {
        case 'N':
            p.out_type = 0;
            p.o1 = o();
            break;
        case 'X':
            p.out_type = 1;
            p.o1 = o();
            p.o2 = o();
            break;
        case 'S':
            p.out_type = 3;
            p.o1 = o();
            p.f1 = f();
            p.o3 = o();
            p.o2 = o();
            break;
        case 'P':
        case 'C':
        case 'J':
        case 'B':
            p.out_type = t == 'P' ? 4 : t == 'C' ? 5 : t == 'J' ? 6 : 11;
            p.o1 = o();
            p.o2 = o();
            p.f1 = f();
            p.o3 = o();
            break;
        case 'A':
            p.out_type = 7;
            p.o1 = o();
            p.f1 = f();
            p.o3 = o();
            p.f4 = f();
            p.f0 = f();
            p.o2 = o();
            p.f2 = f();
            p.o4 = o();
            p.f3 = f();
            break;
        case 'E':
            p.out_type = 8;
            p.o1 = o();
            p.o2 = o();
            p.f0 = f();
            p.f1 = f();
            // The character right after the fuse's digits is a flag.
            p.o4 = cur_ == 'N' ? 1 : 0;
            advance();
            p.o3 = o();
            break;
        case 'R':
            p.out_type = 9;
            p.o1 = o();
            p.o3 = o();
            break;
        case 'H':
            p.out_type = 10;
            p.o3 = o();
            break;
        case 'D':
            p.out_type = 12;
            p.f0 = f();
            p.o1 = o();
            p.o2 = o();
            p.f1 = f();
            p.f2 = f();
            p.o3 = o();
            p.o4 = o();
            break;
        case 'F':
            p.out_type = 13;
            p.f0 = f();
            p.o1 = o();
            p.o2 = o();
            break;
        case 'M':
            p.out_type = 14;
            p.o1 = o();
            p.o2 = o();
            p.f1 = f();
            p.f2 = f();
            p.o3 = o();
            p.o4 = o();
            p.f0 = o();
            p.f3 = o();
            p.f4 = o();
            break;
        }
    }

    std::int16_t reset_letter() { return letter("RN", 12) == 'R' ? 0 : 1; }

    void pin_record(device_pin& p) {
        skip_blanks();
        if (cur_ == EOF) fail(2);
        int r = letter("ABCDEFGHIJKLMOPQRSTVX", 4);
        switch (r) {
        case 'A':
            p.kind = 20;
            three_value_input(p);
            p.out_type = small_number();
            p.o1 = small_number();
            p.o2 = small_number();
            connection(p.conn2);
            break;
        case 'B':
            p.kind = 10;
            two_value_input(p);
            p.t5 = small_number();
            break;
        case 'C':
            p.kind = 4;
            p.t5 = small_number();
            break;
        case 'D':
            p.kind = 15;
            two_value_input(p);
            output_part(p);
            break;
        case 'E': p.kind = 7; break;
        case 'F':
            p.kind = 12;
            two_value_input(p);
            output_part(p);
            p.t_fuse1 = fuse_number();
            p.t_fuse2 = fuse_number();
            p.t_fuse3 = fuse_number();
            expect('.', 23);
            break;
        case 'G': p.kind = 5; break;
        case 'H':
            p.kind = 22;
            output_part(p);
            p.h_value = small_number();
            break;
        case 'I':
            p.kind = 1;
            two_value_input(p);
            break;
        case 'J':
            p.kind = 23;
            output_part(p);
            p.t_fuse2 = fuse_number();
            p.t3 = reset_letter();
            break;
        case 'K':
            p.kind = 9;
            p.t5 = small_number();
            break;
        case 'L':
        case 'M':
        case 'Q':
            p.kind = r == 'L' ? 16 : r == 'M' ? 18 : 19;
            two_value_input(p);
            output_part(p);
            p.t_fuse2 = fuse_number();
            p.t3 = reset_letter();
            break;
        case 'O':
            p.kind = 2;
            output_part(p);
            break;
        case 'P':
        case 'R':
            p.kind = r == 'P' ? 3 : 17;
            two_value_input(p);
            output_part(p);
            break;
        case 'S':
            p.kind = 13;
            p.t_fuse1 = fuse_number();
            p.t_fuse2 = fuse_number();
            p.t1 = small_number();
            p.t2 = small_number();
            p.t3 = small_number();
            p.t4 = small_number();
            p.t5 = small_number();
            break;
        case 'T':
            p.kind = 21;
            three_value_input(p);
            connection(p.conn1);
            output_part(p);
            break;
        case 'V': p.kind = 6; break;
        case 'X': p.kind = 8; break;
        }
    }

    void read_pins() {
        d_.pin_count = count_number();
        d_.node_count = count_number();
        d_.third_count = count_number();
        if (std::int32_t{d_.pin_count} + d_.node_count + d_.third_count > max_signals) {
            fail(devfile_bad_count);
        }
        int total = d_.pin_count + d_.node_count;
        d_.pins.clear();
        d_.pins.reserve(static_cast<std::size_t>(total));
        for (int i = 0; i < total; ++i) {
            d_.pins.emplace_back();
            device_pin& p = d_.pins.back();
            pin_record(p);
            p.pin_class = i < d_.pin_count ? 0 : 2;
        }
        constexpr std::uint32_t optional_bits = device_has_string1 | device_has_string2 |
                                                device_has_marked_pins | device_has_string3 |
                                                device_has_groups | device_has_pin_names;
        if (own_file_ && (d_.attributes & optional_bits) == 0) {
            skip_blanks();
            if (cur_ != EOF) fail(31);
        }
    }

    // ---- Optional parts -------------------------------------------------

    std::int16_t pin_number() {
        std::int16_t p = small_number();
        if (p < 1 || p > d_.pin_count + d_.node_count) fail(32);
        return p;
    }

    void read_optional_parts() {
        d_.groups.clear();
        d_.group_count = 0;
        if (d_.attributes & device_has_groups) {
            expect('B', 0);
            d_.group_count = count_number();
            for (int g = 0; g < d_.group_count; ++g) {
                device_group group;
                group.item_count = count_number();
                for (int i = 0; i < group.item_count; ++i) {
                    device_group_item item;
                    item.count = select_count();
                    for (int k = 0; k < item.count; ++k) item.fuses.push_back(fuse_number());
                    item.w = small_number();
                    std::int16_t entries = int_power(2, item.count);
                    for (int k = 0; k < entries; ++k) item.values.push_back(small_number());
                    item.d = small_number();
                    group.items.push_back(std::move(item));
                }
                d_.groups.push_back(std::move(group));
            }
        }
        d_.string1.reset();
        d_.string2.reset();
        d_.string3.reset();
        if (d_.attributes & device_has_string1) d_.string1 = quoted(63, 25);
        if (d_.attributes & device_has_string2) d_.string2 = quoted(63, 25);
        if (d_.attributes & device_has_string3) d_.string3 = quoted(63, 25);
        if (d_.attributes & device_has_pin_names) {
            expect('N', 99);
            int count = small_number();
            for (int i = 0; i < count; ++i) {
                std::int16_t p = pin_number();
                d_.pins[static_cast<std::size_t>(p - 1)].name = quoted(63, 25);
            }
        }
        if (d_.attributes & device_has_marked_pins) {
            expect('A', 100);
            int count = small_number();
            for (int i = 0; i < count; ++i) {
                std::int16_t p = pin_number();
                d_.pins[static_cast<std::size_t>(p - 1)].pin_class = 1;
            }
        }
    }
};

}  // namespace

std::optional<devfile_fault> devfile_read(const devfile_source& next, bool own_file,
                                          device_desc& out) {
    out = device_desc{};
    reader r(next, own_file, out);
    try {
        r.read_description();
    } catch (const stop& s) {
        return s.fault;
    }
    return std::nullopt;
}
