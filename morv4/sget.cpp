// morv4/sget.cpp: reading numbers and strings from the rows of menu
// definition files.
#include "sget.h"

#include <cctype>

#include "menuerr.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::size_t sget_number(std::string_view row, std::size_t pos, int& value) {
    std::size_t i = pos;
    while (i < row.size() && !is_digit(row[i])) ++i;
    // Returning the row's end makes the next number in a chain -1 as well, so a short row fills
    // its missing values with -1.
    if (i >= row.size()) {
        value = -1;
        return row.size();
    }
    // A '-' counts only from pos on; the character before pos belongs to the value read earlier.
    bool negative = i > pos && row[i - 1] == '-';
    long n = 0;
    for (; i < row.size() && is_digit(row[i]); ++i) {
        // Saturates: a long digit run never overflows.
        if (n <= sget_number_max + 1L) n = n * 10 + (row[i] - '0');
    }
    // Negated before the clamp because the range is uneven: 32768 becomes 32767, while -32768
    // stays.
    if (negative) n = -n;
    if (n > sget_number_max) n = sget_number_max;
    if (n < sget_number_min) n = sget_number_min;
    value = static_cast<int>(n);
    return i;
}

std::size_t sget_string(std::string_view row, std::size_t pos, std::string& out, std::size_t size) {
    out.clear();
    std::size_t i = pos;
    // The opening quote: the first one without a backslash before it.
    for (; i < row.size() && row[i] != '\n'; ++i) {
        if (row[i] == '"' && (i == 0 || row[i - 1] != '\\')) break;
    }
    // The position returned is the newline or the row's end, so another string read from there
    // gives "" too.
    if (i >= row.size() || row[i] != '"') return i;
    ++i;
    auto put = [&](char c) {
        // Characters past the limit are still read, so the returned position lies behind the
        // closing quote even when the text is cut.
        if (out.size() < size) out += c;
    };
    bool kept = false;  // the backslash before this one was a backslash too
    while (i < row.size() && row[i] != '"' && row[i] != '\n') {
        char c = row[i];
        // A backslash at the very end of the row has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= row.size()) {
            put(c);
            ++i;
            kept = false;
            continue;
        }
        char next = row[i + 1];
        // In a\\"b the first backslash is put and sets kept; the second then finds the quote as
        // next, puts itself and the quote, and the string goes on.
        if (kept) put('\\');  // the second of two backslashes stays
        kept = false;
        switch (next) {
        case 'n':
            put('\n');
            i += 2;
            break;
        case 'r':
            put('\r');
            i += 2;
            break;
        case 't':
            put('\t');
            i += 2;
            break;
        case '\\':
            put('\\');
            ++i;  // the second one escapes the character after it
            kept = true;
            break;
        default:
            put(next);
            i += 2;
            break;
        }
    }
    return i < row.size() ? i + 1 : i;
}

std::size_t sget_word(std::string_view row, std::size_t pos, std::string& out) {
    out.clear();
    std::size_t i = pos;
    while (i < row.size() && std::isspace(static_cast<unsigned char>(row[i]))) ++i;
    while (i < row.size() && !std::isspace(static_cast<unsigned char>(row[i]))) out += row[i++];
    // Stops on the white space, not past it, so a sget_rest that follows starts with that blank.
    return i;
}

std::size_t sget_rest(std::string_view row, std::size_t pos, std::string& out) {
    out.clear();
    std::size_t i = pos;
    while (i < row.size() && row[i] != '\n') out += row[i++];
    return i < row.size() ? i + 1 : i;
}

sget_geometry sget_menu_geometry(std::string_view row, int sr, int sc) {
    sget_geometry g;
    std::size_t p = sget_number(row, 0, g.row);
    p = sget_number(row, p, g.col);
    p = sget_number(row, p, g.height);
    sget_number(row, p, g.width);
    if (g.height < 0) g.height = sr + g.height + 1 - g.row;
    // Column 10 and width -1 on 80 columns give 80 - 1 + 1 - 10 = 70, which reaches the right
    // edge.
    if (g.width < 0) g.width = sc + g.width + 1 - g.col;
    if (g.row < 0) g.row = sr + g.row + 1;
    if (g.col < 0) g.col = sc + g.col + 1;
    // Row -1 of 25 has become 25 by now; with height 3 it is pulled back to 22.
    if (g.row + g.height > sr) g.row = sr - g.height;
    if (g.col + g.width > sc) g.col = sc - g.width;
    // A height of 30 on 25 rows gives row -5 here. The 155 is a fixed part of the message, not the
    // place of this call.
    if (g.row < 0 || g.col < 0) consistency_report("sget", 155);
    return g;
}

sget_menu_item sget_item(std::string_view row, int sr, int sc) {
    sget_menu_item it;
    std::size_t p = sget_number(row, 0, it.row);
    p = sget_number(row, p, it.col);
    p = sget_number(row, p, it.hot);
    p = sget_string(row, p, it.title);
    sget_string(row, p, it.message);
    if (it.row < 0) it.row = sr + it.row + 1;
    if (it.col < 0) it.col = sc + it.col + 1;
    return it;
}

sget_form_header sget_form(std::string_view row, int sr, int sc) {
    sget_form_header f;
    std::size_t p = sget_number(row, 0, f.at.row);
    p = sget_number(row, p, f.at.col);
    p = sget_number(row, p, f.at.height);
    p = sget_number(row, p, f.at.width);
    p = sget_string(row, p, f.title);
    sget_string(row, p, f.help);
    // Neither the + 1 nor the origin enters here, unlike for a menu: -5 on 25 rows gives 20.
    if (f.at.height < 0) f.at.height = sr + f.at.height;
    if (f.at.width < 0) f.at.width = sc + f.at.width;
    return f;
}

sget_field sget_field_row(std::string_view row) {
    sget_field f;
    std::size_t p = sget_number(row, 0, f.row);
    p = sget_number(row, p, f.col);
    p = sget_number(row, p, f.length);
    p = sget_string(row, p, f.label);
    sget_string(row, p, f.help);
    // A missing number, read as -1, ends up as -2.
    --f.row;
    --f.col;
    return f;
}

sget_decoration sget_line(std::string_view row, std::size_t pos) {
    sget_decoration d;
    std::size_t p = sget_number(row, pos, d.row);
    p = sget_number(row, p, d.col);
    sget_number(row, p, d.length);
    // Only positions are shifted; the length is a count and stays.
    --d.row;
    --d.col;
    return d;
}

sget_decoration sget_text(std::string_view row, std::size_t pos) {
    sget_decoration d;
    std::size_t p = sget_number(row, pos, d.row);
    p = sget_number(row, p, d.col);
    sget_string(row, p, d.text);
    --d.row;
    --d.col;
    return d;
}
