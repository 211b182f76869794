// morv4/checkbox.cpp: checkbox fields.
#include "checkbox.h"

#include "formread.h"
#include "kitkeys.h"
#include "msgtab.h"
#include "optfile.h"

kit_field& add_checkbox(int n, unsigned char& value, kit_form& form, mfile& file, int, int width) {
    kit_field& f = add_field(kit_field_kind::checkbox, n, form, file, width);
    // The field points at the caller's byte, so a toggle writes straight into it and the byte must
    // outlive the field.
    f.byte = &value;
    f.status = generic_message(gm_toggle_checkbox);
    f.key = checkbox_key;
    return f;
}

int checkbox_key(kit_form& form, kit_field& field, int key) {
    if (key != key_enter && (key < 32 || key > 255)) return kit_key_pass;
    if (field.byte == nullptr) return kit_key_pass;
    if (key == key_space || key == key_enter) {
        *field.byte = *field.byte == option_set ? option_clear : option_set;
        kit_field_changed(form, field);
        kit_field_draw(form, field);
    }
    // Other codes from 32 to 255, such as 'x', end here as handled without a change, so they are
    // not passed on.
    return kit_key_handled;
}
