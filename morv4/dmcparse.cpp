// morv4/dmcparse.cpp: the design's names and the module catalogue reader.
#include "dmcparse.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fitlist.h"
#include "kitglue.h"
#include "menuerr.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "platform.h"
#include "strutil.h"

namespace {

// A catalogue line is read up to this many characters.
constexpr std::size_t line_limit = 255;

// The Defaults flags a PLA or JEDEC design switches, and to what.
struct switched_flag {
    const char* key;
    bool design_value;  ///< what the design sets
    bool user_value;    ///< what the user had
};

// The one record the functions below share. design_source, current_module, fusemap_base and
// module_device return references into it, so the next design_set or dmc_refresh can change what a
// caller holds.
struct design_state {
    file_name_parts source, module, fusemap;
    std::optional<std::string> device;
    bool assigned = false;
    // -1 and 0 mean "not known": two reads must give the same real value.
    std::int16_t previous_checksum = 0, current_checksum = -1;
    bool read_only_design = false;  ///< S is a PLA or JEDEC file
    bool switched = false;          ///< the flags below hold the design's values
    switched_flag flags[2] = {{"DAUpd", false, true}, {"ERdOn", true, false}};
};

design_state& state() {
    static design_state s;
    return s;
}

// The words of a line, at most four, split at white space.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (words.size() < 4 && in >> w) words.push_back(w);
    return words;
}

std::string unquoted(const std::string& word) {
    // A lone quote is both first and last character; without the length test the length given to
    // substr would wrap below zero.
    if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
        return word.substr(1, word.size() - 2);
    return word;
}

// Sets a module field once; false when the module has it already.
bool set_once(std::optional<std::string>& field, std::string value) {
    // An empty value counts as given too: after a PLAFILE line without a name, a second PLAFILE
    // line is still refused.
    if (field) return false;
    field = std::move(value);
    return true;
}

bool is_read_only_design(const file_name_parts& s) {
    // The extension holds its dot, so index 1 is its first letter: ".pla" and ".JED" match, an
    // empty extension or a lone dot does not.
    if (s.extension.size() < 2) return false;
    char c = s.extension[1];
    return c == 'p' || c == 'P' || c == 'j' || c == 'J';
}

bool flag_on(const char* key) { return item_checked(option(key).item) != 0; }

}  // namespace

void file_name_parts_set(file_name_parts& parts, std::string_view name) {
    // The parts are emptied before the name is copied, so name must not be a view into the same
    // parts.
    parts = file_name_parts{};
    parts.path = std::string(name);
    if (auto p = fname_parts(name)) {
        parts.directory = p->dir;
        parts.base = p->base;
        parts.extension = p->ext;
    }
}

int dmc_read(std::istream& in, dmc_catalog& catalog) {
    catalog = dmc_catalog{};
    std::string line;
    // Lines a module may give once each.
    enum seen_bits : unsigned { seen_flags = 1, seen_device = 2, seen_checksum = 4 };
    unsigned seen = 0;
    while (platform_getline(in, line)) {
        if (line.size() > line_limit) line.resize(line_limit);
        std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0] != "#$" || w.size() < 2) continue;
        const std::string& key = w[1];
        // A MODULE line without a name still adds a module, so the lines after it go to that one
        // and not to the module before.
        std::string value = w.size() > 2 ? w[2] : std::string();
        if (key == "SOURCEFILE") {
            if (!set_once(catalog.source_file, value)) return 0;
            continue;
        }
        if (key == "MODULE") {
            dmc_module m;
            m.name = value;
            catalog.modules.push_back(std::move(m));
            // Each module may give its lines afresh. PLAFILE and JEDECFILE need no bit, because
            // set_once looks at the new module's own empty fields.
            seen = 0;
            continue;
        }
        bool module_line = key == "FLAGS" || key == "PLAFILE" || key == "JEDECFILE" ||
                           key == "DEVICE" || key == "CHECKSUM";
        if (!module_line) continue;
        if (catalog.modules.empty()) return 0;
        dmc_module& m = catalog.modules.back();
        if (key == "FLAGS") {
            if ((seen & seen_flags) != 0) return 0;
            seen |= seen_flags;
            // The flags come from the line itself, since words_of would split them at their
            // blanks. With '' the last quote directly follows the first, and the field stays
            // unset.
            std::size_t first = line.find('\''), last = line.rfind('\'');
            if (first != std::string::npos && last > first + 1)
                m.flags = line.substr(first + 1, last - first - 1);
        } else if (key == "PLAFILE") {
            if (!set_once(m.pla_file, value)) return 0;
        } else if (key == "JEDECFILE") {
            if (!set_once(m.jedec_file, value)) return 0;
        } else if (key == "DEVICE") {
            if ((seen & seen_device) != 0) return 0;
            seen |= seen_device;
            m.device = unquoted(value);
            m.assigned = w.size() > 3 && w[3] == "ASSIGNED";
        } else {
            if ((seen & seen_checksum) != 0) return 0;
            seen |= seen_checksum;
            // Text without digits gives 0, which dmc_refresh takes as not known.
            m.checksum = static_cast<std::int16_t>(std::strtol(value.c_str(), nullptr, 10));
        }
    }
    for (const auto& m : catalog.modules) {
        if (!m.name.empty()) return 1;
    }
    return 0;
}

int dmc_read(const std::string& name, dmc_catalog& catalog) {
    std::ifstream in(platform_native_path(name), std::ios::binary);
    if (!in) {
        // Emptied here as well, so a catalogue object used again does not keep the modules of an
        // earlier read.
        catalog = dmc_catalog{};
        return 0;
    }
    return dmc_read(in, catalog);
}

void design_set(int flag, const char* name) {
    design_state& s = state();
    file_name_parts_set(s.source, name != nullptr && *name != '\0' ? name : default_design_name);
    // Set ahead of the early return below, so a later design_flags_apply knows the kind of a
    // start-up design.
    s.read_only_design = is_read_only_design(s.source);
    if (flag != 0) {
        // The start-up default: the source's base names the module too.
        file_name_parts_set(s.module, s.source.base);
        file_name_parts_set(s.fusemap, s.source.base);
        return;
    }
    dmc_refresh();
    design_flags_apply();
}

void dmc_refresh() {
    design_state& s = state();
    dmc_catalog catalog;
    const dmc_module* first = nullptr;
    // Just the base is used: for "src/cnt.mrv" this opens "cnt.dmc", not "src/cnt.dmc".
    if (dmc_read(s.source.base + ".dmc", catalog) != 0) {
        for (const auto& m : catalog.modules) {
            if (!m.name.empty()) {
                first = &m;
                break;
            }
        }
    }
    if (first != nullptr) {
        file_name_parts_set(s.module, first->name);
        // A module without a JEDEC file (a compile that failed) keeps its
        // own name for the fuse map.
        file_name_parts_set(s.fusemap, first->jedec_file.value_or(first->name));
        s.device = first->device;
        s.assigned = first->assigned;
        // The old value must move before the new one is stored. From the fresh pair 0 and -1,
        // reading 77 gives -1 and 77, and reading 77 again gives 77 and 77, which logic_unchanged
        // reports as equal.
        s.previous_checksum = s.current_checksum;
        s.current_checksum = first->checksum;
    } else {
        file_name_parts_set(s.module, s.source.base);
        file_name_parts_set(s.fusemap, s.source.base);
        s.device.reset();
        s.assigned = false;
    }
    // A 0 on either side drops both values, so two more real reads are needed for a match. The
    // current one becomes -1, not 0, because it moves to previous at the next read, where a 0
    // would discard the new checksum.
    if (s.previous_checksum == 0 || s.current_checksum == 0) {
        s.previous_checksum = 0;
        s.current_checksum = -1;
    }
    option("FList").text.clear();
    fitter_list_build();
}

const file_name_parts& design_source() { return state().source; }
const file_name_parts& current_module() { return state().module; }
const file_name_parts& fusemap_base() { return state().fusemap; }
const std::optional<std::string>& module_device() { return state().device; }
bool module_assigned() { return state().assigned; }

bool logic_unchanged() {
    const design_state& s = state();
    return s.previous_checksum == s.current_checksum;
}

std::string design_default_extension(std::string_view name) {
    if (name.empty()) return default_design_name;
    file_name_parts p;
    file_name_parts_set(p, name);
    if (!p.extension.empty()) return std::string(name);
    return p.directory + p.base + ".mrv";
}

void design_flags_apply() {
    design_state& s = state();
    for (const auto& f : s.flags) {
        // Nothing has been altered yet when this returns, and switched stays as it was, so a later
        // call can still do the whole switch.
        if (option(f.key).item == nullptr) return;  // before the menus are built
    }
    if (s.read_only_design && !s.switched) {
        // The user's setting is saved before the mark is overwritten. The test of switched keeps a
        // second PLA or JEDEC design from saving the first one's values as the user's.
        for (auto& f : s.flags) {
            f.user_value = flag_on(f.key);
            set_item_check(option(f.key).item, f.design_value);
        }
        s.switched = true;
        show_message(msg_plain, 0, generic_message(gm_auto_update_off));
    } else if (!s.read_only_design && s.switched) {
        // A flag the user set by hand meanwhile stays as the user set it.
        for (const auto& f : s.flags) {
            if (flag_on(f.key) == f.design_value) set_item_check(option(f.key).item, f.user_value);
        }
        s.switched = false;
    }
}

bool design_user_flag(std::string_view key) {
    const design_state& s = state();
    for (const auto& f : s.flags) {
        if (s.switched && key == f.key && flag_on(f.key) == f.design_value) return f.user_value;
    }
    return item_checked(option(key).item) != 0;
}

void design_release() { state() = design_state{}; }
