// morv4/formread.h: the form reader and the field kinds of the dialogs.
//
// Every dialog is a form whose window, title, help keyword and decorations
// come from its form section of the menu definition file ("<name> form"),
// and whose fields its builder creates, each from the section row with the
// field's number: row and column (from 1), length or end column, label and
// help keyword. String and Range fields edit a text, Button fields run an
// action, Checkbox and Radio fields (checkbox.h, radio.h) a byte. The
// finished form hangs on its menu item.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kitform.h"

struct mfile;

/// A dialog's builder: adds the fields, sets the entry and exit actions,
/// hangs the form on its menu item and returns the first section row after
/// its fields (0: failure, the form is dropped).
using dialog_builder = int (*)(kit_form& form, mfile& file, int height, int width);
/// The builder of an entry whose form another entry builds.
int shared_form(kit_form& form, mfile& file, int height, int width);

/// One row of a dialog table: the section name without " form", the
/// builder and the code of the menu item the form belongs to.
struct dialog_entry {
    const char* name;
    dialog_builder builder;
    int code;
};

/// Builds every dialog of the dialog tables, in menu order.
void build_forms(mfile& file);
/// Builds one dialog from its section. A missing section is shell error 1
/// (fatal); an entry without builder a consistency failure.
void formread(const dialog_entry& entry, mfile& file);
/// Releases every form (shut-down).
void free_forms();

/// A field row as read: row and column from 0, the length or end column
/// (a negative one counted back from the form's width), label and help.
struct field_record {
    int row = 0, col = 0, length = 0;
    std::string label, help;
};
/// Row `n` of the current form section; a missing row is a consistency
/// failure.
[[nodiscard]] field_record field_row(int n, kit_form& form, mfile& file, int width);

/// A new field `n` of `kind` from its section row: its place, label and help
/// keyword, and for a Checkbox or Radio field the data column, column +
/// length - 1 (the row's length is handed back in `length`).
kit_field& add_field(kit_field_kind kind, int n, kit_form& form, mfile& file, int width,
                     int* length = nullptr);

/// Field `n` of the kinds: a text of at most `size` characters, shown from
/// the column after the label to the end column; a Range text, checked
/// when the field is left; a button running `action`.
kit_field& add_string(int n, std::string& buffer, std::size_t size, kit_form& form, mfile& file,
                      int height, int width);
kit_field& add_range(int n, std::string& buffer, std::size_t size, kit_form& form, mfile& file,
                     int height, int width);
kit_field& add_button(int n, kit_button_fn action, kit_form& form, mfile& file, int height,
                      int width);

/// Hangs the form on the item with `code` of menu `menu_id`. An id or code
/// not in the tables is shell error 5 (fatal).
void insert_form(int menu_id, int code, kit_form& form);

/// A Range text: > n (greater), < n (less), n - m (range), n (exact).
struct range_spec {
    enum kind_t : int { greater = 0, less = 1, range = 2, exact = 3 };
    int kind = exact;
    int low = 0, high = 0;
};
/// None for a text of another form, or with a number outside the 16-bit
/// range.
[[nodiscard]] std::optional<range_spec> parse_range(std::string_view text);
/// The check of a Range field: blank or a range text clears the status
/// line; anything else shows message 8 and keeps the cursor there.
bool range_check(kit_form& form, kit_field& field);
