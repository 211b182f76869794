// morv4/radio.cpp: radio-button fields and their groups.
#include "radio.h"

#include <memory>
#include <vector>

#include "formread.h"
#include "kitkeys.h"
#include "msgtab.h"
#include "optfile.h"

// Buttons are held by pointer so that their addresses, kept in the fields' user pointers, survive
// growth of the vector.
struct radio_group {
    std::vector<std::unique_ptr<radio_button>> buttons;
};

namespace {

// Groups are held by pointer too: the reference new_radio_group hands out stays valid when later
// groups are added.
std::vector<std::unique_ptr<radio_group>>& groups() {
    static std::vector<std::unique_ptr<radio_group>> g;
    return g;
}

// Keys the form and the kit move on: everything but characters and Enter.
bool is_navigation(int key) { return key != key_enter && (key < 32 || key > 255); }

}  // namespace

radio_group& new_radio_group() {
    groups().push_back(std::make_unique<radio_group>());
    return *groups().back();
}

// The field and its button both keep the address of `value`, so that byte must outlive them. The
// group owns the button; the field only borrows it through `user`.
kit_field& add_radio(int n, radio_group& group, unsigned char& value, char letter, kit_form& form,
                     mfile& file, int, int width) {
    kit_field& f = add_field(kit_field_kind::radio, n, form, file, width);
    f.byte = &value;
    f.status = generic_message(gm_select_item);
    f.key = radio_key;
    auto b = std::make_unique<radio_button>();
    b->value = &value;
    b->letter = letter;
    b->group = &group;
    b->field = &f;
    f.user = b.get();
    group.buttons.push_back(std::move(b));
    return f;
}

int radio_key(kit_form& form, kit_field& field, int key) {
    if (is_navigation(key)) return kit_key_pass;
    auto* button = static_cast<radio_button*>(field.user);
    if (button == nullptr) return kit_key_pass;
    bool selected = *button->value == option_selected;
    // Other characters on an unselected button are swallowed without changing anything.
    if (!selected && key != key_space && key != key_enter) return kit_key_handled;
    for (auto& other : button->group->buttons) {
        // Any value but clear is reset, not just the selected one. If a file gave two buttons 7,
        // Space on the second clears the first and leaves the second as it is; only the first is
        // reported as changed.
        if (*other->value != option_clear && other.get() != button) {
            *other->value = option_clear;
            kit_field_changed(form, *other->field);
        }
    }
    if (!selected) {
        *button->value = option_selected;
        kit_field_changed(form, field);
    }
    kit_form_draw(form);
    return kit_key_handled;
}

// Destroys the buttons that the fields' user pointers refer to, so radio_key must not be called
// for those fields afterwards.
void free_radio_groups() { groups().clear(); }
