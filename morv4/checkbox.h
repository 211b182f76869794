// morv4/checkbox.h: checkbox fields.
#pragma once

#include "kitform.h"

struct mfile;

/// Field `n`: a checkbox shown at column + length - 1 of its row, its
/// value byte "X" when set and blank when clear.
kit_field& add_checkbox(int n, unsigned char& value, kit_form& form, mfile& file, int height,
                        int width);
/// The key handler of checkbox fields: navigation keys pass on; Space or
/// Enter turns "X" into a blank and anything else into "X"; other
/// characters change nothing.
int checkbox_key(kit_form& form, kit_field& field, int key);
