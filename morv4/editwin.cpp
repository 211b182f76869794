// morv4/editwin.cpp: the editor window and the design file.
#include "editwin.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dmcparse.h"
#include "globals.h"
#include "help.h"
#include "keyque.h"
#include "kit.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "lineedit.h"
#include "menuerr.h"
#include "menuread.h"
#include "mfile.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "pathfile.h"
#include "platform.h"
#include "strutil.h"
#include "update.h"

namespace {

// Rows a design file is first read into; a larger file doubles them.
constexpr std::size_t first_rows = 1024;
constexpr std::size_t row_width = 151;
// The two windows at the right of the status line.
constexpr int position_width = 9;
constexpr int insert_width = 8;
constexpr char vertical_line = '\xb3';

struct editor_state {
    kit_window_ptr window, position, insert;
    mfile_ptr text;
    std::string name;
    std::optional<kit_textview> view;
    kit_key_table keys;
    line_editor ed;
    timespec file_time{};  ///< the file's when it was last loaded or saved
    bool rescue_tried = false;
    bool rescued = false;
    std::array<char, 4352> rescue_name{};  ///< made without taking memory
};

editor_state& state() {
    static editor_state s;
    return s;
}

// The design file's modification time; false when it is missing.
bool design_file_time(const std::string& name, timespec& t) {
    struct stat st {};
    if (::stat(platform_native_path(name).c_str(), &st) != 0) return false;
    t = st.st_mtim;
    return true;
}

bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool read_only_on() { return item_checked(option("ERdOn").item) != 0; }

// The text from its top, the window titled with the file's name.
void show_text(editor_state& s, mfile_ptr text) {
    s.view.reset();
    s.text = std::move(text);
    s.ed.text = s.text.get();
    s.ed.line = s.ed.column = 0;
    if (s.window == nullptr) return;
    kit_window_title(*s.window, " " + s.name + " ");
    if (s.text != nullptr) s.view.emplace(*s.window, *s.text);
}

mfile_ptr empty_text() {
    mfile_ptr f = mfile_create(first_rows, row_width);
    if (f != nullptr) (void)mfile_insert_row(*f, 0, "");
    return f;
}

// Reads a file whole (no line is cut, and more lines take more rows); the
// kit error that stopped it otherwise.
mfile_ptr read_text(const std::string& name, int& error) {
    for (std::size_t rows = first_rows;; rows *= 2) {
        mfile_ptr f = mfile_create(rows, row_width);
        if (f == nullptr) {
            error = kit_err_memory;
            return nullptr;
        }
        error = mfile_read_file(*f, name);
        if (error == kit_ok) {
            if (mfile_rows(*f) == 0) (void)mfile_insert_row(*f, 0, "");
            return f;
        }
        if (error != kit_err_rows) return nullptr;
    }
}

// The status line's result (none when it holds none), and putting it back
// after what a step of the editor showed meanwhile.
std::optional<std::string> status_result() {
    if (const std::string* last = last_status_text()) return *last;
    return std::nullopt;
}
void put_back_status(const std::optional<std::string>& result) {
    set_status(result.value_or(std::string()));
    if (!result) release_last_status();
}

void say_unreadable(const std::string& name, const std::string& why) {
    const char* format = error_message(11);
    std::string text = std::string(format != nullptr ? format : "Error reading \"%s\"") + ": %s.";
    show_message(msg_text, 0, text.c_str(), name.c_str(), why.c_str());
}

// A file's text for the editor, or none after the box that says why: a
// missing file (55), its missing folder (65), a file that cannot be read
// (error 11, with the reason), memory (45). Message 52 is on the status
// line while the file is read.
mfile_ptr read_design(const std::string& name) {
    if (!file_exists(name)) {
        if (!directory_exists(name)) {
            show_message(msg_text, 0, generic_message(gm_no_directory), fname_dir(name).c_str());
        } else {
            show_message(msg_text, 0, generic_message(gm_cannot_find_file), name.c_str());
        }
        return nullptr;
    }
    if (std::string why = file_read_problem(name); !why.empty()) {
        say_unreadable(name, why);
        return nullptr;
    }
    std::optional<std::string> before = status_result();
    bool shown = state().window != nullptr && kit_window_shown(*state().window);
    if (shown) show_message(msg_plain, 0, generic_message(gm_loading_file), name.c_str());
    int error = kit_ok;
    mfile_ptr text = read_text(name, error);
    if (shown) put_back_status(before);
    if (text != nullptr) return text;
    if (error == kit_err_memory) {
        show_message(msg_text, 0, generic_message(gm_no_memory_for_file), name.c_str());
    } else {
        say_unreadable(name, "the read failed");
    }
    return nullptr;
}

// The backup <base>.sav in the current directory; a design that does not
// exist yet has nothing to back up.
void make_backup(const std::string& name) {
    if (!file_exists(name)) return;
    file_name_parts p;
    file_name_parts_set(p, name);
    if (!file_copy_text(name, p.base + ".sav") &&
        file_copy_last_failure() != copy_failure::not_found) {
        show_message(msg_text, 0, generic_message(gm_backup_failed));
    }
}

// The design's names follow the editor's file (a name the command line
// gave without ".mrv" stays as given). The fitter's list that a new design
// rebuilds says nothing here: a missing list is said when one is asked for.
void switch_design(const std::string& name) {
    std::optional<std::string> before = status_result();
    design_set(0, name.c_str());
    put_back_status(before);
}
void follow_design(const std::string& name) {
    if (design_default_extension(design_source().path) != name) switch_design(name);
}

enum class load_kind {
    start,   ///< the first design: a missing file is a new design
    open,    ///< another design: its names and options
    reload,  ///< the same file again: the design and its options stay
};

// Takes a text read from `name` as the editor's.
void take_text(editor_state& s, const std::string& name, mfile_ptr text, load_kind kind) {
    make_backup(name);
    s.name = name;
    if (kind == load_kind::open) follow_design(name);
    if (kind != load_kind::reload) read_design_options();
    s.ed.modified = false;
    s.rescue_tried = s.rescued = false;
    s.file_time = {};
    (void)design_file_time(name, s.file_time);
    show_text(s, std::move(text));
}

// The first design: a missing file is a new design; one in a folder that
// does not exist, or one that cannot be read, gives way to the default
// design, so nothing is written over it.
void load_first(editor_state& s, const std::string& name) {
    std::string why = file_read_problem(name);
    bool no_folder = !file_exists(name) && !directory_exists(name);
    if (!why.empty() && !file_exists(name) && !no_folder) {
        if (name != default_design_name) {
            show_message(msg_plain, 0, "New design: \"%s\" does not exist yet.", name.c_str());
        }
        take_text(s, name, empty_text(), load_kind::start);
        return;
    }
    if (mfile_ptr text = why.empty() ? read_design(name) : nullptr) {
        take_text(s, name, std::move(text), load_kind::start);
        return;
    }
    if (no_folder)
        show_message(msg_text, 0, generic_message(gm_no_directory), fname_dir(name).c_str());
    else if (!why.empty()) say_unreadable(name, why);
    if (name == default_design_name) {
        // Not even the default design can be read: an empty text under a
        // name that the save refuses to write over when it may not.
        take_text(s, name, empty_text(), load_kind::start);
        return;
    }
    design_set(1, default_design_name);
    load_first(s, default_design_name);
}

// ---- The window's keys -----------------------------------------------------

void take_cursor(editor_state& s, const kit_textview& view) {
    s.ed.line = view.line;
    s.ed.column = view.column;
    s.ed.read_only = read_only_on();
    s.ed.tab_width = mfile_default_tab_width;
}

void give_cursor(const editor_state& s, kit_textview& view) {
    view.line = s.ed.line;
    view.column = s.ed.column;
}

void say(int message) {
    if (message >= 0) show_message(msg_plain, 0, generic_message(message));
}

// A line command on the window's cursor.
template <class command>
int on_cursor(kit_screen& screen, command run) {
    auto& view = static_cast<kit_textview&>(screen);
    editor_state& s = state();
    take_cursor(s, view);
    edit_result r = run(s.ed);
    give_cursor(s, view);
    say(r.message);
    return kit_key_handled;
}

int toggle_insert(kit_screen&) {
    state().ed.insert_mode = !state().ed.insert_mode;
    show_insert_mode();
    return kit_key_handled;
}

int last_line(kit_screen& screen) {
    auto& view = static_cast<kit_textview&>(screen);
    editor_state& s = state();
    take_cursor(s, view);
    edit_last_line(s.ed);
    give_cursor(s, view);
    // The last line at the window's bottom.
    view.top = std::max(0L, edit_line_count(s.ed) - kit_window_rows(*view.window));
    return kit_key_handled;
}

int find_next(kit_screen& screen) {
    return on_cursor(screen, [](line_editor& ed) {
        const std::string& text = dialog_name_buffers().search;
        edit_result r = edit_find(ed, text, option("ESrIn").byte == option_set);
        if (r.message == gm_text_not_found) {
            show_message(msg_plain, 0, generic_message(gm_text_not_found), text.c_str());
            r.message = -1;
        }
        return r;
    });
}

int word_help(kit_screen& screen) {
    help_on_word(static_cast<kit_textview&>(screen));
    return kit_key_handled;
}

int redraw_editor(kit_screen&) {
    draw_header_and_menu_bar();
    editor_refresh();
    if (status_line_empty()) set_status(generic_message(gm_press_f1));
    return kit_key_handled;
}

int leave(kit_screen& screen) {
    kit_screen_leave(screen, 0);
    return kit_key_handled;
}

int nothing(kit_screen&) { return kit_key_handled; }

kit_key_table editor_keys() {
    kit_key_table t;
    for (int c = 32; c < 256; ++c) {
        if (c == 127) continue;
        t[c] = [c](kit_screen& s) {
            return on_cursor(s, [c](line_editor& ed) { return edit_character(ed, c); });
        };
    }
    auto bind = [&t](int key, edit_result (*command)(line_editor&)) {
        t[key] = [command](kit_screen& s) { return on_cursor(s, command); };
    };
    bind(key_enter, edit_enter);
    bind(key_delete, edit_delete);
    bind(key_backspace, edit_backspace);
    bind(key_tab, edit_tab);
    bind(key_shift_tab, edit_shift_tab);
    bind(key_right, edit_right);
    bind(key_ctrl_d, edit_delete_line);
    bind(key_ctrl_r, edit_replicate_line);
    t[key_end] = [](kit_screen& s) {
        return on_cursor(s, [](line_editor& ed) {
            edit_end(ed);
            return edit_result{};
        });
    };
    t[key_ctrl_end] = last_line;
    t[key_insert] = toggle_insert;
    t[key_ctrl_n] = find_next;
    t[key_ctrl_l] = redraw_editor;
    t[key_f1] = word_help;
    t[key_mouse_middle] = word_help;
    t[key_mouse_right] = leave;
    t[key_ctrl_left] = nothing;
    t[key_ctrl_right] = nothing;
    return t;
}

// A question when unsaved work would go: true to go on.
bool may_drop_unsaved(const char* what) {
    if (!editor_unsaved_work()) return true;
    return yes_no_box(std::string("The design text or its options have changes that are not "
                                  "saved.\n") +
                      what + " anyway, and lose them?");
}

}  // namespace

void editor_build_key_table() { state().keys = editor_keys(); }

void editor_bind_key(int key, kit_key_handler handler) { state().keys[key] = std::move(handler); }

bool editor_modified() { return state().ed.modified; }

bool editor_unsaved_work() { return editor_modified() || design_options_unsaved(); }

void editor_create() {
    editor_state& s = state();
    // From the row below the header and the menu bar to the row above the
    // status line; the position and insert-mode windows at the status
    // line's right.
    int top = menu_bar_bottom();
    s.window = kit_window_open(top, 0, kit_rows() - 1 - top, kit_cols(), kit_border::single,
                               kit_colour::editor, kit_colour::editor);
    kit_window_follow(*s.window, kit_follow_height | kit_follow_width);
    s.position = kit_window_open(kit_rows() - 1, kit_cols() - position_width, 1, position_width,
                                 kit_border::none, kit_colour::status, kit_colour::status);
    s.insert =
        kit_window_open(kit_rows() - 1, kit_cols() - position_width - insert_width, 1, insert_width,
                        kit_border::none, kit_colour::status, kit_colour::status);
    load_first(s, design_default_extension(design_source().path));
    kit_window_show(*s.window);
    kit_window_show(*s.position);
    kit_window_show(*s.insert);
    // Drawn, and on the screen with the first screen (the welcome box
    // stays in sight until then).
    if (s.view) kit_textview_draw(*s.view);
    show_position();
    show_insert_mode();
}

bool editor_open(const std::string& typed) {
    std::string name = design_default_extension(typed);
    if (!may_drop_unsaved("Open another file")) return false;
    mfile_ptr text = read_design(name);
    if (text == nullptr) return false;
    take_text(state(), name, std::move(text), load_kind::open);
    return true;
}

void editor_reload() {
    editor_state& s = state();
    if (mfile_ptr text = read_design(s.name))
        take_text(s, s.name, std::move(text), load_kind::reload);
}

void editor_insert_file(const std::string& typed) {
    editor_state& s = state();
    if (s.text == nullptr) return;
    if (read_only_on()) {
        say(gm_read_only);
        return;
    }
    mfile_ptr file = read_design(design_default_extension(typed));
    if (file == nullptr) return;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < mfile_rows(*file); ++i) lines.emplace_back(mfile_row(*file, i));
    if (!edit_insert_lines(s.ed, lines)) say(gm_low_memory);
    if (s.view) give_cursor(s, *s.view);
}

void editor_new() {
    editor_state& s = state();
    if (!may_drop_unsaved("Start a new text")) return;
    mfile_ptr text = empty_text();
    if (text == nullptr) {
        say(gm_low_memory);
        return;
    }
    s.name = default_design_name;
    follow_design(s.name);
    read_design_options();
    s.ed.modified = false;
    s.rescue_tried = s.rescued = false;
    s.file_time = {};
    (void)design_file_time(s.name, s.file_time);
    show_text(s, std::move(text));
}

bool editor_save() {
    editor_state& s = state();
    if (s.text == nullptr) return false;
    (void)write_design_options();
    int tabs = item_checked(option("DTabs").item) != 0 ? mfile_default_tab_width : 0;
    if (!mfile_write_file(*s.text, s.name, tabs)) {
        show_message(msg_text, 0, generic_message(gm_cannot_write), s.name.c_str());
        return false;
    }
    (void)design_file_time(s.name, s.file_time);
    s.ed.modified = false;
    s.rescue_tried = s.rescued = false;
    show_message(msg_plain, 0, generic_message(gm_saved_as), s.name.c_str());
    return true;
}

bool editor_change_file(const std::string& typed) {
    editor_state& s = state();
    std::string name = design_default_extension(typed);
    if (!directory_exists(name)) {
        show_message(msg_text, 0, generic_message(gm_no_directory), fname_dir(name).c_str());
        return false;
    }
    std::string old_name = s.name, old_design = design_source().path;
    make_backup(name);
    s.name = name;
    follow_design(name);
    if (!editor_save()) {
        s.name = old_name;
        if (design_source().path != old_design) switch_design(old_design);
        return false;
    }
    if (s.window != nullptr) kit_window_title(*s.window, " " + s.name + " ");
    return true;
}

int editor_reload_if_changed() {
    editor_state& s = state();
    timespec now{};
    if (!design_file_time(s.name, now)) return 1;
    if (!newer(now, s.file_time)) return s.ed.modified ? 1 : 0;
    if (s.ed.modified) {
        // Both changed: the user says which to keep.
        std::string question = "The design file \"" + s.name +
                               "\" was changed outside the editor, and the editor's text has "
                               "changes that are not saved.\nKeep the editor's text (it is saved "
                               "over the file), or load the file (the changes are lost)?";
        int choice = question_box(question, {"< Keep the editor's text >", "< Load the file >"});
        if (choice < 0) return -1;
        if (choice == 0) return 1;
    }
    editor_reload();
    // A file that could not be read back leaves the text as it was, and
    // nothing writes it over the file.
    return newer(now, s.file_time) ? -1 : 0;
}

int editor_source_step() {
    // Without an editor text (the editor not made) the file is the source.
    if (state().text == nullptr) return update_current;
    int r = editor_reload_if_changed();
    if (r == 0) return update_current;
    if (r < 0) return target_source;
    return editor_save() ? update_rebuilt : target_source;
}

int editor_save_if_modified() {
    if (!state().ed.modified) return update_current;
    return editor_source_step();
}

bool editor_save_asking() {
    editor_state& s = state();
    if (s.text == nullptr) return false;
    timespec before = s.file_time;
    if (editor_reload_if_changed() < 0) return false;
    // A text loaded from the file just now needs no writing.
    if (!s.ed.modified && newer(s.file_time, before)) return true;
    return editor_save();
}

void editor_delete_line() {
    if (state().view) (void)on_cursor(*state().view, edit_delete_line);
}

void editor_replicate_line() {
    if (state().view) (void)on_cursor(*state().view, edit_replicate_line);
}

void editor_find() {
    editor_state& s = state();
    if (!s.view) return;
    (void)find_next(*s.view);
}

void editor_refresh() {
    editor_state& s = state();
    if (s.view) kit_textview_draw(*s.view);
    show_position();
    show_insert_mode();
    kit_refresh();
}

void editor_run() {
    editor_state& s = state();
    if (!s.view) return;
    kit_key_table previous = kit_swap_key_table(kit_screen_kind::text_view, s.keys);
    show_insert_mode();
    // A result on the status line stays until the next key.
    if (status_line_empty()) set_status(generic_message(gm_press_f1));
    release_last_status();
    kit_textview& view = *s.view;
    view.leaving = false;
    // The mouse moves the cursor a column or a row at a time here, and
    // slower in the menus and forms.
    mouse_set_divisors(2, 2);
    kit_window_show(*s.window);
    while (!view.leaving) {
        kit_textview_draw(view);
        show_position();
        kit_refresh();
        int key = kit_read_key();
        if (kit_dispatch_key(view, key) != kit_key_handled) (void)kit_textview_key(view, key);
    }
    mouse_set_divisors(6, 4);
    take_cursor(s, view);
    s.ed.insert_mode = false;
    show_insert_mode();
    s.keys = kit_swap_key_table(kit_screen_kind::text_view, std::move(previous));
    kit_cursor_hide();
}

void show_position() {
    editor_state& s = state();
    if (s.position == nullptr) return;
    long line = s.view ? s.view->line : s.ed.line;
    long column = s.view ? s.view->column : s.ed.column;
    char text[48];
    std::snprintf(text, sizeof text, "%04ld:%03ld", line + 1, column + 1);
    kit_window_clear(*s.position);
    kit_window_put(*s.position, 0, 0, text);
}

void show_insert_mode() {
    editor_state& s = state();
    kit_cursor_insert_shape(s.ed.insert_mode);
    if (s.insert == nullptr) return;
    kit_window_clear(*s.insert);
    kit_window_put(*s.insert, 0, 0,
                   s.ed.insert_mode ? std::string(1, vertical_line) + "Insert"
                                    : std::string(1, vertical_line));
}

void editor_close() {
    editor_state& s = state();
    s.view.reset();
    s.window.reset();
    s.position.reset();
    s.insert.reset();
    s.text.reset();
    s.ed = line_editor{};
}

const std::string& editor_file_name() { return state().name; }

std::string editor_text() {
    std::string out;
    const editor_state& s = state();
    if (s.text == nullptr) return out;
    for (std::size_t i = 0; i < mfile_rows(*s.text); ++i) {
        out += mfile_row(*s.text, i);
        out += '\n';
    }
    return out;
}

// Plain system calls and a fixed buffer: this runs on the way out, also
// when memory ran out.
const char* editor_rescue() {
    editor_state& s = state();
    if (s.rescue_tried) return s.rescued ? s.rescue_name.data() : nullptr;
    s.rescue_tried = true;
    if (s.text == nullptr || !s.ed.modified) return nullptr;
    const char* full = s.name.c_str();
    const char* last = std::strrchr(full, '/');
    const char* bare = last != nullptr ? last + 1 : full;
    char* name = s.rescue_name.data();
    std::size_t size = s.rescue_name.size();
    // Beside the design (numbered when a rescue is there already), then in
    // the current directory.
    for (int attempt = 0; attempt < 20 && !s.rescued; ++attempt) {
        const char* base = attempt < 10 ? full : bare;
        int n = attempt % 10;
        int length = n == 0 ? std::snprintf(name, size, "%s.rescue", base)
                            : std::snprintf(name, size, "%s.rescue%d", base, n);
        if (length < 0 || static_cast<std::size_t>(length) >= size) continue;
        int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) continue;
        bool ok = true;
        for (std::size_t i = 0; ok && i < mfile_rows(*s.text); ++i) {
            const char* row = mfile_row(*s.text, i);
            ok = ::write(fd, row, std::strlen(row)) == static_cast<ssize_t>(std::strlen(row)) &&
                 ::write(fd, "\n", 1) == 1;
        }
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (ok) s.rescued = true;
        else ::unlink(name);
    }
    return s.rescued ? name : nullptr;
}
