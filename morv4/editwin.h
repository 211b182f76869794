// morv4/editwin.h: the editor window on the design file.
//
// For now a view of the design text: it loads and shows the file, moves
// over it and leaves for the menus on Esc or the hot key of a menu. The
// flow's source step reloads the text when the file was changed outside
// and writes it when it is modified or the file is missing. The editing
// commands, the backup copy, the option files and the position windows
// are not built yet; an editing key says so on the status line.
#pragma once

#include <string>

#include "kit.h"

/// Builds the editor's key table (start-up, before the menus bind their
/// hot keys into it).
void editor_build_key_table();
/// Binds a key in the editor's table.
void editor_bind_key(int key, kit_key_handler handler);
/// True when the text holds changes that are not saved; nothing edits the
/// text yet.
[[nodiscard]] bool editor_modified();
/// Writes the text to the design file (tabs at stops of 8 with "DTabs"
/// on): message 62 on the status line, or 61 in a box when it cannot be
/// written (the text stays modified).
void editor_save();
/// Loads the design file again when it changed outside and the text is
/// not modified: 0 then, and when nothing changed and the text is not
/// modified; 1 when the text is modified or the file is missing.
int editor_reload_if_changed();
/// Loads the design file again (after the user's own editor ran); a file
/// that cannot be read is said in a box and the text stays.
void editor_reload();
/// The flow's source step: '*' when the file is current, '+' after the
/// text was saved.
int editor_source_step();
/// Saves a modified text; '+' when it did, '*' when there was nothing to
/// save.
int editor_save_if_modified();

/// Creates the editor window below the header and the menu bar and loads
/// the design file (its name with ".mrv" when it has no extension). A
/// design file that does not exist is a new design (said on the status
/// line); a missing folder, a directory or a file that cannot be read is
/// said in a box.
void editor_create();
/// Shows the editor window and runs it until a key leaves it.
void editor_refresh();
/// Closes the window and releases the text.
void editor_close();
/// The design file the editor holds.
[[nodiscard]] const std::string& editor_file_name();
