// morv4/dmcparse.h: the design's file names.
//
// The shell works on one design at a time; its source file name is split
// into directory, base name and extension, from which the target names of
// the flow are built. Reading the module catalogue (the compiler's .dmc
// file) for the module and fuse-map names is not built yet.
#pragma once

#include <string>
#include <string_view>

/// A file name and its parts; directory + base + extension is the path.
struct file_name_parts {
    std::string path;
    std::string directory;  ///< with its trailing separator, may be empty
    std::string base;
    std::string extension;  ///< with its dot, may be empty
};

/// The shell's default design source.
inline constexpr const char* default_design_name = "untitled.mrv";

/// Splits `name` into `parts`.
void file_name_parts_set(file_name_parts& parts, std::string_view name);

/// Sets the design source (the default name for none or an empty name).
/// With flag 0 the module catalogue would be read again: not built yet.
void design_set(int flag, const char* name);
/// The design source.
[[nodiscard]] const file_name_parts& design_source();
/// Releases the design names (shut-down).
void design_release();
