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

// Carries the finished fault to the catch in devfile_read, which returns it unchanged. Most faults
// are built in fail_at; the fuse range and format faults are thrown directly because they fill in
// further fields.
struct stop {
    devfile_fault fault;
};

// Carriage return is absent because advance drops it. EOF is not a blank, so loops that skip
// blanks end with the input.
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Recursive descent over one character of lookahead. Each parsing method starts with cur_ on the
// first unread character and leaves it on the first character it did not consume, so methods can
// be chained freely as long as they keep that rule. Results go straight into d_, and some later
// checks read back what earlier steps stored there.
class reader {
public:
    reader(const devfile_source& next, bool own_file, device_desc& d)
        : next_(next), own_file_(own_file), d_(d) {}

    // The first advance fills the lookahead, which every later step expects. The fuse count has to
    // come before the arrays because fuse_number checks fuse numbers against it, and the pins
    // before the optional parts because those refer to pins by number.
    void read_description() {
        advance();
        read_header();
        std::fflush(stdout);
        read_kind();
        std::fflush(stdout);
        // The count cannot be checked against itself, so the range check in fuse_number is off
        // while it is read.
        fuse_count_mode_ = true;
        d_.fuse_count = fuse_number();
        fuse_count_mode_ = false;
        std::fflush(stdout);
        read_arrays();
        std::fflush(stdout);
        // The attributes are a set of bits, not a fuse number. They go through fuse_number for its
        // octal form, again with the range check off, since a high bit would easily exceed the
        // fuse count.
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
    // Held by reference, as is d_: both must outlive the reader.
    const devfile_source& next_;
    // True when the description is the whole input, so that its end is a normal event. When false,
    // reaching the end is fault 14.
    bool own_file_;
    device_desc& d_;
    // The lookahead: a character code or EOF.
    int cur_ = EOF;
    // Position of cur_. A newline is already counted as column 0 of the line it opens.
    int line_ = 1;
    int column_ = 0;
    // While set, fuse_number accepts values of any size.
    bool fuse_count_mode_ = false;
    // Set when read_header finds the format marker; the format is then 1 and no format number is
    // read.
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
        // Goes round again only for dropped characters, which take up no column.
        for (;;) {
            int c = next_();
            if (c == EOF) {
                // The lookahead runs one character past the last token, so an input that is not
                // its own file must supply at least one character after the description.
                if (!own_file_) fail(14);
                cur_ = EOF;
                return;
            }
            // Dropping the carriage return makes CR LF line ends read like plain LF.
            if (c == 0 || c == '\r' || c == 127) continue;
            // Tab and newline are the control characters let through from this range; a form feed
            // (12), for example, gives fault 13.
            if ((c >= 1 && c <= 30 && c != '\t' && c != '\n') || c >= 128) {
                // Reported where the forbidden character stands.
                if (cur_ == '\n') {
                    // line_ already names the new line here, so the bad character stands in its
                    // first column.
                    fail_at(13, line_, 1);
                } else {
                    // column_ still belongs to the previous character, hence the one added.
                    fail_at(13, line_, column_ + 1);
                }
            }
            ++column_;
            // Moving to the next line at once means a fault raised while cur_ is a newline is
            // reported on the following line, column 0.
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
        // Blanks and comments may alternate, so both are tried until neither fits.
        for (;;) {
            if (is_blank(cur_)) {
                advance();
            } else if (cur_ == '"') {
                // Steps over the opening quote, which would otherwise end the loop below at once.
                advance();
                while (cur_ != '"' && cur_ != '\n' && cur_ != EOF) advance();
                // Consumes the closing quote or the newline. At EOF there is nothing to pass, and
                // the source is not asked again.
                if (cur_ != EOF) advance();
            } else {
                return;
            }
        }
    }

    // Blanks are skipped before the test, so a fault points at the unexpected character itself and
    // not at the space before it.
    void expect(int c, int code) {
        skip_blanks();
        if (cur_ != c) fail(code);
        advance();
    }

    // The letter after blanks, which must be one of `allowed`; passed over.
    int letter(std::string_view allowed, int code) {
        skip_blanks();
        // EOF is tested on its own because the cast to char would turn it into an ordinary
        // character value.
        if (cur_ == EOF || allowed.find(static_cast<char>(cur_)) == std::string_view::npos)
            fail(code);
        // Saved because advance overwrites cur_. The result is certain to be in `allowed`, which
        // is why callers switch on it without a default and use find() without testing for a miss.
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
        // A lone '-' or a missing number ends here, so at least one digit is required.
        if (!is_digit(cur_)) fail(15);
        std::uint32_t v = 0;
        while (is_digit(cur_)) {
            // Unsigned arithmetic gives overflow a defined result: 4294967297 becomes 1.
            v = v * base + static_cast<std::uint32_t>(cur_ - '0');
            advance();
        }
        // Negating in unsigned form avoids signed overflow: 5 becomes 4294967291, which converts
        // to -5.
        return static_cast<std::int32_t>(negative ? 0u - v : v);
    }

    // A fuse number is decimal, or octal after '&': &17 is 15. A sign comes after the '&'. Outside
    // fuse_count_mode_ its magnitude must be below the fuse count; with 2048 fuses, 2047 and -2047
    // pass and 2048 is fault 30.
    std::int32_t fuse_number() {
        skip_blanks();
        std::uint32_t base = 10;
        if (cur_ == '&') {
            base = 8;
            advance();
        }
        const std::int32_t n = signed_digits(base);
        if (!fuse_count_mode_) {
            // Widened to 64 bits first, because the magnitude of the lowest 32-bit value does not
            // fit in 32 bits.
            std::int64_t magnitude = std::llabs(static_cast<long long>(n));
            if (magnitude >= d_.fuse_count) {
                devfile_fault f;
                f.code = 30;
                f.line = line_;
                // The digits are consumed by now, so this is the position of the character after
                // the number.
                f.column = column_;
                f.fuse_number = n;
                f.fuse_count = d_.fuse_count;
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

    // The test sees the value after it has wrapped to 16 bits: 40000 arrives as -25536 and is
    // refused. Callers can therefore loop up to the result without a check of their own.
    std::int16_t count_number() {
        std::int16_t n = small_number();
        if (n < 0) fail(devfile_bad_count);
        return n;
    }

    // The number of fuses that index a table. Zero is allowed and stands for a table of one entry;
    // 14 gives 16384 entries, while 15 would give 32768, one more than 16 bits can hold.
    std::int16_t select_count() {
        std::int16_t n = small_number();
        if (n < 0 || n > max_select_count) fail(devfile_bad_count);
        return n;
    }

    // Up to `limit` characters between single quotes.
    std::string quoted(std::size_t limit, int too_long) {
        // Blanks and comments may come before the opening quote. Inside the quotes every character
        // that advance delivers is kept, newlines and double quotes included, and there is no
        // escape for a single quote.
        expect('\'', 0);
        std::string s;
        while (cur_ != '\'') {
            if (cur_ == EOF) fail(2);
            // Tested before appending, so a string of exactly `limit` characters is accepted if
            // its closing quote comes next.
            if (s.size() == limit) fail(too_long);
            s += static_cast<char>(cur_);
            advance();
        }
        advance();
        return s;
    }

    // ---- Header, kind, arrays ------------------------------------------

    bool matches(std::string_view text) {
        // Matched characters stay consumed even when a later one differs, so the caller must be
        // able to carry on from the middle of the text.
        for (char c : text) {
            if (cur_ != static_cast<unsigned char>(c)) return false;
            advance();
        }
        return true;
    }

    // A first line that starts with a double quote is consumed whole, with or without a revision
    // in it. The format marker is thus recognized only at the very start of the line after such a
    // line. The title and, without a marker, the format number follow.
    void read_header() {
        while (is_blank(cur_)) advance();
        if (cur_ == '"') {
            // An RCS-style line: "\" $Header: name,v 1.5 ..." gives the revision.
            if (matches("\" $Header:")) {
                while (cur_ != ',' && cur_ != '\n' && cur_ != EOF) advance();
                if (cur_ == ',') {
                    // From the comma in "name,v 1.5" the three steps land on 'v', the space and
                    // '1', so the revision becomes "1.5".
                    for (int i = 0; i < 3; ++i) advance();  // the comma and "v "
                    std::string rev;
                    // Keeps at most eight characters; the rest of the line is skipped below.
                    while (rev.size() < 8 && cur_ != EOF && !is_blank(cur_)) {
                        rev += static_cast<char>(cur_);
                        advance();
                    }
                    d_.short_name = rev;
                }
            }
            while (cur_ != '\n' && cur_ != EOF) advance();
            if (cur_ == '\n') advance();
        }
        static constexpr std::string_view marker = "\"%%A2";
        // How much of the marker has been consumed. A partial match has already swallowed the
        // opening quote of a comment, which is why the quote is put back into cur_ below; the
        // character it replaces belonged to that comment.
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
            d_.format = 1;
        } else {
            skip_blanks();
            // The character is tested before the number is read, so that the fault points at the
            // number and not behind it.
            if (cur_ != '1' && cur_ != '2') {
                devfile_fault f;
                f.kind = devfile_fault::what::obsolete_format;
                f.code = 36;
                f.line = line_;
                f.column = column_;
                throw stop{f};
            }
            d_.format = small_number();
        }
    }

    // No blanks are skipped, so a keyword must be written in one piece.
    void word_rest(std::string_view rest) {
        for (char c : rest) {
            if (cur_ != c) fail(3);
            advance();
        }
    }

    void read_kind() {
        skip_blanks();
        // cur_ is only looked at here, so the word passed on still includes the F. For the other
        // two kinds the shared P is consumed first and the word starts at the second letter.
        if (cur_ == 'F') {
            word_rest("FPLA");
            d_.kind = device_FPLA;
        } else if (cur_ == 'P') {
            advance();
            if (cur_ == 'A') {
                word_rest("AL");
                d_.kind = device_PAL;
            } else if (cur_ == 'R') {
                word_rest("ROM");
                d_.kind = device_PROM;
            } else {
                fail(3);
            }
        } else {
            fail(3);
        }
    }

    // Each array is a fuse range, its rows and columns, and a type letter. A count of zero leaves
    // the list empty.
    void read_arrays() {
        d_.array_count = count_number();
        d_.arrays.clear();
        for (int i = 0; i < d_.array_count; ++i) {
            device_array a;
            a.first_fuse = fuse_number();
            a.last_fuse = fuse_number();
            if (a.first_fuse > a.last_fuse) fail(28);
            a.rows = wide_number();
            a.columns = small_number();
            // Without this, two negative sizes could multiply to the right positive product and
            // pass the next check.
            if (a.rows < 0 || a.columns < 0) fail(devfile_bad_count);
            // Rows times columns must fill the range exactly: fuses 0 to 2047 fit 64 rows of 32
            // columns, as 64 * 32 + 0 = 2047 + 1. The 64-bit sum keeps large sizes from
            // overflowing.
            if (std::int64_t{a.rows} * a.columns + a.first_fuse != std::int64_t{a.last_fuse} + 1)
                fail(29);
            static constexpr std::string_view types = "SRPIWABTM";
            int t = letter(types, 16);
            // The stored code is the letter's place in `types`, from S = 0 to M = 8, so reordering
            // the string changes the stored values.
            a.code = static_cast<std::int16_t>(types.find(static_cast<char>(t)));
            a.and_step = (t == 'I' || t == 'W') ? small_number() : a.columns;
            d_.arrays.push_back(a);
        }
    }

    // ---- Pins and nodes -------------------------------------------------

    // A register type letter.
    std::int16_t term_letter() {
        // The two tables run in parallel and must be changed together. D and E both give type_D.
        static constexpr std::string_view letters = "RJTMLGXABHDECV";
        static constexpr std::int16_t codes[] = {type_R, type_J, type_T, type_M, type_L,
                                                 type_G, type_X, type_A, type_B, type_H,
                                                 type_D, type_D, type_C, type_V};
        int c = letter(letters, 6);
        return codes[letters.find(static_cast<char>(c))];
    }

    // The caller passes the fault code, since the same letters are read in different places.
    std::int16_t side_letter(int code) {
        int c = letter("ASE", code);
        return c == 'A' ? sync_A : c == 'S' ? sync_S : sync_E;
    }

    // The common body of most connections. reg_class must be set before the call: for reg_M and
    // reg_I no type letter is read, because selection_block has already set type_code.
    void term_block(device_register& k) {
        if (k.reg_class != reg_M && k.reg_class != reg_I) k.type_code = term_letter();
        k.input1_node = small_number();
        k.input2_node = small_number();
        k.feedback_node = small_number();
        k.inverted_feedback_node = small_number();
        k.clock_node = small_number();
        k.preset_node = small_number();
        k.preset_sync = side_letter(17);
        k.reset_node = small_number();
        k.reset_sync = side_letter(17);
        int t = letter("NTE", 20);
        if (t == 'N') {
            k.load_flag = load_N;
            k.load_node = -1;
        } else if (t == 'T') {
            k.load_flag = load_T;
            k.load_node = small_number();
            // Only the T form has a sync letter; the E form leaves load_sync as it was.
            k.load_sync = letter("AS", 19) == 'A' ? sync_A : sync_S;
        } else {
            k.load_flag = load_E;
            k.load_node = small_number();
        }
        k.mode_node = -1;
        // For these two types the third number read is the mode node, and a negative inverted
        // feedback carries the plain feedback node. Read as 12 and -7, the pair ends as mode node
        // 12, feedback 7 and inverted feedback -1. If the second number is not negative, it stays
        // and feedback becomes -1.
        if (k.type_code == type_X || k.type_code == type_M) {
            k.mode_node = k.feedback_node;
            if (k.inverted_feedback_node < 0) {
                k.feedback_node = static_cast<std::int16_t>(-k.inverted_feedback_node);
                k.inverted_feedback_node = -1;
            } else {
                k.feedback_node = -1;
            }
        }
    }

    // The letter is stored as a number: R is 0 and N is 1.
    void fuse_pair(device_register& k) {
        k.bypass_fuse = fuse_number();
        k.bypass_sense = letter("RN", 12) == 'R' ? 0 : 1;
    }

    void term_pair(device_register& k) {
        k.type_fuse = fuse_number();
        k.type_code2 = term_letter();
    }

    // Here bypass_fuse holds the number of select fuses, not a fuse number. With n = 2 the text
    // has two fuse numbers, one plain number and four type letters, one for each setting of the
    // two fuses.
    void selection_block(device_register& k) {
        std::int16_t n = select_count();
        k.bypass_fuse = n;
        k.select_fuses.clear();
        for (int i = 0; i < n; ++i) k.select_fuses.push_back(fuse_number());
        k.bypass_sense = small_number();
        // Set here because term_block reads no type letter for the classes that use this block.
        k.type_code = type_D;
        std::int16_t entries = int_power(2, n);
        k.select_types.clear();
        for (int i = 0; i < entries; ++i)
            k.select_types.push_back(static_cast<std::uint8_t>(term_letter()));
        skip_blanks();
    }

    // Stores the letter's place in `types` as the class, N = 0 to I = 9, then reads the parts that
    // class has. The class is stored first because term_block depends on it.
    void connection(device_register& k) {
        static constexpr std::string_view types = "NYPEABDRMI";
        int c = letter(types, 5);
        k.reg_class = static_cast<std::int16_t>(types.find(static_cast<char>(c)));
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
        // The number goes into type_code as it stands, without the letter table, and there is no
        // term block.
        case 'R': k.type_code = small_number(); break;
        case 'M':
            selection_block(k);
            term_block(k);
            break;
        case 'I':
            selection_block(k);
            term_block(k);
            k.type_fuse = fuse_number();
            // No blanks are skipped, so the letter must directly follow the last digit of the fuse
            // number.
            if (cur_ == 'I') {
                k.type_code2 = type_J;
            } else if (cur_ == 'B') {
                k.type_code2 = type_R;
            } else {
                fail(devfile_bad_i_pair);
            }
            advance();
            // Has to come after term_block, which sets mode_node itself and would overwrite this
            // value.
            k.mode_node = small_number();
            break;
        }
    }

    // Includes the connection, unlike three_value_input, whose callers read a connection
    // themselves where the record has one.
    void two_value_input(device_pin& p) {
        p.input.positive_column = wide_number();
        p.input.negative_column = small_number();
        p.input.third_column = -1;
        connection(p.input.reg);
    }

    void three_value_input(device_pin& p) {
        p.input.positive_column = small_number();
        p.input.negative_column = small_number();
        p.input.third_column = small_number();
    }

    std::int16_t source_kind() {
        int c = letter("TFO", 7);
        return c == 'T' ? source_terms : c == 'F' ? source_fuse : source_or_plane;
    }

    std::int16_t inversion() { return letter("IN", 10) == 'I' ? 1 : 0; }

    // Reads source, first fuse, polarity, term layout, enable and connection in that fixed order.
    // Fields that a chosen letter does not announce keep the values they had.
    void output_part(device_pin& p) {
        device_output& out = p.output;
        out.source = source_kind();
        out.first_term_fuse = fuse_number();

        device_polarity& pol = out.polarity;
        int opt = letter("YNPBAE", 9);
        switch (opt) {
        case 'Y': pol.polarity_class = polarity_Y; break;
        case 'N': pol.polarity_class = polarity_N; break;
        case 'P':
        case 'B':
        case 'A':
            pol.polarity_class = opt == 'P' ? polarity_P : opt == 'B' ? polarity_B : polarity_A;
            pol.fuse = fuse_number();
            pol.flag = letter("IN", 8) == 'I' ? 0 : 1;
            break;
        case 'E':
            // Takes a fuse like P, B and A, but no sense letter after it.
            pol.polarity_class = polarity_E;
            pol.fuse = fuse_number();
            break;
        }

        output_type(out);

        device_enable& en = out.enable;
        switch (letter("NYEA", 11)) {
        case 'N': en.enable_class = enable_N; break;
        case 'Y':
            en.enable_class = enable_Y;
            en.inverted = inversion();
            en.kind = source_kind();
            en.fuse = fuse_number();
            break;
        case 'E':
            en.enable_class = enable_E;
            en.inverted = inversion();
            en.pin = small_number();
            break;
        case 'A':
            en.enable_class = enable_A;
            en.inverted = inversion();
            en.pin = small_number();
            en.kind = source_kind();
            en.fuse = fuse_number();
            break;
        }

        connection(out.reg);
    }

    void output_type(device_output& out) {
        // The helpers differ in checking: o reads a plain 16-bit number, f a fuse number that must
        // lie within the fuse count. Each is called in its own statement because the order of the
        // calls is the order of the text.
        auto o = [&] { return small_number(); };
        auto f = [&] { return fuse_number(); };
        int t = letter("NXSPCJBAERHDFM", 18);
        switch (t) {
        case 'N':
            out.term_code = term_NORM;
            out.term_count = o();
            break;
        case 'X':
            out.term_code = term_XOR;
            out.term_count = o();
            out.term_count2 = o();
            break;
        case 'S':
            out.term_code = term_SHARE;
            out.term_count = o();
            // The share form has its fuse and pin before the second count; the group below has
            // them after it.
            out.alt_fuse[0] = f();
            out.alt_pin[0] = o();
            out.term_count2 = o();
            break;
        case 'P':
        case 'C':
        case 'J':
        case 'B':
            out.term_code = t == 'P'   ? term_PXOR
                            : t == 'C' ? term_EPSHARE
                            : t == 'J' ? term_JOIN
                                       : term_POR;
            out.term_count = o();
            out.term_count2 = o();
            out.alt_fuse[0] = f();
            out.alt_pin[0] = o();
            break;
        case 'A':
            out.term_code = term_ALLOC;
            out.term_count = o();
            out.alt_fuse[0] = f();
            out.alt_pin[0] = o();
            // The indices follow the record's order, not their own: element 3 is read before 1 and
            // 2.
            out.alt_fuse[3] = f();
            out.second_term_fuse = f();
            out.term_count2 = o();
            out.alt_fuse[1] = f();
            out.alt_pin[1] = o();
            out.alt_fuse[2] = f();
            break;
        case 'E':
            out.term_code = term_ELECT;
            out.term_count = o();
            out.term_count2 = o();
            out.second_term_fuse = f();
            out.alt_fuse[0] = f();
            // The character right after the fuse's digits is a flag.
            out.alt_pin[1] = cur_ == 'N' ? 1 : 0;
            // The flag character is consumed whatever it was; anything but N has been stored as 0.
            advance();
            out.alt_pin[0] = o();
            break;
        case 'R':
            out.term_code = term_REGCOM;
            out.term_count = o();
            out.alt_pin[0] = o();
            break;
        case 'H':
            out.term_code = term_PIN;
            out.alt_pin[0] = o();
            break;
        case 'D':
            out.term_code = term_REGION;
            out.second_term_fuse = f();
            out.term_count = o();
            out.term_count2 = o();
            out.alt_fuse[0] = f();
            out.alt_fuse[1] = f();
            out.alt_pin[0] = o();
            out.alt_pin[1] = o();
            break;
        case 'F':
            out.term_code = term_TWO_RUNS;
            out.second_term_fuse = f();
            out.term_count = o();
            out.term_count2 = o();
            break;
        case 'M':
            out.term_code = term_STEER;
            out.term_count = o();
            out.term_count2 = o();
            out.alt_fuse[0] = f();
            out.alt_fuse[1] = f();
            out.alt_pin[0] = o();
            out.alt_pin[1] = o();
            // This and the next two are read as plain numbers although they go into fuse fields,
            // so neither the range check nor the octal form applies.
            out.second_term_fuse = o();
            out.alt_fuse[2] = o();
            out.alt_fuse[3] = o();
            break;
        }
    }

    std::int16_t reset_letter() { return letter("RN", 12) == 'R' ? 0 : 1; }

    void pin_record(device_pin& p) {
        skip_blanks();
        if (cur_ == EOF) fail(2);
        // Taken after the blanks, so it is the line on which the record itself starts, not the one
        // where the previous record ended.
        p.line = line_;
        // A record may begin with the number of the block that holds it.
        if (is_digit(cur_)) {
            p.extra = small_number();
            skip_blanks();
            if (cur_ == EOF) fail(2);
        }
        int r = letter("ABCDEFGHIJKLMOPQRSTVX", 4);
        // The letter fixes which parts follow and in what order. Nothing marks a missing part, so
        // a wrong order here would make all later numbers land in the wrong fields.
        switch (r) {
        case 'A':
            p.kind = pin_A;
            three_value_input(p);
            // This kind has no output part: three plain numbers go directly into the term fields,
            // followed by a connection.
            p.output.term_code = small_number();
            p.output.term_count = small_number();
            p.output.term_count2 = small_number();
            connection(p.output.reg);
            break;
        case 'B':
            p.kind = pin_B;
            two_value_input(p);
            p.clock_number() = small_number();
            break;
        case 'C':
            p.kind = pin_C;
            p.clock_number() = small_number();
            break;
        case 'D':
            p.kind = pin_D;
            two_value_input(p);
            output_part(p);
            break;
        case 'E': p.kind = pin_E; break;
        case 'F':
            p.kind = pin_F;
            two_value_input(p);
            output_part(p);
            p.feedback_fuse[0] = fuse_number();
            p.feedback_fuse[1] = fuse_number();
            p.feedback_fuse[2] = fuse_number();
            // A closing period is required after the three feedback fuses; its absence is fault
            // 23.
            expect('.', 23);
            break;
        case 'G': p.kind = pin_G; break;
        case 'H':
            p.kind = pin_H;
            output_part(p);
            p.owner_pin = small_number();
            break;
        case 'I':
            p.kind = pin_I;
            two_value_input(p);
            break;
        case 'J':
            p.kind = pin_J;
            output_part(p);
            p.feedback_fuse[1] = fuse_number();
            p.feedback_sense() = reset_letter();
            break;
        case 'K':
            p.kind = pin_K;
            p.clock_number() = small_number();
            break;
        case 'L':
        case 'M':
        case 'Q':
            p.kind = r == 'L' ? pin_L : r == 'M' ? pin_M : pin_Q;
            two_value_input(p);
            output_part(p);
            p.feedback_fuse[1] = fuse_number();
            p.feedback_sense() = reset_letter();
            break;
        case 'O':
            p.kind = pin_O;
            output_part(p);
            break;
        case 'P':
        case 'R':
            p.kind = r == 'P' ? pin_P : pin_R;
            two_value_input(p);
            output_part(p);
            break;
        case 'S':
            p.kind = pin_S;
            p.feedback_fuse[0] = fuse_number();
            p.feedback_fuse[1] = fuse_number();
            p.select_default = small_number();
            // Iterates by reference, so the array's own size decides how many numbers are read.
            for (std::int16_t& n : p.mux_node) n = small_number();
            break;
        case 'T':
            p.kind = pin_T;
            three_value_input(p);
            // The input's connection comes before the output part, which ends with a connection of
            // its own.
            connection(p.input.reg);
            output_part(p);
            break;
        case 'V': p.kind = pin_V; break;
        case 'X': p.kind = pin_X; break;
        }
    }

    void read_pins() {
        d_.pin_count = count_number();
        d_.node_count = count_number();
        d_.third_count = count_number();
        // Added in 32 bits, where three 16-bit counts cannot overflow: 20000 + 10000 + 5000 =
        // 35000 is refused.
        if (std::int32_t{d_.pin_count} + d_.node_count + d_.third_count > max_signals) {
            fail(devfile_bad_count);
        }
        // The third count has no records in the text; it only enters the sum above.
        int total = d_.pin_count + d_.node_count;
        d_.pins.clear();
        d_.pins.reserve(static_cast<std::size_t>(total));
        for (int i = 0; i < total; ++i) {
            d_.pins.emplace_back();
            device_pin& p = d_.pins.back();
            pin_record(p);
            // Pins get 0 and nodes 2. The list of marked pins, read later, changes its entries to
            // 1.
            p.level = i < d_.pin_count ? 0 : 2;
        }
        constexpr std::uint32_t optional_bits = device_has_string1 | device_has_string2 |
                                                device_has_marked_pins | device_has_string3 |
                                                device_has_blocks | device_has_pin_names;
        // With no optional part announced, only blanks and comments may follow the last record.
        // Text that is not its own file is left alone, as it may go on after the description.
        if (own_file_ && (d_.attributes & optional_bits) == 0) {
            skip_blanks();
            if (cur_ != EOF) fail(31);
        }
    }

    // ---- Optional parts -------------------------------------------------

    std::int16_t pin_number() {
        // Numbers start at 1 and run through the pins, then the nodes; zero and negative numbers
        // are fault 32.
        std::int16_t p = small_number();
        if (p < 1 || p > d_.pin_count + d_.node_count) fail(32);
        return p;
    }

    // The parts come in a fixed order: blocks, strings, pin names, marked pins. Their attribute
    // bits are the only sign that they are present, so a bit that does not match the text puts the
    // reader out of step.
    void read_optional_parts() {
        d_.blocks.clear();
        d_.block_count = 0;
        if (d_.attributes & device_has_blocks) {
            expect('B', 0);
            d_.block_count = count_number();
            for (int b = 0; b < d_.block_count; ++b) {
                device_block block;
                block.entry_count = count_number();
                for (int i = 0; i < block.entry_count; ++i) {
                    device_block_entry entry;
                    skip_blanks();
                    // Blanks are skipped first so that this is the line of the entry's first
                    // number.
                    entry.line = line_;
                    entry.fuse_count = select_count();
                    for (int k = 0; k < entry.fuse_count; ++k) entry.fuses.push_back(fuse_number());
                    entry.chosen = small_number();
                    // One choice for each setting of the entry's fuses: three fuses are followed
                    // by eight numbers, none by a single one.
                    std::int16_t choices = int_power(2, entry.fuse_count);
                    for (int k = 0; k < choices; ++k) entry.choices.push_back(small_number());
                    entry.block_node = small_number();
                    block.entries.push_back(std::move(entry));
                }
                d_.blocks.push_back(std::move(block));
            }
        }
        d_.strings[0].reset();
        d_.strings[1].reset();
        d_.strings[2].reset();
        if (d_.attributes & device_has_string1) d_.strings[0] = quoted(63, 25);
        if (d_.attributes & device_has_string2) d_.strings[1] = quoted(63, 25);
        if (d_.attributes & device_has_string3) d_.strings[2] = quoted(63, 25);
        if (d_.attributes & device_has_pin_names) {
            expect('N', 99);
            // Not checked for sign: a negative count simply reads no names.
            int count = small_number();
            for (int i = 0; i < count; ++i) {
                std::int16_t p = pin_number();
                // Numbers start at 1 and the vector at 0. If a pin is named twice, the later name
                // replaces the earlier one.
                d_.pins[static_cast<std::size_t>(p - 1)].name = quoted(63, 25);
            }
        }
        if (d_.attributes & device_has_marked_pins) {
            expect('A', 100);
            int count = small_number();
            for (int i = 0; i < count; ++i) {
                std::int16_t p = pin_number();
                // Replaces the 0 or 2 set in read_pins, so nodes can be marked as well as pins.
                d_.pins[static_cast<std::size_t>(p - 1)].level = 1;
            }
        }
    }
};

}  // namespace

// An empty result means success. On a fault `out` keeps whatever was read up to that point, so
// callers must not take it for a complete description. Only `stop` is caught; other exceptions,
// such as a failed allocation, pass through.
std::optional<devfile_fault> devfile_read(const devfile_source& next, bool own_file,
                                          device_desc& out) {
    // Clears what an earlier reading left, since many records set only some of their fields.
    out = device_desc{};
    reader r(next, own_file, out);
    try {
        r.read_description();
    } catch (const stop& s) {
        return s.fault;
    }
    return std::nullopt;
}
