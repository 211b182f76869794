// morv4/notbuilt.cpp: stand-ins for the modules not built yet.
#include "notbuilt.h"

#include "menuerr.h"
#include "morv4.h"
#include "msg.h"

void load_menu_definitions() {}
void build_key_tables() {}
void build_menus() {}
void free_menus() {}
void init_shell_globals() {}
void read_environment_options() {}
void write_environment_options() {}

void open_key_queue() {
    const shell_state& s = shell();
    if (s.key_input || s.key_output) {
        fatal_end("Key playback (-ki) and recording (-ko) are not built yet.\n");
    }
}

void close_key_queue() {}
void close_welcome() {}
void draw_header_and_menu_bar() {}

void run_top_menu(int position) {
    (void)position;
    show_message(msg_text, 0, "%s", "The menus are not built yet.");
    shut_down(1);
}
