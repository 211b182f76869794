// support/settings.cpp: reading the installed settings file.
#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform.h"

namespace {

// The table of the run, read on first use.
std::optional<settings_table>& loaded() {
    // Stays empty until a file has been parsed in full, which is how table_of_run knows whether to
    // read.
    static std::optional<settings_table> table;
    return table;
}

// The result is a view into the caller's text and lives no longer than that. For " ab " the first
// and last kept positions are 1 and 2, giving length 2.
std::string_view trim(std::string_view s) {
    const char* blanks = " \t\r\n\v\f";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

[[noreturn]] void fail(const std::string& text) {
    // Pending normal output goes out first, so the message follows it when both streams share a
    // terminal.
    std::fflush(stdout);
    std::fputs(text.c_str(), stderr);
    platform_exit(1);
}

const settings_table& table_of_run() {
    auto& t = loaded();
    if (t) return *t;
    std::string path = settings_path();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("Settings file '" + path + "' cannot be read: " + std::strerror(errno) + "\n");
    }
    settings_table table;
    std::string error;
    if (!settings_parse(in, table, error)) {
        fail("Settings file '" + path + "': " + error + "\n");
    }
    // Reached only after a full parse, since fail does not return. A half-read table is therefore
    // never kept for the run.
    t = std::move(table);
    return *t;
}

}  // namespace

bool settings_parse(std::istream& in, settings_table& table, std::string& error) {
    std::string line;
    int number = 0;
    while (platform_getline(in, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        std::size_t eq = text.find('=');
        // The first '=' divides the line, so "k = Ab#1=x" gives the value "Ab#1=x". Without one,
        // the whole text stands in as the name and the next test refuses the line.
        std::string_view name = eq == std::string_view::npos ? text : trim(text.substr(0, eq));
        if (eq == std::string_view::npos || name.empty()) {
            error = "line " + std::to_string(number) + ": expected 'name = value'";
            return false;
        }
        // `text` points into `line`, which the next read overwrites, so both parts are stored as
        // copies.
        table.insert_or_assign(std::string(name), std::string(trim(text.substr(eq + 1))));
    }
    return true;
}

std::string settings_path() { return platform_join(platform_data_dir(), "morv4.cfg"); }

// The reference points into the table of the run and is good until settings_reset_for_tests. The
// map's transparent comparison lets find take the view without building a string.
const std::string& settings_get(std::string_view name) {
    const settings_table& table = table_of_run();
    auto it = table.find(name);
    if (it == table.end()) {
        fail("Setting '" + std::string(name) + "' is missing from '" + settings_path() + "'\n");
    }
    return it->second;
}

void settings_invalid(std::string_view name, std::string_view problem) {
    fail("Setting '" + std::string(name) + "' in '" + settings_path() + "' " +
         std::string(problem) + "\n");
}

void settings_reset_for_tests() { loaded().reset(); }
