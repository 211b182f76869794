// tools/mkmenu/mkmenu.h: writes the installed menu definition file.
//
// The readable source of "morvmenu.mnu" holds the headers "*GenericMsg"
// and "*ErrorMsg" without their rows; this tool copies the source and puts
// the shell's built-in message texts under those headers, one quoted
// string per row in number order, so the texts in the file never drift
// from the ones in the shell. Rows the source has under those headers are
// dropped.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

/// A message text as one quoted row that the shell's string reader reads
/// back unchanged; none for a text holding a backslash, which that reader
/// cannot give back.
[[nodiscard]] std::optional<std::string> mkmenu_quote(const std::string& text);
/// Copies `source` to `out` with the message sections filled. False, with
/// `error` set, when a message cannot be written or a section is missing.
bool mkmenu_write(std::istream& source, std::ostream& out, std::string& error);
/// The program: "mkmenu -o <output> <source>"; 0, or 1 after a failure.
int mkmenu_main(int argc, char** argv);
