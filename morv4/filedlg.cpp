// morv4/filedlg.cpp: the file and view dialogs, the editor dialogs and the
// Exit dialog.
//
// Each file dialog is a name and the OK and Cancel buttons; leaving it
// accepted with a name hands the name on: to the editor (Open, Merge, Save
// As, Search), to the print command (Print) or to the file viewer (Your
// Choice). Exit asks only when there is work that is not saved.
#include "dialogs.h"

#include <string>
#include <vector>

#include "checkbox.h"
#include "editwin.h"
#include "globals.h"
#include "kitform.h"
#include "kitglue.h"
#include "menucmd.h"
#include "menuerr.h"
#include "mfile.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "pathfile.h"
#include "platform.h"
#include "settings.h"
#include "strutil.h"
#include "viewer.h"

namespace {

std::string trimmed(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool accepted(const kit_form& form) { return form.result == kit_form_accepted; }

// A name field, OK and Cancel; the decorations follow.
int name_dialog(kit_form& form, mfile& file, int height, int width, std::string& name, int code,
                int menu_id, kit_form_fn on_exit) {
    add_string(1, name, dialog_name_size, form, file, height, width);
    add_button(2, close_form_accepted, form, file, height, width);
    add_button(3, close_form_cancelled, form, file, height, width);
    form.on_exit = on_exit;
    insert_form(menu_id, code, form);
    return 4;
}

// Leaving accepted with a name that is not blank hides the form and hands
// the name on.
template <class action>
void hand_on(kit_form& form, const std::string& typed, action take) {
    std::string name = trimmed(typed);
    if (!accepted(form) || name.empty()) return;
    kit_window_hide(*form.window);
    take(name);
}

void file_open_exit(kit_form& form) {
    hand_on(form, dialog_name_buffers().open, [](const std::string& n) { (void)editor_open(n); });
}
void file_merge_exit(kit_form& form) {
    hand_on(form, dialog_name_buffers().merge, editor_insert_file);
}
void save_as_exit(kit_form& form) {
    hand_on(form, dialog_name_buffers().save_as,
            [](const std::string& n) { (void)editor_change_file(n); });
}
void your_choice_exit(kit_form& form) {
    hand_on(form, dialog_name_buffers().your_choice, [](const std::string& n) { view_file(n, n); });
}

void print_exit(kit_form& form) {
    if (accepted(form)) print_file(dialog_name_buffers().print);
}

void search_exit(kit_form& form) {
    if (!accepted(form) || dialog_name_buffers().search.empty()) return;
    kit_window_hide(*form.window);
    editor_find();
}

void search_entry(kit_form& form) { kit_form_draw(form); }

// File Exit asks only when the text or the design options hold changes
// that are not saved.
void exit_entry(kit_form& form) {
    if (editor_unsaved_work()) return;
    kit_window_hide(*form.window);
    file_exit();
}

void exit_exit(kit_form& form) {
    if (accepted(form)) file_exit();
}

}  // namespace

int file_open_form(kit_form& form, mfile& file, int height, int width) {
    return name_dialog(form, file, height, width, dialog_name_buffers().open, 1, 0, file_open_exit);
}

int file_merge_form(kit_form& form, mfile& file, int height, int width) {
    return name_dialog(form, file, height, width, dialog_name_buffers().merge, 8, 0,
                       file_merge_exit);
}

int save_as_form(kit_form& form, mfile& file, int height, int width) {
    return name_dialog(form, file, height, width, dialog_name_buffers().save_as, 3, 0,
                       save_as_exit);
}

int print_form(kit_form& form, mfile& file, int height, int width) {
    return name_dialog(form, file, height, width, dialog_name_buffers().print, 4, 0, print_exit);
}

int your_choice_form(kit_form& form, mfile& file, int height, int width) {
    return name_dialog(form, file, height, width, dialog_name_buffers().your_choice, 29, 2,
                       your_choice_exit);
}

int exit_form(kit_form& form, mfile& file, int height, int width) {
    add_button(1, close_form_accepted, form, file, height, width);
    add_button(2, close_form_cancelled, form, file, height, width);
    form.on_entry = exit_entry;
    form.on_exit = exit_exit;
    insert_form(0, 6, form);
    return 3;
}

int search_editor_form(kit_form& form, mfile& file, int height, int width) {
    add_string(1, dialog_name_buffers().search, dialog_name_size, form, file, height, width);
    add_checkbox(2, option("ESrIn").byte, form, file, height, width);
    add_button(3, close_form_accepted, form, file, height, width);
    add_button(4, close_form_cancelled, form, file, height, width);
    form.on_entry = search_entry;
    form.on_exit = search_exit;
    insert_form(1, 11, form);
    return 5;
}

int select_editor_form(kit_form& form, mfile& file, int height, int width) {
    option_record& editor = option("EEdit");
    add_string(1, editor.text, editor.size, form, file, height, width);
    add_button(2, close_form_accepted, form, file, height, width);
    add_button(3, close_form_cancelled, form, file, height, width);
    insert_form(1, 15, form);
    return 4;
}

void print_file(const std::string& typed) {
    std::string name = trimmed(typed);
    if (!file_exists(name)) {
        show_message(msg_text, 0, generic_message(gm_cannot_find_file), name.c_str());
        return;
    }
    // A directory or a file that cannot be read has nothing to print.
    if (std::string why = file_read_problem(name); !why.empty()) {
        show_message(msg_text, 0, "File \"%s\" was not printed: %s.", name.c_str(), why.c_str());
        return;
    }
    mfile_ptr text = load_memory_file(name);
    if (text == nullptr) return;  // message 45 was shown
    std::string lines;
    for (std::size_t i = 0; i < mfile_rows(*text); ++i) {
        lines += mfile_row(*text, i);
        lines += '\n';
    }
    const std::string& command = settings_get("print_command");
    strlist argv = strlist_split(command);
    platform_child_result r = platform_run_piped(argv, lines);
    if (r.ended == platform_child_result::how::exited && r.code == 0) {
        show_message(msg_plain, 0, generic_message(gm_file_printed), name.c_str());
        return;
    }
    std::string why =
        r.ended == platform_child_result::how::exited      ? "exit code " + std::to_string(r.code)
        : r.ended == platform_child_result::how::signalled ? "signal " + std::to_string(r.code)
        : r.ended == platform_child_result::how::not_found ? std::string("not found")
                                                           : std::string("could not start");
    show_message(msg_text, 0, "File \"%s\" was not printed: the print command \"%s\" failed (%s).",
                 name.c_str(), command.c_str(), why.c_str());
}
