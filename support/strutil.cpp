// support/strutil.cpp: strings, file names and string lists.
#include "strutil.h"

#include <climits>

#include "platform.h"

namespace {

// Plain ASCII ranges, so the answer does not change with the locale; the same holds for is_space
// and fold.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// 'A' (65) becomes 97, while bytes above 127 pass through unchanged, so accented letters are not
// folded.
int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Characters compared as the signed bytes of the DOS compiler.
int signed_byte(int c) { return static_cast<signed char>(static_cast<unsigned char>(c)); }

// The first limit counts characters of the joined text, spaces included; the second counts words.
constexpr std::size_t join_limit = 128;
constexpr std::size_t split_limit = 64;

}  // namespace

// An `n` past the end takes the whole text.
std::string text_dup_n(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, n));
}

std::optional<std::string> fname_drive(std::string_view path) {
    std::size_t colon = path.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // The characters between the first one and the colon must be letters: "ab:x" gives "ab:",
    // while "a/b:c" gives none because of the slash.
    for (std::size_t i = 1; i < colon; ++i) {
        if (!is_letter(path[i])) return std::nullopt;
    }
    return std::string(path.substr(0, colon + 1));
}

// The result keeps its closing separator or colon, which lets fname_parts cut the path by its
// length. A drive is looked for only when there is no directory part.
std::string fname_dir(std::string_view path) {
    std::size_t start = platform_name_start(path);
    if (start > 0) return std::string(path.substr(0, start));
    if (auto drive = fname_drive(path)) return *drive;
    return {};
}

std::string fname_strip_ext(std::string_view name) {
    std::size_t start = platform_name_start(name);
    std::size_t dot = name.rfind('.');
    // A dot before the last component belongs to a directory, so "dir.d/chip" is returned whole.
    if (dot == std::string_view::npos || dot < start) return std::string(name);
    return std::string(name.substr(0, dot));
}

// The three pieces put together give the path again, since each is cut where the one before ends.
// `ext` keeps its dot: "chip.jed" gives "chip" and ".jed", and a name without a dot gives an empty
// `ext`.
std::optional<fname_pieces> fname_parts(std::string_view path) {
    if (path.empty()) return std::nullopt;
    fname_pieces p;
    p.dir = fname_dir(path);
    std::string_view rest = path.substr(p.dir.size());
    p.base = fname_strip_ext(rest);
    p.ext = std::string(rest.substr(p.base.size()));
    return p;
}

bool fname_bad_char(int c) {
    // A negative char becomes a value of 128 or more, so it is refused like other non-ASCII bytes.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 128) return true;
    switch (u) {
    case '"':
    case '\\':
    case '/':
    case '[':
    case ']':
    case ':':
    case '|':
    case '<':
    case '>':
    case '+':
    case '=':
    case ';':
    case ',': return true;
    default: return false;
    }
}

bool fname_83_valid(std::string_view name) {
    std::size_t first = name.find('.');
    std::size_t last = name.rfind('.');
    for (char c : name) {
        if (fname_bad_char(c)) return false;
    }
    if (first != last) return false;
    // Offsets as the DOS code kept them: 0 stands for "no dot" (a leading
    // dot therefore counts as none).
    std::size_t off = (first == std::string_view::npos) ? 0 : first;
    // "design.tt1" has its dot at 6, leaving 10 - 1 - 6 = 3 characters after it, which fits.
    // "design.html" leaves 4 and is refused.
    if (off != 0) {
        if (off > 8) return false;
        if (name.size() - 1 - off > 3) return false;
    } else if (name.size() > 8) {
        return false;
    }
    return true;
}

bool fname_valid(std::string_view path) {
    // The DOS 8.3 test would refuse ordinary Linux names: a name is valid
    // when the file system can hold it.
    if (path.empty() || path.size() >= PATH_MAX) return false;
    // Counts the bytes since the last separator, as NAME_MAX applies to one component and not to
    // the path. PATH_MAX includes the closing null, hence the >= above. Bytes from 128 up are
    // accepted, so UTF-8 names pass.
    std::size_t component = 0;
    for (char c : path) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return false;
        if (platform_is_dir_sep(c)) {
            component = 0;
        } else if (++component > NAME_MAX) {
            return false;
        }
    }
    return true;
}

int strcmp_nocase(std::string_view a, std::string_view b) {
    // npos sets no limit in practice: the loop ends at the first difference or at the end of both
    // texts.
    return strncmp_nocase(a, b, std::string_view::npos);
}

int strncmp_nocase(std::string_view a, std::string_view b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Past its end a text reads as zeros, so a prefix sorts first: "tt" against "tt1" compares
        // 0 with '1' and gives -49. A null inside both texts at the same place ends the comparison
        // as equal.
        int ca = i < a.size() ? fold(static_cast<unsigned char>(a[i])) : 0;
        int cb = i < b.size() ? fold(static_cast<unsigned char>(b[i])) : 0;
        // Only the sign of the result has a use for ordering. Bytes from 128 up count as negative,
        // so they sort before ASCII letters.
        if (ca != cb) return signed_byte(ca) - signed_byte(cb);
        if (ca == 0) return 0;
    }
    return 0;
}

void ptr_array_init(ptr_array& array, std::int64_t capacity) {
    array.items.clear();
    // At least 1, so that doubling in ptr_array_add can grow it.
    array.capacity = capacity < 1 ? 1 : capacity;
    array.items.reserve(static_cast<std::size_t>(array.capacity));
}

void ptr_array_add(ptr_array& array, const char* item) {
    if (item == nullptr) return;
    ptr_array_add(array, std::string(item));
}

void ptr_array_add(ptr_array& array, std::string item) {
    // Grows one item early: with capacity 4 and three items held, 3 + 1 >= 4 doubles it to 8
    // before the fourth goes in. The count thus stays below the capacity.
    if (static_cast<std::int64_t>(array.items.size()) + 1 >= array.capacity) {
        array.capacity = array.capacity < 1 ? 2 : array.capacity * 2;
        array.items.reserve(static_cast<std::size_t>(array.capacity));
    }
    array.items.push_back(std::move(item));
}

// The strings are copied, so later additions to the array do not reach the result.
strlist ptr_array_copy(const ptr_array& array) { return array.items; }

// Returns the position to continue from, leaving `word` empty only when no word is left. `word`
// must not be the string that `text` views, as it is cleared first.
std::size_t text_next_word(std::string_view text, std::size_t pos, std::string& word) {
    word.clear();
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos >= text.size()) return text.size();
    char open = text[pos];
    std::size_t end;
    // A quoted word may hold blanks and keeps its quotes: "'a b' c" gives "'a b'" and returns 6.
    // Without a closing quote it runs to the end. A quote further inside a word has no special
    // meaning.
    if (open == '\'' || open == '"') {
        std::size_t close = text.find(open, pos + 1);
        end = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        end = pos;
        while (end < text.size() && !is_space(text[end])) ++end;
    }
    word.assign(text.substr(pos, end - pos));
    // The character right after a word goes with it.
    return end < text.size() ? end + 1 : text.size();
}

strlist strlist_split(std::string_view text) {
    strlist out;
    std::size_t pos = 0;
    std::string word;
    // Words beyond the 64th are dropped without notice.
    while (out.size() < split_limit) {
        pos = text_next_word(text, pos, word);
        // An empty word can only mean the end of the text, since even an empty quoted word still
        // has its two quotes.
        if (word.empty()) break;
        out.push_back(word);
    }
    return out;
}

std::optional<std::string> strlist_join(const strlist& list) {
    if (list.empty()) return std::nullopt;
    std::string out;
    for (const auto& w : list) {
        std::size_t add = w.size() + (out.empty() ? 0 : 1);
        // Whole words only, and joining stops at the first that does not fit, even if a later one
        // would. After 120 characters a word of 7 still fits with its space, and one of 8 makes
        // 129. A first word over the limit gives an empty text, not none.
        if (out.size() + add > join_limit) break;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}
