// morv4/formread.cpp: the form reader and the field kinds of the dialogs.
#include "formread.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "dialogs.h"
#include "fitlist.h"
#include "kit.h"
#include "kitkeys.h"
#include "menucmd.h"
#include "menuerr.h"
#include "mfile.h"
#include "msg.h"
#include "msgtab.h"
#include "picklist.h"
#include "radio.h"
#include "sget.h"

namespace {

// Owns the forms through pointers, so the addresses kept in menu rows stay good while the vector
// grows.
struct form_state {
    std::vector<kit_form_ptr> forms;
};

form_state& state() {
    static form_state s;
    return s;
}

// Only Enter runs the action; other keys, and a button without an action, are passed back to the
// caller.
int button_key(kit_form& form, kit_field& field, int key) {
    if (key != key_enter || field.button == nullptr) return kit_key_pass;
    field.button(form);
    return kit_key_handled;
}

kit_field& add_text(int n, std::string& buffer, std::size_t size, kit_form& form, mfile& file,
                    int width, kit_field_kind kind, int status) {
    int end = 0;
    kit_field& f = add_field(kind, n, form, file, width, &end);
    f.data_col = f.col + static_cast<int>(f.label.size());
    // `end` counts columns from 1 and data_col from 0, so their difference is the width with the
    // end column included. For column 5, label "Range: " and end column 57, data_col is 4 + 7 = 11
    // and the width 46. A label that reaches the end column still leaves one column to type in.
    f.data_width = std::max(1, end - f.data_col);
    f.text = &buffer;
    f.text_size = size;
    f.status = generic_message(status);
    return f;
}

// Decoration rows from `first` to the end of the current section.
void draw_decorations(kit_form& form, mfile& file, std::size_t first) {
    kit_window& w = *form.window;
    for (std::size_t i = first; i < mfile_rows(file); ++i) {
        std::string_view row = mfile_row(file, i);
        // "$HLINE" and "$VLINE" are six characters long, so a row of six or fewer has no arguments
        // after the keyword. For the shorter "$TEXT", position 6 lies just past the blank that
        // follows it.
        if (row.size() <= 6) continue;
        if (row.starts_with("$HLINE")) {
            sget_decoration d = sget_line(row, 6);
            kit_window_hline(w, d.row, d.col, d.length, kit_border::single);
        } else if (row.starts_with("$VLINE")) {
            sget_decoration d = sget_line(row, 6);
            kit_window_vline(w, d.row, d.col, d.length, kit_border::single);
        } else if (row.starts_with("$TEXT")) {
            sget_decoration d = sget_text(row, 6);
            kit_window_put(w, d.row, d.col, d.text, kit_colour::label);
        }
    }
}

// Reads a number from the start of `text`: optional blanks and sign, then
// digits; false when there are none or the number leaves the 16-bit range.
bool read_int16(std::string_view text, std::size_t& pos, int& value) {
    // Works on a copy of the position; `pos` and `value` change only on success, so a caller can
    // try a number and go on from where it was.
    std::size_t i = pos;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::size_t digits = i;
    long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        n = n * 10 + (text[i++] - '0');
        // Stopping inside the loop keeps a long run of digits from overflowing `n`. 32768 is let
        // through here because "-32768" is valid; the check after the sign is applied refuses the
        // positive one.
        if (n > 32768) return false;
    }
    if (i == digits) return false;
    if (negative) n = -n;
    if (n < -32768 || n > 32767) return false;
    value = static_cast<int>(n);
    pos = i;
    return true;
}

}  // namespace

// Serves as a marker: formread compares the builder with this address and returns before it would
// call it.
int shared_form(kit_form&, mfile&, int, int) { return 0; }

// Each dialog table ends with an entry whose name is null; a menu without a table gives a null
// pointer and is skipped.
void build_forms(mfile& file) {
    for (int id = 0; id < dialog_menu_count; ++id) {
        for (const dialog_entry* e = dialog_table(id); e != nullptr && e->name != nullptr; ++e) {
            formread(*e, file);
        }
    }
}

void formread(const dialog_entry& entry, mfile& file) {
    // Tested before the section is looked up, since a shared entry needs no section of its own.
    if (entry.builder == shared_form) return;
    std::string section = std::string(entry.name) + " form";
    shell_trace('B', "formread(): section=\"%s\"\n", section.c_str());
    if (!mf_kwdset(file, section.c_str())) show_message(msg_fatal, 1, section.c_str());
    sget_form_header h = sget_form(mfile_row(file, 0), kit_rows(), kit_cols());
    shell_trace('B', "\tOrigin(r,c)=%d,%d   Size(r:c)=%d:%d\n\tTitle=\"%s\"   Help=\"%s\"\n",
                h.at.row, h.at.col, h.at.height, h.at.width, h.title.c_str(), h.help.c_str());
    form_state& s = state();
    s.forms.push_back(kit_form_open(h.at.row, h.at.col, h.at.height, h.at.width, h.title));
    // The form is stored before its builder runs, and the builder gets a reference to the stored
    // object, so it may keep the form's address, as insert_form does.
    kit_form& form = *s.forms.back();
    form.help = h.help;
    if (entry.builder == nullptr) consistency_report("formread", 398);
    int next = entry.builder(form, file, h.at.height, h.at.width);
    // Dropping the form ends its life, so a builder that returns 0 must not have hung it on a menu
    // item.
    if (next <= 0) {
        s.forms.pop_back();
        return;
    }
    // The builder's result is also where the decorations begin: fields in rows 1 to 5 give 6. A
    // wrong count would skip decorations.
    draw_decorations(form, file, static_cast<std::size_t>(next));
    // The last row inside the border: a form 12 high has inner rows 0 to 9.
    kit_window_put(*form.window, h.at.height - 3, 1, generic_message(gm_press_f1_alone),
                   kit_colour::label);
}

void free_forms() {
    form_state& s = state();
    // Let go before the forms are cleared, because the registered field belongs to one of them and
    // the pointer would dangle.
    fitter_list_register_field(nullptr);
    s.forms.clear();
    picklist_release();
    free_radio_groups();
}

field_record field_row(int n, kit_form&, mfile& file, int width) {
    // Row 0 of the section is the form header, so builders number their fields from 1.
    if (n < 0 || static_cast<std::size_t>(n) >= mfile_rows(file))
        consistency_report("formread", 39);
    sget_field f = sget_field_row(mfile_row(file, static_cast<std::size_t>(n)));
    field_record r{f.row, f.col, f.length, f.label, f.help};
    // The 2 stands for the two border columns: -1 in a form 60 wide gives 60 - 2 - 1 = 57.
    if (r.length < 0) r.length = width - 2 + r.length;
    shell_trace('C', "\t     Orgigin(r:c)=%d:%d Len/End=%d\n", r.row, r.col, r.length);
    shell_trace('C', "\t     Str=\"%s\"   Help=\"%s\"\n", r.label.c_str(), r.help.c_str());
    return r;
}

kit_field& add_field(kit_field_kind kind, int n, kit_form& form, mfile& file, int width,
                     int* length) {
    // Indexed by the field kind, so the order must follow kit_field_kind.
    static constexpr const char* names[] = {"String", "Range", "Button", "Checkbox", "Radio"};
    shell_trace('C', "\tFld %s: mf_kwd=\"%s\"   fld# %d\n", names[static_cast<int>(kind)],
                form.help.c_str(), n);
    field_record r = field_row(n, form, file, width);
    kit_field& f = kit_form_add(form, kind);
    f.number = n;
    f.row = r.row;
    f.col = r.col;
    f.label = r.label;
    f.help = r.help;
    // r.col is from 0. With column 5 and length 2 this is 4 + 2 - 1 = 5, the blank between the
    // brackets of "[ ] On". Text and button fields overwrite it afterwards.
    f.data_col = r.col + r.length - 1;
    if (length != nullptr) *length = r.length;
    return f;
}

kit_field& add_string(int n, std::string& buffer, std::size_t size, kit_form& form, mfile& file,
                      int, int width) {
    return add_text(n, buffer, size, form, file, width, kit_field_kind::string, gm_type_in_data);
}

kit_field& add_range(int n, std::string& buffer, std::size_t size, kit_form& form, mfile& file, int,
                     int width) {
    kit_field& f =
        add_text(n, buffer, size, form, file, width, kit_field_kind::range, gm_range_data);
    // This hook is what sets a Range field apart from a String field; the buffer holds the typed
    // text, not a parsed number.
    f.check = range_check;
    return f;
}

kit_field& add_button(int n, kit_button_fn action, kit_form& form, mfile& file, int, int width) {
    kit_field& f = add_field(kit_field_kind::button, n, form, file, width);
    // A button has no data of its own, so its label doubles as the data area.
    f.data_col = f.col;
    f.data_width = static_cast<int>(f.label.size());
    f.status = generic_message(gm_button_action);
    f.key = button_key;
    f.button = action;
    return f;
}

// Takes the first row with the code and stores the form's bare address there; the form list stays
// the owner. A null table and a code that isn't found both fall through to the messages below,
// which list the menu's codes ahead of the fatal one.
void insert_form(int menu_id, int code, kit_form& form) {
    menu_row* rows = menu_rows(menu_id);
    for (menu_row* r = rows; r != nullptr && r->code != menu_table_end; ++r) {
        if (r->code == code) {
            r->form = &form;
            return;
        }
    }
    show_message(msg_text, 0, "SF_DefProg=%d SF_DefRun=%d", 95, 94);
    int i = 0;
    for (menu_row* r = rows; r != nullptr && r->code != menu_table_end; ++r, ++i) {
        show_message(msg_text, 0, "7[%d]=%d", i, r->code);
    }
    show_message(msg_fatal, 5, menu_id, code);
}

std::optional<range_spec> parse_range(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    range_spec r;
    if (i < text.size() && (text[i] == '>' || text[i] == '<')) {
        r.kind = text[i] == '>' ? range_spec::greater : range_spec::less;
        std::size_t p = i + 1;
        if (!read_int16(text, p, r.low)) return std::nullopt;
        return r;
    }
    std::size_t p = i;
    if (!read_int16(text, p, r.low)) return std::nullopt;
    r.kind = range_spec::exact;
    // " - m" after the first number makes a range.
    std::size_t q = p;
    while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
    // A sign is read only in front of digits, so a "-" met here is the separator. In "  -4 - -1"
    // the first read takes -4, this skips the middle "-", and the second read takes blank, sign
    // and digit as -1.
    if (q < text.size() && text[q] == '-') {
        ++q;
        std::size_t after = q;
        if (read_int16(text, after, r.high)) {
            r.kind = range_spec::range;
        } else {
            // A second number out of range is as wrong as a first one.
            std::size_t d = q;
            // Looks past blanks and signs for a digit, which tells a number that was too large
            // from no number at all. In "1 - 40000" the read fails, the scan stops at "4" and the
            // whole text is refused.
            while (d < text.size() &&
                   (text[d] == ' ' || text[d] == '\t' || text[d] == '-' || text[d] == '+'))
                ++d;
            if (d < text.size() && text[d] >= '0' && text[d] <= '9') return std::nullopt;
        }
    }
    return r;
}

bool range_check(kit_form&, kit_field& field) {
    // A field without a buffer counts as blank and passes.
    std::string_view text =
        field.text != nullptr ? std::string_view(*field.text) : std::string_view();
    bool blank = text.find_first_not_of(' ') == std::string_view::npos;
    if (!blank && !parse_range(text)) {
        show_message(msg_plain, 0, generic_message(gm_incorrect_range));
        return false;
    }
    set_status("");
    return true;
}
