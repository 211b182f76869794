// morv4/editwin.cpp: the editor window on the design file.
#include "editwin.h"

#include <optional>

#include <sys/stat.h>

#include "dmcparse.h"
#include "kit.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "menuerr.h"
#include "menuread.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "pathfile.h"
#include "platform.h"
#include "strutil.h"

namespace {

struct editor_state {
    kit_window_ptr window;
    mfile_ptr text;
    std::string name;
    std::optional<kit_textview> view;
    kit_key_table keys;
    bool modified = false;
    timespec file_time{};  ///< the file's when it was last loaded or saved
};

editor_state& state() {
    static editor_state s;
    return s;
}

int not_built(kit_screen&, const char* what) {
    show_message(msg_plain, 0, "%s is not built yet.", what);
    return kit_key_handled;
}

// The editor's table: keys that would edit say that editing is not built.
kit_key_table editor_keys() {
    kit_key_table t;
    auto editing = [](kit_screen& s) { return not_built(s, "The line editor"); };
    for (int c = 32; c < 256; ++c) {
        if (c != 127) t[c] = editing;
    }
    for (int k :
         {int(key_enter), int(key_delete), int(key_backspace), int(key_tab), int(key_shift_tab),
          int(key_insert), int(key_ctrl_d), int(key_ctrl_r), int(key_ctrl_n)}) {
        t[k] = editing;
    }
    return t;
}

// The design file's modification time; false when it is missing.
bool design_file_time(const std::string& name, timespec& t) {
    struct stat st {};
    if (::stat(platform_native_path(name).c_str(), &st) != 0) return false;
    t = st.st_mtim;
    return true;
}

bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Shows a newly loaded text from its top.
void show_text(editor_state& s, mfile_ptr text) {
    s.view.reset();
    s.text = std::move(text);
    if (s.text != nullptr && s.window != nullptr) {
        s.view.emplace(*s.window, *s.text);
        kit_textview_draw(*s.view);
    }
}

// Why the design file gives no text, said once as the editor opens it: a
// new design (in a folder that exists) on the status line, anything else
// in a box.
void report_design_file(const std::string& name) {
    std::string why = file_read_problem(name);
    if (why.empty()) return;
    if (!file_exists(name)) {
        if (!directory_exists(name)) {
            std::string dir = fname_dir(name);
            show_message(msg_text, 0, generic_message(gm_no_directory), dir.c_str());
        } else if (name != default_design_name) {
            show_message(msg_plain, 0, "New design: \"%s\" does not exist yet.", name.c_str());
        }
        return;
    }
    show_message(msg_text, 0, "Couldn't open the design file \"%s\": %s.", name.c_str(),
                 why.c_str());
}

}  // namespace

void editor_build_key_table() { state().keys = editor_keys(); }

void editor_bind_key(int key, kit_key_handler handler) { state().keys[key] = std::move(handler); }

bool editor_modified() { return state().modified; }

void editor_save() {
    editor_state& s = state();
    if (s.text == nullptr) return;
    int tabs = item_checked(option("DTabs").item) != 0 ? mfile_default_tab_width : 0;
    if (!mfile_write_file(*s.text, s.name, tabs)) {
        show_message(msg_text, 0, generic_message(gm_cannot_write), s.name.c_str());
        return;
    }
    (void)design_file_time(s.name, s.file_time);
    s.modified = false;
    show_message(msg_plain, 0, generic_message(gm_saved_as), s.name.c_str());
}

int editor_reload_if_changed() {
    editor_state& s = state();
    timespec now{};
    if (!design_file_time(s.name, now)) return 1;
    if (s.modified || !newer(now, s.file_time)) return s.modified ? 1 : 0;
    mfile_ptr text = load_memory_file(s.name);
    if (text == nullptr) return 0;  // message 45 was shown; the old text stays
    s.file_time = now;
    show_text(s, std::move(text));
    return 0;
}

int editor_source_step() {
    if (editor_reload_if_changed() == 0) return '*';
    editor_save();
    return '+';
}

int editor_save_if_modified() {
    if (!state().modified) return '*';
    editor_save();
    return '+';
}

void editor_reload() {
    editor_state& s = state();
    if (!file_read_problem(s.name).empty()) {
        report_design_file(s.name);
        return;
    }
    mfile_ptr text = load_memory_file(s.name);
    if (text == nullptr) return;  // message 45 was shown; the old text stays
    (void)design_file_time(s.name, s.file_time);
    s.modified = false;
    show_text(s, std::move(text));
}

void editor_create() {
    editor_state& s = state();
    const file_name_parts& design = design_source();
    s.name = design.path;
    if (design.extension.empty()) s.name += ".mrv";
    (void)design_file_time(s.name, s.file_time);
    report_design_file(s.name);
    s.text = load_memory_file(s.name);
    if (s.text == nullptr) {
        s.text = mfile_create(1, 151);
        if (s.text != nullptr) mfile_insert_row(*s.text, 0, "");
    }
    // From the row below the header and the menu bar to the row above the
    // status line.
    int top = menu_bar_bottom();
    s.window = kit_window_open(top, 0, kit_rows() - 1 - top, kit_cols(), kit_border::single,
                               kit_colour::editor, kit_colour::editor);
    kit_window_title(*s.window, " " + s.name + " ");
    if (s.text != nullptr) s.view.emplace(*s.window, *s.text);
    kit_window_show(*s.window);
    if (s.view) kit_textview_draw(*s.view);
}

void editor_refresh() {
    editor_state& s = state();
    if (!s.view) return;
    kit_key_table previous = kit_swap_key_table(kit_screen_kind::text_view, s.keys);
    // A result on the status line stays until the next key.
    if (status_line_empty()) set_status(generic_message(gm_press_f1));
    release_last_status();
    kit_textview_run(*s.view);
    s.keys = kit_swap_key_table(kit_screen_kind::text_view, std::move(previous));
    kit_cursor_hide();
}

void editor_close() {
    editor_state& s = state();
    s.view.reset();
    s.window.reset();
    s.text.reset();
}

const std::string& editor_file_name() { return state().name; }
