// burnmap/jedec_checker.h: an independent reader of JEDEC files for the
// tests, written from the file format, not from burnmap's writer: the
// STX/ETX frame and the transmission sum, CR LF line ends, the QF bounds,
// the row lengths of the L and K fields, the F default and the C field,
// and the V fields against QV and QP. It rebuilds the fuse map so a test
// can compare it with the fuse array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace burnmap_testing {

/// Where the rows of one array lie: `rows` rows of `width` fuses from `first`.
struct row_layout {
    std::int32_t first;
    int rows;
    int width;
};

struct checked_jedec {
    std::string problems;  ///< one line per fault found; empty for a sound file
    long qf = -1, qp = -1, qv = -1;
    int default_fuse = -1;             ///< the F field, -1 without one
    std::vector<int> fuses;            ///< per fuse 0 or 1 (F default applied), -1 never set
    std::vector<std::string> notes;    ///< the N fields' texts
    std::vector<std::string> vectors;  ///< the V fields' test conditions, in order
    std::string fuse_fields;           ///< the letters of the fuse fields in order ("LLK...")
    bool has_g = false, has_x = false;
};

namespace jedec_checker_detail {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The layout row that begins at `first`, or none.
inline const row_layout* row_at(const std::vector<row_layout>& layout, long first) {
    for (const row_layout& a : layout) {
        if (first >= a.first && first < a.first + static_cast<long>(a.rows) * a.width &&
            (first - a.first) % a.width == 0) {
            return &a;
        }
    }
    return nullptr;
}

}  // namespace jedec_checker_detail

/// Reads `bytes` as a JEDEC file written with checksum mode `mode` (0 none,
/// 1 dummy, 2 full, 3 crlf) for a device whose arrays are `layout`.
inline checked_jedec check_jedec(const std::string& bytes, int mode,
                                 const std::vector<row_layout>& layout) {
    using namespace jedec_checker_detail;
    checked_jedec r;
    auto fault = [&](const std::string& what) { r.problems += what + "\n"; };

    // Line ends: CR LF, and CR LF CR in mode crlf; no other CR or LF.
    const std::string line_end = mode == 3 ? "\r\n\r" : "\r\n";
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '\n') {
            if (k == 0 || bytes[k - 1] != '\r') fault("LF without CR at byte " + std::to_string(k));
            if (mode == 3 && (k + 1 >= bytes.size() || bytes[k + 1] != '\r')) {
                fault("no CR after LF at byte " + std::to_string(k));
            }
        } else if (bytes[k] == '\r') {
            const bool before_lf = k + 1 < bytes.size() && bytes[k + 1] == '\n';
            const bool after_lf = mode == 3 && k > 0 && bytes[k - 1] == '\n';
            if (!before_lf && !after_lf) fault("stray CR at byte " + std::to_string(k));
        }
    }

    // The frame.
    std::string text;
    if (mode == 0) {
        if (bytes.find_first_of("\x02\x03") != std::string::npos)
            fault("STX or ETX without a checksum");
        text = bytes;
    } else {
        if (bytes.empty() || bytes[0] != '\x02') fault("no STX at the start");
        const std::size_t etx = bytes.find('\x03');
        if (etx == std::string::npos) {
            fault("no ETX");
            return r;
        }
        unsigned sum = 0;
        for (std::size_t k = 0; k <= etx; ++k) sum += static_cast<unsigned char>(bytes[k]);
        const std::string tail = bytes.substr(etx + 1);
        const std::string digits = tail.substr(0, 4);
        char want[8];
        std::snprintf(want, sizeof want, "%04X", mode == 1 ? 0u : sum & 0xFFFFu);
        if (digits != want) fault("transmission checksum " + digits + ", want " + want);
        if (tail.substr(4) != line_end)
            fault("the file does not end with a line end after the checksum");
        text = bytes.substr(1, etx - 1);
    }

    // The fields; the first, up to the first '*', is the design field.
    std::size_t at = text.find('*');
    if (at == std::string::npos) {
        fault("no field ends");
        return r;
    }
    ++at;
    bool checksum_seen = false;
    long checksum = -1;
    std::vector<std::pair<long, std::string>> fuse_runs;  // first fuse, '0'/'1' digits
    while (true) {
        while (at < text.size() && is_blank(text[at])) ++at;
        if (at >= text.size()) break;
        const std::size_t end = text.find('*', at);
        if (end == std::string::npos) {
            fault("a field without its '*'");
            break;
        }
        const std::string field = text.substr(at, end - at);
        at = end + 1;
        if (checksum_seen) fault("field after the C field: " + field.substr(0, 10));
        const char letter = field[0];
        auto number_at = [&](std::size_t from, std::size_t& after) {
            long n = -1;
            after = from;
            while (after < field.size() && is_digit(field[after]))
                n = (n < 0 ? 0 : n * 10) + (field[after++] - '0');
            return n;
        };
        std::size_t after = 0;
        switch (letter) {
        case 'Q': {
            const long n = number_at(2, after);
            if (n < 0 || after != field.size()) fault("bad Q field " + field);
            if (field[1] == 'F') r.qf = n;
            else if (field[1] == 'P') r.qp = n;
            else if (field[1] == 'V') r.qv = n;
            else fault("unknown Q field " + field);
            break;
        }
        case 'F':
            if (field != "F0" && field != "F1") fault("bad F field " + field);
            r.default_fuse = field[1] - '0';
            break;
        case 'G': r.has_g = true; break;
        case 'X': r.has_x = true; break;
        case 'N': r.notes.push_back(field.substr(1)); break;
        case 'V': {
            // "V" number blank conditions; numbered from 1 in order.
            const long n = number_at(1, after);
            if (n != static_cast<long>(r.vectors.size()) + 1 || after >= field.size() ||
                field[after] != ' ') {
                fault("bad V field " + field.substr(0, 12));
                break;
            }
            r.vectors.push_back(field.substr(after + 1));
            break;
        }
        case 'C': {
            checksum_seen = true;
            checksum = 0;
            for (std::size_t k = 1; k < field.size(); ++k) {
                const int v = hex_value(field[k]);
                if (v < 0 || field.size() != 5) {
                    fault("bad C field " + field);
                    break;
                }
                checksum = checksum * 16 + v;
            }
            break;
        }
        case 'L':
        case 'K': {
            const long first = number_at(1, after);
            if (first < 0 || after >= field.size() || field[after] != ' ') {
                fault("bad fuse number in " + field.substr(0, 12));
                break;
            }
            r.fuse_fields += letter;
            const row_layout* row = row_at(layout, first);
            if (row == nullptr) {
                fault(std::string(1, letter) + " field at fuse " + std::to_string(first) +
                      " is not at a row");
            }
            // The digit groups: one row each.
            std::vector<std::string> groups;
            std::string group;
            for (std::size_t k = after; k <= field.size(); ++k) {
                if (k == field.size() || is_blank(field[k])) {
                    if (!group.empty()) groups.push_back(group);
                    group.clear();
                } else {
                    group += field[k];
                }
            }
            std::string digits;
            for (const std::string& g : groups) {
                if (row != nullptr) {
                    const std::size_t want = letter == 'L'
                                                 ? static_cast<std::size_t>(row->width)
                                                 : static_cast<std::size_t>((row->width + 3) / 4);
                    if (g.size() != want)
                        fault(std::string(1, letter) + std::to_string(first) + ": a row of " +
                              std::to_string(g.size()) + " digits, want " + std::to_string(want));
                }
                if (letter == 'L') {
                    digits += g;
                } else {
                    // A last digit past the row takes the next fuses.
                    std::string bits;
                    for (char c : g) {
                        const int v = hex_value(c);
                        if (v < 0) fault("bad hex digit in K" + std::to_string(first));
                        for (int b = 3; b >= 0; --b) bits += (v >> b & 1) != 0 ? '1' : '0';
                    }
                    digits += bits;
                }
            }
            for (char c : digits) {
                if (c != '0' && c != '1') fault("bad fuse digit in L" + std::to_string(first));
            }
            fuse_runs.emplace_back(first, digits);
            break;
        }
        default: fault("unknown field " + field.substr(0, 10));
        }
    }
    if (!checksum_seen) fault("no C field");
    if (r.qv != static_cast<long>(r.vectors.size())) {
        fault("QV" + std::to_string(r.qv) + " with " + std::to_string(r.vectors.size()) +
              " V fields");
    }
    for (const std::string& v : r.vectors) {
        if (static_cast<long>(v.size()) != r.qp)
            fault("a V field of " + std::to_string(v.size()) + " conditions");
    }
    if (r.qf < 0) {
        fault("no QF field");
        return r;
    }

    r.fuses.assign(static_cast<std::size_t>(r.qf), r.default_fuse);
    for (const auto& [first, digits] : fuse_runs) {
        for (std::size_t k = 0; k < digits.size(); ++k) {
            const long n = first + static_cast<long>(k);
            if (n >= r.qf) {
                if (digits[k] != '0') fault("blown fuse " + std::to_string(n) + " past QF");
                continue;
            }
            r.fuses[static_cast<std::size_t>(n)] = digits[k] - '0';
        }
    }
    unsigned sum = 0;
    for (long byte = 0; byte * 8 < r.qf; ++byte) {
        unsigned value = 0;
        for (int b = 0; b < 8 && byte * 8 + b < r.qf; ++b) {
            const int f = r.fuses[static_cast<std::size_t>(byte * 8 + b)];
            if (f < 0) {
                fault("fuse " + std::to_string(byte * 8 + b) + " set by no field");
                return r;
            }
            value |= static_cast<unsigned>(f) << b;
        }
        sum += value;
    }
    if (checksum >= 0 && static_cast<unsigned>(checksum) != (sum & 0xFFFFu)) {
        char text_sum[8];
        std::snprintf(text_sum, sizeof text_sum, "%04X", sum & 0xFFFFu);
        fault(std::string("fuse checksum does not match the fuses: want ") + text_sum);
    }
    return r;
}

}  // namespace burnmap_testing
