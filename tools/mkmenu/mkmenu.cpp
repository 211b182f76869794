// tools/mkmenu/mkmenu.cpp: writes the installed menu definition file.
#include "mkmenu.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "msgtab.h"
#include "platform.h"

namespace {

// The sections filled, with their table.
struct message_section {
    // Compared with the whole source line, so trailing white space in the source would keep a
    // section from being found.
    std::string_view header;
    int count;
    const char* (*text)(int);
};
// An entry added here is filled by mkmenu_write() and also becomes a section that the source must
// have.
constexpr message_section sections[] = {
    {"*GenericMsg", generic_message_count, builtin_generic_message},
    {"*ErrorMsg", error_message_count, builtin_error_message},
};

}  // namespace

// A tab becomes a backslash and a t, and a quote gains a backslash, so a message always stays on
// one row.
std::optional<std::string> mkmenu_quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': return std::nullopt;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

// Copies line by line. A filled header switches skipping on, which drops the old rows until the
// next line that starts with '*'.
bool mkmenu_write(std::istream& source, std::ostream& out, std::string& error) {
    std::string line;
    bool skipping = false;
    bool found[std::size(sections)] = {};
    while (platform_getline(source, line)) {
        // The line that ends the skipping is not lost: it falls through, is copied, and may itself
        // be a header to fill.
        if (skipping && !line.empty() && line[0] == '*') skipping = false;
        if (skipping) continue;
        out << line << '\n';
        for (std::size_t s = 0; s < std::size(sections); ++s) {
            if (line != sections[s].header) continue;
            found[s] = true;
            skipping = true;
            // Rows carry no number; a message is known by its place, so n runs from 0 without
            // gaps.
            for (int n = 0; n < sections[s].count; ++n) {
                auto row = mkmenu_quote(sections[s].text(n));
                if (!row) {
                    error = "message " + std::to_string(n) + " of " +
                            std::string(sections[s].header) + " holds a backslash";
                    // `out` already holds part of the text at this point, so a caller must discard
                    // it.
                    return false;
                }
                out << *row << '\n';
            }
        }
    }
    // Checked only at the end, since the sections may come in any order.
    for (std::size_t s = 0; s < std::size(sections); ++s) {
        if (!found[s]) {
            error = "the source has no section " + std::string(sections[s].header);
            return false;
        }
    }
    return true;
}

int mkmenu_main(int argc, char** argv) {
    if (argc != 4 || std::string_view(argv[1]) != "-o") {
        std::fputs("usage: mkmenu -o <output> <source>\n", stderr);
        return 1;
    }
    std::ifstream source(argv[3], std::ios::binary);
    if (!source) {
        std::fprintf(stderr, "mkmenu: cannot read \"%s\"\n", argv[3]);
        return 1;
    }
    // The result is built in memory and the output opened only after success, so a bad source
    // leaves an existing output alone.
    std::ostringstream text;
    std::string error;
    if (!mkmenu_write(source, text, error)) {
        std::fprintf(stderr, "mkmenu: %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    output_file out(argv[2]);
    if (!out.is_open()) {
        std::fprintf(stderr, "mkmenu: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    std::string s = text.str();
    std::fwrite(s.data(), 1, s.size(), out.stream());
    if (!out.commit()) {
        std::fprintf(stderr, "mkmenu: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    return 0;
}
