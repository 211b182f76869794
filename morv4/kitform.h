// morv4/kitform.h: the kit's data-entry forms.
//
// A form is a bordered window of fields. A field has a label, a data area
// and a value it is bound to: a text (String and Range fields, typed into),
// one byte (Checkbox and Radio fields, shown as one character) or an action
// (Button fields, run by Enter). A key goes first to the current field's
// own handler, then through the kit's key tables (the form kind's, then the
// shared one), and last to the kit's own field handling: typing and the
// editing keys in text fields; Tab, Shift-Tab, Enter, Up and Down move
// between fields; Esc leaves without accepting, F5 accepts. A field may
// refuse to be left (a check that fails keeps the cursor in it). The bound
// values change as the user types; a run that ends without accepting puts
// back what they held when the form opened.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kit.h"

struct kit_form;
struct kit_field;
struct kit_choice_list;

enum class kit_field_kind { string, range, button, checkbox, radio };

/// A field's own key handling: kit_key_handled, or kit_key_pass to let the
/// form and the kit handle the key.
using kit_field_key_fn = int (*)(kit_form& form, kit_field& field, int key);
/// A button's action, with the form.
using kit_button_fn = int (*)(kit_form& form);
/// Runs when the field is left; false keeps the cursor in it.
using kit_field_check_fn = bool (*)(kit_form& form, kit_field& field);
/// Entry and exit actions of a form.
using kit_form_fn = void (*)(kit_form& form);

struct kit_field {
    kit_field_kind kind = kit_field_kind::string;
    int number = 0;        ///< the field's number in its form
    int row = 0, col = 0;  ///< the label's place, inside the border, from 0
    std::string label;
    int data_col = 0;  ///< the data area on the label's row
    int data_width = 1;
    std::string* text = nullptr;    ///< String, Range
    std::size_t text_size = 0;      ///< most characters of the text
    unsigned char* byte = nullptr;  ///< Checkbox, Radio
    std::string status;             ///< the status-line text while current
    std::string help;               ///< help keyword
    kit_field_key_fn key = nullptr;
    kit_button_fn button = nullptr;
    kit_field_check_fn check = nullptr;
    void* user = nullptr;                ///< the shell's record of the field
    kit_choice_list* choices = nullptr;  ///< the field's pop-up list (kitlist.h)
    bool changed = false;
    std::size_t cursor = 0;  ///< in the text
    std::size_t scroll = 0;  ///< first character shown
};

/// The result of a run that was accepted; 0 is not accepted.
inline constexpr int kit_form_accepted = 1;

struct kit_form : kit_screen {
    kit_form() : kit_screen(kit_screen_kind::form) {}
    kit_window_ptr window;
    std::vector<std::unique_ptr<kit_field>> fields;
    std::size_t current = 0;
    std::string help;
    bool changed = false;  ///< a field changed in this run
    kit_form_fn on_entry = nullptr;
    kit_form_fn on_exit = nullptr;
    int changed_word = 0;  ///< the shell's record of the last run
};
using kit_form_ptr = std::unique_ptr<kit_form>;

/// A hidden form in a single-bordered window, the title in its top border.
[[nodiscard]] kit_form_ptr kit_form_open(int row, int col, int height, int width,
                                         const std::string& title);
/// Adds a field; the form keeps it.
kit_field& kit_form_add(kit_form& form, kit_field_kind kind);

/// Draws one field, or every field.
void kit_field_draw(kit_form& form, kit_field& field);
void kit_form_draw(kit_form& form);
/// Marks a field and its form changed.
void kit_field_changed(kit_form& form, kit_field& field);
[[nodiscard]] kit_field& kit_form_field(kit_form& form);

/// Moves to the next or previous field, unless the current one refuses to
/// be left.
void kit_form_next(kit_form& form);
void kit_form_previous(kit_form& form);
/// Leaves the form accepted (unless the current field refuses to be
/// left), or not accepted.
void kit_form_accept(kit_form& form);
void kit_form_cancel(kit_form& form);

/// Runs the form: its entry action, then keys until it is left, then its
/// exit action. Returns kit_form_accepted or 0.
int kit_form_run(kit_form& form);
/// The kit's own handling of a key in the current field and the form.
void kit_form_default_key(kit_form& form, int key);
