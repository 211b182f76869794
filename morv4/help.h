// morv4/help.h: the help window and giving help texts back when memory
// runs short (loading and showing help is not built yet).
#pragma once

/// Opens the help window (hidden): row 4, column 4, the screen less 8 rows
/// and 8 columns, titled with generic message 38.
void help_open_window();
void help_close_window();
/// Unloads one loaded help file; false when none is loaded.
bool help_unload_one();
/// The out-of-memory handler of the guarded allocator: retry (4) after a
/// help file was unloaded, with generic message 46 on the status line;
/// give up (2) when none is left.
int help_out_of_memory();
