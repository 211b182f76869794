// morv4/globals.cpp: the shell's globals that hang on the menus and dialogs.
#include "globals.h"

#include "kitglue.h"
#include "menuerr.h"
#include "optfile.h"

namespace {

struct globals {
    dialog_names names;
    std::string fitter = "tessera";
    std::string last_program;
};

globals& state() {
    static globals g;
    return g;
}

}  // namespace

// The buffers live in one static object, so the references handed out stay good for the whole run.
dialog_names& dialog_name_buffers() { return state().names; }
std::string& fitter_program() { return state().fitter; }
std::string& last_program_name() { return state().last_program; }

void init_shell_globals() {
    state().last_program.clear();
    // All five items are looked at before the first mark is set. The menus must therefore have
    // bound them before this is called, since the marks live in the menu items.
    for (const char* key : {"DAUpd", "DTabs", "DPaus", "DAFit", "ERdOn"}) {
        if (option(key).item == nullptr) consistency_report("globals", 524);
    }
    set_item_check(option("DAUpd").item, true);
    for (const char* key : {"DTabs", "DPaus", "DAFit", "ERdOn"})
        set_item_check(option(key).item, false);
}
