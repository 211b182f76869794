// fuzz/formread_fuzz.cpp: the form reader and the dialogs' fields.
//
// The first byte chooses the dialog; the rest, up to the first NUL, is the
// rows of its form section (the target writes the section's name), and
// what follows the NUL is the keys the form is then run with (see
// shell_fuzz.h), Esc after them. The form is built as at start-up, drawn,
// and run; the dialogs whose actions leave the shell or start the print
// command run without their entry and exit actions.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs.h"
#include "keys.h"
#include "kitform.h"
#include "menucmd.h"
#include "msg.h"
#include "shell_fuzz.h"

namespace {

// Every dialog that builds its own form, in menu order.
std::vector<const dialog_entry*> own_forms() {
    std::vector<const dialog_entry*> entries;
    for (int id = 0; id < dialog_menu_count; ++id) {
        for (const dialog_entry* e = dialog_table(id); e->name != nullptr; ++e) {
            if (e->builder != shared_form) entries.push_back(e);
        }
    }
    return entries;
}

kit_form* form_of(int code) {
    for (int id = 0; id < pulldown_count; ++id) {
        for (menu_row* r = menu_rows(id); r->code != menu_table_end; ++r) {
            if (r->code == code && r->form != nullptr) return r->form;
        }
    }
    return nullptr;
}

bool leaves_the_shell(const dialog_entry& e) {
    return std::strcmp(e.name, "*Exit") == 0 || std::strcmp(e.name, "*Print") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    if (size == 0) return 0;
    static const std::vector<const dialog_entry*> entries = own_forms();
    const dialog_entry& entry = *entries[data[0] % entries.size()];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string_view rows = rest.substr(0, nul);
    const std::string_view keys =
        nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    fuzz::run([&] {
        fuzz::shell_reset();
        fuzz::shell_keys source(keys);
        source.install();
        build_key_tables();
        fuzz::write_file("form.mnu", std::string(entry.name) + " form\n" + std::string(rows));
        mfile_ptr file = load_keyword_file("form.mnu");
        if (file == nullptr) show_message(msg_fatal, 4, "form.mnu");
        formread(entry, *file);
        kit_form* form = form_of(entry.code);
        if (form == nullptr) std::abort();  // built forms hang on their items
        if (leaves_the_shell(entry)) {
            form->on_entry = nullptr;
            form->on_exit = nullptr;
        }
        kit_window_show(*form->window);
        kit_form_draw(*form);
        kit_refresh();
        (void)kit_form_run(*form);
        kit_window_hide(*form->window);
        return 0;
    });
    return 0;
}
