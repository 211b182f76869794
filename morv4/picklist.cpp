// morv4/picklist.cpp: the device pick lists of the dialogs and the
// device-selection menu.
#include "picklist.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "dmcparse.h"
#include "fitlist.h"
#include "invoke.h"
#include "kitform.h"
#include "kitglue.h"
#include "kitlist.h"
#include "menuerr.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "pathfile.h"
#include "platform.h"
#include "update.h"

namespace {

// The device-selection menu's capacity, and the width of list rows.
constexpr std::size_t menu_rows = 500;
constexpr std::size_t menu_width = 50;

// One criteria field's list: its rows (each with its mark), and for a
// choice key the text the field shows or the user typed.
struct criterion {
    // Owns the rows that list.file points to, so replacing rows means setting list.file again.
    mfile_ptr rows;
    kit_choice_list list;
    std::string typed;
};

// Attached fields point at the lists in here, and the callbacks of the criteria lists keep the
// address of their criterion, so neither may move while a dialog is open.
struct picklist_state {
    std::array<criterion, std::size(choice_keys)> choices;
    // Held by pointer, because a growing vector would otherwise move criteria that fields already
    // point to.
    std::vector<std::unique_ptr<criterion>> singles;  ///< jam load, erasable
    kit_choice_list fitter, selector;
    mfile_ptr selector_rows;
    // Row numbers as choice_stored_text writes them, in the order of choice_keys.
    std::array<std::string, std::size(choice_keys)> snapshot;
};

picklist_state& state() {
    static picklist_state s;
    return s;
}

// The position in choice_keys is also the position in choices and snapshot, so the three must keep
// one order.
int choice_index(std::string_view key) {
    for (std::size_t i = 0; i < std::size(choice_keys); ++i) {
        if (key == choice_keys[i]) return static_cast<int>(i);
    }
    return -1;
}

criterion& choice(std::string_view key) {
    int i = choice_index(key);
    // Callers must pass one of choice_keys; another key is an error in the program and not in the
    // user's input.
    if (i < 0) consistency_report("picklist", __LINE__);
    return state().choices[static_cast<std::size_t>(i)];
}

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "  P22V10 AMD" gives "P22V10"; a text of blanks and tabs gives an empty string.
std::string first_word(std::string_view text) {
    std::size_t a = text.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    std::size_t b = text.find_first_of(" \t", a);
    return std::string(text.substr(a, b == std::string_view::npos ? b : b - a));
}

// The entry of a row of a list of marks: the row behind its mark.
std::string_view entry(const char* row) {
    std::string_view r(row);
    // substr(1) on an empty row would throw. The view points into the row itself and lasts only as
    // long as the row does.
    return r.empty() ? r : r.substr(1);
}

// Writes a text into a field's buffer; true when it changed.
bool put_text(kit_field& field, std::string text) {
    if (field.text == nullptr) return false;
    // Cut before comparing: the field holds the cut form, so taking the same long text again does
    // not count as a change.
    text = cut_with_dots(std::move(text), field.text_size);
    if (*field.text == text) return false;
    *field.text = std::move(text);
    return true;
}

// A copy of one section of the device-selection menu; an empty list for a
// missing menu, and a box for a missing section.
mfile_ptr section_rows(const char* section, mfile* menu) {
    // Stays empty when there is no menu, so the field still gets a list. Null means that the rows
    // could not be created, which the users of criterion::rows check for.
    mfile_ptr rows = mfile_create(menu_rows, menu_width);
    if (rows == nullptr || menu == nullptr) return rows;
    if (!mf_kwdset(*menu, section)) {
        show_message(msg_text, 0,
                     "Error finding section \"%s\" in morvsel.mnu\nPlease make sure this file is "
                     "up to date by \nrunning chiplist.",
                     section);
        return rows;
    }
    // After mf_kwdset the rows of the menu, counted from 0, are those of the chosen section. That
    // position belongs to the menu, so every attach sets its own section first.
    for (std::size_t i = 0; i < mfile_rows(*menu); ++i) {
        // A refused row ends the copy, and the rows taken so far stay usable.
        if (!mfile_insert_row(*rows, mfile_rows(*rows), mfile_row(*menu, i))) break;
    }
    return rows;
}

bool fitter_list_ready() {
    mfile* list = fitter_list();
    if (list == nullptr || mfile_rows(*list) == 0) {
        show_message(msg_plain, 0, generic_message(gm_no_choice_list));
        return false;
    }
    // The fitter's list is only borrowed, so it is fetched anew each time the list is prepared.
    state().fitter.file = list;
    return true;
}

// The selector's list: brought up to date, then read from the "Device
// List File".
bool selector_list_ready() {
    picklist_state& s = state();
    // The pointer goes before the rows it points to, so each early return below leaves a list
    // without a file and not one pointing at freed rows.
    s.selector.file = nullptr;
    s.selector_rows.reset();
    (void)run_target_if_needed(target_selector);
    // The result of the update run is ignored. What decides is whether the named file can be read
    // now, be it fresh or from an earlier run.
    std::string name = option_value("FList");
    if (name.empty()) {
        show_message(msg_plain, 0, generic_message(gm_no_list_file));
        return false;
    }
    if (!file_read_problem(name).empty()) {
        show_message(msg_plain, 0, generic_message(gm_no_choice_list));
        return false;
    }
    s.selector_rows = load_memory_file(name);
    if (s.selector_rows == nullptr) return false;  // message 45 was shown
    s.selector.file = s.selector_rows.get();
    return true;
}

}  // namespace

strlist choice_selected_words(const mfile& list) {
    strlist words;
    for (std::size_t i = 0; i < mfile_rows(list); ++i) {
        if (kit_list_row_marked(list, i)) words.push_back(first_word(entry(mfile_row(list, i))));
    }
    return words;
}

// One marked row shows as "P22V10", several as the first with dots: P22V10 and G22V10 give
// "P22V10...".
std::string choice_display_text(const mfile& list) {
    strlist words = choice_selected_words(list);
    if (words.empty()) return {};
    return words.size() == 1 ? words[0] : words[0] + "...";
}

// Marks on rows 1 and 2 give " 1 2", and no marks give an empty text. choice_mark_stored reads
// this form back.
std::string choice_stored_text(const mfile& list) {
    std::string out;
    for (std::size_t i = 0; i < mfile_rows(list); ++i) {
        if (kit_list_row_marked(list, i)) out += " " + std::to_string(i);
    }
    return out;
}

void choice_mark_stored(mfile& list, std::string_view stored) {
    // The stored text replaces the marks instead of adding to them, so an empty text clears the
    // list.
    kit_list_clear_marks(list);
    const char* p = stored.data();
    const char* end = p + stored.size();
    while (p < end) {
        // A minus sign is passed on to the number reader, so "-2" is read whole and dropped below
        // instead of marking row 2. In a list of three rows, "1 7 -2" marks row 1 alone.
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-') {
            ++p;
            continue;
        }
        // A number too large for long leaves n at -1 while the reader still moves past its digits,
        // so it is dropped like a negative one.
        long n = -1;
        auto r = std::from_chars(p, end, n);
        // A lone minus sign yields no number. Without the step forward the loop would stay on it
        // forever.
        if (r.ptr == p) {
            ++p;
            continue;
        }
        p = r.ptr;
        // A row number from a file: one beyond the list names no row.
        if (n >= 0 && static_cast<unsigned long>(n) < mfile_rows(list))
            (void)kit_list_set_mark(list, static_cast<std::size_t>(n), true);
    }
}

std::string cut_with_dots(std::string text, std::size_t size) {
    if (text.size() <= size) return text;
    // With three characters or fewer the dots would leave no room for text, so the cut is plain.
    // At size 8, "ABCDEFGHIJ" becomes "ABCDE...".
    if (size <= 3) return text.substr(0, size);
    return text.substr(0, size - 3) + "...";
}

// Gives the stored text itself, so a caller can write to it. It needs no attached rows and
// outlasts picklist_release.
std::string& choice_typed_text(std::string_view key) { return choice(key).typed; }

strlist choice_selection(std::string_view key) {
    const criterion& c = choice(key);
    return c.rows != nullptr ? choice_selected_words(*c.rows) : strlist{};
}

std::string choice_stored_selection(std::string_view key) {
    const criterion& c = choice(key);
    // Without an attached list the answer is empty, the same as for a list without marks.
    return c.rows != nullptr ? choice_stored_text(*c.rows) : std::string();
}

void choice_apply_stored_selection(std::string_view key, std::string_view stored) {
    criterion& c = choice(key);
    // With no rows attached the stored selection is dropped, so the lists have to be attached
    // before the option file is read.
    if (c.rows == nullptr) return;
    choice_mark_stored(*c.rows, stored);
    c.typed = choice_display_text(*c.rows);
}

mfile_ptr selection_menu_load() {
    // When the menu is not found, chiplist is run to build it in the folder of chippick.dbd, and
    // the search is repeated. Null means that neither the file nor a way to build it was found,
    // and picklist_attach_criterion accepts that as a missing menu.
    std::optional<std::string> path = find_data_file("morvsel.mnu");
    if (!path) {
        std::optional<std::string> database = find_data_file("chippick.dbd");
        if (!database) return nullptr;
        strlist argv{"chiplist", "-silent", "-o", fname_dir(*database) + "morvsel.mnu"};
        if (run_program(run_quiet, argv) != 0) return nullptr;
        path = find_data_file("morvsel.mnu");
        if (!path) return nullptr;
    }
    return load_memory_file_sized(*path, menu_rows, menu_width);
}

void picklist_attach_criterion(kit_field& field, const char* key, const char* section,
                               mfile* menu) {
    picklist_state& s = state();
    criterion* c = nullptr;
    // A key selects the fixed criterion, whose list allows several marks and is saved with the
    // options. Without a key a new single-choice criterion is added and lives until
    // picklist_release.
    if (key != nullptr) {
        c = &choice(key);
    } else {
        s.singles.push_back(std::make_unique<criterion>());
        c = s.singles.back().get();
    }
    // Attaching again replaces the rows and with them the old marks. The list is reset next and
    // then pointed at the new rows.
    c->rows = section_rows(section, menu);
    c->list = kit_choice_list{};
    c->list.file = c->rows.get();
    c->list.multi = key != nullptr;
    if (key != nullptr) {
        c->list.prompt = generic_message(gm_list_prompt_marks);
        // The row handed in is ignored: the field shows a summary of all marks, which are read
        // from the rows when the list is left.
        c->list.take = [c](kit_form&, kit_field& f, const char*) {
            return c->rows != nullptr && put_text(f, choice_display_text(*c->rows));
        };
    } else {
        // A single-choice list has no marks to sum up, so the chosen row itself supplies the text.
        // No row means no change.
        c->list.take = [](kit_form&, kit_field& f, const char* row) {
            return row != nullptr && put_text(f, first_word(entry(row)));
        };
    }
    field.choices = &c->list;
}

void picklist_attach_selector(kit_field& field) {
    kit_choice_list& l = state().selector;
    l = kit_choice_list{};
    l.prepare = selector_list_ready;
    l.take = [](kit_form&, kit_field& f, const char* row) {
        // These rows come from a plain file and have no mark column, so entry() is not applied; it
        // would cut off the first letter.
        return row != nullptr && put_text(f, lower(first_word(row)));
    };
    field.choices = &l;
}

void picklist_attach_fitter(kit_field& field) {
    kit_choice_list& l = state().fitter;
    l = kit_choice_list{};
    l.prepare = fitter_list_ready;
    l.take = [](kit_form&, kit_field& f, const char* row) {
        if (row == nullptr || f.text == nullptr) return false;
        // Accepting a pick and changing the field are separate things: the same device taken again
        // may still copy its file, yet is reported as no change.
        std::string before = *f.text;
        return fitter_pick_take(row, *f.text, f.text_size) && *f.text != before;
    };
    field.choices = &l;
}

// Must be taken when the dialog opens. It stores row numbers, so a restore gives the same entries
// only while the same rows are attached.
void picklist_snapshot() {
    picklist_state& s = state();
    for (std::size_t i = 0; i < std::size(choice_keys); ++i)
        s.snapshot[i] = choice_stored_selection(choice_keys[i]);
}

void picklist_restore(bool accepted) {
    picklist_state& s = state();
    // An accepted dialog keeps its marks. Otherwise the old marks return, and the typed text is
    // rebuilt from them, so words the user typed by hand do not come back.
    if (accepted) return;
    for (std::size_t i = 0; i < std::size(choice_keys); ++i)
        choice_apply_stored_selection(choice_keys[i], s.snapshot[i]);
}

// Fields attached earlier must not use their lists after this, since the single-choice ones are
// destroyed. The typed texts and the snapshot are left as they are.
void picklist_release() {
    picklist_state& s = state();
    for (auto& c : s.choices) {
        c.rows.reset();
        c.list = kit_choice_list{};
    }
    s.singles.clear();
    s.fitter = kit_choice_list{};
    s.selector = kit_choice_list{};
    s.selector_rows.reset();
}

fitter_pick fitter_pick_parse(std::string_view row) {
    fitter_pick p;
    // Kept in its own spelling, because the lower-case form might not be found in the row again.
    std::string device = first_word(row);
    p.device = lower(device);
    // The search starts behind the device, so a # inside its name does not count. "P22V10 ok
    // #cnt1.tt3" gives the device p22v10 and the file cnt1.tt3; a # with nothing after it gives no
    // file.
    std::size_t hash =
        device.empty() ? std::string_view::npos : row.find('#', row.find(device) + device.size());
    if (hash != std::string_view::npos) {
        std::string file = first_word(row.substr(hash + 1));
        if (!file.empty()) p.file = file;
    }
    return p;
}

// False means that nothing was taken. The device text is set last, after the file is in place, so
// a failed copy leaves the field as it was.
bool fitter_pick_take(std::string_view row, std::string& device, std::size_t size) {
    fitter_pick p = fitter_pick_parse(row);
    if (p.device.empty()) return false;
    if (p.file) {
        const std::string& name = *p.file;
        std::string tt3 = current_module().base + ".tt3";
        // Copying a file onto itself is avoided, also when two spellings name one file.
        // platform_same_file is asked only once both files are known to exist.
        bool same =
            name == tt3 || (file_exists(name) && file_exists(tt3) && platform_same_file(name, tt3));
        if (!same) {
            // The name comes from the fitter's log: only a file of the
            // current folder is taken.
            if (platform_name_start(name) > 0 || name == "." || name == "..") {
                show_message(msg_text, 0,
                             "The fitter's log names \"%s\" for %s: only a file of the current "
                             "folder, named without a directory, is taken.",
                             name.c_str(), p.device.c_str());
                return false;
            }
            // Asked before copying, because the copy reports a missing and an unreadable source
            // alike as not_found.
            if (std::string why = file_read_problem(name); !why.empty()) {
                show_message(msg_text, 0, "Couldn't copy file \"%s\" to \"%s\": %s.", name.c_str(),
                             tt3.c_str(), why.c_str());
                return false;
            }
            if (!file_copy_text(name, tt3)) {
                // The source has just been found readable, so a not_found at this point is put
                // down to the destination.
                const char* why =
                    file_copy_last_failure() == copy_failure::no_space    ? "the disk is full"
                    : file_copy_last_failure() == copy_failure::no_memory ? "no memory for the copy"
                                                                          : "it cannot be written";
                show_message(msg_text, 0, "Couldn't copy file \"%s\" to \"%s\": %s.", name.c_str(),
                             tt3.c_str(), why);
                return false;
            }
            show_message(msg_plain, 0, generic_message(gm_copied), name.c_str(), tt3.c_str());
        }
    }
    device = cut_with_dots(p.device, size);
    return true;
}
