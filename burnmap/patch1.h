// burnmap/patch1.h: the family fix-up stage: the checks that run before the
// polarity choice, the term classes, and the lookups of related cells.
//
// Term classes: one word per PLA term, 1 regional (the term may sit in a
// regional group of a P5000-family device) or 0 local (it must sit in the
// output's own groups). On every other device all terms are local. The
// pre-mapping pass then gives every output column the classes of its own
// terms (those whose output character equals the column's phase
// character), in term order.
//
// The fix-up driver (model_fixup) and the post-mapping copy step are the
// driver's steps (steps.h). model_fixup adapts the model to the design
// before the mapping, output by output in list order: the steps of the
// per-output table (the P20XV cells, the step of the output's term type,
// the device families' own), then once each the steps of the table that
// runs after the last output. MACH devices take their fix-ups from the
// fitter map instead. The term-type steps are in borrow.h, the families'
// in family.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct burnmap_run;
struct output_signal;
struct ring_node;
struct PT;
struct SIG;

/// Builds the term classes and checks every input's pin: a pin outside the
/// signals is Fatal Error 5046.
void pin_check(burnmap_run& run);

/// Builds the per-output term classes of every output column.
void premapping_pass(burnmap_run& run);
/// Builds one column's list again.
void premapping_rebuild(burnmap_run& run, int column);
/// Frees the term classes and every per-output list.
void premapping_release(burnmap_run& run);

/// The terms whose output character at `column` is `c` and whose class is
/// local: from the PLA's term classes with `whole_pla`, else from the
/// column's own list.
[[nodiscard]] int local_term_count(const burnmap_run& run, int column, char c, bool whole_pla);

/// Turns up to n regional entries of the column's list into local ones.
void make_local(burnmap_run& run, int column, int n);

/// The output signal records on the related signals (altpin0..altpin2) of
/// the PT of `pin`'s output, -1 for none; the last matching record wins.
/// With `skip_own`, a record on `current_pin` is not taken for the first two.
[[nodiscard]] std::array<int, 3> related_records(const burnmap_run& run, int pin, bool skip_own,
                                                 int current_pin = 0);

/// Registered (D) outputs of a device with attribute 0x40000 take their
/// enable term into the sum and are enabled by the device's /OE pin (the
/// first ENAPIN pin; a device without one is an internal consistency
/// failure).
void enable_term_join(burnmap_run& run);

/// The macrocell (0 to 5) of a 5AC312 pin and its half (1 or 2) in `half`;
/// -1 for another pin (Internal Error 5051 ends the run).
int Pin2MC(int pin, int& half);
/// The macrocell (0 to 11) of a 5AC324 pin and its half; -1 for another
/// pin (Internal Error 5052 ends the run).
int Pin2MC324(int pin, int& half);

/// The ring of half 1 or 2 with 6 (5AC312) or 12 (5AC324) macrocells, all
/// free and without output.
[[nodiscard]] std::vector<ring_node> ring_build(int half, int nodes);
/// Releases a ring.
void ring_release(std::vector<ring_node>& ring);

// ---- What the fix-ups share -------------------------------------------------------

/// The terms output column `column` needs in its phase: its '1' terms when
/// the phase is '1', else its '0' terms; none for an absent column (-1).
[[nodiscard]] int terms_needed(const burnmap_run& run, int column);

/// The product-term group of signal `n`, a neighbour or a cell a fix-up
/// works on: a signal outside the table, or one without an OUT or a PT, is
/// an internal consistency failure (patch1).
PT& cell_pt(burnmap_run& run, int n);

/// The fuse number of fuse reference `ref`, which must exist (patch1).
[[nodiscard]] std::int32_t fuse_of(const burnmap_run& run, int ref);
/// Sets the state of the fuse of reference `ref`, which must exist.
void set_fuse_state(burnmap_run& run, int ref, int state);

/// The reference of fuse `number`, which a fix-up computes from a fixed
/// number or from another fuse. `who` says what makes the device need it
/// ("a P20XV device by its title") and `what` which fuse it is; a number
/// outside the device's fuses ends the run with Device File Error 47.
int computed_fuse(burnmap_run& run, std::int32_t number, const char* who, const std::string& what);
/// Signal `n` of a family's fixed numbers; outside the signal table:
/// Device File Error 47, as computed_fuse.
SIG& fixed_signal(burnmap_run& run, int n, const char* who, const std::string& what);

/// The output signal record and slot of PLA output column `column`; -1 and
/// -1 when no record holds it.
[[nodiscard]] int record_of_column(const burnmap_run& run, int column, int& slot);
