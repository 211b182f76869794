// tools/mkdevlib/mkdevlib.h: the build tool of the installed libraries.
//
//   mkdevlib -o <library> <source or folder>...
//       writes the indexed library file <library>; its extension (".dev",
//       ".inc" or ".pat") is the members' extension. A source file gives the
//       member named after it (its name without the last extension, in lower
//       case); a folder gives one member per file in it whose name ends in
//       that extension, in name order. Device descriptions are checked with
//       the device reader and scrambled under the device-library key, each
//       on its own; include and fuse-library members are stored as text.
//   mkdevlib -s <source> <output.dev>
//       scrambles one device description into a file of its own.
//
// Line ends are written as LF and every member ends with one. The output
// appears only when it is complete. Exit code 0; 1 when a source cannot be
// read, does not read as a device description, holds a character the
// scrambler cannot carry, or the output cannot be written; 2 after the
// usage text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One library member: its name (without the extension) and its text.
struct mkdevlib_member {
    std::string name;
    std::string text;
};

/// `text` with CR LF and lone CR turned into LF, ending with a line end.
[[nodiscard]] std::string mkdevlib_normalise(std::string_view text);

/// The description's fault as a sentence ("Device File Error 15 at line 3,
/// column 7"), or none when it reads cleanly (as a library member when
/// `own_file` is false).
[[nodiscard]] std::optional<std::string> mkdevlib_check_device(const std::string& text,
                                                               bool own_file);

/// `text` scrambled under the device-library key from a fresh start.
[[nodiscard]] std::string mkdevlib_scramble(std::string_view text);

/// The bytes of an indexed library file: the index position on the first
/// line, the members one after the other (scrambled when `scramble`), then
/// the entry count and one line "<name><extension> <position> <length>" per
/// member.
[[nodiscard]] std::string mkdevlib_build(const std::vector<mkdevlib_member>& members,
                                         std::string_view extension, bool scramble);

int mkdevlib_main(int argc, char** argv);
