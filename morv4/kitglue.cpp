// morv4/kitglue.cpp: what ties the window kit to the shell.
#include "kitglue.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit.h"
#include "kitform.h"
#include "kitlist.h"
#include "kitmenu.h"
#include "mem.h"
#include "menuerr.h"
#include "msg.h"
#include "msgtab.h"

namespace {

// Passed by reference to load_with, which doubles the rows in place: growth of the shared capacity
// lasts, growth of a local one ends with its load.
struct capacity {
    std::size_t rows = 1024;
    std::size_t width = 151;
};

struct glue_state {
    capacity shared;
    bool read_only = false;
};

glue_state& state() {
    static glue_state s;
    return s;
}

mfile_ptr load_with(const std::string& path, capacity& cap, bool keyword) {
    for (;;) {
        mfile_ptr file = mfile_create(cap.rows, cap.width);
        if (file == nullptr) {
            show_message(msg_text, 0, generic_message(gm_no_memory_for_file), path.c_str());
            // Tries 512, 256 and so on down to 1 row when starting from 1024. The capacity itself
            // is not lowered, so the next load asks for the full size again. The file is not read
            // on this path, and the result is null if even one row cannot be had.
            for (std::size_t rows = cap.rows / 2; rows > 0 && file == nullptr; rows /= 2) {
                file = mfile_create(rows, cap.width);
            }
            if (file != nullptr) mfile_insert_row(*file, 0, "");
            return file;
        }
        // Set inside the loop because each retry works on a newly made memory file.
        if (state().read_only) mfile_set_read_only(*file, true);
        int result = keyword ? mfile_read_keyword_file(*file, path) : mfile_read_file(*file, path);
        if (result == kit_ok) return file;
        if (result == kit_err_memory) {
            // The partly filled file is released first, which frees its memory before the message
            // is shown.
            file.reset();
            show_message(msg_text, 0, generic_message(gm_no_memory_for_file), path.c_str());
            return nullptr;
        }
        if (result == kit_err_rows) {
            // The loop then starts over with a new memory file: 3000 lines with room for 1024 rows
            // take two doublings, to 4096.
            cap.rows *= 2;
            continue;
        }
        if (keyword) return nullptr;
        // Missing or unreadable: an empty text to work on.
        mfile_clear(*file);
        mfile_insert_row(*file, 0, "");
        return file;
    }
}

}  // namespace

void* kit_alloc(std::size_t size) {
    void* p = mem_alloc_zeroed(size);
    // Success also sets the error, clearing one left by an earlier call.
    kit_set_error(p != nullptr ? kit_ok : kit_err_memory);
    return p;
}

void kit_glue_start() { kit_set_allocator(kit_alloc, mem_release); }

mfile_ptr load_memory_file(const std::string& path) {
    return load_with(path, state().shared, false);
}

mfile_ptr load_memory_file_sized(const std::string& path, std::size_t rows, std::size_t width) {
    capacity local{rows, width};
    return load_with(path, local, false);
}

mfile_ptr load_keyword_file(const std::string& path) {
    return load_with(path, state().shared, true);
}

mfile_ptr load_keyword_file_sized(const std::string& path, std::size_t rows, std::size_t width) {
    capacity local{rows, width};
    return load_with(path, local, true);
}

int item_checked(const kit_item* item) { return item != nullptr && item->checked ? 1 : 0; }

void set_item_check(kit_item* item, bool on) {
    if (item != nullptr) item->checked = on;
}

void leave_pulldown(kit_menu& menu) {
    // A menu that has a parent is left whatever its style; one without a parent is left if it is a
    // pull-down. Parents of another style stay open, but the walk goes on past them.
    if (menu.parent == nullptr && menu.style != kit_menu_style::pulldown) return;
    kit_menu_leave(menu);
    for (kit_menu* up = menu.parent; up != nullptr; up = up->parent) {
        if (up->style == kit_menu_style::pulldown) kit_menu_leave(*up);
    }
}

choice_list_result show_choice_list(kit_form& form, kit_field& field) {
    kit_choice_list* choices = field.choices;
    if (choices == nullptr || choices->file == nullptr) {
        kit_set_error(kit_err_not_found);
        return choice_list_result::none;
    }
    mfile& file = *choices->file;
    // The section is selected before the rows are counted, as the count and the widths below must
    // be those of the choices shown. An empty section name is passed as null.
    if (!mf_kwdset(file, choices->section.empty() ? nullptr : choices->section.c_str()) ||
        mfile_rows(file) == 0)
        return choice_list_result::none;
    const std::string& prompt = choices->prompt.empty() ? kit_list_prompt() : choices->prompt;
    if (!prompt.empty()) kit_message_line_write(prompt);
    kit_window_ptr placed;
    // A window placed beforehand is used as it is. Otherwise one is laid out from the field's
    // screen position and the longest row, and held by placed until the function returns.
    const kit_window* frame = choices->placed.get();
    if (frame == nullptr) {
        int longest = 0;
        for (std::size_t i = 0; i < mfile_rows(file); ++i)
            longest = std::max(longest, static_cast<int>(std::strlen(mfile_row(file, i))));
        kit_window& w = *form.window;
        kit_list_place_request q;
        q.field_row = kit_window_screen_row(w) + field.row;
        q.field_col = kit_window_screen_col(w) + field.data_col;
        q.field_width = field.data_width;
        q.choices = static_cast<int>(mfile_rows(file));
        q.longest = longest;
        q.fixed = choices->fixed;
        // The prompt takes the last screen row; -1 stands for no prompt.
        q.prompt_row = prompt.empty() ? -1 : kit_rows() - 1;
        kit_list_geometry g = kit_list_place(q, kit_rows(), kit_cols());
        placed = kit_window_open(g.row, g.col, g.height, g.width,
                                 choices->fixed ? kit_border::none : kit_border::single,
                                 kit_colour::menu, kit_colour::menu_border);
        frame = placed.get();
    }
    kit_window_ptr running;
    if (!copy_window(running, *frame)) {
        kit_message_line_clear();
        return choice_list_result::none;
    }
    std::vector<bool> marks_before;
    // Remembered so that a list of marks counts as a change when a mark differs afterwards, even
    // if the take action reports none.
    for (std::size_t i = 0; i < mfile_rows(file); ++i)
        marks_before.push_back(kit_list_row_marked(file, i));
    kit_list list(*running, file, choices->multi);
    list.help = field.help;
    list.enclosing_help = form.help;
    kit_list_end end = kit_list_run(list);
    kit_message_line_clear();
    running.reset();
    bool picked = end == kit_list_end::picked;
    // A list of marks hands over its state however it ended, with a null row; a single-choice list
    // does so after a pick, with the row's text. The text is copied first, so it stays valid if
    // the action alters the memory file.
    if (choices->take && (choices->multi || picked)) {
        std::string row = mfile_row(file, static_cast<std::size_t>(list.current));
        bool changed = choices->take(form, field, choices->multi ? nullptr : row.c_str());
        for (std::size_t i = 0; i < mfile_rows(file) && !changed; ++i)
            changed = kit_list_row_marked(file, i) != marks_before[i];
        if (changed) kit_field_changed(form, field);
        kit_field_draw(form, field);
    }
    kit_refresh();
    switch (end) {
    case kit_list_end::picked:
        // The field's check may still refuse the move; the result is picked all the same. For
        // next_field and previous_field the form is not moved here, and the caller acts on the
        // result.
        if (choices->next_after_pick) kit_form_next(form);
        return choice_list_result::picked;
    case kit_list_end::next_field: return choice_list_result::next_field;
    case kit_list_end::previous_field: return choice_list_result::previous_field;
    case kit_list_end::left: break;
    }
    return choice_list_result::left;
}

std::size_t memory_file_rows() { return state().shared.rows; }

void set_memory_file_capacity(std::size_t rows, std::size_t width) {
    // Replaces the row count that earlier loads may have grown.
    state().shared = capacity{rows, width};
}

// Takes effect at the next load; files already in memory keep their mark.
void set_read_only_switch(bool on) { state().read_only = on; }
bool read_only_switch() { return state().read_only; }
