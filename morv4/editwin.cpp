// morv4/editwin.cpp: the editor window on the design file.
#include "editwin.h"

#include <optional>

#include "dmcparse.h"
#include "kit.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "menuerr.h"
#include "menuread.h"
#include "msg.h"
#include "msgtab.h"

namespace {

struct editor_state {
    kit_window_ptr window;
    mfile_ptr text;
    std::string name;
    std::optional<kit_textview> view;
    kit_key_table keys;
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
    t[key_f1] = [](kit_screen& s) { return not_built(s, "Help"); };
    return t;
}

}  // namespace

void editor_build_key_table() { state().keys = editor_keys(); }

void editor_bind_key(int key, kit_key_handler handler) { state().keys[key] = std::move(handler); }

bool editor_modified() { return false; }

void editor_create() {
    editor_state& s = state();
    const file_name_parts& design = design_source();
    s.name = design.path;
    if (design.extension.empty()) s.name += ".mrv";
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
    set_status(generic_message(gm_press_f1));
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
