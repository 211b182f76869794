// morv4/menuread.cpp: the menu reader and the header bar.
#include "menuread.h"

#include <array>
#include <cstdint>
#include <string>

#include "formread.h"
#include "globals.h"
#include "keys.h"
#include "kit.h"
#include "menucmd.h"
#include "menuerr.h"
#include "mfile.h"
#include "msg.h"
#include "msgtab.h"
#include "platform.h"
#include "sget.h"

namespace {

// The pull-downs in menu-id order; the section read is the name and " Menu".
constexpr std::array<const char*, pulldown_count> pulldown_names = {
    "*File",     "*Edit",    "*View", "*Compile",  "*Optimize",
    "*ChipSage", "*PinFold", "*Xfer", "*Defaults", "*Help",
};

// Outside programs whose items are disabled when they are not installed.
enum missing_program { fitter, selector, fpga_simulator, programmer, program_count };

// Owns the header window and all menus. The menu tables hold plain pointers into these objects,
// which free_menus() has to clear when the objects go.
struct menu_state {
    kit_window_ptr header;
    std::string header_text;
    int offset = 0;
    std::array<kit_menu_ptr, pulldown_count> pulldowns;
    kit_menu_ptr bar;
    std::array<bool, program_count> missing{};
    std::string found_dir;  ///< where the first outside program was found
    bool searched = false;
};

menu_state& state() {
    static menu_state s;
    return s;
}

// Looks for an outside program: along PATH the first time, then first in
// the directory where one was found.
bool installed(const std::string& name) {
    // Only a successful search sets `searched`, so until a program is found each call goes by PATH
    // again.
    menu_state& s = state();
    std::string path = platform_find_program(name, s.searched ? s.found_dir : std::string());
    if (path.empty()) return false;
    if (!s.searched) {
        s.searched = true;
        // "/opt/tools/tessera" leaves "/opt/tools" as the directory to try first for the next
        // program.
        std::size_t slash = path.find_last_of('/');
        s.found_dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    return true;
}

// A miss is remembered and ends further searches for that program, while a hit is not, so a
// program that was found is looked for again at the next item.
bool test_program(missing_program which, const char* name) {
    bool& missing = state().missing[which];
    if (!missing && !installed(name)) missing = true;
    return !missing;
}

bool is_one_of(int code, std::initializer_list<int> codes) {
    for (int c : codes) {
        if (c == code) return true;
    }
    return false;
}

}  // namespace

// Maps item codes to the program they need; a code in none of the groups stays available. The
// function only turns items off and never on again, so it expects a fresh item.
void item_available(int code, kit_item& item) {
    menu_state& s = state();
    bool available = true;
    if (is_one_of(code, {45, 46, 47, 68, 23})) {
        // The second fitter is tried only when the first is not found, and choosing it changes the
        // fitter name for the whole shell. Only when both fail is the fitter marked missing.
        if (!s.missing[fitter] && !installed("tessera")) {
            if (installed("ovalrun")) fitter_program() = "ovalrun";
            else s.missing[fitter] = true;
        }
        available = !s.missing[fitter];
    } else if (is_one_of(code, {43, 44, 22, 50})) {
        available = test_program(selector, "chippick");
    } else if (is_one_of(code, {55, 56, 27})) {
        available = test_program(fpga_simulator, "gatewalk");
    } else if (code == 61) {
        available = test_program(programmer, "plexor");
    } else if (code == 48) {
        // This reads the flag without searching. An item that needs the fitter, such as code 45,
        // must have been tested earlier for the new title to appear.
        if (s.missing[fitter]) {
            item.title = generic_message(gm_simulate_optimized);
            item.message = generic_message(gm_simulate_optimized_text);
        }
    }
    if (!available) {
        item.available = false;
        shell_trace('B', "\tField is UNAVAILABLE\n");
    }
}

bool fitter_unavailable() { return state().missing[fitter]; }

// The directory and `searched` belong together: installed() uses the directory only while the flag
// is set.
void reset_availability() {
    menu_state& s = state();
    s.missing = {};
    s.found_dir.clear();
    s.searched = false;
    fitter_program() = "tessera";
}

// Selects the section, opens a window from the geometry in its row 0, then turns each further row
// into an item or a line. Items take the table rows in order, so the order in the file must match
// the table; items left over when the table ends become user items.
kit_menu_ptr menuread(menu_row* rows, bool bar, kit_menu_style style, const char* name, mfile& file,
                      int row_offset) {
    std::string section = std::string(name) + " Menu";
    shell_trace('B', "menuread(): section=\"%s\"\n", section.c_str());
    if (!mf_kwdset(file, section.c_str())) show_message(msg_fatal, 1, section.c_str());
    int sr = kit_rows(), sc = kit_cols();
    sget_geometry g = sget_menu_geometry(mfile_row(file, 0), sr, sc);
    shell_trace('B', "\tOrigin(r,c):%d,%d   Size(r:c)=%d:%d\n", g.row, g.col, g.height, g.width);
    kit_menu_ptr menu = kit_menu_open(g.row + row_offset, g.col, g.height, g.width, style);
    menu->help = section;
    int h = g.height, w = g.width;
    std::size_t count = mfile_rows(file);
    std::size_t r = 1;
    // A box makes the declared height equal the number of section rows: the geometry row and
    // "$BOX" stand for the two borders. Height 6 thus means those two rows and four more. `w`
    // drops by one to keep titles off the right border, so 20 becomes 19.
    if (count > 1 && std::string_view(mfile_row(file, 1)) == "$BOX") {
        kit_menu_box(*menu);
        shell_trace('B', "\t$BOX: Origin(r,c)=0,0   Size(r:c)=%d:%d\n", h, w);
        --w;
        r = 2;
    } else if (h >= 2) {
        // Without a box the height counts item rows alone, and the geometry row is added: height 2
        // needs three section rows. A height below 2, as for a one-line bar, is not checked.
        ++h;
    }
    if (h >= 2 && h != static_cast<int>(count)) {
        show_message(msg_fatal, 2, section.c_str(), h, static_cast<int>(count));
    }
    std::size_t t = 0;
    bool user_items = false;
    int last_code = 0;
    int item_row = 0;
    for (; r < count && (h < 2 || r < static_cast<std::size_t>(h)); ++r) {
        std::string_view row = mfile_row(file, r);
        // Once set, the flag stays set and `t` stops at the end mark, so the table is not read
        // beyond its end.
        if (!user_items && rows[t].code == menu_table_end) user_items = true;
        if (row.starts_with("$LINE")) {
            // A line has no position of its own and takes the row below the last item or line. `w
            // + 1` gives back the full width of a boxed menu.
            ++item_row;
            kit_menu_line(*menu, item_row, w + 1);
            shell_trace('B', "\t$LINE: Origin(r,c)=%d,0   Length=%d\n", item_row, w + 1);
            continue;
        }
        sget_menu_item it = sget_item(row, sr, sc);
        // The title is replaced before the width test below, so the new text is measured as well.
        if (!user_items && rows[t].code == 51) it.title = generic_message(gm_fpga_title);
        // On an 80-column screen a message is cut to 62 characters. The test keeps the unsigned
        // subtraction from wrapping on a screen of 18 columns or fewer.
        std::size_t most = sc > 18 ? static_cast<std::size_t>(sc - 18) : 0;
        if (it.message.size() > most) it.message.resize(most);
        if (static_cast<int>(it.title.size()) + it.col > w) {
            show_message(msg_fatal, 3, it.title.c_str(), section.c_str(), w);
        }
        kit_item& item = kit_menu_add(*menu, it.row, it.col, it.title, it.hot, it.message);
        item_row = it.row;
        item.help = section;
        if (user_items) {
            item.action = user_item;
            shell_trace('B', "\t***** USER ****\n");
        } else {
            menu_row& bound = rows[t];
            item.code = bound.code;
            item.action = bound.action;
            if (bound.action == kit_item_toggle) {
                // The table keeps the address of the item, which is good only as long as the menu
                // lives; free_menus() sets the slot back to null.
                if (bound.check != nullptr) *bound.check = &item;
            } else {
                item.child_menu = bound.menu;
                item.child_form = bound.form;
            }
            // User items have no code of their own, so the availability test below judges them by
            // the code of the last bound row.
            last_code = bound.code;
            ++t;
        }
        if (!bar) {
            item_available(last_code, item);
        } else if (!user_items) {
            // `t` has already moved on, so the item just bound is `t - 1`. Its hot letter is tied
            // to the handler of that position, and its help becomes the section of the pull-down
            // it opens instead of "*Top Menu".
            std::size_t index = t - 1;
            if (it.hot >= 0 && it.hot < static_cast<int>(it.title.size())) {
                bind_hot_key(it.title[static_cast<std::size_t>(it.hot)],
                             hot_key_handler(static_cast<int>(index)));
            }
            if (index < pulldown_names.size())
                item.help = std::string(pulldown_names[index]) + " Menu";
        }
        shell_trace('B', "\tTitle=\"%s\"   Msg=\"%s\"\n", item.title.c_str(), item.message.c_str());
        shell_trace('B', "\tMenu Index=%d    Address of child=%lx, action=%lx\n",
                    static_cast<int>(t),
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(
                        item.child_menu != nullptr ? static_cast<void*>(item.child_menu)
                                                   : static_cast<void*>(item.child_form))),
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(item.action)));
    }
    return menu;
}

// The order matters because menuread() copies pointers out of the tables: forms must exist before
// the pull-downs are read, and the pull-downs before the bar. The top table must list its rows in
// menu-id order.
void build_menus(mfile& file) {
    menu_state& s = state();
    s.header_text.clear();
    s.offset = 0;
    // The first of the two sections that exists wins. With a header everything moves down one row;
    // without one the offset stays 0.
    for (const char* name : {"*MORV FPGA Header", "*Header"}) {
        if (mf_kwdset(file, name)) {
            s.header_text = mfile_row(file, 0);
            s.header = kit_window_open(0, 0, 1, kit_cols(), kit_border::none, kit_colour::header);
            kit_window_follow(*s.header, kit_follow_width);
            kit_window_put(*s.header, 0, 0, s.header_text);
            s.offset = 1;
            break;
        }
    }
    build_forms(file);
    menu_row* top = top_menu_rows();
    for (int id = 0; id < pulldown_count; ++id) {
        s.pulldowns[static_cast<std::size_t>(id)] =
            menuread(menu_rows(id), false, kit_menu_style::pulldown,
                     pulldown_names[static_cast<std::size_t>(id)], file, s.offset);
        top[id].menu = s.pulldowns[static_cast<std::size_t>(id)].get();
    }
    s.bar = menuread(top, true, kit_menu_style::bar, "*Top", file, s.offset);
    // The parent links come last, since the bar does not exist until all pull-downs are read.
    for (auto& p : s.pulldowns) p->parent = s.bar.get();
}

kit_menu& find_submenu(int code) {
    for (menu_row* r = top_menu_rows(); r->code != menu_table_end; ++r) {
        // A row without a menu, as after free_menus(), counts as not found and ends in the fatal
        // message.
        if (r->code == code && r->menu != nullptr) return *r->menu;
    }
    show_message(msg_fatal, 6, code);
    return *state().bar;
}

kit_menu* menu_bar() { return state().bar.get(); }

// Clears the tables' pointers as well as the objects, so that no row refers to a freed menu, form
// or item. What the availability tests found is kept; reset_availability() clears that.
void free_menus() {
    menu_state& s = state();
    s.bar.reset();
    for (auto& p : s.pulldowns) p.reset();
    for (menu_row* r = top_menu_rows(); r->code != menu_table_end; ++r) r->menu = nullptr;
    for (int id = 0; id < pulldown_count; ++id) {
        for (menu_row* r = menu_rows(id); r->code != menu_table_end; ++r) {
            r->form = nullptr;
            if (r->check != nullptr) *r->check = nullptr;
        }
    }
    free_forms();
    s.header.reset();
    s.header_text.clear();
}

void run_top_menu(int position) {
    menu_state& s = state();
    if (s.bar != nullptr) kit_menu_bar_run(*s.bar, position);
}

void draw_header_and_menu_bar() {
    menu_state& s = state();
    if (s.header != nullptr) kit_window_show(*s.header);
    if (s.bar != nullptr) {
        kit_menu_draw(*s.bar, false);
        kit_window_show(*s.bar->window);
    }
    // Header and bar are prepared first and reach the screen together with one refresh.
    kit_refresh();
}

int menu_bar_bottom() {
    menu_state& s = state();
    // Before the bar exists only the header can take up a row, so the offset is the answer.
    // Otherwise a one-row bar on screen row 1 gives 2.
    if (s.bar == nullptr) return s.offset;
    kit_window& w = *s.bar->window;
    return kit_window_screen_row(w) + kit_window_rows(w);
}
