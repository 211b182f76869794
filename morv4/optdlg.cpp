// morv4/optdlg.cpp: the option dialogs, which set how each tool runs.
//
// Each dialog is a list of fields bound to option records, in field-number
// order: radio buttons (consecutive ones listed together are one group),
// checkboxes, texts, Range texts, and last the OK and Cancel buttons. Each
// time a dialog opens its fields show the records' values; leaving it
// through OK records whether a field was changed.
#include "dialogs.h"

#include <initializer_list>
#include <string>

#include "checkbox.h"
#include "fitlist.h"
#include "menuerr.h"
#include "kitform.h"
#include "menucmd.h"
#include "msgtab.h"
#include "optfile.h"
#include "picklist.h"
#include "radio.h"

namespace {

// Turns short lists of field specs into option dialogs whose fields edit the option records in
// place, and inserts each form under a menu number and a code. Most builders hand their list to
// option_dialog, which numbers the fields from 1, sets the entry and exit hooks and returns the
// next free number. Select Options is put together by hand, since its first fields need selection
// lists and its hooks do more. Records are found by key, so a dialog's field order need not follow
// the option table's. On exit the hooks mark the design options unsaved if an accepted form was
// changed.
enum class spec_kind { radio, new_group, checkbox, text, range, ok, cancel };

// Buttons leave `key` null, and add_fields never looks up a record for them. Only the two radio
// kinds use `letter`.
struct field_spec {
    spec_kind kind;
    const char* key = nullptr;  ///< the option record
    char letter = 0;            ///< a radio button's letter
};

// A radio button that starts a group, and one that joins the last group.
field_spec group(const char* key, char letter) { return {spec_kind::new_group, key, letter}; }
field_spec radio(const char* key, char letter) { return {spec_kind::radio, key, letter}; }
field_spec check(const char* key) { return {spec_kind::checkbox, key}; }
field_spec text(const char* key) { return {spec_kind::text, key}; }
field_spec range(const char* key) { return {spec_kind::range, key}; }
constexpr field_spec ok{spec_kind::ok};
constexpr field_spec cancel{spec_kind::cancel};

// Records can change between two openings, for instance when read_design_options loads another
// design's file, so the form is drawn anew on entry.
void redraw_entry(kit_form& form) { kit_form_draw(form); }

// Any result but acceptance returns at once and leaves both changed_word and the unsaved mark as
// they were.
void record_changes(kit_form& form) {
    if (form.result != kit_form_accepted) return;
    form.changed_word = form.changed ? 1 : 0;
    // The mark is only ever raised here. An accepted form without changes must not clear it,
    // because an earlier dialog's changes may still be waiting to be written.
    if (form.changed) design_options_changed();
}

// Adds the fields from number `first` on; returns the next number.
int add_fields(kit_form& form, mfile& file, int height, int width, int first,
               std::initializer_list<field_spec> specs) {
    // `n` advances once per spec, buttons included, so a field's number is `first` plus its place
    // in the list: seven specs from 1 take 1 to 7, and 8 is returned.
    int n = first;
    // Lives for one call only, so a radio group cannot carry on from one add_fields call into the
    // next.
    radio_group* current = nullptr;
    for (const field_spec& s : specs) {
        switch (s.kind) {
        // Falls through so that the button that opens the group is also added to it.
        case spec_kind::new_group: current = &new_radio_group(); [[fallthrough]];
        case spec_kind::radio:
            // Covers a list whose first radio button was not written with group(); without this
            // the null pointer would be dereferenced below.
            if (current == nullptr) current = &new_radio_group();
            add_radio(n, *current, option(s.key).byte, s.letter, form, file, height, width);
            break;
        // Leaves `current` alone, so a plain radio() after a checkbox would still join the group
        // before it. That is why FOpAr, which follows FStop, has to be a group().
        case spec_kind::checkbox:
            add_checkbox(n, option(s.key).byte, form, file, height, width);
            break;
        case spec_kind::text: {
            // The record's own size limits the field, the same limit that cuts a text read from
            // the option file.
            option_record& r = option(s.key);
            add_string(n, r.text, r.size, form, file, height, width);
            break;
        }
        case spec_kind::range: {
            option_record& r = option(s.key);
            add_range(n, r.text, r.size, form, file, height, width);
            break;
        }
        case spec_kind::ok: add_button(n, close_form_accepted, form, file, height, width); break;
        case spec_kind::cancel:
            add_button(n, close_form_cancelled, form, file, height, width);
            break;
        }
        ++n;
    }
    return n;
}

// The returned number lets a caller add further fields, though the form is already inserted by
// then.
int option_dialog(kit_form& form, mfile& file, int height, int width, int menu_id, int code,
                  std::initializer_list<field_spec> specs) {
    int next = add_fields(form, file, height, width, 1, specs);
    form.on_entry = redraw_entry;
    form.on_exit = record_changes;
    insert_form(menu_id, code, form);
    return next;
}

// Select Options' entry and exit: the options' redraw and record, and the
// five selections kept and put back.
void select_entry(kit_form& form) {
    // Has to run on entry, before the user can alter a selection, so that select_exit has a state
    // to go back to.
    picklist_snapshot();
    redraw_entry(form);
}

void select_exit(kit_form& form) {
    // Called on both ways out, with the flag telling it whether the form was accepted, whereas
    // record_changes does nothing after a cancel.
    picklist_restore(form.result == kit_form_accepted);
    record_changes(form);
}

// The room for a typed choice. Choice records carry a size of 0 in the option table, so the length
// cannot come from there as it does for SEras.
constexpr std::size_t criteria_size = 15;

}  // namespace

int compile_options_form(kit_form& form, mfile& file, int height, int width) {
    return option_dialog(form, file, height, width, 3, 33,
                         {group("CLnon", 'n'), radio("CLStn", 's'), radio("CLExp", 'e'),
                          check("CRtan"), text("CArgs"), ok, cancel});
}

// Letters run on from a to o across the five groups, so none repeats within the form.
int simulate_options_form(kit_form& form, mfile& file, int height, int width) {
    int next = option_dialog(form, file, height, width, 3, 36,
                             {group("SmNTr", 'a'),
                              radio("SmPin", 'b'),
                              radio("SmWav", 'c'),
                              radio("SmAsc", 'd'),
                              radio("SmTbl", 'e'),
                              radio("SmMro", 'f'),
                              group("SmPw0", 'g'),
                              radio("SmPw1", 'h'),
                              group("SmX0_", 'i'),
                              radio("SmX1_", 'j'),
                              group("SmZ0_", 'k'),
                              radio("SmZ1_", 'l'),
                              group("SmBrf", 'm'),
                              radio("SmDtd", 'n'),
                              radio("SmClk", 'o'),
                              check("SmTMV"),
                              text("SmWat"),
                              text("Sm1st"),
                              text("SmLst"),
                              ok,
                              cancel});
    // The one form serves the Optimize, ChipSage and PinFold menus too.
    insert_form(4, 42, form);
    insert_form(5, 49, form);
    insert_form(6, 54, form);
    return next;
}

// A letter belongs to its key and not to its position: ODflt comes first yet has 'h', and 'd' is
// not used.
int optimize_options_form(kit_form& form, mfile& file, int height, int width) {
    return option_dialog(form, file, height, width, 4, 40,
                         {group("ODflt", 'h'), radio("OByCh", 'a'), radio("OByFx", 'b'),
                          radio("OGrCh", 'c'), radio("OGrFx", 'e'), radio("OptDT", 'f'),
                          radio("ONone", 'g'), check("OExct"), ok, cancel});
}

int select_options_form(kit_form& form, mfile& file, int height, int width) {
    // The device-selection menu serves only while the lists are made.
    mfile_ptr menu = selection_menu_load();
    // `choice` decides both where the text is kept (the choice's typed text or the option record)
    // and whether a key is passed on when the list is attached.
    static const struct {
        const char* key;  ///< a choice key, or the option of a text
        bool choice;
        const char* section;
    } criteria[] = {{"SMnfc", true, "*MANUFACTURER"}, {"SDvic", true, "*DEVICE"},
                    {"SSpc_", true, "*SPC"},          {"STchn", true, "*TECHNOLOGY"},
                    {"SPckg", true, "*PACKAGE"},      {"Sprld", false, "*JAMLOAD"},
                    {"SEras", false, "*ERASEABLE"}};
    int n = 1;
    for (const auto& c : criteria) {
        kit_field& f =
            c.choice
                ? add_string(n, choice_typed_text(c.key), criteria_size, form, file, height, width)
                : add_string(n, option(c.key).text, option(c.key).size, form, file, height, width);
        ++n;
        f.status = generic_message(gm_list_and_clear);
        // Borrows the menu, so this loop must finish before the reset below. The two plain texts
        // pass a null key and are told apart by section alone.
        picklist_attach_criterion(f, c.choice ? c.key : nullptr, c.section, menu.get());
    }
    menu.reset();
    // The seven criteria took 1 to 7, so `n` is 8 here; the ranges get 8 to 16, the texts 17 to
    // 19, OK 20 and Cancel 21.
    int next =
        add_fields(form, file, height, width, n,
                   {range("SPins"), range("SSped"), range("SStup"), range("SHold"), range("SPric"),
                    range("SUtlz"), range("SPowr"), range("SUsf1"), range("SUsf2"), text("SRprt"),
                    text("SSort"), text("SDbas"), ok, cancel});
    // Set directly because option_dialog would install the plain hooks, and the selections would
    // then be neither kept nor put back.
    form.on_entry = select_entry;
    form.on_exit = select_exit;
    insert_form(5, 44, form);
    return next;
}

int fit_options_form(kit_form& form, mfile& file, int height, int width) {
    int next = option_dialog(
        form, file, height, width, 5, 47,
        {text("FDevc"), text("FList"), group("FAtmt", 'a'), radio("FIgnr", 'b'),
         radio("FKeep", 'c'), check("FStop"), group("FOpAr", 'd'), radio("FOpSp", 'e'),
         radio("FOpNn", 'g'), check("FOpQk"), check("FEqn_"), check("FLoop"), text("FDlMx"),
         text("FArMx"), text("FTmFl"), text("FStra"), ok, cancel});
    // Relies on FDevc being first in the list above. A spec put before it would give the selector
    // list to the wrong field.
    kit_field& device = *form.fields[0];
    device.status = generic_message(gm_selector_list);
    picklist_attach_selector(device);
    return next;
}

// FDevc is the same record the fit dialog edits, so a device entered in either shows in the other.
// As there, it must stay first, because fields[0] is taken as the device below.
int burnmap_options_form(kit_form& form, mfile& file, int height, int width) {
    int next = option_dialog(form, file, height, width, 6, 53,
                             {text("FDevc"),
                              group("MNoCh", 'a'),
                              radio("MFlCh", 'b'),
                              radio("MDmCh", 'c'),
                              group("MBrDc", 'd'),
                              radio("MFlDc", 'e'),
                              check("Mplcc"),
                              check("MTurb"),
                              check("MMisr"),
                              check("MBlow"),
                              check("MLock"),
                              group("MXvl0", 'f'),
                              radio("MXvl1", 'g'),
                              group("MDflt", 'h'),
                              radio("MBref", 'i'),
                              radio("MFmHx", 'j'),
                              radio("MFmFl", 'k'),
                              radio("MFm82", 'l'),
                              radio("MFm83", 'm'),
                              radio("MFm87", 'n'),
                              radio("MFm88", 'o'),
                              radio("MFPOF", 'p'),
                              text("MUESg"),
                              text("MDirJ"),
                              ok,
                              cancel});
    kit_field& device = *form.fields[0];
    device.status = generic_message(gm_fitter_list);
    picklist_attach_fitter(device);
    fitter_list_register_field(&device);
    return next;
}

// Four independent pairs on Gr keys of their own, so choices made here do not alter the similar Sm
// settings of the simulate dialog.
int fault_options_form(kit_form& form, mfile& file, int height, int width) {
    return option_dialog(form, file, height, width, 6, 56,
                         {group("GrBrf", 'a'), radio("GrLon", 'b'), group("GrPw0", 'c'),
                          radio("GrPw1", 'd'), group("GrX0_", 'e'), radio("GrX1_", 'f'),
                          group("GrZ0_", 'g'), radio("GrZ1_", 'h'), ok, cancel});
}

// All seven buttons form one group, so choosing one format releases the others.
int xlate_options_form(kit_form& form, mfile& file, int height, int width) {
    return option_dialog(
        form, file, height, width, 7, 63,
        {group("XlXPd", 'a'), radio("XlAcP", 'b'), radio("XlPls", 'c'), radio("XlSnp", 'd'),
         radio("XlPds", 'e'), radio("XlPla", 'f'), radio("XlMEq", 'g'), ok, cancel});
}
