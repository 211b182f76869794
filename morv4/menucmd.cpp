// morv4/menucmd.cpp: the menu commands: what each menu item does.
#include "menucmd.h"

#include <optional>
#include <string>

#include "dmcparse.h"
#include "editwin.h"
#include "globals.h"
#include "help.h"
#include "invoke.h"
#include "keys.h"
#include "kitform.h"
#include "kitglue.h"
#include "menuerr.h"
#include "menuread.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "pathfile.h"
#include "toolcmd.h"
#include "update.h"
#include "viewer.h"

namespace {

// The menu-bar items: remember the position, open the pull-down.
int open_pulldown(kit_item& item) {
    shell().top_menu = item.code;
    if (item.child_menu != nullptr) kit_menu_run(*item.child_menu);
    return 0;
}

int run_dialog(kit_item& item) {
    if (item.child_form != nullptr) kit_form_run(*item.child_form);
    return 0;
}

void hide_menu(kit_item& item) {
    if (item.menu != nullptr && item.menu->window != nullptr) kit_window_hide(*item.menu->window);
}

// File New, Save, Save & Exit and Edit Delete Line, Replicate Line, Find
// Next: the editor's text, on its cursor as the window left it; the menu
// first out of sight. Save & Exit stays when the text could not be saved.
template <void (*command)()>
int on_editor(kit_item& item) {
    hide_menu(item);
    command();
    return 0;
}
void save_text() { (void)editor_save_asking(); }
void save_and_exit() {
    if (editor_save_asking()) file_exit();
}

// File DOS Shell: the user's command shell, full screen.
int dos_shell(kit_item&) {
    (void)run_program(run_full_screen, {});
    return 0;
}

// Edit User's Editor: the text saved (when it holds changes: an unchanged
// text is the file already), the editor command (its words) run on the
// design file full screen, and the file read back.
int users_editor(kit_item& item) {
    hide_menu(item);
    strlist argv = free_words(option_value("EEdit"));
    if (argv.empty()) {
        show_message(msg_text, 0, "%s",
                     "No editor command is set: name one with Edit Select Editor.");
        return 0;
    }
    // A text that could not be saved is not handed over (the reload
    // afterwards would drop it).
    if (editor_save_if_modified() == target_source) return 0;
    argv.push_back(editor_file_name());
    (void)run_program(run_full_screen, argv);
    editor_reload();
    return 0;
}

// PinFold Program Device: the fuse map brought up to date (with automatic
// update, unless the design is the untouched default), then the
// programming utility on it, or bare when there is none.
int program_device(kit_item&) {
    const file_name_parts& source = design_source();
    bool untouched = source.path == default_design_name && !file_exists(default_design_name);
    if (item_checked(option("DAUpd").item) != 0 && !untouched &&
        (current_module().base != "untitled" || editor_modified())) {
        if (!run_target_forced(target_fuse_map_only)) return 0;
    }
    std::string jed = depend_file_name(target_fuse_map);
    strlist argv{"plexor"};
    if (file_exists(jed)) argv.push_back(jed);
    (void)run_program(run_full_screen, argv);
    return 0;
}

int programmer_terminal(kit_item&) {
    run_programmer_terminal();
    return 0;
}

// View: a target of the flow brought up to date and shown.
void view_flow_file(int id) {
    std::string name = depend_file_name(id);
    if (!run_target_if_needed(id) && (!file_exists(name) || target_needs_update(id))) {
        show_message(msg_text, 0,
                     generic_message(file_exists(name) ? gm_flow_out_of_date : gm_flow_error),
                     name.c_str());
    }
    if (file_exists(name)) view_file(name, depend_lookup(id).title);
}

int view_target(kit_item& item) {
    switch (item.code) {
    case 18: view_flow_file(target_listing); break;
    case 19: view_flow_file(target_equations_1); break;
    case 20: view_flow_file(target_equations_2); break;
    case 21: view_flow_file(target_equations_3); break;
    case 22:
        // After a bare query the list is the query's: shown as it is.
        if (selector_mode() == 0) view_file(depend_file_name(target_selector), "Chippick Query");
        else view_flow_file(target_selector);
        break;
    case 23: view_flow_file(target_fit_log); break;
    case 24: view_flow_file(target_report); break;
    case 25: view_flow_file(target_fuse_map); break;
    case 26: view_flow_file(last_simulation_id()); break;
    case 27: view_flow_file(target_fpga_simulation); break;
    case 28: view_file(error_log_name, last_program_name()); break;
    default: consistency_report("menucmd", __LINE__);
    }
    return 0;
}

// The run items: each forces its step of the flow.
int forced_target(int code) {
    switch (code) {
    case 30: return target_compile;
    case 31: return target_syntax;
    case 32: return target_vectors;
    case 34: return target_simulate_tt1;
    case 35: return target_simulate_vectors;
    case 39: return target_optimise;
    case 41: return target_simulate_tt2;
    case 43: return target_selector;
    case 50: return target_selector_query;
    case 45: return target_fit_log;
    case 46: return target_fit_list;
    // Without a fitter the item simulates the optimised logic.
    case 48: return fitter_unavailable() ? target_simulate_tt2 : target_simulate_tt3;
    case 51: return target_fuse_map;
    case 52: return target_simulate_fuse_map;
    case 58: return target_simulate_from_vectors;
    case 55: return target_fpga_simulation;
    case 62: return target_translate;
    default: consistency_report("menucmd", __LINE__);
    }
}

int force_target(kit_item& item) {
    (void)run_target_forced(forced_target(item.code));
    return 0;
}
int help_item(kit_item& item) {
    switch (item.code) {
    case 70: help_topic("How To Get Help"); break;
    case 71: help_menu_remembered("*Index Help"); break;
    case 72: help_menu_remembered("*Keyboard Help"); break;
    case 73: help_menu_remembered("*Design Process Help"); break;
    case 74: help_menu_remembered("*Menus Help"); break;
    case 75: help_menu_remembered("*Program Options Help"); break;
    case 76: help_menu_remembered("*Language Help"); break;
    case 77: help_topic("About"); break;
    case 78: help_menu_remembered("*Devices Help"); break;
    case 79: help_menu_remembered("*Errors Help"); break;
    default: consistency_report("menucmd", __LINE__);
    }
    return 0;
}

// Edit 17: the whole screen again.
int redraw(kit_item&) {
    redraw_whole_screen();
    return 0;
}

constexpr menu_row end_row{menu_table_end};

}  // namespace

void run_programmer_terminal() {
    strlist argv{"burnport"};
    if (std::optional<std::string> cfg = find_data_file("morvprog.cfg")) argv.push_back(*cfg);
    (void)run_program(run_full_screen, argv);
}

menu_row* top_menu_rows() {
    static menu_row rows[] = {
        {0, open_pulldown},
        {1, open_pulldown},
        {2, open_pulldown},
        {3, open_pulldown},
        {4, open_pulldown},
        {5, open_pulldown},
        {6, open_pulldown},
        {7, open_pulldown},
        {8, open_pulldown},
        {9, open_pulldown},
        end_row,
    };
    return rows;
}

menu_row* menu_rows(int menu_id) {
    static menu_row file[] = {
        {0, on_editor<editor_new>},
        {1, run_dialog},
        {8, run_dialog},
        {2, on_editor<save_text>},
        {3, run_dialog},
        {4, run_dialog},
        {5, dos_shell},
        {7, on_editor<save_and_exit>},
        {6, run_dialog},
        end_row,
    };
    static menu_row edit[] = {
        {9, on_editor<editor_delete_line>},
        {10, on_editor<editor_replicate_line>},
        {11, run_dialog},
        {12, on_editor<editor_find>},
        {13, users_editor},
        {15, run_dialog},
        {17, redraw},
        end_row,
    };
    static menu_row view[] = {
        {18, view_target}, {19, view_target}, {20, view_target}, {21, view_target},
        {22, view_target}, {23, view_target}, {24, view_target}, {25, view_target},
        {26, view_target}, {27, view_target}, {28, view_target}, {29, run_dialog},
        end_row,
    };
    static menu_row compile[] = {
        {30, force_target}, {31, force_target}, {32, force_target}, {33, run_dialog},
        {34, force_target}, {35, force_target}, {36, run_dialog},   end_row,
    };
    static menu_row optimize[] = {
        {39, force_target}, {40, run_dialog}, {41, force_target}, {42, run_dialog}, end_row,
    };
    static menu_row chipsage[] = {
        {43, force_target}, {50, force_target}, {44, run_dialog},
        {45, force_target}, {46, force_target}, {47, run_dialog},
        {48, force_target}, {49, run_dialog},   end_row,
    };
    static menu_row pinfold[] = {
        {51, force_target},   {53, run_dialog},
        {52, force_target},   {58, force_target},
        {54, run_dialog},     {55, force_target},
        {56, run_dialog},     {57, programmer_terminal},
        {61, program_device}, end_row,
    };
    static menu_row xfer[] = {{62, force_target}, {63, run_dialog}, end_row};
    static menu_row defaults[] = {
        {64, kit_item_toggle, nullptr, nullptr, &option("DAUpd").item},
        {68, kit_item_toggle, nullptr, nullptr, &option("DAFit").item},
        {65, kit_item_toggle, nullptr, nullptr, &option("DTabs").item},
        {81, kit_item_toggle, nullptr, nullptr, &option("ERdOn").item},
        {66, kit_item_toggle, nullptr, nullptr, &option("DPaus").item},
        end_row,
    };
    static menu_row help[] = {
        {70, help_item}, {71, help_item}, {72, help_item}, {73, help_item},
        {74, help_item}, {75, help_item}, {76, help_item}, {78, help_item},
        {79, help_item}, {77, help_item}, end_row,
    };
    static menu_row* tables[pulldown_count] = {file,     edit,    view, compile,  optimize,
                                               chipsage, pinfold, xfer, defaults, help};
    return menu_id >= 0 && menu_id < pulldown_count ? tables[menu_id] : nullptr;
}

int user_item(kit_item&) {
    show_message(msg_plain, 0, generic_message(gm_not_supported));
    kit_beep();
    return 0;
}

int close_form_accepted(kit_form& form) {
    kit_form_accept(form);
    return kit_form_accepted;
}

int close_form_cancelled(kit_form& form) {
    kit_form_cancel(form);
    return 0;
}

void file_exit() { shut_down(0); }
