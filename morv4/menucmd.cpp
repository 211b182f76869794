// morv4/menucmd.cpp: the menu commands: what each menu item does.
#include "menucmd.h"

#include "kitform.h"
#include "menuerr.h"
#include "menuread.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "notbuilt.h"
#include "optfile.h"
#include "update.h"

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

// What is not built yet says so.
int editor_command(kit_item&) {
    not_built("The line editor");
    return 0;
}
int editor_files(kit_item&) {
    not_built("Loading and saving the design text");
    return 0;
}
int full_screen_command(kit_item&) {
    not_built("Running programs full screen");
    return 0;
}
int view_target(kit_item&) {
    not_built("Viewing the flow's files");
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
int help_topic(kit_item&) {
    not_built("Help");
    return 0;
}

// Edit 17: the header, the menu bar and the editor window again.
int redraw(kit_item&) {
    draw_header_and_menu_bar();
    if (status_line_empty()) set_status(generic_message(gm_press_f1));
    return 0;
}

constexpr menu_row end_row{menu_table_end};

}  // namespace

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
        {0, editor_files}, {1, run_dialog}, {8, run_dialog},          {2, editor_files},
        {3, run_dialog},   {4, run_dialog}, {5, full_screen_command}, {7, editor_files},
        {6, run_dialog},   end_row,
    };
    static menu_row edit[] = {
        {9, editor_command},       {10, editor_command}, {11, run_dialog}, {12, editor_command},
        {13, full_screen_command}, {15, run_dialog},     {17, redraw},     end_row,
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
        {51, force_target},        {53, run_dialog},
        {52, force_target},        {58, force_target},
        {54, run_dialog},          {55, force_target},
        {56, run_dialog},          {57, full_screen_command},
        {61, full_screen_command}, end_row,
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
        {70, help_topic}, {71, help_topic}, {72, help_topic}, {73, help_topic},
        {74, help_topic}, {75, help_topic}, {76, help_topic}, {78, help_topic},
        {79, help_topic}, {77, help_topic}, end_row,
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
