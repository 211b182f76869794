// morv4/kitlist.h: the kit's pop-up lists.
//
// A list shows the rows of a memory file's current section in a window,
// the current row highlighted, and lets the user pick one. In a list of
// several choices each row begins with its mark: the code page's 175 when
// the row is selected, a blank when not; there Space turns the current
// row's mark over and Enter ends the list. Keys go through the kit's key
// tables (the choice-list kind's, then the shared one) before the list's
// own handling: Up and Left to the row before, Down and Right to the next,
// PgUp, PgDn, Home and End, Enter to pick (or to end a list of marks),
// Space to pick in a list of one choice, Esc to leave without a pick. A
// data field of a form may carry a choice list: its rows, how its window is
// placed, and what a pick writes into the field (kitglue.h shows it).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kit.h"

struct mfile;
struct kit_form;
struct kit_field;

/// The mark of a selected row in a list of several choices.
inline constexpr unsigned char kit_list_mark = 175;

/// How a list's run ended.
enum class kit_list_end { picked, left, next_field, previous_field };

struct kit_list : kit_screen {
    kit_list(kit_window& w, mfile& f, bool multiple)
        : kit_screen(kit_screen_kind::choice_list), window(&w), file(&f), multi(multiple) {}
    kit_window* window;
    mfile* file;
    bool multi;        ///< rows carry marks
    long current = 0;  ///< the current row
    long top = 0;      ///< the first row shown
    kit_list_end end = kit_list_end::left;
    /// The help keyword of what the list is for, and of what holds that.
    std::string help, enclosing_help;
};

/// Draws the list, the window scrolled so that the current row shows.
void kit_list_draw(kit_list& list);
/// The list's own handling of one key; false when it has none for it.
bool kit_list_key(kit_list& list, int key);
/// Asks the list to end its run as `how` says.
void kit_list_leave(kit_list& list, kit_list_end how);
/// Shows the list's window and runs it until it is left (or the menus
/// are); returns how it ended, `current` holding the row.
kit_list_end kit_list_run(kit_list& list);

/// True when row `i` of the current section carries the mark.
[[nodiscard]] bool kit_list_row_marked(const mfile& file, std::size_t i);
/// Sets or clears the mark of row `i`; false when the row cannot be
/// rewritten (kit error 1).
bool kit_list_set_mark(mfile& file, std::size_t i, bool on);
/// Clears every mark of the current section.
void kit_list_clear_marks(mfile& file);

/// Where a field's pop-up list opens, in screen coordinates, its border
/// included.
struct kit_list_geometry {
    int row = 0, col = 0, height = 0, width = 0;
    bool operator==(const kit_list_geometry&) const = default;
};
/// What the placement looks at: the field's screen row, data column and
/// width, the number of choices and the longest, whether the list is fixed
/// at the field, and the screen row of the prompt that must stay visible
/// (-1 for none).
struct kit_list_place_request {
    int field_row = 0, field_col = 0, field_width = 1;
    int choices = 0, longest = 0;
    bool fixed = false;
    int prompt_row = -1;
};
/// Fixed: one row at the field. Otherwise a bordered window as high as the
/// choices and as wide as the longest or the field, below the field, or
/// above it (its last row just above) when the field is in the lower half
/// of the screen, its height cut to the rows there and clear of the
/// prompt, and moved left so that it ends inside the screen.
[[nodiscard]] kit_list_geometry kit_list_place(const kit_list_place_request& request,
                                               int screen_rows, int screen_cols);

/// The choice list of a data field.
struct kit_choice_list {
    mfile* file = nullptr;         ///< the choices: the rows of `section`
    std::string section;           ///< empty: the whole file
    bool multi = false;            ///< several rows may be marked
    bool fixed = false;            ///< one row at the field instead of a window
    bool next_after_pick = false;  ///< the form moves on after a pick
    std::string prompt;            ///< on the message line; empty: the kit's
    /// Makes the rows ready before the list opens; false: there is no list
    /// (it said why).
    std::function<bool()> prepare;
    /// Writes a pick into the field: the row picked, or, for a list of
    /// marks, none once the list is left; true when the field changed.
    std::function<bool(kit_form& form, kit_field& field, const char* row)> take;
    /// A window the caller placed; none: placed each time it opens.
    kit_window_ptr placed;
};
