// morv4/kit_testing.h: helpers of the shell's tests: a key source, text
// repeats, file contents and keyword files made from a text.
//
// The key source hands the kit a list of keys, one per key read, and keeps the screen as
// it was each time a key was asked for, so a test sees what a message box
// or a view showed before the key took it away.
#pragma once

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cp437.h"
#include "kit.h"
#include "mfile.h"

#include <unistd.h>

/// `s` n times.
inline std::string repeat(const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

/// The whole content of a file.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A keyword file (menu definition or help file) read from `text`, which
/// is written to a temporary file for the read.
inline mfile_ptr keyword_text(const std::string& text) {
    static int serial = 0;
    std::string path =
        "/tmp/morv4-keyword-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    std::ofstream(path, std::ios::binary) << text;
    mfile_ptr f = mfile_create(2000, 151);
    if (f != nullptr && mfile_read_keyword_file(*f, path) != kit_ok) f.reset();
    std::remove(path.c_str());
    return f;
}

struct scripted_keys {
    std::deque<int> keys;
    std::vector<std::vector<std::string>> screens;  ///< the rows (UTF-8) at each ask

    /// Installs itself as the kit's key source; keys past the list are Esc.
    void install() {
        kit_set_key_source([this](int request, int) {
            if (request == kit_key_take) {
                if (!keys.empty()) keys.pop_front();
                return 0;
            }
            std::vector<std::string> rows;
            for (int r = 0; r < kit_rows(); ++r) rows.push_back(cp437_to_utf8(kit_screen_row(r)));
            screens.push_back(rows);
            return keys.empty() ? 27 : keys.front();
        });
    }
    ~scripted_keys() { kit_set_key_source(nullptr); }

    /// The last screen seen, one string of all rows joined by '\n'.
    [[nodiscard]] std::string last_screen() const {
        std::string out;
        if (screens.empty()) return out;
        for (const auto& r : screens.back()) out += r + "\n";
        return out;
    }
};
