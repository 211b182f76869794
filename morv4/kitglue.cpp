// morv4/kitglue.cpp: what ties the window kit to the shell.
#include "kitglue.h"

#include "kit.h"
#include "kitmenu.h"
#include "mem.h"
#include "menuerr.h"
#include "msg.h"
#include "msgtab.h"

namespace {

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
            for (std::size_t rows = cap.rows / 2; rows > 0 && file == nullptr; rows /= 2) {
                file = mfile_create(rows, cap.width);
            }
            if (file != nullptr) mfile_insert_row(*file, 0, "");
            return file;
        }
        if (state().read_only) mfile_set_read_only(*file, true);
        int result = keyword ? mfile_read_keyword_file(*file, path) : mfile_read_file(*file, path);
        if (result == kit_ok) return file;
        if (result == kit_err_memory) {
            file.reset();
            show_message(msg_text, 0, generic_message(gm_no_memory_for_file), path.c_str());
            return nullptr;
        }
        if (result == kit_err_rows) {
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

int item_checked(const kit_item* item) { return item != nullptr && item->checked ? 1 : 0; }

void set_item_check(kit_item* item, bool on) {
    if (item != nullptr) item->checked = on;
}

void leave_pulldown(kit_menu& menu) {
    if (menu.parent == nullptr && menu.style != kit_menu_style::pulldown) return;
    kit_menu_leave(menu);
    for (kit_menu* up = menu.parent; up != nullptr; up = up->parent) {
        if (up->style == kit_menu_style::pulldown) kit_menu_leave(*up);
    }
}

std::size_t memory_file_rows() { return state().shared.rows; }

void set_memory_file_capacity(std::size_t rows, std::size_t width) {
    state().shared = capacity{rows, width};
}

void set_read_only_switch(bool on) { state().read_only = on; }
bool read_only_switch() { return state().read_only; }
