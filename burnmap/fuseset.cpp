// burnmap/fuseset.cpp: the reader of fuse-set files (a design's .fus, a
// device's fuse library). One pass over the text: comment lines, records
// other than FUSES and lines that begin with anything else are passed
// over; each FUSES record is written into the fuse array or the PROM word
// table as soon as it is read.
#include "fuseset.h"

#include <cstdint>
#include <vector>

#include "devsetup.h"
#include "msg.h"
#include "platform.h"
#include "run.h"

namespace {

constexpr int end_of_file = EOF;
constexpr int fuses_limit = 32;  // the 32nd fuse number of a set ends the run

class fuse_set_reader {
public:
    fuse_set_reader(burnmap_run& run, std::FILE* stream, const std::string& name,
                    std::int64_t length)
        : run_(run), in_(stream), name_(name), left_(length) {}

    void read_all() {
        collect_signature_ = !run_.options.signature.has_value() && signature_range();
        int c = next_raw();
        while (c != end_of_file) {
            if (c == '#') {
                c = next_raw();
                if (c == '$') {
                    record();
                } else {
                    skip_line(c);
                }
            } else if (c == ' ' || c == '\t' || c == '\n') {
                // Blank lines and indentation.
            } else {
                // A line of anything else holds nothing the reader needs.
                skip_line(c);
            }
            c = next_raw();
        }
    }

private:
    // The next character; NUL, CR and DEL are dropped.
    int next_raw() {
        for (;;) {
            if (left_ == 0) return end_of_file;
            const int c = std::fgetc(in_);
            if (c == end_of_file) return end_of_file;
            if (left_ > 0) --left_;
            if (c != 0 && c != '\r' && c != 127) return c;
        }
    }
    // The next character that is not a blank, a tab or a line end.
    int next_item() {
        int c = next_raw();
        while (c == ' ' || c == '\t' || c == '\n') c = next_raw();
        return c;
    }
    // Passes over the rest of the line that `c` is on.
    void skip_line(int c) {
        while (c != '\n' && c != end_of_file) c = next_raw();
    }

    // The keyword after "#$", on the same line, read as a whole word: any
    // other word, however long, passes its record over whole.
    void record() {
        int c = next_raw();
        while (c == ' ' || c == '\t') c = next_raw();
        if (c == '\n' || c == end_of_file) {
            msg_report(msg_internal, 5079, "Missing keyword %s in %s.fus\n", "FUSES",
                       name_.c_str());
        }
        std::string keyword;
        while (c != ' ' && c != '\t' && c != '\n' && c != end_of_file) {
            keyword += static_cast<char>(c);
            c = next_raw();
        }
        if (keyword != "FUSES") {
            skip_line(c);
            return;
        }
        pushed_ = c;
        fuse_set();
    }

    // The item after blanks, or the character kept back by the keyword.
    int item() {
        if (pushed_ != no_char) {
            int c = pushed_;
            pushed_ = no_char;
            while (c == ' ' || c == '\t' || c == '\n') c = next_raw();
            return c;
        }
        return next_item();
    }

    [[noreturn]] void expected(char want, int found) {
        msg_report(msg_internal, 5081, "'%c' expected, '%c' found while reading %s.fus\n", want,
                   found == end_of_file ? ' ' : static_cast<char>(found), name_.c_str());
        platform_exit(2);  // not reached: an internal error ends the run
    }

    // A decimal number after blanks; `c` is its first character, the one
    // after it is left in `c`.
    std::int64_t number(int& c, char context) {
        bool negative = false;
        if (c == '-' || c == '+') {
            negative = c == '-';
            c = next_raw();
        }
        if (c < '0' || c > '9') expected(context, c);
        std::int64_t n = 0;
        while (c >= '0' && c <= '9') {
            if (n < (std::int64_t{1} << 40)) n = n * 10 + (c - '0');
            c = next_raw();
        }
        return negative ? -n : n;
    }

    // "number {, number} : value ;" after the keyword.
    void fuse_set() {
        std::vector<std::int64_t> fuses;
        int c = item();
        for (;;) {
            fuses.push_back(number(c, '0'));
            if (static_cast<int>(fuses.size()) == fuses_limit) {
                msg_report(msg_fatal, 5080, "%d fuses in a set; exceed %d limit in %s.fus",
                           fuses_limit, fuses_limit, name_.c_str());
            }
            while (c == ' ' || c == '\t' || c == '\n') c = next_raw();
            if (c != ',') break;
            c = next_item();
        }
        if (c != ':') expected(':', c);
        c = next_item();
        // The value has 16 bits; a fuse beyond bit 15 takes its sign.
        const auto value =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(number(c, '0') & 0xFFFF));
        while (c == ' ' || c == '\t' || c == '\n') c = next_raw();
        if (c != ';') expected(';', c);

        const int count = static_cast<int>(fuses.size());
        for (int k = 0; k < count; ++k) {
            const int bit = count - 1 - k;
            const bool blown = ((std::int32_t{value} >> (bit < 31 ? bit : 31)) & 1) != 0;
            write(fuses[static_cast<std::size_t>(k)], blown);
        }
        if (collect_signature_ && fuses.front() >= signature_first_ &&
            fuses.back() <= signature_last_) {
            if (!run_.options.signature) run_.options.signature.emplace();
            run_.options.signature->push_back(static_cast<char>(value & 0xFF));
        }
    }

    void write(std::int64_t fuse, bool blown) {
        bool written = false;
        if (fuse >= 0 && fuse <= INT32_MAX) {
            const auto n = static_cast<std::int32_t>(fuse);
            if (run_.model.device_kind == device_PROM) {
                prom_table& t = run_.prom;
                if (t.width > 0 && n / t.width < t.words) {
                    t.put(t.width - 1 - n % t.width, n / t.width, !blown);
                    written = true;
                }
            } else {
                written = run_.fuse_map.set(n, blown);
            }
        }
        if (!written) {
            msg_report(msg_logical, 5082, "Fuse %lld is not a fuse of the device in %s.fus\n",
                       static_cast<long long>(fuse), name_.c_str());
        }
    }

    // The first signature array of the model; none on a device without one.
    bool signature_range() {
        for (const PARR& a : run_.model.arrays) {
            if (a.artyp != artyp_SIGN) continue;
            signature_first_ = a.stfuse;
            signature_last_ = a.endfuse;
            return true;
        }
        return false;
    }

    static constexpr int no_char = -2;

    burnmap_run& run_;
    std::FILE* in_;
    const std::string& name_;
    std::int64_t left_;
    int pushed_ = no_char;
    bool collect_signature_ = false;
    std::int64_t signature_first_ = 0, signature_last_ = 0;
};

}  // namespace

void fuse_sets_read(burnmap_run& run, std::FILE* stream, const std::string& base_name,
                    std::int64_t length) {
    if (stream == nullptr) return;
    fuse_set_reader(run, stream, base_name, length).read_all();
}
