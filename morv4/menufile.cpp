// morv4/menufile.cpp: the main menu definition file.
#include "menufile.h"

#include <cstring>

#include "kitglue.h"
#include "menuerr.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "pathfile.h"

// The blanks inside some labels belong to the shown text and must be kept.
const mfile_word_pair key_label_macros[] = {
    {"Alt-F1", "Alt-F1"}, {"Alt-l", "Alt-l"},
    {"ESC", "Esc"},       {"F1", "F1"},
    {"F2", "F2"},         {"F4", "   F4"},
    {"F5", "F5"},         {"F6", "F6"},
    {"OS", "DOS"},        {"OSSHELL", "DOS Shell "},
    {"^L", "^L"},         {"_AltLetter_", "or Alt-letter "},
    {"_OK_", "(F5)"},
};
const std::size_t key_label_macro_count = std::size(key_label_macros);

namespace {

// Owns the main file: menu_file hands out a bare pointer that is dead after release_menu_file.
mfile_ptr& main_file() {
    static mfile_ptr f;
    return f;
}

}  // namespace

std::string menu_file_name() {
    const auto& base = shell().language_base;
    return (base ? *base : std::string("morv")) + "menu.mnu";
}

mfile_ptr read_menu_file(const std::string& path) {
    mfile_ptr f = load_keyword_file(path);
    // A fatal message does not return, so the file is known to be there below.
    if (f == nullptr) show_message(msg_fatal, 4, path.c_str());
    // The section is looked for first, and its row 0 is read only if it was found; the version
    // must match exactly as text.
    if (!mf_kwdset(*f, "*Version") || std::strcmp(mfile_row(*f, 0), menu_file_version) != 0) {
        show_message(msg_fatal, 17, menu_file_version, path.c_str());
    }
    mfile_substitute_words(*f, key_label_macros, key_label_macro_count);
    return f;
}

void load_menu_definitions() {
    std::string name = menu_file_name();
    auto found = find_data_file(name);
    if (!found) show_message(msg_fatal, 12, name.c_str());
    // Stored before the tables are loaded, so menu_file already answers while they are read.
    main_file() = read_menu_file(*found);
    mfile& f = *main_file();
    load_message_tables(f);
    load_menu_length(f);
    show_welcome(&f);
}

mfile* menu_file() { return main_file().get(); }
void release_menu_file() { main_file().reset(); }
