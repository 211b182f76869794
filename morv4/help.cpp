// morv4/help.cpp: the help window and giving help texts back.
#include "help.h"

#include "kit.h"
#include "mem.h"
#include "menuerr.h"
#include "msg.h"
#include "msgtab.h"

namespace {

kit_window_ptr& help_window() {
    static kit_window_ptr w;
    return w;
}

}  // namespace

void help_open_window() {
    help_window() = kit_window_open(4, 4, kit_rows() - 8, kit_cols() - 8, kit_border::single,
                                    kit_colour::help, kit_colour::help);
    kit_window_title(*help_window(), generic_message(gm_help_title));
}

void help_close_window() { help_window().reset(); }

bool help_unload_one() {
    // No help file is ever loaded until the help system is built.
    return false;
}

int help_out_of_memory() {
    if (!help_unload_one()) return mem_fail_give_up;
    show_message(msg_plain, 0, generic_message(gm_unloading_help));
    return mem_fail_retry;
}
