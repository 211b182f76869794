// fuzz/sget_fuzz.cpp: the tokeniser of the menu definition files.
//
// The first byte is the size kept of a quoted string (0 to 255); the rest
// is rows parted by NUL bytes (so a row may hold newlines). Each row is
// read to its end by chains of each basic reader: every call must stay in
// the row and move on, numbers stay in the 16-bit range (or are -1 at the
// row's end) and strings within their size. Then the composite readers of
// menu and form rows take it, the menu geometry last: a menu that cannot
// fit the screen ends the run as it ends the shell.
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver.h"
#include "sget.h"

namespace {

constexpr int screen_rows = 25, screen_cols = 80;

// Calls `read` from position 0 to the row's end: each call must stay in the
// row and move on unless the row has ended.
template <typename F>
void chain(std::string_view row, F read) {
    std::size_t pos = 0;
    for (std::size_t calls = 0; pos < row.size(); ++calls) {
        if (calls > row.size()) std::abort();
        const std::size_t next = read(pos);
        if (next > row.size() || next <= pos) std::abort();
        pos = next;
    }
}

void check_number(int value) {
    if (value < sget_number_min || value > sget_number_max) std::abort();
}

void read_row(std::string_view row, std::size_t limit) {
    std::string text;
    chain(row, [&](std::size_t pos) {
        int value = 0;
        const std::size_t next = sget_number(row, pos, value);
        check_number(value);
        return next;
    });
    chain(row, [&](std::size_t pos) {
        const std::size_t next = sget_string(row, pos, text, limit);
        if (text.size() > limit || next < pos) std::abort();
        // A row without an opening quote before a newline stops at it.
        return next == pos && row[pos] == '\n' ? pos + 1 : next;
    });
    chain(row, [&](std::size_t pos) {
        const std::size_t next = sget_word(row, pos, text);
        if (text.size() > next - pos) std::abort();
        return next;
    });
    chain(row, [&](std::size_t pos) {
        const std::size_t next = sget_rest(row, pos, text);
        if (text.size() > next - pos || text.find('\n') != std::string::npos) std::abort();
        return next;
    });
    const sget_menu_item item = sget_item(row, screen_rows, screen_cols);
    check_number(item.hot);
    (void)sget_form(row, screen_rows, screen_cols);
    (void)sget_field_row(row);
    for (std::size_t pos : {std::size_t{0}, std::size_t{6}, row.size()}) {
        (void)sget_line(row, pos);
        (void)sget_text(row, pos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    if (size == 0) return 0;
    const std::size_t limit = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t start = 0;
    std::string_view last;
    for (;;) {
        const std::size_t nul = text.find('\0', start);
        last = text.substr(start,
                           nul == std::string_view::npos ? std::string_view::npos : nul - start);
        read_row(last, limit);
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    fuzz::run([&] {
        const sget_geometry g = sget_menu_geometry(last, screen_rows, screen_cols);
        if (g.row < 0 || g.col < 0) std::abort();
        return 0;
    });
    return 0;
}
