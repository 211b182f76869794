// morv4/kitmenu.cpp: the kit's menus: the menu bar and its pull-downs.
#include "kitmenu.h"

#include <cctype>

#include "kitkeys.h"

namespace {

// The code page's check mark.
constexpr char check_mark = static_cast<char>(251);

// Set by kit_menus_leave_all and cleared only by kit_menu_bar_run, at its start and its end.
struct menu_state {
    bool leave_all = false;
    // How the latest pull-down ended. A bar item's action returns an int that the bar ignores, so
    // this is how Left, Right and Esc in a pull-down reach kit_menu_bar_run.
    kit_menu_end last_end = kit_menu_end::chosen;
};

menu_state& state() {
    static menu_state s;
    return s;
}

int count(const kit_menu& m) { return static_cast<int>(m.items.size()); }

// Tests the range before indexing, so callers may pass -1 or the item count.
bool can_choose(const kit_menu& m, int i) {
    return i >= 0 && i < count(m) && m.items[static_cast<std::size_t>(i)]->available;
}

// The next available item from `from` in direction `step`, wrapping; `from`
// itself when no other is available.
int step_to(const kit_menu& m, int from, int step) {
    // The added n keeps the index from going negative: with 3 items, from 0 and step -1, -1 % 3 is
    // -1, plus 3 is 2, the last item. At k == n the search is back at `from`. An empty menu skips
    // the loop, so there is no division by zero.
    int n = count(m);
    for (int k = 1; k <= n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        if (can_choose(m, i)) return i;
    }
    return from;
}

// The first (step 1) or last (step -1) available item; the current one
// when none is available.
int end_item(const kit_menu& m, int step) {
    // Starts just outside the list so that the first step lands on an end: from -1 forward to 0,
    // or with 3 items from 3 back to 2. If nothing is available, step_to hands back that outside
    // index, which must not become `current`.
    int i = step_to(m, step > 0 ? -1 : count(m), step);
    return can_choose(m, i) ? i : m.current;
}

// The current item, moved onto an available one.
void settle(kit_menu& m) {
    if (m.items.empty()) return;
    if (m.current < 0 || m.current >= count(m)) m.current = 0;
    // With no item available `current` stays where it is, but still within range, so that drawing
    // and the status message can index with it.
    if (!can_choose(m, m.current)) m.current = step_to(m, m.current, 1);
}

void show_item_message(const kit_menu& m) {
    if (m.items.empty()) return;
    const kit_item& it = *m.items[static_cast<std::size_t>(m.current)];
    kit_status_switch_on();
    kit_status_clear();
    kit_status_write(it.message);
}

// The item whose hot-key character is `key` (either case), or -1.
int hot_item(const kit_menu& m, int key) {
    // Keeps key codes outside the range of a byte away from std::tolower, which is defined only
    // for unsigned char values and EOF. The cast of the title's character below serves the same
    // end. When two items share a letter, the first one wins.
    if (key < 32 || key > 255) return -1;
    int want = std::tolower(key);
    for (int i = 0; i < count(m); ++i) {
        const kit_item& it = *m.items[static_cast<std::size_t>(i)];
        if (it.hot < 0 || it.hot >= static_cast<int>(it.title.size())) continue;
        if (std::tolower(static_cast<unsigned char>(it.title[static_cast<std::size_t>(it.hot)])) ==
            want)
            return i;
    }
    return -1;
}

bool ended(const kit_menu& m) { return state().leave_all || m.leaving; }

}  // namespace

kit_menu_ptr kit_menu_open(int row, int col, int height, int width, kit_menu_style style) {
    auto m = std::make_unique<kit_menu>();
    m->window = kit_window_open(row, col, height, width, kit_border::none, kit_colour::menu,
                                kit_colour::menu_border);
    m->style = style;
    return m;
}

// The returned reference stays good as more items are added, because the vector holds pointers and
// its growth does not move the items. Each item points back at `menu`, so the menu must stay at
// its address.
kit_item& kit_menu_add(kit_menu& menu, int row, int col, std::string title, int hot,
                       std::string message) {
    auto it = std::make_unique<kit_item>();
    it->row = row;
    it->col = col;
    it->title = std::move(title);
    it->hot = hot;
    it->message = std::move(message);
    it->menu = &menu;
    menu.items.push_back(std::move(it));
    return *menu.items.back();
}

// The box is drawn in the window's own outer cells, as the window has no border; items of a boxed
// menu therefore start at row 1, column 1.
void kit_menu_box(kit_menu& menu) {
    kit_window& w = *menu.window;
    kit_window_box(w, 0, 0, kit_window_rows(w), kit_window_cols(w), kit_border::single);
}

void kit_menu_line(kit_menu& menu, int row, int length) {
    kit_window_hline(*menu.window, row, 0, length, kit_border::single);
}

void kit_menu_draw(kit_menu& menu, bool active) {
    kit_window& w = *menu.window;
    for (int i = 0; i < count(menu); ++i) {
        const kit_item& it = *menu.items[static_cast<std::size_t>(i)];
        // The check mark goes into a copy, so the stored title gets its first character back once
        // the item is unchecked.
        std::string title = it.title;
        if (it.checked && !title.empty()) title[0] = check_mark;
        kit_colour colour = !it.available                 ? kit_colour::menu_unavailable
                            : active && i == menu.current ? kit_colour::menu_current
                                                          : kit_colour::menu;
        kit_window_put(w, it.row, it.col, title, colour);
        // Only items in the plain menu colour get a painted hot key; the current and the
        // unavailable ones keep one colour throughout.
        if (colour == kit_colour::menu && it.hot >= 0 && it.hot < static_cast<int>(title.size())) {
            kit_window_paint(w, it.row, it.col + it.hot, 1, kit_colour::menu_hot);
        }
    }
}

int kit_item_toggle(kit_item& item) {
    item.checked = !item.checked;
    return 0;
}

// Only raises the flag; the running loops notice it after a handled key or after an action
// returns, and then unwind one by one.
void kit_menus_leave_all() { state().leave_all = true; }
bool kit_menus_leaving() { return state().leave_all; }

void kit_menu_leave(kit_menu& menu) {
    // The enum value travels as the screen's int result, which kit_menu_run casts back when it
    // finds `leaving` set.
    kit_screen_leave(menu, static_cast<int>(kit_menu_end::escaped));
}

// Each pass draws, reads a key and offers it to the key tables first; only a key they don't handle
// reaches the switch. There `continue` reads another key, while `break` leaves just the switch,
// with either `end` set or `choose` holding an item.
kit_menu_end kit_menu_run(kit_menu& m) {
    menu_state& s = state();
    // A menu can be run again, so the mark of an earlier leave has to go first.
    m.leaving = false;
    settle(m);
    kit_window_show(*m.window);
    kit_menu_end end = kit_menu_end::escaped;
    // No item has index -1, so the first pass always writes the message; later passes write it
    // only when the current item has changed.
    int shown = -1;
    for (;;) {
        kit_menu_draw(m, true);
        if (shown != m.current) show_item_message(m);
        shown = m.current;
        kit_cursor_hide();
        kit_refresh();
        int key = kit_read_key();
        if (kit_dispatch_key(m, key) == kit_key_handled) {
            // Tested before `leaving`, so that leaving all menus wins when both are set.
            if (s.leave_all) {
                end = kit_menu_end::leave_all;
                break;
            }
            if (m.leaving) {
                end = static_cast<kit_menu_end>(m.result);
                break;
            }
            continue;
        }
        int choose = -1;
        switch (key) {
        case key_up: m.current = step_to(m, m.current, -1); continue;
        case key_down: m.current = step_to(m, m.current, 1); continue;
        case key_home: m.current = end_item(m, 1); continue;
        case key_end: m.current = end_item(m, -1); continue;
        case key_left: end = kit_menu_end::left; break;
        case key_right: end = kit_menu_end::right; break;
        case key_esc: end = kit_menu_end::escaped; break;
        case key_enter:
        case key_mouse_left: choose = m.current; break;
        default:
            choose = hot_item(m, key);
            if (choose < 0) continue;
            break;
        }
        // No item to choose means Left, Right or Esc: the run ends with the `end` set above.
        if (choose < 0) break;
        // Checked before `current` moves, so an unavailable item's letter beeps without taking the
        // highlight.
        if (!can_choose(m, choose)) {
            kit_beep();
            continue;
        }
        m.current = choose;
        kit_item& it = *m.items[static_cast<std::size_t>(choose)];
        // Shows the highlight on an item chosen by its letter before its action runs.
        kit_menu_draw(m, true);
        kit_refresh();
        if (it.action != nullptr) it.action(it);
        // The action may itself have asked to leave all menus. An item without an action still
        // counts as chosen.
        end = s.leave_all ? kit_menu_end::leave_all : kit_menu_end::chosen;
        break;
    }
    kit_window_hide(*m.window);
    kit_refresh();
    // Stored last, so that it replaces what a pull-down run by the action may have left here.
    s.last_end = end;
    return end;
}

void kit_menu_bar_run(kit_menu& bar, int position) {
    menu_state& s = state();
    s.leave_all = false;
    bar.leaving = false;
    bar.current = position;
    // Brings a `position` that is out of range or unavailable onto an available item, where there
    // is one.
    settle(bar);
    kit_window_show(*bar.window);
    bool open = true;
    for (;;) {
        if (open && !bar.items.empty()) {
            // Cleared before the action runs; only Left or Right out of the pull-down sets it
            // again, so Esc falls through to the bar's own keys.
            open = false;
            kit_item& it = *bar.items[static_cast<std::size_t>(bar.current)];
            kit_menu_draw(bar, true);
            show_item_message(bar);
            kit_refresh();
            // An action that opens no pull-down is a chosen item.
            s.last_end = kit_menu_end::chosen;
            if (it.available && it.action != nullptr) it.action(it);
            if (s.leave_all) break;
            bool stay = true;
            switch (s.last_end) {
            case kit_menu_end::escaped: break;
            case kit_menu_end::left:
                // Moves along the bar and opens the neighbour in the next pass; from the first
                // item Left wraps to the last available one.
                bar.current = step_to(bar, bar.current, -1);
                open = true;
                break;
            case kit_menu_end::right:
                bar.current = step_to(bar, bar.current, 1);
                open = true;
                break;
            // A chosen item ends the bar's run as well.
            default: stay = false; break;
            }
            if (!stay) break;
            continue;
        }
        kit_menu_draw(bar, true);
        show_item_message(bar);
        kit_cursor_hide();
        kit_refresh();
        int key = kit_read_key();
        if (kit_dispatch_key(bar, key) == kit_key_handled) {
            if (ended(bar)) break;
            continue;
        }
        switch (key) {
        // With no pull-down open, Left and Right move only the highlight; Enter, Down or a hot key
        // opens.
        case key_left: bar.current = step_to(bar, bar.current, -1); continue;
        case key_right: bar.current = step_to(bar, bar.current, 1); continue;
        case key_enter:
        case key_down: open = true; continue;
        case key_esc: break;
        default: {
            int i = hot_item(bar, key);
            if (i >= 0 && can_choose(bar, i)) {
                bar.current = i;
                open = true;
            }
            continue;
        }
        }
        break;
    }
    // The flag outlives the call, and a text view run later would end at once if it were still
    // set.
    s.leave_all = false;
    // The bar's window stays on the screen, now without a highlighted item.
    kit_menu_draw(bar, false);
    kit_refresh();
}
