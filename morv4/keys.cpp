// morv4/keys.cpp: the shell's entries in the key tables of the kit.
#include "keys.h"

#include <cctype>

#include "editwin.h"
#include "formread.h"
#include "help.h"
#include "kitform.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "kitlist.h"
#include "kitmenu.h"
#include "keyque.h"
#include "menucmd.h"
#include "menuerr.h"
#include "menuread.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "pathfile.h"
#include "update.h"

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

// F2: the field's list of choices pops up; left with Tab or Shift-Tab, the
// form moves on. Without a list, message 30 and the field's own handling.
int show_field_list(kit_screen& screen) {
    auto& form = static_cast<kit_form&>(screen);
    if (form.fields.empty()) return kit_key_pass;
    kit_field& field = kit_form_field(form);
    kit_choice_list* list = field.choices;
    if (list != nullptr) {
        // A list that has to be made first says itself why there is none.
        if (list->prepare && !list->prepare()) return kit_key_handled;
        switch (show_choice_list(form, field)) {
        case choice_list_result::none: break;
        case choice_list_result::next_field: kit_form_next(form); return kit_key_handled;
        case choice_list_result::previous_field: kit_form_previous(form); return kit_key_handled;
        default: return kit_key_handled;
        }
    }
    show_message(msg_plain, 0, generic_message(gm_no_choice_list));
    return kit_key_pass;
}

// F6: the field's list loses its marks and the field its pick, then the
// field's own handling.
int clear_field_list(kit_screen& screen) {
    auto& form = static_cast<kit_form&>(screen);
    if (form.fields.empty()) return kit_key_pass;
    kit_field& field = kit_form_field(form);
    kit_choice_list* list = field.choices;
    if (list == nullptr) return kit_key_pass;
    bool changed = false;
    if (list->multi && list->file != nullptr) {
        kit_list_clear_marks(*list->file);
        changed = list->take && list->take(form, field, nullptr);
    } else if (field.text != nullptr && !field.text->empty()) {
        field.text->clear();
        field.cursor = field.scroll = 0;
        changed = true;
    }
    if (changed) kit_field_changed(form, field);
    return kit_key_pass;
}

int list_clear(kit_screen& screen) {
    auto& list = static_cast<kit_list&>(screen);
    if (list.multi) kit_list_clear_marks(*list.file);
    return kit_key_handled;
}

int list_next_field(kit_screen& screen) {
    kit_list_leave(static_cast<kit_list&>(screen), kit_list_end::next_field);
    return kit_key_handled;
}

int list_previous_field(kit_screen& screen) {
    kit_list_leave(static_cast<kit_list&>(screen), kit_list_end::previous_field);
    return kit_key_handled;
}

// F1: help on what the screen shows.
int context_help(kit_screen& screen) {
    switch (screen.kind) {
    case kit_screen_kind::text_view: help_on_word(static_cast<kit_textview&>(screen)); break;
    case kit_screen_kind::form: {
        auto& form = static_cast<kit_form&>(screen);
        // Without help the form stays: leaving it would lose what was typed.
        (void)show_help(form.fields.empty() ? std::string() : kit_form_field(form).help, form.help);
        break;
    }
    case kit_screen_kind::choice_list: {
        auto& list = static_cast<kit_list&>(screen);
        if (!show_help(list.help, list.enclosing_help)) kit_list_leave(list, kit_list_end::left);
        break;
    }
    case kit_screen_kind::help_view: help_view_show(screen, "How To Get Help"); break;
    case kit_screen_kind::menu: {
        auto& menu = static_cast<kit_menu&>(screen);
        const kit_item* item =
            menu.items.empty() ? nullptr : menu.items[static_cast<std::size_t>(menu.current)].get();
        (void)show_help(item != nullptr ? item->help : std::string(), menu.help);
        break;
    }
    default: return kit_key_pass;
    }
    return kit_key_handled;
}

// The generic message of Ctrl-B.
constexpr int gm_available_memory = 9;

// Ctrl-B: the free memory in a box.
int report_free_memory(kit_screen&) {
    show_message(msg_text, 0, generic_message(gm_available_memory), free_memory_kb());
    return kit_key_handled;
}

// The marker of a key file: no key for any screen.
int ignore_key(kit_screen&) { return kit_key_handled; }

// Ctrl-L: the whole screen painted afresh; a form is left, a text view
// stays, other screens leave the pull-downs.
int redraw_screen(kit_screen& screen) {
    redraw_whole_screen();
    if (screen.kind == kit_screen_kind::form) kit_screen_leave(screen, 0);
    else if (screen.kind != kit_screen_kind::text_view) kit_menus_leave_all();
    return kit_key_handled;
}

// F4: the fuse map simulated; a choice list or help page is left then.
int simulate_fuse_map(kit_screen& screen) {
    (void)run_target_forced(target_simulate_fuse_map);
    if (screen.kind == kit_screen_kind::choice_list) {
        kit_list_leave(static_cast<kit_list&>(screen), kit_list_end::left);
    } else if (screen.kind == kit_screen_kind::help_view) {
        kit_screen_leave(screen, 0);
    }
    return kit_key_handled;
}

// Alt-F1: the programmer terminal.
int programmer_terminal(kit_screen&) {
    run_programmer_terminal();
    return kit_key_handled;
}

// A left click in a form: a button is pressed, a check box or radio button
// switched, a field's choice list popped up; other fields take the click
// as the kit does.
int click_in_form(kit_screen& screen) {
    auto& form = static_cast<kit_form&>(screen);
    if (form.fields.empty()) return kit_key_pass;
    const kit_field& field = kit_form_field(form);
    switch (field.kind) {
    case kit_field_kind::button: key_push(key_enter); return kit_key_handled;
    case kit_field_kind::checkbox:
    case kit_field_kind::radio: key_push(key_space); return kit_key_handled;
    default: break;
    }
    if (field.choices != nullptr) {
        key_push(key_f2);
        return kit_key_handled;
    }
    return kit_key_pass;
}

int follow_link(kit_screen& screen) {
    help_follow_link(screen);
    return kit_key_handled;
}

int pulldown_escape(kit_screen& screen) {
    auto& menu = static_cast<kit_menu&>(screen);
    if (menu.style != kit_menu_style::pulldown) return kit_key_pass;
    leave_pulldown(menu);
    return kit_key_handled;
}

// F10 in the editor: to the menus, as Esc.
int to_the_menus(kit_screen& screen) {
    kit_screen_leave(screen, 0);
    return kit_key_handled;
}

int leave_menus(kit_screen&) {
    kit_menus_leave_all();
    return kit_key_handled;
}

}  // namespace

void redraw_whole_screen() {
    draw_header_and_menu_bar();
    if (status_line_empty()) set_status(generic_message(gm_press_f1));
    else set_status(kit_status_text());
    kit_repaint();
}

void build_key_tables() {
    editor_build_key_table();
    editor_bind_key(key_f10, to_the_menus);
    kit_bind_shared_key(key_ctrl_b, report_free_memory);
    kit_bind_shared_key(key_f1, context_help);
    kit_bind_shared_key(key_marker, ignore_key);
    kit_bind_shared_key(key_f4, simulate_fuse_map);
    kit_bind_shared_key(key_alt_f1, programmer_terminal);
    kit_bind_key(kit_screen_kind::form, key_esc, form_cancel);
    kit_bind_key(kit_screen_kind::form, key_f5, form_accept);
    kit_bind_key(kit_screen_kind::form, key_down, form_next);
    kit_bind_key(kit_screen_kind::form, key_up, form_previous);
    kit_bind_key(kit_screen_kind::form, key_f2, show_field_list);
    kit_bind_key(kit_screen_kind::form, key_f6, clear_field_list);
    kit_bind_key(kit_screen_kind::form, key_ctrl_l, redraw_screen);
    kit_bind_key(kit_screen_kind::form, key_mouse_left, click_in_form);
    kit_bind_key(kit_screen_kind::form, key_mouse_middle, context_help);
    kit_bind_key(kit_screen_kind::form, key_mouse_right, clear_field_list);
    kit_bind_key(kit_screen_kind::form, key_mouse_left_double, form_accept);
    kit_bind_key(kit_screen_kind::form, key_mouse_right_double, form_cancel);
    kit_bind_key(kit_screen_kind::menu, key_ctrl_l, redraw_screen);
    kit_bind_key(kit_screen_kind::menu, key_mouse_middle, context_help);
    kit_bind_key(kit_screen_kind::menu, key_mouse_right, leave_menus);
    kit_bind_key(kit_screen_kind::choice_list, key_f6, list_clear);
    kit_bind_key(kit_screen_kind::choice_list, key_tab, list_next_field);
    kit_bind_key(kit_screen_kind::choice_list, key_shift_tab, list_previous_field);
    kit_bind_key(kit_screen_kind::choice_list, key_mouse_middle, context_help);
    kit_bind_key(kit_screen_kind::text_view, key_mouse_left, context_help);
    kit_bind_key(kit_screen_kind::text_view, key_mouse_middle, context_help);
    kit_bind_key(kit_screen_kind::help_view, key_mouse_middle, context_help);
    kit_bind_key(kit_screen_kind::help_view, key_enter, follow_link);
    kit_bind_key(kit_screen_kind::help_view, key_mouse_left, follow_link);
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
