// morv4/kitlist.cpp: the kit's pop-up lists.
#include "kitlist.h"

#include <algorithm>
#include <cstring>

#include "kitkeys.h"
#include "kitmenu.h"
#include "mfile.h"

namespace {

// Signed, so that subtracting from the count of an empty list gives -1, which can be clamped, and
// not a huge unsigned number.
long row_count(const kit_list& l) { return static_cast<long>(mfile_rows(*l.file)); }

// Keeps the current row on the list and the window over it.
void settle(kit_list& l) {
    // The current row is put right first, because the window then follows it. With 10 rows and a
    // window of 4, top is at most 6; if current is 7 and top 2, top moves to 4 and rows 4 to 7
    // show. An empty list ends with both at 0.
    long rows = std::max(1, kit_window_rows(*l.window));
    long last = std::max(0L, row_count(l) - 1);
    l.current = std::clamp(l.current, 0L, last);
    l.top = std::clamp(l.top, 0L, std::max(0L, last - rows + 1));
    if (l.current < l.top) l.top = l.current;
    if (l.current >= l.top + rows) l.top = l.current - rows + 1;
}

}  // namespace

void kit_list_draw(kit_list& l) {
    settle(l);
    kit_window& w = *l.window;
    int rows = kit_window_rows(w), cols = kit_window_cols(w);
    kit_window_clear(w);
    for (int r = 0; r < rows && l.top + r < row_count(l); ++r) {
        long i = l.top + r;
        std::string text = mfile_row(*l.file, static_cast<std::size_t>(i));
        // Padding to the full width lets the current row's colour run across the window; longer
        // text is cut.
        text.resize(static_cast<std::size_t>(cols), ' ');
        kit_window_put(w, r, 0, text, i == l.current ? kit_colour::list_current : kit_colour::menu);
    }
    kit_cursor_hide();
}

// The moves may carry current past either end, since settle() brings it back before the return.
// False means that the list has no use for the key and nothing changed.
bool kit_list_key(kit_list& l, int key) {
    long page = std::max(1, kit_window_rows(*l.window));
    switch (key) {
    case key_up:
    case key_left: --l.current; break;
    case key_down:
    case key_right: ++l.current; break;
    case key_page_up: l.current -= page; break;
    case key_page_down: l.current += page; break;
    case key_home: l.current = 0; break;
    case key_end: l.current = row_count(l) - 1; break;
    case key_enter:
    case key_mouse_left: kit_list_leave(l, kit_list_end::picked); break;
    case key_space:
        if (!l.multi) {
            kit_list_leave(l, kit_list_end::picked);
            break;
        }
        if (row_count(l) > 0) {
            auto i = static_cast<std::size_t>(l.current);
            (void)kit_list_set_mark(*l.file, i, !kit_list_row_marked(*l.file, i));
        }
        break;
    case key_esc:
    case key_mouse_right:
    case key_mouse_left_double:
    case key_mouse_right_double: kit_list_leave(l, kit_list_end::left); break;
    default: return false;
    }
    settle(l);
    return true;
}

// The ending is stored as well as passed on, because kit_list_run returns l.end.
void kit_list_leave(kit_list& l, kit_list_end how) {
    l.end = how;
    kit_screen_leave(l, static_cast<int>(how));
}

kit_list_end kit_list_run(kit_list& l) {
    // Cleared so that the same list can be run again after it was left.
    l.leaving = false;
    l.end = kit_list_end::left;
    kit_window_show(*l.window);
    while (!l.leaving && !kit_menus_leaving()) {
        kit_list_draw(l);
        kit_refresh();
        int key = kit_read_key();
        // Dispatch sees the key first, so a key handled there never reaches the list's own
        // handling.
        if (kit_dispatch_key(l, key) != kit_key_handled) kit_list_key(l, key);
    }
    // The loop also stops when the menus are leaving; without a choice made in this list, that
    // counts as left.
    if (!l.leaving) l.end = kit_list_end::left;
    kit_window_hide(*l.window);
    kit_refresh();
    return l.end;
}

// The mark is the first character of the row, compared unsigned so that codes from 128 up match.
// The index is not checked here, so it must be below the row count.
bool kit_list_row_marked(const mfile& file, std::size_t i) {
    return static_cast<unsigned char>(mfile_row(file, i)[0]) == kit_list_mark;
}

// Overwrites the first character whatever it was, so rows have to keep that column free for the
// mark. An empty row grows to one character.
bool kit_list_set_mark(mfile& file, std::size_t i, bool on) {
    if (i >= mfile_rows(file)) return false;
    std::string row = mfile_row(file, i);
    if (row.empty()) row = " ";
    row[0] = static_cast<char>(on ? kit_list_mark : ' ');
    return mfile_set_row(file, i, row);
}

void kit_list_clear_marks(mfile& file) {
    for (std::size_t i = 0; i < mfile_rows(file); ++i) {
        // Unmarked rows are skipped, as clearing one would blank its first character.
        if (kit_list_row_marked(file, i)) (void)kit_list_set_mark(file, i, false);
    }
}

kit_list_geometry kit_list_place(const kit_list_place_request& q, int screen_rows,
                                 int screen_cols) {
    kit_list_geometry g;
    if (q.fixed) {
        g = {q.field_row, q.field_col, 1, std::max(1, q.field_width)};
    } else {
        g.height = std::max(1, q.choices) + 2;
        g.width = std::max(q.longest, q.field_width) + 2;
        // A field in the lower half gets its list above. On 25 rows with the field at 20 and 5
        // choices, the height is 7 and the list takes rows 13 to 19.
        if (q.field_row >= screen_rows / 2) {
            // Above: the last row just above the field.
            g.height = std::min(g.height, q.field_row);
            g.row = q.field_row - g.height;
        } else {
            g.row = q.field_row + 1;
            // A negative prompt_row means there is no prompt to keep clear of.
            int bottom = q.prompt_row >= 0 ? std::min(q.prompt_row, screen_rows) : screen_rows;
            g.height = std::min(g.height, bottom - g.row);
        }
        g.col = q.field_col;
    }
    // A list above the field may still reach the prompt on a tiny screen.
    if (q.prompt_row >= 0 && g.row <= q.prompt_row && g.row + g.height > q.prompt_row)
        g.height = q.prompt_row - g.row;
    // The width is limited before the column is worked out from it: on 80 columns a list 20 wide
    // at column 70 moves left to 60.
    g.width = std::min(g.width, screen_cols);
    g.height = std::max(1, g.height);
    g.col = std::max(0, std::min(g.col, screen_cols - g.width));
    return g;
}
