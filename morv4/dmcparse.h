// morv4/dmcparse.h: the design's names and the module catalogue reader.
//
// The shell works on one design at a time: the source file the editor
// holds and the first module of that design as the compiler's module
// catalogue (<source base>.dmc) lists it. From them come the three names
// every file of the flow is built on: the design source (S), the current
// module (M) and the module's fuse-map base (J); besides them the device
// the module names, whether the source assigns its pins, and the logic
// checksum that lets a vectors-only compile leave the PLA files current.
// Without a catalogue (or with one that names no module) M and J are the
// source's base name.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// One module of a catalogue, as its lines give it.
struct dmc_module {
    std::string name;
    std::optional<std::string> flags;  ///< between the FLAGS line's first and last quote
    std::optional<std::string> pla_file, jedec_file, device;
    bool assigned = false;  ///< "ASSIGNED" after the device
    std::int16_t checksum = 0;
};

/// A module catalogue in memory.
struct dmc_catalog {
    std::optional<std::string> source_file;
    std::vector<dmc_module> modules;
};

/// Reads a catalogue: lines of "#$", a keyword and up to two words. 1 when
/// it holds at least one module with a name; 0 for none, for a second
/// SOURCEFILE, for a module's line before the first MODULE and for a
/// module line given twice in one module. Other lines are passed over.
[[nodiscard]] int dmc_read(std::istream& in, dmc_catalog& catalog);
/// The same for a file; 0 when it cannot be opened.
[[nodiscard]] int dmc_read(const std::string& name, dmc_catalog& catalog);

/// Sets the design source (the default name for none or an empty name).
/// With flag 0 the catalogue is read again, and a PLA or JEDEC file (an
/// extension starting with p or j) switches automatic update off and the
/// read-only editor on while it is the design (message 27).
void design_set(int flag, const char* name);
/// Re-reads the catalogue <S base>.dmc of the current directory: M and J
/// from its first module (J is the module's name when the catalogue gives
/// no JEDEC file), the device, the assigned flag and the checksums; empties
/// the Device List File option and rebuilds the fitter's device list.
void dmc_refresh();

[[nodiscard]] const file_name_parts& design_source();
[[nodiscard]] const file_name_parts& current_module();
[[nodiscard]] const file_name_parts& fusemap_base();
/// The current module's device (without its quotes); none when not named.
[[nodiscard]] const std::optional<std::string>& module_device();
/// True when the source assigns the device's pins.
[[nodiscard]] bool module_assigned();
/// True when the last two catalogues gave the same logic checksum (a
/// checksum of 0 never counts).
[[nodiscard]] bool logic_unchanged();

/// The name the editor's file dialogs use: the default design for an empty
/// name, a name with an extension as it is, else the name with ".mrv".
[[nodiscard]] std::string design_default_extension(std::string_view name);

/// Applies the switches of a PLA or JEDEC design to the Defaults check
/// marks once the menus exist (start-up calls it after the environment
/// options are read), or gives the user's own settings back once another
/// design is set.
void design_flags_apply();
/// The user's own setting of a Defaults flag ("DAUpd", "ERdOn", ...): what
/// the check mark shows, but the setting from before a PLA or JEDEC design
/// switched it, while that design holds it. The environment options are
/// saved with these.
[[nodiscard]] bool design_user_flag(std::string_view key);

/// Releases the design names (shut-down, tests); the catalogue state starts
/// afresh.
void design_release();
