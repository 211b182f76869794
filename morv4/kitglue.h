// morv4/kitglue.h: what ties the window kit to the shell.
//
// The kit allocates through kit_alloc, so its memory comes from the
// shell's guarded allocator (and a failure first costs the help texts).
// load_memory_file reads a text file into a memory file whose row count
// grows as larger files are met; the row count reached is kept for later
// loads.
#pragma once

#include <cstddef>
#include <string>

#include "mfile.h"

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

/// The read-only switch applied to loaded files (the editor's read-only
/// option).
void set_read_only_switch(bool on);
[[nodiscard]] bool read_only_switch();
