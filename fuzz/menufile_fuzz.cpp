// fuzz/menufile_fuzz.cpp: the shell's start-up from its main menu
// definition file.
//
// The input is "morvmenu.mnu", read as the shell reads it at start-up:
// the version and the key labels, the message tables, the menu length and
// the welcome box, the help window, the key tables, the header, the
// sixteen dialog forms, the ten pull-downs and the menu bar, the Defaults
// check marks; then the first screen. Each pull-down is opened from the bar
// and left with Esc, and every form is drawn. There is no terminal: the
// kit composes its screen image in memory.
#include "help.h"
#include "keys.h"
#include "kitform.h"
#include "menucmd.h"
#include "shell_fuzz.h"

namespace {

void draw_every_form() {
    for (int id = 0; id < pulldown_count; ++id) {
        for (menu_row* r = menu_rows(id); r->code != menu_table_end; ++r) {
            if (r->form == nullptr) continue;
            kit_window_show(*r->form->window);
            kit_form_draw(*r->form);
            kit_refresh();
            kit_window_hide(*r->form->window);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    fuzz::run([&] {
        fuzz::shell_reset();
        fuzz::shell_keys keys("");
        keys.install();
        fuzz::write_file("morvmenu.mnu", std::string_view(reinterpret_cast<const char*>(data), size));
        mfile_ptr file = read_menu_file("morvmenu.mnu");
        load_message_tables(*file);
        load_menu_length(*file);
        show_welcome(file.get());
        help_open_window();
        build_key_tables();
        build_menus(*file);
        init_shell_globals();
        file.reset();
        draw_header_and_menu_bar();
        set_status(generic_message(gm_press_f1));
        for (int position = 0; position < pulldown_count; ++position) run_top_menu(position);
        draw_every_form();
        return 0;
    });
    return 0;
}
