// morv4/runwin.cpp: the run window's inner area as a plain terminal.
#include "runwin.h"

#include <algorithm>
#include <cstdlib>

#include "cp437.h"

namespace {

constexpr int tab_stop = 8;

// The numbers of a control sequence's parameters ("12;5"); missing ones 0.
std::vector<int> numbers(const std::string& params) {
    // One 0 is there from the start, so the result is never empty and n[0] may be read unchecked;
    // ";5" gives 0 and 5.
    std::vector<int> out{0};
    for (char c : params) {
        if (c == ';') out.push_back(0);
        else if (c >= '0' && c <= '9') out.back() = std::min(out.back() * 10 + (c - '0'), 9999);
    }
    return out;
}

}  // namespace

// Both sizes are raised to at least 1, so the cursor has a cell to stand on and the clamps to the
// last row and column stay valid.
run_screen::run_screen(int rows, int cols) : cols_(std::max(cols, 1)) {
    rows_.assign(static_cast<std::size_t>(std::max(rows, 1)),
                 std::string(static_cast<std::size_t>(cols_), ' '));
}

bool run_screen::take_bell() {
    bool b = bell_;
    bell_ = false;
    return b;
}

void run_screen::line_feed() {
    // The column is left alone. On the bottom row the top row is dropped and a blank one added, so
    // the row count and row_ stay as they are.
    if (row_ + 1 < rows()) {
        ++row_;
        return;
    }
    rows_.erase(rows_.begin());
    rows_.emplace_back(static_cast<std::size_t>(cols_), ' ');
}

void run_screen::put(unsigned char ch) {
    // The wrap waits for the next character: after the last column is filled col_ equals cols_. A
    // full line followed by a carriage return and line feed therefore leaves no empty row.
    if (col_ >= cols_) {
        col_ = 0;
        line_feed();
    }
    rows_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = static_cast<char>(ch);
    ++col_;
}

void run_screen::character(char32_t code) {
    int b = cp437_from_unicode(code);
    put(static_cast<unsigned char>(b < 0 ? '?' : b));
}

void run_screen::control(unsigned char ch) {
    switch (ch) {
    case '\r': col_ = 0; break;
    case '\n':
    case '\v':
    case '\f': line_feed(); break;
    case '\b':
        if (col_ > 0) col_ = std::min(col_, cols_) - 1;
        break;
    case '\t':
        // Goes to the next multiple of 8 but stops at the last column: on 16 columns, column 3
        // goes to 8 and column 8 to 15.
        col_ = std::min((std::min(col_, cols_ - 1) / tab_stop + 1) * tab_stop, cols_ - 1);
        break;
    case '\a': bell_ = true; break;
    case 0x1b: state_ = state::escape; break;
    default: break;  // other control characters show nothing
    }
}

void run_screen::sequence_end(unsigned char final) {
    std::vector<int> n = numbers(params_);
    int first = n[0];
    std::string& line = rows_[static_cast<std::size_t>(row_)];
    // A waiting wrap counts as the last column, so the erasing and moving below stay inside the
    // row.
    int col = std::min(col_, cols_ - 1);
    switch (final) {
    case 'K':  // erase in the line: 0 to its end, 1 to the cursor, 2 all
        // Each erase puts back as many blanks as it removes; put indexes the rows unchecked and
        // needs them cols_ wide.
        if (first == 0)
            line.replace(static_cast<std::size_t>(col), std::string::npos,
                         static_cast<std::size_t>(cols_ - col), ' ');
        else if (first == 1)
            line.replace(0, static_cast<std::size_t>(col + 1), static_cast<std::size_t>(col + 1),
                         ' ');
        else line.assign(static_cast<std::size_t>(cols_), ' ');
        break;
    case 'J':  // erase the screen: 0 below the cursor, 2 (and 3) all
        if (first == 0) {
            line.replace(static_cast<std::size_t>(col), std::string::npos,
                         static_cast<std::size_t>(cols_ - col), ' ');
            for (int r = row_ + 1; r < rows(); ++r)
                rows_[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(cols_), ' ');
        } else if (first >= 2) {
            for (auto& r : rows_) r.assign(static_cast<std::size_t>(cols_), ' ');
        }
        break;
    case 'H':
    case 'f':
        // Positions count from 1 and a missing one reads as 0, so 0 and 1 both mean the first;
        // "2;3" gives row_ 1 and col_ 2.
        row_ = std::clamp(first - 1, 0, rows() - 1);
        col_ = std::clamp((n.size() > 1 ? n[1] : 0) - 1, 0, cols_ - 1);
        break;
    case 'A': row_ = std::max(row_ - std::max(first, 1), 0); break;
    case 'B': row_ = std::min(row_ + std::max(first, 1), rows() - 1); break;
    case 'C': col_ = std::min(col + std::max(first, 1), cols_ - 1); break;
    case 'D': col_ = std::max(col - std::max(first, 1), 0); break;
    default: break;  // colours and modes: nothing to show
    }
}

void run_screen::feed(std::string_view bytes) {
    // The parser state, the parameters and a half-read UTF-8 character are members, so a sequence
    // may be cut anywhere between two calls.
    for (char c : bytes) {
        auto ch = static_cast<unsigned char>(c);
        switch (state_) {
        case state::escape:
            state_ = ch == '['                                          ? state::csi
                     : ch == ']'                                        ? state::osc
                     : ch == '(' || ch == ')' || ch == '*' || ch == '+' ? state::charset
                                                                        : state::text;
            params_.clear();
            continue;
        case state::charset: state_ = state::text; continue;
        case state::csi:
            // Digits, ';' and '?' lie below 0x40 and are collected until a final byte comes.
            if (ch >= 0x40 && ch <= 0x7e) {
                sequence_end(ch);
                state_ = state::text;
            } else {
                params_ += static_cast<char>(ch);
            }
            continue;
        case state::osc:
            if (ch == '\a') state_ = state::text;
            else if (ch == 0x1b) state_ = state::osc_escape;
            continue;
        case state::osc_escape: state_ = ch == '\\' ? state::text : state::osc; continue;
        case state::text: break;
        }
        if (utf8_left_ > 0) {
            if ((ch & 0xc0) == 0x80) {
                // Each byte adds six bits: 0xe2 0x94 0x80 gives 2, then 0x94, then 0x2500.
                utf8_code_ = (utf8_code_ << 6) | (ch & 0x3f);
                utf8_bytes_ += static_cast<char>(ch);
                if (--utf8_left_ == 0) character(utf8_code_);
                continue;
            }
            // Not UTF-8 after all: the bytes are code page characters.
            for (char b : utf8_bytes_) put(static_cast<unsigned char>(b));
            // The current byte is not used up: it goes on below and may itself start a new
            // character.
            utf8_left_ = 0;
        }
        if (ch < 0x20 || ch == 0x7f) {
            control(ch);
        } else if (ch < 0x80) {
            put(ch);
        } else if (ch >= 0xc2 && ch <= 0xf4) {
            // The lead byte tells how many bytes follow; the mask on the next line strips its
            // length bits.
            utf8_left_ = ch >= 0xf0 ? 3 : ch >= 0xe0 ? 2 : 1;
            utf8_code_ = ch & (ch >= 0xf0 ? 0x07 : ch >= 0xe0 ? 0x0f : 0x1f);
            utf8_bytes_.assign(1, static_cast<char>(ch));
        } else {
            put(ch);
        }
    }
}
