// morv4/editwin.h: the editor window and the design file.
//
// The shell keeps the design source in its own editor: a text window over
// the design's memory file (the line editor's commands, lineedit.h, bound
// to its keys), with the cursor's position and the insert mode shown in
// two small windows at the right of the status line. This module owns the
// name of the design file and what is done with it: loading (a backup
// copy <base>.sav in the current directory first, and the design's option
// file read), inserting another file, a new text, saving (the option file
// first; the text written beside the file and moved into place, so a
// failed save leaves the file and the modified mark as they were), saving
// under another name, and reloading a file that was changed outside. A
// file changed outside while the text holds unsaved changes is a
// question: which to keep. Work that would be lost by an end that is not
// an Exit command (the fatal end, Ctrl-C, a hang-up) is written first to a
// rescue copy beside the design, <design file>.rescue.
#pragma once

#include <string>

#include "kit.h"

/// Builds the editor's key table (start-up, before the menus bind their
/// hot keys into it).
void editor_build_key_table();
/// Binds a key in the editor's table.
void editor_bind_key(int key, kit_key_handler handler);
/// True when the text holds changes that are not saved.
[[nodiscard]] bool editor_modified();
/// True when the text or the design options hold changes not saved.
[[nodiscard]] bool editor_unsaved_work();

/// Creates the three windows below the header and the menu bar and loads
/// the design file (its name with ".mrv" when it has no extension). A file
/// that does not exist is a new design (said on the status line); one in
/// a folder that does not exist is said in a box; one that cannot be read
/// is error 11 in a box, and the default design is loaded instead.
void editor_create();
/// Opens a design file: its name completed with ".mrv", read (message 52
/// meanwhile; 55, 65 or error 11 in a box when it cannot be, and the text
/// stays), the backup copy made (47 in a box when that fails), the design
/// and its options become the named ones, the text is shown from its top.
/// With unsaved work, asks first. False when nothing was opened.
bool editor_open(const std::string& name);
/// Loads the design file again (after the user's own editor ran); a file
/// that cannot be read is said in a box and the text stays.
void editor_reload();
/// Inserts the lines of a file before the cursor line (the same name
/// completion and messages as opening); read-only: message 60.
void editor_insert_file(const std::string& name);
/// A new empty text under the default design name; with unsaved work,
/// asks first.
void editor_new();
/// Writes the design options, then the text (tabs at the window's stops
/// with "DTabs" on): message 62 on the status line; 61 in a box when the
/// file cannot be written, the text then stays modified. True when saved.
bool editor_save();
/// Saves the text under another name (completed with ".mrv"): the design
/// takes that name, its backup made first; a folder that does not exist is
/// message 65 in a box. When the save fails, name and design stay as they
/// were. True when saved.
bool editor_change_file(const std::string& name);
/// Loads the design file again when it changed outside and the text is
/// not modified: 0 then, and when nothing changed and the text is not
/// modified; 1 when the text is modified or the file is missing. A file
/// changed outside while the text is modified asks which to keep: the text
/// (1) or the file (loaded, 0); -1 when the question was left with Esc.
int editor_reload_if_changed();
/// The flow's source step: '*' when the file is current, '+' after the
/// text was saved; the source row's id (0) when the save failed or the
/// question about an outside change was left.
int editor_source_step();
/// Saves a modified text: '+' when it did, '*' when there was nothing to
/// save (or the file changed outside was loaded), 0 when the save failed
/// or the question about an outside change was left.
int editor_save_if_modified();
/// File Save: the text written (as editor_save), but a file changed
/// outside since it was loaded or saved is loaded instead when the text
/// holds no changes, and is the question of editor_reload_if_changed when
/// it does. True when the text is the file's now.
bool editor_save_asking();

/// The Edit menu's line commands and search on the cursor as the editor
/// window left it.
void editor_delete_line();
void editor_replicate_line();
/// Searches for the text of the search dialog ("ESrIn" set: without case);
/// message 6 when it is not found.
void editor_find();

/// Draws the editor's windows (the text, the position and the insert
/// mode) as they are.
void editor_refresh();
/// Runs the text window until Esc or a hot key leaves it: the editor's
/// key table in force, message 17 on a status line that holds no result,
/// insert mode off again at the end.
void editor_run();
/// The position window ("%04d:%03d", line and column from 1) and the
/// insert-mode window (179 and "Insert" while insert mode is on).
void show_position();
void show_insert_mode();
/// Closes the windows and releases the text.
void editor_close();
/// The design file the editor holds.
[[nodiscard]] const std::string& editor_file_name();
/// The text's rows (tests).
[[nodiscard]] std::string editor_text();

/// Writes a modified text to <design file>.rescue (or, when that cannot
/// be made, with a number after it, or in the current directory) without
/// taking memory; once. The name written, or none.
const char* editor_rescue();
