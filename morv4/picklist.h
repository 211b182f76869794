// morv4/picklist.h: the device pick lists of the dialogs and the
// device-selection menu.
//
// Three kinds of dialog field offer a list on F2. The Burnmap Options
// device field offers the devices that the fitter's last log marks as
// fitting: a pick names the device and, when the log names the file of the
// fitted design, first makes that file the module's .tt3. The Fit Options
// device field offers the lines of the device selector's output (the
// "Device List File"), brought up to date first. The criteria fields of
// Select Options offer the sections of the device-selection menu
// "morvsel.mnu", which the outside program chiplist makes from the
// selector's database when it is missing. In the five criteria kept with
// the design options (manufacturer, device, SPC, technology, package)
// several entries may be selected: each row begins with its mark (byte
// 175 selected, a blank not), the field shows the first selected entry
// ("..." behind it when there are more), the selector gets the first
// words of the selected rows, and the design options keep the row
// numbers. The jam-load and erasable lists give one entry each.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mfile.h"
#include "strutil.h"

struct kit_field;
struct kit_form;

/// The five criteria kept as selections, in the order of the design
/// option file: SDvic, SMnfc, SSpc_, STchn, SPckg.
inline constexpr const char* choice_keys[] = {"SDvic", "SMnfc", "SSpc_", "STchn", "SPckg"};

// ---- The rows of a list of marks (tests call these on their own files) ----

/// The first word of each selected row's entry, in row order.
[[nodiscard]] strlist choice_selected_words(const mfile& list);
/// What the field shows: empty when nothing is selected, the first word of
/// the one selected entry, or that of the first followed by "...".
[[nodiscard]] std::string choice_display_text(const mfile& list);
/// The numbers of the selected rows, from 0, each after a blank.
[[nodiscard]] std::string choice_stored_text(const mfile& list);
/// Clears every mark, then marks the rows the numbers of `stored` name;
/// numbers beyond the list (or below 0) are passed over.
void choice_mark_stored(mfile& list, std::string_view stored);
/// A text cut to `size` characters, the cut marked with "...".
[[nodiscard]] std::string cut_with_dots(std::string text, std::size_t size);

// ---- The Select Options criteria -------------------------------------------

/// The text typed into (or shown by) the field of a choice key.
[[nodiscard]] std::string& choice_typed_text(std::string_view key);
/// The first words of the rows selected in the key's list (none while the
/// field has no list).
[[nodiscard]] strlist choice_selection(std::string_view key);
/// The key's selection as the design options keep it; empty without list.
[[nodiscard]] std::string choice_stored_selection(std::string_view key);
/// Marks the key's list as a stored selection says and shows it in the
/// field; nothing while the field has no list.
void choice_apply_stored_selection(std::string_view key, std::string_view stored);

/// Finds "morvsel.mnu" along the data search; without it, finds the
/// selector's database "chippick.dbd" and runs chiplist quietly to make the
/// menu in the database's folder, then finds it again. The file is read
/// with at most 500 rows of 50 columns. None when neither is found or
/// chiplist fails.
[[nodiscard]] mfile_ptr selection_menu_load();

/// Gives a Select Options criteria field its list from `section` of the
/// device-selection menu (none: an empty list): a list of marks for a
/// choice key, else a list of one pick whose first word goes into the
/// field. A missing section is said in a box.
void picklist_attach_criterion(kit_field& field, const char* key, const char* section, mfile* menu);
/// The Fit Options device field: the selector's output list.
void picklist_attach_selector(kit_field& field);
/// The Burnmap Options device field: the fitter's list.
void picklist_attach_fitter(kit_field& field);
/// Select Options' entry and exit: keeps the five selections, and puts
/// them back when the dialog is left without accepting.
void picklist_snapshot();
void picklist_restore(bool accepted);
/// Releases the lists (shut-down, tests).
void picklist_release();

/// A row of the fitter list: the device (lower-cased) and, after "#", the
/// file of the fitted design as the log names it.
struct fitter_pick {
    std::string device;
    std::optional<std::string> file;
};
[[nodiscard]] fitter_pick fitter_pick_parse(std::string_view row);
/// Takes a pick from the fitter list into `device`: when the row names a
/// file other than the module's .tt3, that file must be a readable plain
/// file of the current folder (named without a directory) and is copied to
/// the .tt3 first. False, with a box saying why, and `device` unchanged,
/// when it cannot be taken.
bool fitter_pick_take(std::string_view row, std::string& device, std::size_t size);
