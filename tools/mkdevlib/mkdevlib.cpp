// tools/mkdevlib/mkdevlib.cpp: the build tool of the installed libraries.
#include "mkdevlib.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "crypt.h"
#include "devfile.h"
#include "mem.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace {

// An index line must fit the reader's 63 characters.
constexpr std::size_t max_index_line = 63;

int usage() {
    std::fputs(
        "usage: mkdevlib -o <library>.dev|.inc|.pat <source or folder>...\n"
        "       mkdevlib -s <description> <output>.dev\n",
        stderr);
    return 2;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "mkdevlib: %s\n", text.c_str());
    return 1;
}

// An empty file gives an empty string, not none: inserting no characters sets the fail bit of
// `ss`, which is not tested.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(platform_native_path(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

// The cast is needed because std::tolower is undefined for the negative values a plain char can
// hold.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// commit() is reached only after the full byte count went into the stream; a short write returns
// before it.
bool write_output(const std::string& path, const std::string& bytes) {
    output_file out;
    if (!out.open(path)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size()) return false;
    return out.commit();
}

// The member sources of one argument: the file itself, or the files of a
// folder whose names end in the extension, in name order.
std::vector<std::string> sources_of(const std::string& arg, const std::string& extension) {
    // The error code keeps a missing path from throwing: it counts as no folder, comes back as the
    // only source, and read_file() in the caller then fails on it.
    std::error_code ec;
    if (!fs::is_directory(platform_native_path(arg), ec)) return {arg};
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(platform_native_path(arg), ec)) {
        std::string name = e.path().filename().string();
        // The strict size test skips a file named just ".dev" and keeps the subtraction in
        // compare() from wrapping below zero.
        if (e.is_regular_file() && name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
            files.push_back(e.path().string());
        }
    }
    // Directory iteration has no set order; sorting makes the member order, and so the library's
    // layout, repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Collects and checks the members in memory before write_output() is called, so a fault in the
// last source still returns 1 with nothing written.
int build_library(const std::string& out_path, const std::vector<std::string>& args) {
    std::string extension = fs::path(out_path).extension().string();
    if (extension != ".dev" && extension != ".inc" && extension != ".pat") {
        return fail("'" + out_path + "': the library must end in .dev, .inc or .pat");
    }
    const bool device = extension == ".dev";
    std::vector<mkdevlib_member> members;
    std::set<std::string> names;
    for (const auto& arg : args) {
        for (const auto& path : sources_of(arg, extension)) {
            if (platform_same_file(path, out_path))
                return fail("'" + path + "' is both source and output");
            auto text = read_file(path);
            if (!text) return fail("cannot read '" + path + "'");
            mkdevlib_member m;
            // stem() drops only the last extension, so "Two.B.dev" becomes the member "two.b".
            m.name = lower(fs::path(path).stem().string());
            m.text = mkdevlib_normalise(*text);
            // White space in a name would split its index line, whose fields are separated by
            // single spaces.
            if (m.name.empty() || std::any_of(m.name.begin(), m.name.end(), [](unsigned char c) {
                    return std::isspace(c) || c < 32;
                })) {
                return fail("'" + path + "': no usable member name");
            }
            // Names are compared after lowering, so "A.dev" and "a.dev" from two folders collide
            // here.
            if (!names.insert(m.name).second)
                return fail("'" + path + "': member '" + m.name + "' twice");
            if (device) {
                if (!crypt_is_writable(m.text))
                    return fail("'" + path + "': a character that cannot be scrambled");
                if (auto fault = mkdevlib_check_device(m.text, false))
                    return fail("'" + path + "': " + *fault);
            }
            members.push_back(std::move(m));
        }
    }
    std::string bytes = mkdevlib_build(members, extension, device);
    // Every index line must stay within the reader's line length.
    std::size_t count_end = bytes.find('\n', std::stoull(bytes.substr(0, 11)));
    // In a file whose first line holds 16 and whose count is "2", the line end is found at 17, so
    // the name lines start at 18 and the count line is not measured.
    std::istringstream index(bytes.substr(count_end + 1));
    std::string line;
    while (std::getline(index, line)) {
        if (line.size() > max_index_line) return fail("index line '" + line + "' is too long");
    }
    if (!write_output(out_path, bytes)) return fail("cannot write '" + out_path + "'");
    return 0;
}

int scramble_one(const std::string& in_path, const std::string& out_path) {
    if (platform_same_file(in_path, out_path))
        return fail("'" + in_path + "' is both source and output");
    auto text = read_file(in_path);
    if (!text) return fail("cannot read '" + in_path + "'");
    std::string plain = mkdevlib_normalise(*text);
    if (!crypt_is_writable(plain))
        return fail("'" + in_path + "': a character that cannot be scrambled");
    // Passing true makes text after the last record a fault, which a library member is not checked
    // for in this way.
    if (auto fault = mkdevlib_check_device(plain, true))
        return fail("'" + in_path + "': " + *fault);
    if (!write_output(out_path, mkdevlib_scramble(plain)))
        return fail("cannot write '" + out_path + "'");
    return 0;
}

}  // namespace

std::string mkdevlib_normalise(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR gives an LF at once and swallows an LF right behind it, so CR LF yields one line
        // end and CR CR yields two.
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    // A member must end in white space: the reader looks one character
    // past the last number of a description.
    if (out.empty() || out.back() != '\n') out += '\n';
    return out;
}

// Works in two stages: devfile_read() parses the text into a local record, and only a record that
// parsed goes on to devfile_check_entries(). The record is then dropped; only the fault text
// leaves.
std::optional<std::string> mkdevlib_check_device(const std::string& text, bool own_file) {
    std::size_t i = 0;
    device_desc d;
    // Bytes are passed as unsigned char, so 0xFF arrives as 255 and is not taken for EOF.
    auto fault = devfile_read(
        [&]() -> int { return i < text.size() ? static_cast<unsigned char>(text[i++]) : EOF; },
        own_file, d);
    if (fault) {
        if (fault->kind == devfile_fault::what::obsolete_format)
            return "obsolete device file format";
        return "Device File Error " + std::to_string(fault->code) + " at line " +
               std::to_string(fault->line) + ", column " + std::to_string(fault->column) + ": " +
               devfile_fault_text(*fault);
    }
    if (auto entry = devfile_check_entries(d)) {
        return "Device File Error " + std::to_string(entry->code) + " at line " +
               std::to_string(entry->line) + ", " + (entry->node ? "node " : "pin ") +
               std::to_string(entry->pin) + ": " + entry->text;
    }
    return std::nullopt;
}

std::string mkdevlib_scramble(std::string_view text) {
    // crypt_putc() writes to a stdio stream, so the result passes through a temporary file, which
    // is removed when closed.
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return {};
    // Setting the key on each call keeps a member's stored bytes independent of the members
    // scrambled before it.
    crypt_set_device_key();
    for (char c : text) crypt_putc(static_cast<unsigned char>(c), f);
    std::string out;
    // C requires repositioning between writing to a stream and reading from it.
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
    std::fclose(f);
    return out;
}

std::string mkdevlib_build(const std::vector<mkdevlib_member>& members, std::string_view extension,
                           bool scramble) {
    // First line: the index position, right-aligned in a fixed width so the
    // members' positions are known before it is written.
    constexpr std::size_t head_size = 11;
    std::string body;
    std::string index = std::to_string(members.size()) + "\n";
    for (const auto& m : members) {
        std::string stored = scramble ? mkdevlib_scramble(m.text) : m.text;
        // The position is taken before the member is appended, and the length from the stored
        // bytes. Members of 3 and 2 bytes get positions 11 and 14, and the index starts at 16.
        index += m.name + std::string(extension) + " " + std::to_string(head_size + body.size()) +
                 " " + std::to_string(stored.size()) + "\n";
        body += stored;
    }
    char head[32];
    // Ten columns plus the LF fill exactly the 11 bytes of head_size, as long as the index
    // position has at most ten digits.
    std::snprintf(head, sizeof head, "%10zu\n", head_size + body.size());
    return std::string(head) + body + index;
}

int mkdevlib_main(int argc, char** argv) {
    mem_start();
    // Sources start at argv[3]; the other form, -s, needs exactly one source and one output.
    if (argc >= 3 && std::string(argv[1]) == "-o") {
        return build_library(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    if (argc == 4 && std::string(argv[1]) == "-s") return scramble_one(argv[2], argv[3]);
    return usage();
}
