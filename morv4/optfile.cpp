// morv4/optfile.cpp: the shell's option tables.
#include "optfile.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

#include "dmcparse.h"
#include "kitglue.h"
#include "menuerr.h"
#include "mfile.h"
#include "msg.h"
#include "msgtab.h"
#include "pathfile.h"
#include "picklist.h"
#include "platform.h"
#include "sget.h"

namespace {

// One line of a table: key, type, default. A radio or single byte starts
// at `byte`; a string starts blank with room for `size` characters.
struct option_default {
    const char* key;
    option_type type;
    unsigned char byte = option_clear;
    std::size_t size = 0;
};

constexpr unsigned char sel = option_selected;
constexpr unsigned char set = option_set;
constexpr unsigned char off = option_clear;

constexpr option_type R = option_type::radio;
constexpr option_type V = option_type::single;
constexpr option_type S = option_type::string;
constexpr option_type F = option_type::flag;
constexpr option_type C = option_type::choice;

// "morvopt.mnu", in file order.
const option_default environment_defaults[] = {
    {"ESrIn", V, set}, {"EEdit", S, off, 78}, {"ESchm", S, off, 78}, {"ERdOn", F},
    {"DAUpd", F},      {"DTabs", F},          {"DPaus", F},          {"DAFit", F},
};

// "<design>.mop", in file order (109 keys).
const option_default design_defaults[] = {
    {"CLnon", R, sel},
    {"CLStn", R},
    {"CLExp", R},
    {"CArgs", S, off, 78},
    {"CRtan", V},
    {"ODflt", R, sel},
    {"OByCh", R},
    {"OByFx", R},
    {"OGrCh", R},
    {"OGrFx", R},
    {"OptDT", R},
    {"ONone", R},
    {"OExct", V},
    {"SmNTr", R},
    {"SmPin", R},
    {"SmWav", R},
    {"SmAsc", R},
    {"SmTbl", R, sel},
    {"SmMro", R},
    {"SmBrf", R, sel},
    {"SmDtd", R},
    {"SmClk", R},
    {"SmPw0", R, sel},
    {"SmPw1", R},
    {"SmX0_", R, sel},
    {"SmX1_", R},
    {"SmZ0_", R},
    {"SmZ1_", R, sel},
    {"SmTMV", V, set},
    {"Sm1st", S, off, 15},
    {"SmLst", S, off, 15},
    {"SmWat", S, off, 78},
    {"SPins", S, off, 15},
    {"SSped", S, off, 15},
    {"SStup", S, off, 15},
    {"SHold", S, off, 15},
    {"SPric", S, off, 15},
    {"SUtlz", S, off, 15},
    {"SPowr", S, off, 15},
    {"SUsf1", S, off, 15},
    {"SUsf2", S, off, 15},
    {"SSort", S, off, 78},
    {"Sprld", S, off, 15},
    {"SEras", S, off, 15},
    {"SDvic", C},
    {"SMnfc", C},
    {"SSpc_", C},
    {"STchn", C},
    {"SPckg", C},
    {"SDbas", S, off, 78},
    {"SRprt", S, off, 78},
    {"FDevc", S, off, 78},
    {"FList", S, off, 78},
    {"FStop", V},
    {"FKeep", R},
    {"FAtmt", R, sel},
    {"FIgnr", R},
    {"FStra", S, off, 78},
    {"FOpAr", R},
    {"FOpSp", R},
    {"FOpNn", R, sel},
    {"FOpQk", V},
    {"FEqn_", V},
    {"FLoop", V},
    {"FDlMx", S, off, 78},
    {"FArMx", S, off, 78},
    {"FTmFl", S, off, 78},
    {"MNoCh", R},
    {"MFlCh", R, sel},
    {"MDmCh", R},
    {"MBrDc", R, sel},
    {"MFlDc", R},
    {"Mplcc", V},
    {"MXvl0", R, sel},
    {"MXvl1", R},
    {"MDflt", R, sel},
    {"MTurb", V, set},
    {"MMisr", V, set},
    {"MBlow", V, set},
    {"MLock", V},
    {"MBref", R},
    {"MFmHx", R},
    {"MFmFl", R},
    {"MFm82", R},
    {"MFm83", R},
    {"MFm87", R},
    {"MFm88", R},
    {"MFPOF", R},
    {"MUESg", S, off, 78},
    {"MDirJ", S, off, 78},
    {"XlPds", R},
    {"XlXPd", R, sel},
    {"XlAcP", R},
    {"XlPls", R},
    {"XlSnp", R},
    {"XlPla", R},
    {"XlMEq", R},
    // Kept in the file, used by nothing else.
    {"SyFNt", R, 7},
    {"SyEDF", R, 32},
    {"SyVwL", R, 32},
    {"DfFoc", R, 25},
    {"GrBrf", R},
    {"GrLon", R, sel},
    {"GrPw0", R, sel},
    {"GrPw1", R},
    {"GrX0_", R, sel},
    {"GrX1_", R},
    {"GrZ0_", R},
    {"GrZ1_", R, sel},
};

constexpr const char* environment_file_name = "morvopt.mnu";

template <std::size_t N>
void fill(std::vector<option_record>& table, const option_default (&defaults)[N]) {
    // The table is made once and never resized: dialogs keep the values'
    // addresses.
    if (table.empty()) table.resize(N);
    for (std::size_t i = 0; i < N; ++i) {
        option_record& r = table[i];
        r.key = defaults[i].key;
        r.type = defaults[i].type;
        r.byte = defaults[i].byte;
        r.size = defaults[i].size;
        r.text.clear();
    }
}

struct tables {
    std::vector<option_record> environment, design;
    std::string environment_file = environment_file_name;
    bool design_unsaved = false;
    tables() {
        fill(environment, environment_defaults);
        fill(design, design_defaults);
        option_record& editor = environment[1];
        editor.text = "ed";
    }
};

tables& state() {
    static tables t;
    return t;
}

}  // namespace

std::vector<option_record>& environment_options() { return state().environment; }
std::vector<option_record>& design_options() { return state().design; }

void option_tables_reset() {
    tables& t = state();
    fill(t.environment, environment_defaults);
    fill(t.design, design_defaults);
    t.environment[1].text = "ed";
    t.environment_file = environment_file_name;
    t.design_unsaved = false;
}

option_record& option(std::string_view key) {
    for (auto* table : {&state().environment, &state().design}) {
        for (auto& r : *table) {
            if (key == r.key) return r;
        }
    }
    consistency_report("optfile", __LINE__);
}

std::string option_value(std::string_view key) {
    const std::string& text = option(key).text;
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool option_selected_or_set(std::string_view key) {
    const option_record& r = option(key);
    return r.type == option_type::radio ? r.byte == option_selected : r.byte == option_set;
}

// ---- Option files -----------------------------------------------------------

namespace {

// The selections of the Select Options lists (none while a list is not
// made).
std::string option_choice_text(const char* key) { return choice_stored_selection(key); }
void option_choice_apply(const char* key, std::string_view stored) {
    choice_apply_stored_selection(key, stored);
}

std::string quoted(const std::string& text) {
    if (text.find_first_not_of(' ') == std::string::npos) return "\"\"";
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A flag of the environment file keeps the user's own setting while a PLA
// or JEDEC design holds the check mark switched.
std::string value_text(const option_record& r) {
    switch (r.type) {
    case option_type::radio:
    case option_type::single: return std::to_string(r.byte);
    case option_type::string: return quoted(r.text);
    case option_type::flag:
        if (r.item == nullptr) return {};
        return design_user_flag(r.key) ? "1" : "0";
    case option_type::choice: return option_choice_text(r.key);
    }
    return {};
}

// A line too long for a row goes on in the next: the row ends in a
// backslash, which the reader replaces by the next row. The cut is at the
// last blank that leaves a row of the width (the blank stays before the
// backslash), or, without one, at the width itself.
void wrap(std::string line, std::vector<std::string>& rows) {
    while (line.size() > option_line_width) {
        std::size_t blank = line.rfind(' ', option_line_width);
        if (blank != std::string::npos) {
            rows.push_back(line.substr(0, blank) + " \\");
            line.erase(0, blank + 1);
        } else {
            rows.push_back(line.substr(0, option_line_width) + "\\");
            line.erase(0, option_line_width);
        }
    }
    rows.push_back(std::move(line));
}

// A quoted text as the writer writes it: a backslash takes the character
// after it as it is (so doubled backslashes give one and an escaped quote
// a quote), but n, r and t, which give a line end, a return and a tab. At
// most `size` characters are kept.
std::string unquoted(std::string_view row, std::size_t pos, std::size_t size) {
    std::string out;
    std::size_t i = row.find('"', pos);
    if (i == std::string_view::npos) return out;
    for (++i; i < row.size() && row[i] != '"'; ++i) {
        char c = row[i];
        if (c == '\\' && i + 1 < row.size()) {
            c = row[++i];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        if (out.size() < size) out += c;
    }
    return out;
}

void apply(option_record& r, std::string_view row, std::size_t pos) {
    int n = -1;
    switch (r.type) {
    case option_type::radio:
    case option_type::single:
        // A line without a byte's number leaves the byte as it was.
        sget_number(row, pos, n);
        if (n >= 0 && n <= 255) r.byte = static_cast<unsigned char>(n);
        break;
    case option_type::string: r.text = unquoted(row, pos, r.size); break;
    case option_type::flag:
        sget_number(row, pos, n);
        if (n >= 0) set_item_check(r.item, n != 0);
        break;
    case option_type::choice:
        if (pos < row.size() && row[pos] == ' ') ++pos;
        option_choice_apply(r.key, row.substr(pos));
        break;
    }
}

// Rows ending in a backslash continue in the next one.
std::vector<std::string> joined(const std::vector<std::string>& rows) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line = rows[i];
        while (!line.empty() && line.back() == '\\' && i + 1 < rows.size()) {
            line.pop_back();
            line += rows[++i];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool write_rows(const std::vector<std::string>& rows, const std::string& path) {
    mfile_ptr f = mfile_create(rows.size(), 151);
    if (f == nullptr) return false;
    for (const auto& r : rows) {
        if (!mfile_insert_row(*f, mfile_rows(*f), r)) return false;
    }
    return mfile_write_file(*f, path, 0);
}

std::string design_file_with(const char* extension) {
    const file_name_parts& s = design_source();
    return s.directory + s.base + extension;
}

// An old option file <design>.opt that is the design's (it begins with the
// first design key) becomes the .mop, once.
void migrate_old_option_file() {
    std::string old_name = design_file_with(".opt");
    std::FILE* in = std::fopen(platform_native_path(old_name).c_str(), "rb");
    if (in == nullptr) return;
    char start[5] = {};
    bool ours = std::fread(start, 1, sizeof start, in) == sizeof start &&
                std::string_view(start, sizeof start) == design_defaults[0].key;
    std::fclose(in);
    std::string new_name = design_option_file();
    if (!ours || file_exists(new_name)) return;
    bool renamed = std::rename(platform_native_path(old_name).c_str(),
                               platform_native_path(new_name).c_str()) == 0;
    show_message(msg_text, 0,
                 generic_message(renamed ? gm_options_renamed : gm_options_not_renamed),
                 old_name.c_str(), new_name.c_str());
}

}  // namespace

std::vector<std::string> options_to_rows(const std::vector<option_record>& table,
                                         const std::vector<std::string_view>& keys) {
    std::vector<std::string> rows;
    for (const option_record& r : table) {
        if (!keys.empty() && std::find(keys.begin(), keys.end(), r.key) == keys.end()) continue;
        wrap(std::string(r.key) + " " + value_text(r), rows);
    }
    rows.emplace_back();
    return rows;
}

void options_from_rows(std::vector<option_record>& table, const std::vector<std::string>& rows) {
    std::size_t expected = 0;  // the record after the one set last
    for (const std::string& line : joined(rows)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string key;
        std::size_t pos = sget_word(line, 0, key);
        std::size_t at = table.size();
        if (expected < table.size() && key == table[expected].key) {
            at = expected;
        } else {
            for (std::size_t i = 0; i < table.size(); ++i) {
                if (key == table[i].key) {
                    at = i;
                    break;
                }
            }
        }
        if (at == table.size()) continue;  // an unknown key
        apply(table[at], line, pos);
        expected = at + 1;
    }
}

bool option_file_read(const std::string& path, std::vector<std::string>& rows) {
    rows.clear();
    struct stat st {};
    if (path.empty() || ::stat(platform_native_path(path).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    std::FILE* in = std::fopen(platform_native_path(path).c_str(), "rb");
    if (in == nullptr) return false;
    std::string line;
    while (platform_read_line(in, line)) rows.push_back(line);
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

std::string design_option_file() { return design_file_with(".mop"); }

void read_design_options() {
    migrate_old_option_file();
    std::vector<std::string> rows;
    if (!option_file_read(design_option_file(), rows)) return;
    options_from_rows(state().design, rows);
    state().design_unsaved = false;
}

void read_environment_options() {
    tables& t = state();
    option("EEdit").text = "ed";
    std::optional<std::string> found = find_data_file(environment_file_name);
    t.environment_file = found ? *found : environment_file_name;
    std::vector<std::string> rows;
    if (option_file_read(t.environment_file, rows)) options_from_rows(t.environment, rows);
}

bool write_design_options() {
    std::string name = design_option_file();
    if (!write_rows(options_to_rows(state().design), name)) {
        show_message(msg_text, 14, name.c_str());
        return false;
    }
    state().design_unsaved = false;
    return true;
}

void write_environment_options() {
    const tables& t = state();
    if (!write_rows(options_to_rows(t.environment), t.environment_file)) {
        show_message(msg_text, 16, t.environment_file.c_str());
    }
}

const std::string& environment_option_file() { return state().environment_file; }

void design_options_changed() { state().design_unsaved = true; }
bool design_options_unsaved() { return state().design_unsaved; }
