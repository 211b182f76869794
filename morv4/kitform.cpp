// morv4/kitform.cpp: the kit's data-entry forms.
#include "kitform.h"

#include <algorithm>

#include "kitkeys.h"
#include "kitmenu.h"

namespace {

bool is_text(const kit_field& f) {
    return f.kind == kit_field_kind::string || f.kind == kit_field_kind::range;
}

// The text field's window over its text keeps the cursor inside.
void scroll_to_cursor(kit_field& f) {
    // At least one cell, as a width of zero would push the scroll past the cursor. The cursor may
    // stand one past the last character: with cursor 6, scroll 0 and width 5 the scroll becomes 2,
    // which leaves a blank cell for the next character.
    std::size_t width = static_cast<std::size_t>(std::max(1, f.data_width));
    if (f.cursor < f.scroll) f.scroll = f.cursor;
    if (f.cursor >= f.scroll + width) f.scroll = f.cursor - width + 1;
}

// Called once form.current names the field being entered, and the form must have a field. The
// cursor goes to the end of the text, so typing appends.
void enter_field(kit_form& form) {
    kit_field& f = kit_form_field(form);
    if (is_text(f) && f.text != nullptr) {
        f.cursor = f.text->size();
        f.scroll = 0;
        scroll_to_cursor(f);
    }
    kit_status_switch_on();
    kit_status_clear();
    kit_status_write(f.status);
}

bool may_leave(kit_form& form) {
    kit_field& f = kit_form_field(form);
    return f.check == nullptr || f.check(form, f);
}

void place_cursor(kit_form& form) {
    kit_field& f = kit_form_field(form);
    kit_window& w = *form.window;
    // A button has no data area, so the cursor sits on its label. For text the subtraction is
    // unsigned and relies on scroll_to_cursor having kept the scroll at or below the cursor.
    int col = f.kind == kit_field_kind::button ? f.col
              : is_text(f)                     ? f.data_col + static_cast<int>(f.cursor - f.scroll)
                                               : f.data_col;
    kit_cursor_at(kit_window_screen_row(w) + f.row, kit_window_screen_col(w) + col);
}

void edit_text(kit_form& form, kit_field& f, int key) {
    if (f.text == nullptr) return;
    std::string& t = *f.text;
    // The string belongs to the caller and may have become shorter since the last key; erase and
    // insert throw when the position lies past the end.
    f.cursor = std::min(f.cursor, t.size());
    switch (key) {
    case key_left:
        if (f.cursor > 0) --f.cursor;
        break;
    case key_right:
        if (f.cursor < t.size()) ++f.cursor;
        break;
    case key_home: f.cursor = 0; break;
    case key_end: f.cursor = t.size(); break;
    case key_backspace:
        if (f.cursor == 0) return;
        // The cursor steps back first, then the character it now stands on goes: "abc" with the
        // cursor at 2 becomes "ac" with the cursor at 1.
        t.erase(--f.cursor, 1);
        kit_field_changed(form, f);
        break;
    case key_delete:
        if (f.cursor >= t.size()) return;
        t.erase(f.cursor, 1);
        kit_field_changed(form, f);
        break;
    default:
        // Control codes, DEL and codes too large for one byte are dropped here without marking the
        // field changed.
        if (key < 32 || key > 255 || key == 127) return;
        // A field whose text_size was left at 0 takes no typing at all.
        if (t.size() >= f.text_size) {
            kit_beep();
            return;
        }
        t.insert(f.cursor++, 1, static_cast<char>(key));
        kit_field_changed(form, f);
        break;
    }
    scroll_to_cursor(f);
}

}  // namespace

kit_form_ptr kit_form_open(int row, int col, int height, int width, const std::string& title) {
    auto f = std::make_unique<kit_form>();
    f->window = kit_window_open(row, col, height, width, kit_border::single, kit_colour::window,
                                kit_colour::border);
    kit_window_title(*f->window, title);
    return f;
}

kit_field& kit_form_add(kit_form& form, kit_field_kind kind) {
    auto f = std::make_unique<kit_field>();
    f->kind = kind;
    f->number = static_cast<int>(form.fields.size()) + 1;
    // The vector holds pointers, so the reference returned here stays valid when later fields make
    // it grow.
    form.fields.push_back(std::move(f));
    return *form.fields.back();
}

kit_field& kit_form_field(kit_form& form) {
    // An index past the end falls back to the first field. The form must have at least one field,
    // which callers test beforehand.
    if (form.current >= form.fields.size()) form.current = 0;
    return *form.fields[form.current];
}

void kit_field_draw(kit_form& form, kit_field& f) {
    kit_window& w = *form.window;
    bool current = !form.fields.empty() && &kit_form_field(form) == &f;
    kit_colour data = current ? kit_colour::field_current : kit_colour::field;
    // A button's label is drawn in the switch below instead, in the data colour, so that it shows
    // when it is current.
    if (f.kind != kit_field_kind::button)
        kit_window_put(w, f.row, f.col, f.label, kit_colour::label);
    switch (f.kind) {
    case kit_field_kind::string:
    case kit_field_kind::range: {
        std::string shown;
        // A scroll at or past the end shows blanks. The resize then pads or cuts to the exact
        // width, overwriting what was drawn before: "acdefg" at scroll 2 and width 5 gives "defg
        // ".
        if (f.text != nullptr && f.scroll < f.text->size()) shown = f.text->substr(f.scroll);
        shown.resize(static_cast<std::size_t>(std::max(1, f.data_width)), ' ');
        kit_window_put(w, f.row, f.data_col, shown, data);
        break;
    }
    case kit_field_kind::button: kit_window_put(w, f.row, f.col, f.label, data); break;
    case kit_field_kind::checkbox:
    case kit_field_kind::radio: {
        char c = f.byte != nullptr && *f.byte != 0 ? static_cast<char>(*f.byte) : ' ';
        kit_window_put(w, f.row, f.data_col, std::string(1, c), data);
        break;
    }
    }
}

void kit_form_draw(kit_form& form) {
    for (auto& f : form.fields) kit_field_draw(form, *f);
}

void kit_field_changed(kit_form& form, kit_field& field) {
    field.changed = true;
    form.changed = true;
}

void kit_form_next(kit_form& form) {
    if (form.fields.empty() || !may_leave(form)) return;
    form.current = (form.current + 1) % form.fields.size();
    enter_field(form);
}

void kit_form_previous(kit_form& form) {
    if (form.fields.empty() || !may_leave(form)) return;
    // The size is added before 1 is taken off so the unsigned index cannot wrap below zero: from
    // field 0 of 3, (0 + 3 - 1) % 3 is 2.
    form.current = (form.current + form.fields.size() - 1) % form.fields.size();
    enter_field(form);
}

void kit_form_accept(kit_form& form) {
    if (!form.fields.empty() && !may_leave(form)) return;
    kit_screen_leave(form, kit_form_accepted);
}

// The field's check is not asked, so a form can be cancelled while its current field holds a
// refused value.
void kit_form_cancel(kit_form& form) { kit_screen_leave(form, 0); }

void kit_form_default_key(kit_form& form, int key) {
    if (form.fields.empty()) {
        if (key == key_esc) kit_form_cancel(form);
        if (key == key_f5 || key == key_enter) kit_form_accept(form);
        return;
    }
    kit_field& f = kit_form_field(form);
    switch (key) {
    case key_tab:
    case key_down: kit_form_next(form); return;
    case key_shift_tab:
    case key_up: kit_form_previous(form); return;
    case key_esc: kit_form_cancel(form); return;
    case key_f5: kit_form_accept(form); return;
    case key_enter:
        if (f.kind == kit_field_kind::button && f.button != nullptr) f.button(form);
        else kit_form_next(form);
        return;
    default:
        // Other keys on a checkbox, radio or button have no effect here; changing a bound byte is
        // up to the field's own key handler or the key tables.
        if (is_text(f)) edit_text(form, f, key);
        return;
    }
}

int kit_form_run(kit_form& form) {
    // What the bound values held, put back unless the run is accepted.
    struct saved {
        std::string text;
        unsigned char byte = 0;
    };
    // Entries match the fields by position, so fields must not be added, removed or reordered
    // until the run has ended.
    std::vector<saved> before;
    before.reserve(form.fields.size());
    for (const auto& f : form.fields) {
        before.push_back({f->text != nullptr ? *f->text : std::string(),
                          f->byte != nullptr ? *f->byte : static_cast<unsigned char>(0)});
        f->changed = false;
    }
    // Reset before the entry action, which may itself accept or cancel the form. The window is
    // then not shown and no key is read, but the restore and the exit action still run.
    form.leaving = false;
    form.result = 0;
    form.changed = false;
    form.current = 0;
    if (form.on_entry != nullptr) form.on_entry(form);
    if (!form.leaving && !kit_menus_leaving()) {
        kit_window_show(*form.window);
        if (!form.fields.empty()) enter_field(form);
        while (!form.leaving) {
            // Every field is redrawn before each key, so values changed by a handler or a move to
            // another field show without a draw call of their own.
            kit_form_draw(form);
            if (!form.fields.empty()) place_cursor(form);
            kit_refresh();
            int key = kit_read_key();
            int handled = kit_key_pass;
            if (!form.fields.empty()) {
                kit_field& f = kit_form_field(form);
                if (f.key != nullptr) handled = f.key(form, f, key);
            }
            if (handled != kit_key_handled) handled = kit_dispatch_key(form, key);
            // Tested before the default handling, so a key that set the menus leaving does not
            // also edit or move. The result becomes 0, so the bound values are put back.
            if (kit_menus_leaving()) {
                kit_screen_leave(form, 0);
                break;
            }
            if (handled != kit_key_handled && !form.leaving) kit_form_default_key(form, key);
        }
    }
    // Done before the exit action, which therefore sees the restored values. The changed flags are
    // not reset, so after a cancelled run they still tell that something was edited.
    if (form.result != kit_form_accepted) {
        for (std::size_t i = 0; i < form.fields.size(); ++i) {
            kit_field& f = *form.fields[i];
            if (f.text != nullptr) *f.text = before[i].text;
            if (f.byte != nullptr) *f.byte = before[i].byte;
        }
    }
    if (form.on_exit != nullptr) form.on_exit(form);
    kit_window_hide(*form.window);
    kit_cursor_hide();
    kit_refresh();
    return form.result;
}
