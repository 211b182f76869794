// morv4/keys.cpp: the shell's entries in the key tables of the kit.
#include "keys.h"

#include <cctype>

#include "editwin.h"
#include "formread.h"
#include "kitform.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "kitmenu.h"
#include "menuerr.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"

namespace {

int hot_key(kit_screen& screen, int n) {
    shell_state& s = shell();
    s.top_menu = n;
    s.again = true;
    if (screen.kind == kit_screen_kind::text_view) kit_screen_leave(screen, 0);
    else kit_menus_leave_all();
    return kit_key_handled;
}

int form_cancel(kit_screen& screen) {
    kit_form_cancel(static_cast<kit_form&>(screen));
    return kit_key_handled;
}

int form_accept(kit_screen& screen) {
    kit_form_accept(static_cast<kit_form&>(screen));
    return kit_key_handled;
}

int form_next(kit_screen& screen) {
    kit_form_next(static_cast<kit_form&>(screen));
    return kit_key_handled;
}

int form_previous(kit_screen& screen) {
    kit_form_previous(static_cast<kit_form&>(screen));
    return kit_key_handled;
}

// F2: the field's list of choices. The device lists are not built yet.
int show_field_list(kit_screen& screen) {
    auto& form = static_cast<kit_form&>(screen);
    if (form.fields.empty()) return kit_key_pass;
    if (is_pick_list_field(kit_form_field(form))) {
        show_message(msg_plain, 0, "%s", "The device pick lists are not built yet.");
        return kit_key_handled;
    }
    show_message(msg_plain, 0, generic_message(gm_no_choice_list));
    return kit_key_pass;
}

int pulldown_escape(kit_screen& screen) {
    auto& menu = static_cast<kit_menu&>(screen);
    if (menu.style != kit_menu_style::pulldown) return kit_key_pass;
    leave_pulldown(menu);
    return kit_key_handled;
}

int help_key(kit_screen&) {
    show_message(msg_plain, 0, "%s", "Help is not built yet.");
    return kit_key_handled;
}

}  // namespace

void build_key_tables() {
    editor_build_key_table();
    kit_bind_shared_key(key_f1, help_key);
    kit_bind_key(kit_screen_kind::form, key_esc, form_cancel);
    kit_bind_key(kit_screen_kind::form, key_f5, form_accept);
    kit_bind_key(kit_screen_kind::form, key_down, form_next);
    kit_bind_key(kit_screen_kind::form, key_up, form_previous);
    kit_bind_key(kit_screen_kind::form, key_f2, show_field_list);
    kit_bind_key(kit_screen_kind::menu, key_esc, pulldown_escape);
}

void bind_hot_key(int letter, kit_key_handler handler) {
    if (!handler) consistency_report("keys", 458);
    letter = std::tolower(letter & 0xff);
    if (letter < 'a' || letter > 'z') return;
    int key = kit_alt_letter_key(letter);
    editor_bind_key(key, handler);
    kit_bind_shared_key(key, handler);
}

kit_key_handler hot_key_handler(int n) {
    return [n](kit_screen& screen) { return hot_key(screen, n); };
}
