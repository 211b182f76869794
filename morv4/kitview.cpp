// morv4/kitview.cpp: the kit's read-only text view of a memory file.
#include <algorithm>
#include <cstring>

#include "kit.h"
#include "kitkeys.h"
#include "kitmenu.h"
#include "mfile.h"

namespace {

// Signed, so that the sums in settle may go below zero before they are clamped.
long line_count(const kit_textview& v) { return static_cast<long>(mfile_rows(*v.file)); }

long line_length(const kit_textview& v, long line) {
    return static_cast<long>(std::strlen(mfile_row(*v.file, static_cast<std::size_t>(line))));
}

// Keeps the cursor on the text's lines and the window over the cursor.
void settle(kit_textview& v) {
    long rows = kit_window_rows(*v.window), cols = kit_window_cols(*v.window);
    long last = std::max(0L, line_count(v) - 1);
    v.line = std::clamp(v.line, 0L, last);
    // The limit is a fixed one and not the line's length, so the cursor may stand beyond the end
    // of the text.
    v.column = std::clamp(v.column, 0L, kit_textview_max_column);
    // Keeps the last page full: with 100 lines and 20 rows, `top` goes no further than 80.
    v.top = std::clamp(v.top, 0L, std::max(0L, last - rows + 1));
    if (v.line < v.top) v.top = v.line;
    if (v.line >= v.top + rows) v.top = v.line - rows + 1;
    if (v.column < v.left) v.left = v.column;
    if (v.column >= v.left + cols) v.left = v.column - cols + 1;
}

}  // namespace

void kit_textview_draw(kit_textview& v) {
    settle(v);
    kit_window& w = *v.window;
    int rows = kit_window_rows(w), cols = kit_window_cols(w);
    kit_window_clear(w);
    for (int r = 0; r < rows; ++r) {
        long line = v.top + r;
        if (line >= line_count(v)) break;
        std::string_view text = mfile_row(*v.file, static_cast<std::size_t>(line));
        // Lines that end left of the window stay blank; substr would throw for a start beyond the
        // text's end.
        if (static_cast<long>(text.size()) > v.left) {
            kit_window_put(
                w, r, 0,
                text.substr(static_cast<std::size_t>(v.left), static_cast<std::size_t>(cols)));
        }
    }
    kit_cursor_at(kit_window_screen_row(w) + static_cast<int>(v.line - v.top),
                  kit_window_screen_col(w) + static_cast<int>(v.column - v.left));
}

// The moves below may overshoot; the settle at the end brings them back into range. A key without
// a case returns false and changes nothing.
bool kit_textview_key(kit_textview& v, int key) {
    long page = std::max(1, kit_window_rows(*v.window));
    switch (key) {
    case key_up: --v.line; break;
    case key_down: ++v.line; break;
    case key_left: --v.column; break;
    case key_right: ++v.column; break;
    case key_page_up:
        // `top` moves along with the line, so the cursor keeps its row in the window except near
        // the ends of the text.
        v.line -= page;
        v.top -= page;
        break;
    case key_page_down:
        v.line += page;
        v.top += page;
        break;
    case key_home: v.column = 0; break;
    case key_end: v.column = line_length(v, v.line); break;
    case key_ctrl_home:
        v.line = 0;
        v.column = 0;
        break;
    case key_ctrl_end:
        v.line = std::max(0L, line_count(v) - 1);
        v.column = line_length(v, v.line);
        break;
    case key_esc:
    case key_mouse_right: kit_screen_leave(v, 0); break;
    default: return false;
    }
    settle(v);
    return true;
}

int kit_textview_run(kit_textview& v) {
    // Lets a view that was left before run again.
    v.leaving = false;
    kit_window_show(*v.window);
    kit_resize_redraw redraw([&v] { kit_textview_draw(v); });
    // A hot key from a view run within the menus leaves them all.
    while (!v.leaving && !kit_menus_leaving()) {
        kit_textview_draw(v);
        kit_refresh();
        int key = kit_read_key();
        // The key tables come first; a key that neither they nor the view knows is dropped.
        if (kit_dispatch_key(v, key) != kit_key_handled) kit_textview_key(v, key);
    }
    // The window is still shown on return, unlike a pull-down's after kit_menu_run.
    return v.result;
}
