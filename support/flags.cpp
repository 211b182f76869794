// support/flags.cpp: the command-line flag parser, response files, the
// shared output options and the compiler's old-style flag translation.
//
// The flag set is built from the table at every flags_parse: one entry per
// row, found by id through the id slots and by name through an index keyed
// by the first three characters behind the sign (folded to lower case). The
// table guarantees that key is unique, so a typed name finds at most one
// entry, and it matches when it is a prefix of at least three characters of
// the entry's name, or equals a shorter name.
//
// Each flag has two passes of settings: the command line (with its response
// files), which always wins, and afterwards the compiler's FLAG statements,
// where the first setting wins and nothing decided on the command line
// changes.
#include "flags.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "runfiles.h"

namespace {

// ---- Limits ---------------------------------------------------------------

// Characters behind the sign in which every two table names differ; also the
// shortest abbreviation accepted.
constexpr std::size_t name_key_length = 3;

// Response files may name response files; a file that names itself (directly
// or through others) stops at this depth instead of nesting until no file
// can be opened.
constexpr int response_depth_limit = 16;

// Longest response-file token kept; the rest of a longer token is read and
// dropped. The DOS buffer held 80 characters; the limit is now the
// platform's path length, since tokens are mostly file names.
constexpr std::size_t response_token_limit = 4096;

// ---- Old-style flags (the compiler's FLAG statements) -----------------------

enum class old_type { replace = 0, rename = 1, report = 2 };

struct old_flag_def {
    old_type type;
    const char* old_text;
    const char* new_text;
};

// Rename rows match the first two characters of a text and keep the rest as
// arguments; replace and report rows match the whole text.
constexpr old_flag_def old_flag_table[] = {
    {old_type::rename, "-I", "-i"},
    {old_type::rename, "-O", "-o"},
    {old_type::rename, "-N", "-device"},
    {old_type::replace, "-M", "-silent"},
    {old_type::replace, "-R0", "-reduce none"},
    {old_type::replace, "-R1", "-reduce none"},
    {old_type::replace, "-R2", "-reduce group fixed"},
    {old_type::replace, "-R3", "-reduce bypin fixed"},
    {old_type::replace, "-R4", "-reduce group fixed"},
    {old_type::replace, "-R5", "-reduce bypin fixed"},
    {old_type::replace, "-R6", "-reduce bypin choose"},
    {old_type::replace, "-R7", "-reduce bypin choose"},
    {old_type::replace, "-R8", "-reduce exact group fixed"},
    {old_type::replace, "-R9", "-reduce exact bypin fixed"},
    {old_type::replace, "-C0", "-check none"},
    {old_type::replace, "-C1", "-check dummy"},
    {old_type::replace, "-C2", "-check full"},
    {old_type::replace, "-D82", "-format 82"},
    {old_type::replace, "-D83", "-format 83"},
    {old_type::replace, "-D87", "-format 87"},
    {old_type::replace, "-D88", "-format 88"},
    {old_type::replace, "-D91", "-format brief"},
    {old_type::replace, "-D92", "-format full"},
    {old_type::replace, "-D93", "-format hex"},
    {old_type::report, "-D0", "the default"},
    {old_type::report, "-KY", "the default"},
    {old_type::replace, "-KN", "-blow"},
    {old_type::replace, "-T1", "-trace pins"},
    {old_type::replace, "-T2", "-trace pins detail"},
    {old_type::replace, "-T3", "-trace macro"},
    {old_type::replace, "-T4", "-trace wave"},
    {old_type::replace, "-T5", "-trace table"},
    {old_type::rename, "-B", "-break"},
    {old_type::rename, "-W", "-signal"},
    {old_type::rename, "-X", "-X"},
    {old_type::rename, "-Z", "-Z"},
    {old_type::replace, "-UL", "-init l"},
    {old_type::replace, "-UH", "-init h"},
};

// ---- The flag set -----------------------------------------------------------

struct flag_entry {
    const flag_def* def = nullptr;
    strlist keywords;
    strlist value;  // the current arguments; empty means none
    bool set = false;
    bool set_on_command_line = false;  // decided there: FLAG statements may not change it
    bool bare = false;
};

struct flag_set {
    std::vector<flag_entry> entries;
    std::map<std::string, std::size_t> index;  // name key -> entry
    std::array<flag_entry*, flag_id_slots> slots{};
    bool command_line_pass = false;
    bool old_table = false;
};

struct flags_state {
    std::unique_ptr<flag_set> set;
    int error = 0;
    strlist response_files;  ///< every response file read, in order
};

flags_state& state() {
    static flags_state s;
    return s;
}

int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

char first_char(const std::string& token) { return token.empty() ? '\0' : token[0]; }

bool is_flag_token(const std::string& token) {
    char c = first_char(token);
    return c == '-' || c == '+';
}

// A token that ends the arguments of a flag.
bool ends_arguments(const std::string& token) {
    return is_flag_token(token) || first_char(token) == '@';
}

bool is_response_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\v' || c == '\r' || c == ',';
}

// The index key of a name behind its sign: its first three characters (fewer
// when it is shorter), lower case.
std::string name_key(std::string_view behind) {
    std::string key(behind.substr(0, name_key_length));
    for (char& c : key) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    return key;
}

// A value as messages show it: the words joined by blanks, or empty.
std::string joined(const strlist& list) { return strlist_join(list).value_or(std::string()); }

void build_flag_set(flag_set& set, std::span<const flag_def> table) {
    std::size_t rows = 0;
    while (rows < table.size() && table[rows].kind != flag_kind::end) ++rows;
    set.entries.resize(rows);  // never resized again: the slots point into it
    for (std::size_t k = 0; k < rows; ++k) {
        const flag_def& def = table[k];
        int id = static_cast<int>(def.id);
        SUITE_CHECK(id >= 0 && id < flag_id_slots, "flags");
        SUITE_CHECK(set.slots[id] == nullptr, "flags");
        SUITE_CHECK(def.name != nullptr && def.name[0] != '\0', "flags");
        flag_entry& e = set.entries[k];
        e.def = &def;
        if (def.keywords != nullptr) e.keywords = strlist_split(def.keywords);
        std::string key = name_key(std::string_view(def.name).substr(1));
        auto [it, added] = set.index.emplace(key, k);
        if (!added) {
            msg_report(msg_internal, 167, "%s has %d character match with %s\n", def.name,
                       static_cast<int>(name_key_length), set.entries[it->second].def->name);
        }
        set.slots[id] = &e;
    }
}

// -noX becomes +X and +noX becomes -X (after a warning).
std::string flag_canonical_name(const std::string& token) {
    if (token.size() >= 3 && fold(static_cast<unsigned char>(token[1])) == 'n' &&
        fold(static_cast<unsigned char>(token[2])) == 'o') {
        bool was_clear = token[0] == '+';
        if (was_clear)
            msg_report(msg_warning, 151, "Can't never figure out the flag %s\n", token.c_str());
        std::string name(1, was_clear ? '-' : '+');
        name.append(token, 3);
        return name;
    }
    return token;
}

flag_entry* flag_set_find(flag_set& set, const std::string& name) {
    std::string_view behind = std::string_view(name).substr(1);
    auto it = set.index.find(name_key(behind));
    if (it == set.index.end()) return nullptr;
    flag_entry& e = set.entries[it->second];
    std::size_t span = std::max(name_key_length, behind.size());
    if (strncmp_nocase(behind, std::string_view(e.def->name).substr(1), span) != 0) return nullptr;
    return &e;
}

void make_value(flag_entry& e, strlist list) {
    e.value = std::move(list);
    e.bare = e.value.empty();
    e.set = !e.value.empty();
}

void set_without_value(flag_entry& e) {
    e.value.clear();
    e.bare = true;
    e.set = true;
}

bool is_keyword(const flag_entry& e, const std::string& arg) {
    return std::any_of(e.keywords.begin(), e.keywords.end(),
                       [&](const std::string& k) { return strcmp_nocase(arg, k) == 0; });
}

void flag_entry_apply(flag_set& set, flag_entry& e, strlist args) {
    flags_state& st = state();
    const bool pass = set.command_line_pass;
    const char* name = e.def->name;
    if (!pass && e.set_on_command_line) {
        msg_report(msg_warning, 155, "Command line value of %s, will be used\n", name);
        return;
    }
    if (!pass && e.set) {
        msg_report(msg_warning, 156, "Can't over-ride previous value for %s:%s\n", name,
                   joined(e.value).c_str());
        return;
    }
    const bool was_set = e.set;
    e.set = false;
    switch (e.def->kind) {
    case flag_kind::file_name:
        if (args.empty()) {
            msg_report(msg_command_line, 159, "must specify file name with %s\n", name);
            st.error = 1;
            break;
        }
        if (args.size() > 1) {
            msg_report(msg_warning, 160, "only one file name may follow %s (others ignored)\n",
                       name);
            args.resize(1);
        }
        if (!fname_valid(args[0])) {
            msg_report(msg_command_line, 161, "illegal file name, \"%s\", following %s\n",
                       args[0].c_str(), name);
            st.error = 1;
            break;
        }
        make_value(e, std::move(args));
        break;
    case flag_kind::switch_flag:
        set_without_value(e);
        if (!args.empty()) {
            msg_report(msg_warning, 165, "arguments with %s ignored\n", name);
            st.error = 1;
        }
        break;
    case flag_kind::free_args: make_value(e, std::move(args)); break;
    case flag_kind::keywords: {
        if (args.empty()) {
            set_without_value(e);
            break;
        }
        strlist kept;
        for (auto& arg : args) {
            if (is_keyword(e, arg)) {
                kept.push_back(std::move(arg));
            } else {
                msg_report(msg_command_line, 162, "\"%s\" is not allowable argument for %s\n",
                           arg.c_str(), name);
                st.error = 1;
            }
        }
        if (!kept.empty()) make_value(e, std::move(kept));
        break;
    }
    case flag_kind::one_keyword:
        if (args.empty()) {
            set_without_value(e);
            break;
        }
        if (args.size() > 1) {
            msg_report(msg_command_line, 163, "only one argument may follow %s (others ignored)\n",
                       name);
            st.error = 1;
            args.resize(1);
        }
        if (is_keyword(e, args[0])) {
            make_value(e, std::move(args));
        } else {
            msg_report(msg_command_line, 164, "%s is not allowable argument for %s\n",
                       args[0].c_str(), name);
            st.error = 1;
        }
        break;
    case flag_kind::end: SUITE_CHECK(false, "flags");
    }
    e.set_on_command_line = e.set && pass;
    if (was_set && e.set) {
        if (!e.value.empty()) {
            msg_report(msg_warning, 157, "%s was redefined to %s\n", name, joined(e.value).c_str());
        } else {
            msg_report(msg_warning, 158, "%s was multiply defined - last definition used\n", name);
        }
    }
}

void flag_entry_clear(flag_set& set, flag_entry& e) {
    if (!set.command_line_pass) {
        if (!e.set || e.set_on_command_line) return;
        e.value.clear();
        e.set = false;
        return;
    }
    e.value.clear();
    e.bare = !e.set;
    e.set = false;
    e.set_on_command_line = true;
}

// Ends the parse as the missing response file does: everything held so far
// is shown, then exit code 1.
[[noreturn]] void stop_on_response_file() {
    msg_set_holding(false);
    platform_exit(1);
}

bool read_whole_file(const std::string& name, std::string& text) {
    std::FILE* f = std::fopen(platform_native_path(name).c_str(), "rb");
    if (f == nullptr) return false;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void flags_process_tokens(flag_set& set, const strlist& tokens, int depth);

void flags_read_response_file(flag_set& set, const std::string& name, int depth) {
    if (depth > response_depth_limit) {
        msg_report(msg_command_line, 154, "Response file \"%s\" nested more than %d levels deep\n",
                   name.c_str(), response_depth_limit);
        stop_on_response_file();
    }
    std::string text;
    if (!read_whole_file(name, text)) {
        msg_report(msg_command_line, 152, "Couldn't open response file \"%s\"\n", name.c_str());
        stop_on_response_file();
    }
    state().response_files.push_back(name);
    flags_process_tokens(set, flags_response_tokens(text), depth);
}

void flags_process_tokens(flag_set& set, const strlist& tokens, int depth) {
    std::size_t k = 0;
    while (k < tokens.size()) {
        const std::string& token = tokens[k++];
        if (is_flag_token(token)) {
            std::string name = flag_canonical_name(token);
            strlist args;
            while (k < tokens.size() && !ends_arguments(tokens[k])) args.push_back(tokens[k++]);
            flag_entry* e = flag_set_find(set, name);
            if (e == nullptr) {
                msg_report(msg_command_line, 166, "%s: unrecognized flag\n", name.c_str());
                state().error = 1;
            } else if (name[0] == '-') {
                flag_entry_apply(set, *e, std::move(args));
            } else {
                flag_entry_clear(set, *e);  // arguments behind a clear are dropped
            }
        } else if (first_char(token) == '@' && !set.command_line_pass) {
            // Text of a design's FLAG statement never names a file to read.
            msg_report(msg_warning, 172,
                       "Response file \"%s\" named in a FLAG statement is not read\n",
                       token.c_str() + 1);
        } else if (first_char(token) == '@') {
            flags_read_response_file(set, token.substr(1), depth + 1);
        } else if (first_char(token) == '\'') {
            msg_report(msg_warning, 153, "quotes ignored in response file\n");
        } else {
            flag_entry* input = set.slots[static_cast<int>(flag_id::i)];
            SUITE_CHECK(input != nullptr, "flags");
            flag_entry_apply(set, *input, strlist{token});
        }
    }
}

const flag_entry* find_entry(flag_id id) {
    flag_set* set = state().set.get();
    int k = static_cast<int>(id);
    if (set == nullptr || k < 0 || k >= flag_id_slots) return nullptr;
    return set->slots[k];
}

const strlist* held_value(flag_id id) {
    const flag_entry* e = find_entry(id);
    return e != nullptr && !e->value.empty() ? &e->value : nullptr;
}

// The inputs known once the command line is read: the response files and
// the name -i holds (any name counts, even one left behind by a failed
// setting: the program may still read it).
void note_command_line_inputs() {
    for (const std::string& r : state().response_files) (void)run_file_add(run_file_kind::input, r);
    if (const strlist* input = held_value(flag_id::i))
        (void)run_file_add(run_file_kind::input, input->front());
}

// The response file `name` is, or none.
const std::string* response_file_named(const std::string& name) {
    for (const std::string& r : state().response_files) {
        if (r == name) return &r;
    }
    return nullptr;
}

// -silent, -errlog and -menu choose the output mode. A flag cleared on the
// command line counts as absent here ("+silent" does not silence).
void flags_output_options() {
    bool silent = flag_is_set(flag_id::silent);
    int mode = silent ? 1 : 0;
    note_command_line_inputs();
    if (flag_is_set(flag_id::errlog)) {
        std::string name = *flag_value(flag_id::errlog);
        if (auto clash = run_file_add(run_file_kind::log, name)) {
            if (const std::string* response = response_file_named(clash->name)) {
                msg_report(msg_fatal, 168,
                           "Couldn't open Error Log file \"%s\": it is the response file \"%s\"\n",
                           name.c_str(), response->c_str());
            }
            msg_report(msg_fatal, 168,
                       "Couldn't open Error Log file \"%s\": it is the input file\n", name.c_str());
        }
        if (!msg_open_log(name)) {
            msg_report(msg_fatal, 168, "Couldn't open Error Log file \"%s\"\n", name.c_str());
        }
        mode = silent ? 3 : 2;
    }
    if (flag_is_set(flag_id::menu)) {
        auto keyword = flag_value(flag_id::menu);
        if (keyword && strcmp_nocase(*keyword, "common") == 0) {
            mode = 5;
        } else if (keyword && strcmp_nocase(*keyword, "mswindows") == 0) {
            mode = 6;  // the log is the only output; msg_close ends it with "EOF"
        } else {
            mode = 4;
        }
    }
    msg_init(mode);
}

}  // namespace

int flags_parse_table(std::span<const flag_def> table, int argc, const char* const* argv,
                      const char* banner, flags_old_style old_style) {
    flags_state& st = state();
    st.set = std::make_unique<flag_set>();
    st.error = 0;
    st.response_files.clear();
    run_files_reset();
    flag_set& set = *st.set;
    msg_set_holding(true);
    if (banner != nullptr) msg_report(msg_plain, 0, "%s", banner);
    build_flag_set(set, table);

    strlist tokens;
    for (int k = 1; k < argc; ++k) tokens.emplace_back(argv[k] != nullptr ? argv[k] : "");
    set.command_line_pass = true;
    flags_process_tokens(set, tokens, 0);
    set.command_line_pass = false;

    set.old_table = old_style == flags_old_style::translated;
    flags_output_options();
    msg_set_holding(false);
    return st.error;
}

int flags_parse(int argc, const char* const* argv, const char* banner, flags_old_style old_style) {
    return flags_parse_table(flag_table(), argc, argv, banner, old_style);
}

int flags_error() { return state().error; }

bool flag_given(flag_id id) {
    const flag_entry* e = find_entry(id);
    return e != nullptr && (e->set || e->set_on_command_line);
}

bool flag_is_set(flag_id id) {
    const flag_entry* e = find_entry(id);
    return e != nullptr && e->set;
}

std::optional<std::string> flag_value(flag_id id) {
    const strlist* v = held_value(id);
    if (v == nullptr) return std::nullopt;
    return v->front();
}

const strlist* flag_values(flag_id id) { return held_value(id); }

bool flag_bare(flag_id id) {
    const flag_entry* e = find_entry(id);
    return e != nullptr && e->bare;
}

void flags_release() { state().set.reset(); }

const strlist& flags_response_files() { return state().response_files; }

std::optional<std::string> flags_translate_old(std::string_view text) {
    flags_state& st = state();
    flag_set* set = st.set.get();
    std::string copy(text);
    if (set == nullptr || !set->old_table) {
        msg_report(msg_warning, 171, "Can't understand %s: old style flags not supported\n",
                   copy.c_str());
        st.error = 1;
        return std::nullopt;
    }
    strlist tokens;
    bool matched = false;
    for (const auto& row : old_flag_table) {
        if (row.type != old_type::rename || strcmp_nocase(text_dup_n(copy, 2), row.old_text) != 0)
            continue;
        std::string rest = copy.size() > 2 ? copy.substr(2) : std::string();
        std::replace(rest.begin(), rest.end(), ',', ' ');
        tokens.emplace_back(row.new_text);
        for (auto& word : strlist_split(rest)) tokens.push_back(std::move(word));
        matched = true;
        break;
    }
    if (!matched) {
        for (const auto& row : old_flag_table) {
            if (row.type != old_type::replace || strcmp_nocase(copy, row.old_text) != 0) continue;
            tokens = strlist_split(row.new_text);
            matched = true;
            break;
        }
    }
    if (matched) {
        flags_process_tokens(*set, tokens, 0);
        return strlist_join(tokens);
    }
    for (const auto& row : old_flag_table) {
        if (row.type == old_type::report && strcmp_nocase(copy, row.old_text) == 0) {
            msg_report(msg_warning, 169, "Old style flag %s is %s\n", copy.c_str(), row.new_text);
            return std::nullopt;
        }
    }
    msg_report(msg_warning, 170, "Old style flag %s is not supported\n", copy.c_str());
    return std::nullopt;
}

strlist flags_response_tokens(std::string_view text) {
    strlist tokens;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    for (;;) {
        while (pos < n && is_response_separator(text[pos])) ++pos;
        if (pos >= n) break;
        std::string token;
        auto keep = [&](char c) {
            if (token.size() < response_token_limit) token += c;
        };
        if (text[pos] == '\'') {
            ++pos;
            while (pos < n && text[pos] != '\'') keep(text[pos++]);
            if (pos < n) {
                ++pos;  // the closing quote
                // The character behind it is taken as the separator; a quote
                // there opens the next quoted token instead.
                if (pos < n && text[pos] != '\'') ++pos;
            }
        } else {
            while (pos < n && !is_response_separator(text[pos]) && text[pos] != '\'')
                keep(text[pos++]);
            // A separator goes with the token; a quote opens the next one.
            if (pos < n && text[pos] != '\'') ++pos;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}
