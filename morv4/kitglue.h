// morv4/kitglue.h: what ties the window kit to the shell.
//
// The kit allocates through kit_alloc, so its memory comes from the
// shell's guarded allocator (and a failure first costs the help texts).
// load_memory_file reads a text file into a memory file whose row count
// grows as larger files are met; the row count reached is kept for later
// loads. The check marks of menu items and the Esc key of pull-down menus
// are the shell's too.
#pragma once

#include <cstddef>
#include <string>

#include "mfile.h"

struct kit_item;
struct kit_menu;
struct kit_form;
struct kit_field;

/// A zero-filled block of the guarded allocator; sets the kit error to 1
/// when none can be had, to 0 otherwise.
[[nodiscard]] void* kit_alloc(std::size_t size);
/// Installs kit_alloc (with mem_release) as the kit's allocator.
void kit_glue_start();

/// Loads a text file. A memory file that cannot be made shows generic
/// message 45 and is tried again with half the rows, down to none; one made
/// that way comes back holding one empty row. A file with more lines than
/// rows doubles the shared row count and is read again. Memory running out
/// while reading: message 45 and none. A file that cannot be read gives an
/// empty memory file of one row. With the read-only switch on, the memory
/// file is marked read-only.
[[nodiscard]] mfile_ptr load_memory_file(const std::string& path);
/// The same with `rows` and `width` for this load alone; the shared
/// capacity stays as it was.
[[nodiscard]] mfile_ptr load_memory_file_sized(const std::string& path, std::size_t rows,
                                               std::size_t width);

/// The shared capacity of load_memory_file: 1024 rows of 151 at start.
[[nodiscard]] std::size_t memory_file_rows();
void set_memory_file_capacity(std::size_t rows, std::size_t width);

/// Loads a keyword file (a menu definition or help file), its on-demand
/// sections left in the file until selected; as load_memory_file
/// otherwise, but none for a file that cannot be read.
[[nodiscard]] mfile_ptr load_keyword_file(const std::string& path);
/// The same with `rows` and `width` for this load alone (help files).
[[nodiscard]] mfile_ptr load_keyword_file_sized(const std::string& path, std::size_t rows,
                                                std::size_t width);

/// 1 when the item's check mark is set; setting or clearing it (an absent
/// item is ignored).
[[nodiscard]] int item_checked(const kit_item* item);
void set_item_check(kit_item* item, bool on);

/// Esc in a pull-down: leaves it, and every parent that is a pull-down too,
/// without a choice, so Esc returns to the menu bar.
void leave_pulldown(kit_menu& menu);

/// How a field's pop-up list ended; none when the field has no list or
/// the list has no rows.
enum class choice_list_result { none, picked, left, next_field, previous_field };
/// Runs the pop-up list of a data field (F2): the list's section selected,
/// its prompt on the message line, its window placed at the field (unless
/// it was placed already) and run as a copy. A pick goes into the field
/// through the list's take action, the field is redrawn and marked
/// changed, and the form moves on when the list asks for it; a list of
/// marks hands the field its marks whenever it is left. A field without a
/// list sets the kit error (10).
choice_list_result show_choice_list(kit_form& form, kit_field& field);

/// The read-only switch applied to loaded files (the editor's read-only
/// option).
void set_read_only_switch(bool on);
[[nodiscard]] bool read_only_switch();
