// fuzz/menufile_fuzz.cpp: the shell's start-up from its main menu
// definition file.
//
// The input up to the first NUL is "morvmenu.mnu", read as the shell
// reads it at start-up: the version and the key labels, the message
// tables, the menu length and the welcome box, the help window, the key
// tables, the header, the sixteen dialog forms, the ten pull-downs and the
// menu bar, the Defaults check marks; then the first screen. The menus run
// from the bar with the keys after the NUL (see shell_fuzz.h), the Print
// dialog without its printing; then each pull-down is opened from the bar
// and left with Esc, and every form is drawn. There is no terminal: the
// kit composes its screen image in memory.
#include "help.h"
#include "keys.h"
#include "kitform.h"
#include "menucmd.h"
#include "morv4.h"
#include "shell_fuzz.h"

namespace {

constexpr int print_code = 4;  // File Print, whose accepting starts the print command

// The menu passes of the shell's main loop: a hot key runs the menus
// again from its pull-down.
void menu_passes() {
    shell_state& s = shell();
    do {
        s.again = false;
        run_top_menu(s.top_menu);
    } while (s.again);
}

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
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    const std::string_view keys =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    fuzz::run([&] {
        fuzz::shell_reset();
        shell().again = false;
        shell().top_menu = 0;
        fuzz::shell_keys source(keys);
        source.install();
        fuzz::write_file("morvmenu.mnu", text);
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
        for (menu_row* r = menu_rows(0); r->code != menu_table_end; ++r) {
            if (r->code == print_code && r->form != nullptr) r->form->on_exit = nullptr;
        }
        menu_passes();
        for (int position = 0; position < pulldown_count; ++position) run_top_menu(position);
        draw_every_form();
        return 0;
    });
    return 0;
}
