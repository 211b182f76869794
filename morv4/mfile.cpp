// morv4/mfile.cpp: memory files, text files held as rows.
#include "mfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "kit.h"
#include "platform.h"

// An on-demand section of a keyword file: its header row, where its lines
// start in the file, how many there are, and whether they are in memory
// now (right after the header row).
struct mfile_deferred {
    // An index into the rows of the file. It moves when lines of an earlier section are brought in
    // or dropped, which open_rows() and close_rows() take care of.
    std::size_t header = 0;
    // The position just behind the header line, so reading can start there without a search.
    long offset = 0;
    std::size_t lines = 0;
    bool held = false;
};

// Owns the row table and each row in it, all from kit_allocate(). The object itself is built in
// such a block too, so it must go through mfile_free() and not through delete.
struct mfile {
    char** rows = nullptr;  ///< `capacity` slots, `count` of them used
    std::size_t capacity = 0;
    std::size_t width = 0;
    std::size_t count = 0;
    bool read_only = false;
    mfile_section current;
    std::string source;  ///< the keyword file read
    int tab_width = mfile_default_tab_width;
    std::vector<mfile_deferred> deferred;
};

namespace {

// Gives null when the allocation fails, which callers must test before storing. The terminator is
// not written here although rows are read as C strings, so the block has to come back zeroed.
char* make_row(std::string_view text) {
    auto* row = static_cast<char*>(kit_allocate(text.size() + 1));
    if (row != nullptr && !text.empty()) std::memcpy(row, text.data(), text.size());
    return row;
}

// Turns a row number within the selected section into one of the whole file. The caller checks the
// range first.
std::size_t absolute(const mfile& f, std::size_t i) {
    return f.current.whole ? i : f.current.first + i;
}

void expand_line(std::string& line, int tab_width) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c == '\t' && tab_width > 0) {
            // The next stop is counted from the expanded text: with width 8, a tab after "ab" adds
            // six blanks. With a width of 0 or less tabs are kept.
            std::size_t stop = (out.size() / tab_width + 1) * tab_width;
            out.append(stop - out.size(), ' ');
        } else {
            // A zero byte becomes a blank, since it would otherwise end the row early when read as
            // a C string.
            out += c == '\0' ? ' ' : c;
        }
    }
    line.swap(out);
}

// Blanks that reach a tab stop become a tab; a single blank stays a blank.
std::string entab_line(std::string_view row, int tab_width) {
    if (tab_width <= 0) return std::string(row);
    std::string out;
    std::size_t column = 0, blanks = 0;
    for (char c : row) {
        // Blanks are held back until it is clear whether they reach a stop. With width 8, "ab",
        // six blanks and "c" come out as "ab", a tab and "c"; with five blanks nothing changes.
        if (c == ' ') {
            ++blanks;
            ++column;
            if (column % tab_width == 0) {
                if (blanks >= 2) out += '\t';
                else out.append(blanks, ' ');
                blanks = 0;
            }
            continue;
        }
        out.append(blanks, ' ');
        blanks = 0;
        out += c;
        column = c == '\t' ? (column / tab_width + 1) * tab_width : column + 1;
    }
    // Blanks at the end of the row that reach no stop are still waiting and are written as they
    // are.
    out.append(blanks, ' ');
    return out;
}

// Opens a file for reading; none, with kit error 2, when it cannot be
// opened or is a directory (which opens but holds no lines).
std::FILE* open_text(const std::string& path) {
    std::string native = platform_native_path(path);
    struct stat st {};
    std::FILE* in = nullptr;
    if (::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        in = std::fopen(native.c_str(), "rb");
    if (in == nullptr) kit_set_error(kit_err_open);
    return in;
}

bool is_header(std::string_view row) { return !row.empty() && row[0] == '*'; }

// A header's section name: the line, less a last comma and letter.
std::string_view header_name(std::string_view row) {
    // "*Long,A" and "*Long" both give "*Long", so callers ask for a section without knowing how it
    // is stored.
    if (row.size() >= 2 && row[row.size() - 2] == ',') row.remove_suffix(2);
    return row;
}

bool is_on_demand(std::string_view row) {
    return row.size() >= 2 && row.substr(row.size() - 2) == ",A";
}

// The table does not grow here: a full one is an error, and room must be made beforehand with
// mfile_reserve(). The line is changed in place by the tab expansion.
bool append_row(mfile& f, std::string& line, int tab_width) {
    if (f.count >= f.capacity) {
        kit_set_error(kit_err_rows);
        return false;
    }
    expand_line(line, tab_width);
    char* row = make_row(line);
    if (row == nullptr) return false;
    f.rows[f.count++] = row;
    return true;
}

// Makes room for `n` rows after row `at` and shifts the records of the
// on-demand headers behind it.
bool open_rows(mfile& f, std::size_t at, std::size_t n) {
    // Lines of an on-demand section count against the capacity too, so a file needs spare slots
    // for a section before it can be selected.
    if (f.count + n > f.capacity) {
        kit_set_error(kit_err_rows);
        return false;
    }
    std::memmove(f.rows + at + n, f.rows + at, (f.count - at) * sizeof(char*));
    // Null slots let close_rows() undo a gap that was filled only in part.
    for (std::size_t i = 0; i < n; ++i) f.rows[at + i] = nullptr;
    f.count += n;
    for (auto& d : f.deferred) {
        // With a gap of 3 at row 6, the header at row 5 that owns the lines stays and one at row 9
        // moves to 12.
        if (d.header >= at) d.header += n;
    }
    return true;
}

// Undoes open_rows(): frees the rows, closes the gap and moves later headers back. It may meet
// null slots after a failed read, so kit_release() has to accept null.
void close_rows(mfile& f, std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) kit_release(f.rows[at + i]);
    std::memmove(f.rows + at, f.rows + at + n, (f.count - at - n) * sizeof(char*));
    f.count -= n;
    for (auto& d : f.deferred) {
        if (d.header > at) d.header -= n;
    }
}

// The selected section is not adjusted here, so mf_kwdset(), which calls this, sets a new
// selection on each way out.
void release_held(mfile& f) {
    for (auto& d : f.deferred) {
        if (!d.held) continue;
        close_rows(f, d.header + 1, d.lines);
        d.held = false;
    }
}

// Reads the lines of an on-demand section into the rows after its header.
bool hold(mfile& f, mfile_deferred& d) {
    // The gap is opened before the file is read, and each failure after that closes it again,
    // leaving rows and headers as they were. The error code is set last so that it is the one the
    // caller sees.
    if (!open_rows(f, d.header + 1, d.lines)) return false;
    auto fail = [&](int code) {
        close_rows(f, d.header + 1, d.lines);
        kit_set_error(code);
        return false;
    };
    // The file is opened afresh by name, and the stored offset and line count must still fit it.
    // If it now ends too early, the section fails with a read error.
    std::FILE* in = std::fopen(platform_native_path(f.source).c_str(), "rb");
    if (in == nullptr) return fail(kit_err_read);
    bool ok = std::fseek(in, d.offset, SEEK_SET) == 0;
    std::string line;
    for (std::size_t i = 0; ok && i < d.lines; ++i) {
        if (!platform_read_line(in, line)) {
            ok = false;
            break;
        }
        expand_line(line, f.tab_width);
        f.rows[d.header + 1 + i] = make_row(line);
        if (f.rows[d.header + 1 + i] == nullptr) {
            std::fclose(in);
            return fail(kit_err_memory);
        }
    }
    std::fclose(in);
    if (!ok) return fail(kit_err_read);
    d.held = true;
    return true;
}

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// `row` with the whole-word occurrences of `word` replaced by `text`.
std::string substitute(std::string_view row, std::string_view word, std::string_view text) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = row.find(word, from);
        if (at == std::string_view::npos) break;
        std::size_t end = at + word.size();
        // A match counts only when no letter, digit or underscore touches it: "OS" inside "DOS" is
        // copied unchanged.
        bool whole = (at == 0 || !is_word_char(row[at - 1])) &&
                     (end == row.size() || !is_word_char(row[end]));
        out.append(row.substr(from, at - from));
        out.append(whole ? text : word);
        // The search goes on behind the match in the old row, so inserted text is not searched
        // again. `word` must not be empty, or the position would never advance.
        from = end;
    }
    out.append(row.substr(from));
    return out;
}

}  // namespace

void mfile_free(mfile* f) {
    if (f == nullptr) return;
    for (std::size_t i = 0; i < f->count; ++i) kit_release(f->rows[i]);
    kit_release(f->rows);
    // The object was made with placement new, so its destructor is called by hand before the block
    // is released.
    f->~mfile();
    kit_release(f);
}

mfile_ptr mfile_create(std::size_t rows, std::size_t width) {
    void* block = kit_allocate(sizeof(mfile));
    if (block == nullptr) return nullptr;
    // The object has an owner before the row table is asked for, so a failed table gives the block
    // back on return. Zero rows is allowed: the table stays null until mfile_reserve().
    mfile_ptr f(new (block) mfile);
    if (rows > 0) {
        f->rows = static_cast<char**>(kit_allocate(rows * sizeof(char*)));
        if (f->rows == nullptr) return nullptr;
    }
    f->capacity = rows;
    f->width = width;
    kit_set_error(kit_ok);
    return f;
}

// Appends to the rows already there. On an error, the rows read so far remain.
int mfile_read(mfile& f, std::FILE* in, int tab_width) {
    std::string line;
    while (platform_read_line(in, line)) {
        if (!append_row(f, line, tab_width)) return kit_error();
    }
    // The loop ends alike at the end of the file and at a read error; only ferror() tells them
    // apart.
    if (std::ferror(in)) {
        kit_set_error(kit_err_read);
        return kit_err_read;
    }
    kit_set_error(kit_ok);
    return kit_ok;
}

int mfile_read_file(mfile& f, const std::string& path, int tab_width) {
    std::FILE* in = open_text(path);
    if (in == nullptr) return kit_err_open;
    int result = mfile_read(f, in, tab_width);
    std::fclose(in);
    return result;
}

// Reads ordinary sections in full, but of a section whose header ends in ",A" keeps just the
// header and counts the lines. mf_kwdset() fetches those lines when the section is selected.
int mfile_read_keyword_file(mfile& f, const std::string& path, int tab_width) {
    std::FILE* in = open_text(path);
    if (in == nullptr) return kit_err_open;
    f.source = path;
    f.tab_width = tab_width;
    f.deferred.clear();
    std::string line;
    mfile_deferred* open_section = nullptr;  // the on-demand section being passed over
    int result = kit_ok;
    while (platform_read_line(in, line)) {
        if (open_section != nullptr && !is_header(line)) {
            ++open_section->lines;
            continue;
        }
        // Any header ends the section being passed over. The pointer is dropped before push_back()
        // below may move the records, and is then taken anew.
        open_section = nullptr;
        bool deferred = is_on_demand(line) && is_header(line);
        if (!append_row(f, line, tab_width)) {
            result = kit_error();
            break;
        }
        if (deferred) {
            // The header has just been appended, so its index is the count less one. The file
            // stands behind the header line, where the section's first line begins.
            f.deferred.push_back(mfile_deferred{f.count - 1, std::ftell(in), 0, false});
            open_section = &f.deferred.back();
        }
    }
    if (result == kit_ok && std::ferror(in)) {
        kit_set_error(kit_err_read);
        result = kit_err_read;
    }
    std::fclose(in);
    if (result == kit_ok) kit_set_error(kit_ok);
    return result;
}

// Writes the rows in memory from the first to the last, whatever section is selected.
void mfile_write(const mfile& f, std::FILE* out, int tab_width) {
    for (std::size_t i = 0; i < f.count; ++i) {
        std::string line = entab_line(f.rows[i], tab_width);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
}

bool mfile_write_file(const mfile& f, const std::string& given, int tab_width) {
    // A link is followed: the file it names is replaced, the link stays.
    std::string path = given;
    struct stat link {};
    // lstat() looks at the link itself, where stat() would look at its target. If the target
    // cannot be resolved, the given path is used.
    if (::lstat(platform_native_path(given).c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(platform_native_path(given).c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    std::string native = platform_native_path(path);
    struct stat st {};
    bool exists = ::stat(native.c_str(), &st) == 0;
    // A read-only file stays read-only, also for root, whom access() lets by.
    if (exists && (::access(native.c_str(), W_OK) != 0 ||
                   (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        kit_set_error(kit_err_open);
        return false;
    }
    output_file out;
    if (!out.open(path)) {
        kit_set_error(kit_err_open);
        return false;
    }
    mfile_write(f, out.stream(), tab_width);
    // Write errors are checked before commit(), so an incomplete output is discarded and not put
    // in the old file's place.
    if (std::ferror(out.stream()) || !out.commit()) {
        out.discard();
        kit_set_error(kit_err_open);
        return false;
    }
    // Gives the new file the permission bits of the one it replaced; the mask leaves out the file
    // type, which chmod() does not take.
    if (exists) ::chmod(native.c_str(), st.st_mode & 07777);
    return true;
}

std::size_t mfile_rows(const mfile& f) { return f.current.whole ? f.count : f.current.count; }

const char* mfile_row(const mfile& f, std::size_t i) {
    // A row past the end reads as empty, so callers may ask for row 0 of an empty section without
    // a check.
    if (i >= mfile_rows(f)) return "";
    return f.rows[absolute(f, i)];
}

bool mfile_set_row(mfile& f, std::size_t i, std::string_view text) {
    // Setting a row past the end appends to the selection.
    if (i >= mfile_rows(f)) return mfile_insert_row(f, mfile_rows(f), text);
    // The new row is made before the old one is released: a failed allocation leaves the old text,
    // and `text` may even point into the row being replaced.
    char* row = make_row(text);
    if (row == nullptr) return false;
    std::size_t a = absolute(f, i);
    kit_release(f.rows[a]);
    f.rows[a] = row;
    return true;
}

bool mfile_insert_row(mfile& f, std::size_t i, std::string_view text) {
    if (f.count >= f.capacity) {
        kit_set_error(kit_err_rows);
        return false;
    }
    if (i > mfile_rows(f)) i = mfile_rows(f);
    char* row = make_row(text);
    if (row == nullptr) return false;
    // Appending to a selected section puts the row before the next header, and the section then
    // grows by one to include it.
    std::size_t a = absolute(f, i);
    std::memmove(f.rows + a + 1, f.rows + a, (f.count - a) * sizeof(char*));
    f.rows[a] = row;
    ++f.count;
    if (!f.current.whole) ++f.current.count;
    return true;
}

void mfile_delete_row(mfile& f, std::size_t i) {
    if (i >= mfile_rows(f)) return;
    std::size_t a = absolute(f, i);
    kit_release(f.rows[a]);
    std::memmove(f.rows + a, f.rows + a + 1, (f.count - a - 1) * sizeof(char*));
    --f.count;
    if (!f.current.whole) --f.current.count;
}

// Only ever grows. The pointers are copied and the row texts stay where they are, so a text
// obtained from mfile_row() remains valid.
bool mfile_reserve(mfile& f, std::size_t rows) {
    if (rows <= f.capacity) return true;
    auto* table = static_cast<char**>(kit_allocate(rows * sizeof(char*)));
    if (table == nullptr) return false;
    if (f.count > 0) std::memcpy(table, f.rows, f.count * sizeof(char*));
    kit_release(f.rows);
    f.rows = table;
    f.capacity = rows;
    return true;
}

void mfile_clear(mfile& f) {
    for (std::size_t i = 0; i < f.count; ++i) kit_release(f.rows[i]);
    f.count = 0;
    // The old selection would name rows that no longer exist.
    mfile_select_all(f);
}

void mfile_select_all(mfile& f) { f.current = mfile_section{}; }

void mfile_select(mfile& f, std::string_view name, std::size_t first, std::size_t count) {
    if (first > f.count) first = f.count;
    // Comparing with what is left after `first` avoids the overflow that adding `first` and
    // `count` could cause.
    if (count > f.count - first) count = f.count - first;
    f.current = mfile_section{std::string(name), first, count, 0, false};
}

// Measures the rows at each call, because edits do not keep `longest` up to date. For the whole
// file the count is refreshed as well.
const mfile_section& mfile_current(const mfile& f) {
    auto& current = const_cast<mfile_section&>(f.current);
    std::size_t n = mfile_rows(f), longest = 0;
    for (std::size_t i = 0; i < n; ++i) longest = std::max(longest, std::strlen(mfile_row(f, i)));
    current.longest = longest;
    if (current.whole) current.count = n;
    return current;
}

// Selects the lines under a header, fetching them first if the section is on demand. If the
// section is missing or cannot be read, the whole file is selected, so callers must test the
// result before reading rows.
bool mf_kwdset(mfile& f, const char* name) {
    if (name == nullptr) {
        mfile_select_all(f);
        return true;
    }
    std::string_view wanted(name);
    // Selecting the same section again costs nothing and keeps edits made to its rows.
    if (!f.current.whole && f.current.name == wanted) return true;
    // Done before the search, so that row numbers found below stay true and lines of only one
    // on-demand section take up slots at a time.
    release_held(f);
    for (std::size_t i = 0; i < f.count; ++i) {
        std::string_view row(f.rows[i]);
        if (!is_header(row) || header_name(row) != wanted) continue;
        for (auto& d : f.deferred) {
            // The lines go in behind row `i`, so `i` and the header text remain valid. With two
            // headers of one name the first is used.
            if (d.header == i && !d.held && !hold(f, d)) {
                mfile_select_all(f);
                return false;
            }
        }
        std::size_t end = i + 1;
        while (end < f.count && !is_header(f.rows[end])) ++end;
        // The header is not part of the section: a header at row 4 and the next at row 9 give
        // first 5 and count 4.
        mfile_select(f, wanted, i + 1, end - i - 1);
        (void)mfile_current(f);  // measures the longest row
        kit_set_error(kit_ok);
        return true;
    }
    mfile_select_all(f);
    kit_set_error(kit_err_not_found);
    return false;
}

const std::string& mfile_source(const mfile& f) { return f.source; }

bool mfile_section_held(const mfile& f, std::string_view name) {
    for (const auto& d : f.deferred) {
        if (d.held && header_name(f.rows[d.header]) == name) return true;
    }
    return false;
}

// Works on all rows in memory, headers included. Lines of an on-demand section fetched later
// arrive as they are in the file.
void mfile_substitute_words(mfile& f, const mfile_word_pair* pairs, std::size_t n) {
    for (std::size_t r = 0; r < f.count; ++r) {
        std::string row(f.rows[r]);
        // The pairs run in order on the result of the one before, so a later pair can match whole
        // words that an earlier one put in.
        for (std::size_t p = 0; p < n; ++p) row = substitute(row, pairs[p].word, pairs[p].text);
        if (row == f.rows[r]) continue;
        // If there is no memory for the new row, the old one stays.
        if (char* replaced = make_row(row)) {
            kit_release(f.rows[r]);
            f.rows[r] = replaced;
        }
    }
}

// This and the next function number rows from the start of the file, regardless of the selected
// section.
std::size_t mfile_total_rows(const mfile& f) { return f.count; }
const char* mfile_file_row(const mfile& f, std::size_t i) { return i < f.count ? f.rows[i] : ""; }
std::size_t mfile_capacity(const mfile& f) { return f.capacity; }
std::size_t mfile_width(const mfile& f) { return f.width; }
bool mfile_read_only(const mfile& f) { return f.read_only; }
void mfile_set_read_only(mfile& f, bool on) { f.read_only = on; }
