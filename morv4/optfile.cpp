// morv4/optfile.cpp: the shell's option tables.
#include "optfile.h"

#include "menuerr.h"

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
