// morvc/declar2.h: the declarations of a module.
//
// A declaration is a name list, a keyword, its arguments and ';'. The
// section loop (parse_declarations, sections.h) reads the name list and
// hands it to the declaration of its keyword. DEVICE builds the device's
// pin table; PIN and NODE make signals, check their numbers against that
// table and give each numbered signal the default attributes of its pin;
// ISTYPE applies attribute words. Constants, STATE and STATE_REGISTER,
// MACRO, PROPERTY, module instances, LIBRARY and the partition statements
// (PARTITION, GROUP, PLACE, PLACE_INPUT) fill the symbol table and the
// module record the same way (declar.h holds the records).
//
// Every routine here is called with its keyword (or '=') as the current
// token. A statement that goes wrong reports its numbered message, passes
// over the rest of the statement and leaves the names it did not reach
// marked as reported, so the module's other errors are still found.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "declar.h"

struct morvc_run;
struct symbol;
struct value_node;

/// Names of a list from some position on.
using name_span = std::span<symbol* const>;

// ---- Name lists ---------------------------------------------------------------

/// The names in front of a declaration keyword (empty when there are none):
/// identifiers (with a dot extension: the derived signal), sets (last
/// written first) and a leading '!' that marks a name negated. Any other
/// operator reports 1094.
name_list parse_signal_list(morvc_run& run);
/// Appends the names of one list item (consumes nothing): 1094 for an
/// operator tree, 1020 for a number or special constant.
void add_to_name_list(morvc_run& run, name_list& list, const value_node& node, bool negated);

// ---- Shared checks ------------------------------------------------------------

/// 0 when `sym` may be declared. A signal may be declared again: 1039 is
/// reported, its attributes are dropped (it holds a fresh zero record until
/// the new declaration sets its own) and 0 is returned. Any other declared
/// name reports 1039 and gives 1.
int check_redefinition(morvc_run& run, symbol& sym);
/// Names left over, or a ',' current: 1030 and a skip to ';'.
void check_list_exhausted(morvc_run& run, name_span rest);
/// Gives every name still undeclared the reported mark, so no later
/// 'undefined' message names it.
void mark_names_reported(name_span rest);

// ---- DEVICE, PIN, NODE, ISTYPE ---------------------------------------------------

/// DEVICE with its list, or the implicit no-device declaration (null) that
/// the first PIN, NODE or ISTYPE of a module without a device makes. A
/// second device reports 1120 (1121 after the implicit one).
void declare_device(morvc_run& run, const name_list* list);
/// The pin table of a device from the device library ("NOPAL": the
/// built-in set-up, whose entries then carry only their kinds). A device
/// the library cannot give ends the program inside device_open.
std::unique_ptr<pin_table> build_pin_table(morvc_run& run, std::string_view device_name);
/// PIN (kind declared_pin) or NODE (declared_node).
void declare_pins(morvc_run& run, const name_list& list, int kind);
/// ISTYPE: the attribute string applied to every signal or state register.
void declare_istype(morvc_run& run, const name_list& list);
/// Applies the attribute words of `text` (turned to upper case in place).
/// Unknown words warn (1084) and are passed over.
void apply_attributes(morvc_run& run, symbol& sym, std::string& text);
/// The attribute word a signal numbered on this pin or node starts with.
[[nodiscard]] std::uint16_t declar2_pin_defaults(const pin_entry& entry);
/// True for the pin kinds that cannot take the XOR attribute.
[[nodiscard]] bool declar2_kind_forbids_xor(int kind_code);

// ---- The other declarations ---------------------------------------------------

/// name = expression, ...; (the '=' is current).
void declare_constants(morvc_run& run, const name_list& list);
/// STATE with optional values.
void declare_states(morvc_run& run, const name_list& list);
/// STATE_REGISTER, once per module; an explicit output list is fatal (1136).
void declare_state_register(morvc_run& run, const name_list& list);
/// MACRO [(dummies)] {block}.
void declare_macro(morvc_run& run, const name_list& list);
/// PROPERTY 'text': one line of the module's property text.
void declare_property(morvc_run& run, const name_list& list);
/// name MODULE other (signals [-> signals]): parsed, nothing kept.
void declare_instance(morvc_run& run, const name_list& list);
/// LIBRARY 'name': reads the library item as the next input source; an
/// item found nowhere ends the program.
void include_library(morvc_run& run);
/// An optional IN clause: the partition named, or none (1123 when the name
/// is not a partition).
symbol* parse_in_clause(morvc_run& run);
/// PARTITION ['device']: a partition record per name (1089 for a name in
/// use).
void declare_partitions(morvc_run& run, const name_list& list);
/// name GROUP members: a group of declared signals.
void declare_group(morvc_run& run, const name_list& list);
/// PLACE or PLACE_INPUT IN partition [pins].
void declare_placement(morvc_run& run, const name_list& list);
