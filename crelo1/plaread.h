// crelo1/plaread.h: the minimiser's PLA record and its reader.
//
// The minimiser reads PLA text straight into its covers: the size lines set
// up the cube description, the cube lines fill the ON-set, DC-set and
// OFF-set, and the names and the few "#$" records the minimiser needs are
// kept here. Every other comment and "#$" line is copied into the output
// file while the file is read, so the design's records survive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "set.h"

struct pla_sink;

/// The largest number of parts a cube may have. The cube description
/// keeps one mask of the whole cube per variable, so its memory grows with
/// the square of the parts: 16384 parts (8192 binary inputs) keep it near
/// 17 MB. A larger PLA is refused before anything is allocated.
inline constexpr std::int32_t pla_max_parts = 16384;

/// What the size lines of a file declared, as far as it gave them: the
/// binary inputs (".i", or the second field of ".mv") and the part counts
/// of the other variables (".o", or the sizes of ".mv", made positive).
/// A second PLA read under the first one's description keeps here what
/// its own lines said, so the two can be compared.
struct declared_sizes {
    std::optional<std::int32_t> inputs;
    std::optional<std::vector<std::int32_t>> mv_sizes;
};

/// Names of one "#$ STATEBITS" record.
struct statebits_group {
    std::vector<std::string> names;
};

/// The minimiser's PLA. It owns its covers and sets and releases them when
/// destroyed.
struct minimiser_pla {
    set_family* F = nullptr;              ///< ON-set
    set_family* D = nullptr;              ///< DC-set
    set_family* R = nullptr;              ///< OFF-set
    std::string source_name;              ///< shown name of the input
    std::optional<std::string> device;    ///< "#$ DEVICE"
    int type_bits = 0;                    ///< output characters that enter a cover: f 1, d 2, r 4
    set phase = nullptr;                  ///< a cleared output part: output in negative phase
    set sof_mask = nullptr;               ///< ".sof"
    set sor_mask = nullptr;               ///< ".sor"
    std::vector<std::string> node_names;  ///< "#$ NODES"
    std::vector<std::string> pin_names;   ///< "#$ PINS"
    /// One slot per part of the cube (empty: no name), or no slots at all.
    std::vector<std::string> part_names;
    std::int32_t pin_count = 0;
    std::int32_t node_count = 0;
    std::int32_t input_name_count = 0;   ///< set by ".ilb"
    std::int32_t output_name_count = 0;  ///< set by ".ob"
    /// State-bit groups, the group read last first.
    std::vector<statebits_group> statebits;
    declared_sizes declared;

    minimiser_pla() = default;
    ~minimiser_pla();
    minimiser_pla(const minimiser_pla&) = delete;
    minimiser_pla& operator=(const minimiser_pla&) = delete;
};

using minimiser_pla_ptr = std::unique_ptr<minimiser_pla>;

/// A new empty record.
[[nodiscard]] minimiser_pla_ptr new_minimiser_pla();
/// Releases the covers and sets of the record and empties it.
void minimiser_pla_free(minimiser_pla& pla);
/// Empty name slots for every part of the cube (when there are none yet).
void alloc_part_names(minimiser_pla& pla);

/// Reads a PLA from the scrambled stream `in` (its header already read)
/// into a new record, copying comment and "#$" lines to `copy_to` while it
/// reads. The size lines set up the cube description unless one exists
/// (then they are ignored with a warning, so a second PLA is read under
/// the first one's description). A missing OFF-set or DC-set that the
/// caller needs is computed as a complement. A file whose ".p" gives no
/// product term has empty covers. A "#.phase" line (this program's own)
/// gives the phase the covers were written in; a ".phase" line asks for
/// its phase, which is applied. Returns 1 when a PLA was read, -1 when the
/// stream held no cube line (and no ".p 0") or a KISS table has unequal
/// state variables; the record is handed out in both cases. A damaged file
/// ends the program through minimiser_fatal (exit code 1): malformed size,
/// name or record lines (a size that is no number, fewer or more names than
/// the sizes say), a cube line that cannot be read (a bad character, a
/// term shorter or longer than the sizes, the end of the file inside it),
/// a ".p" count the file does not hold, a cube of more than pla_max_parts
/// parts, a ".mv" variable of no parts and KISS reading of a PLA whose state
/// variables are not symbolic; a symbolic variable declared too small ends
/// it with exit code 255. A second PLA whose size lines differ from the
/// description is read no further (the comparison then fails on the sizes).
/// Warnings go to standard error and reading goes on.
int read_minimiser_pla(std::FILE* in, const pla_sink& copy_to, bool needs_dc, bool needs_off,
                       int input_type, minimiser_pla_ptr& pla);
