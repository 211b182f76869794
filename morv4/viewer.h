// morv4/viewer.h: the file viewer, which shows the flow's files and any
// file the user names.
#pragma once

#include <string>

/// Shows a text file read-only over the whole screen but its first row,
/// under `title`, with "Display: <name>     (Esc to quit)" on the first
/// row, until Esc (or a hot key) leaves it. A missing file is error 12 in
/// a box, a file shorter than 2 bytes error 13; a directory or a file that
/// cannot be read is said in a box with the reason.
void view_file(const std::string& name, const std::string& title);
