// morv4/radio.h: radio-button fields and their groups.
//
// The buttons created after one new_radio_group call form a group: choosing
// one (Space or Enter) clears every button of the group and selects it, so
// exactly the chosen one holds 7. A group is not repaired when it is read:
// values from a file may select two buttons until one is chosen.
#pragma once

#include <string>

#include "kitform.h"

struct mfile;
struct radio_group;

/// One button: its value byte, its letter within the dialog, its group.
struct radio_button {
    unsigned char* value = nullptr;
    char letter = 'a';
    radio_group* group = nullptr;
    kit_field* field = nullptr;
};

/// A new, empty group; the buttons added next join it.
radio_group& new_radio_group();
/// Field `n`: a radio button shown at column + length - 1 of its row.
kit_field& add_radio(int n, radio_group& group, unsigned char& value, char letter, kit_form& form,
                     mfile& file, int height, int width);
/// The key handler of radio fields: navigation keys pass on; Space or
/// Enter on a button, or any other key on a selected one, selects it.
int radio_key(kit_form& form, kit_field& field, int key);
/// Releases every group (with the forms).
void free_radio_groups();
