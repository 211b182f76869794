// support/devfile_search.cpp: the library search.
//
// Each directory of the search list is asked first for the item as a file of
// its own and then for the indexed library file of the item's kind. An
// indexed library file is plain text: the byte position of the index at its
// start, and at that position the entry count and one line per member,
// "<name><ext> <position> <length>". Entries are matched without regard to
// case; the first match wins. A library file that cannot be parsed is passed
// over like a missing one.
#include "devfile.h"
#include "devfile_int.h"

#include <cctype>
#include <climits>

#include "msg.h"
#include "platform.h"

namespace {

#ifdef PATH_MAX
constexpr int path_limit = PATH_MAX;
#else
constexpr int path_limit = 4096;
#endif

device_found& found() {
    static device_found f;
    return f;
}

// Device File Error 37, naming the item looked for and the start of the
// directory that is too long for it.
[[noreturn]] void name_too_long(const std::string& directory, const std::string& item) {
    constexpr std::size_t shown = 40;
    const std::string start =
        directory.size() > shown ? directory.substr(0, shown) + "..." : directory;
    msg_report(msg_device_file, 37,
               "Device file name is too long (limit = %d characters): '%s' in '%s'\n", path_limit,
               item.c_str(), start.c_str());
    platform_exit(1);
}

// A decimal number after optional white space; none when there is none.
std::optional<long long> read_number(std::FILE* f) {
    int c;
    do {
        c = std::fgetc(f);
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = std::fgetc(f);
    }
    if (c < '0' || c > '9') return std::nullopt;
    long long v = 0;
    while (c >= '0' && c <= '9') {
        if (v < LLONG_MAX / 10) v = v * 10 + (c - '0');
        c = std::fgetc(f);
    }
    if (c != EOF) std::ungetc(c, f);
    return negative ? -v : v;
}

// Two numbers separated by blanks at the start of `text`.
bool read_two_numbers(std::string_view text, long long& a, long long& b) {
    std::size_t i = 0;
    auto number = [&](long long& out) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        long long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (v < LLONG_MAX / 10) v = v * 10 + (text[i] - '0');
            ++i;
        }
        out = negative ? -v : v;
        return true;
    };
    return number(a) && number(b);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Looks `key` (name + extension) up in an open library file and
// leaves the stream at the member. False when the file cannot be parsed or
// holds no such member.
bool find_member(std::FILE* f, const std::string& key) {
    auto index_at = read_number(f);
    if (!index_at || *index_at < 0 || *index_at > LONG_MAX) return false;
    if (std::fseek(f, static_cast<long>(*index_at), SEEK_SET) != 0) return false;
    auto count = read_number(f);
    if (!count) return false;
    std::string line;
    platform_read_line(f, line);  // the rest of the count's line
    for (long long i = 0; i < *count; ++i) {
        if (!platform_read_line(f, line)) return false;
        line = lower(line);
        // The extension must follow the name directly and end the word.
        if (line.compare(0, key.size(), key) != 0) continue;
        if (line.size() > key.size() && line[key.size()] != ' ' && line[key.size()] != '\t')
            continue;
        long long position = 0, length = 0;
        if (!read_two_numbers(std::string_view(line).substr(key.size()), position, length))
            return false;
        if (position < 0 || position > LONG_MAX) return false;
        if (std::fseek(f, static_cast<long>(position), SEEK_SET) != 0) return false;
        found().member_length = static_cast<std::int32_t>(length);
        return true;
    }
    return false;
}

}  // namespace

int device_path_limit() { return path_limit; }

const device_found& device_search_result() { return found(); }

device_found& devfile_search_state() { return found(); }

int device_locate(std::string_view library_base, std::string_view item, std::string_view extension,
                  const char* search_path) {
    device_found& result = found();
    result = device_found{};

    std::vector<std::string> dirs;
    std::string name;
    bool one_directory = false;
    if (std::size_t q = item.find('`'); q != std::string_view::npos) {
        dirs.emplace_back(item.substr(0, q));
        name = std::string(item.substr(q + 1));
        one_directory = true;
    } else {
        name = std::string(item);
        dirs.emplace_back(".");
        if (search_path != nullptr) {
            for (auto& d : platform_split_search_list(search_path)) dirs.push_back(std::move(d));
        } else {
            for (const char* var : {"MORV4DEV", "PATH"}) {
                if (auto v = platform_getenv(var)) {
                    for (auto& d : platform_split_search_list(*v)) dirs.push_back(std::move(d));
                }
            }
        }
        // The installation's own library comes last, so an installed program
        // finds it without any set-up.
        if (std::string data = platform_data_dir(); !data.empty()) dirs.push_back(std::move(data));
    }
    // A directory part inside the name keeps its case.
    std::size_t base_start = platform_name_start(name);
    name = name.substr(0, base_start) + lower(std::string_view(name).substr(base_start));

    const std::string own_name = name + std::string(extension);
    const std::string library_name = std::string(library_base) + std::string(extension);
    std::string last_tried;
    for (std::string entry : dirs) {
        if (entry.size() > static_cast<std::size_t>(path_limit)) name_too_long(entry, own_name);
        if (!entry.empty() && !platform_is_dir_sep(entry.back())) entry += '/';
        if (entry.size() + own_name.size() > static_cast<std::size_t>(path_limit))
            name_too_long(entry, own_name);

        last_tried = entry + own_name;
        // Only regular files count: a directory named like the item (or the
        // library) is passed over like a missing file.
        if (std::FILE* f = platform_open_regular(last_tried, "r")) {
            result.stream = f;
            result.own_file = true;
            result.path = last_tried;
            return 0;
        }
        std::string library = entry + library_name;
        std::FILE* f = platform_open_regular(library, "r");
        if (f == nullptr) continue;
        if (find_member(f, own_name)) {
            result.stream = f;
            result.own_file = false;
            result.path = library;
            result.member = own_name;
            return 0;
        }
        result.member_length = -1;
        std::fclose(f);
    }
    std::string ext(extension);
    if (one_directory) {
        msg_report(msg_fatal, 34, "Can't open %s file '%s%s'\n", ext.c_str(), last_tried.c_str(),
                   "");
    } else {
        msg_report(msg_fatal, 34, "Can't open %s file '%s%s'\n", ext.c_str(), name.c_str(),
                   ext.c_str());
    }
    return 1;
}
