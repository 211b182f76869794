// morv4/fitlist.h: the fitter's log and the list of devices it fitted.
//
// The fitter writes its log into the module's .fit file; its "$DEVICE"
// lines name each device it tried, whether the design fits ("fit") and,
// optionally, the file of the fitted design. The list of the fitting
// devices is what the Burnmap Options device field offers (the fitter-list
// field, registered when that dialog is built), and a fitter step succeeds
// only when the list can be built from the new log once that field is
// registered.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "mfile.h"

struct kit_field;

/// One "$DEVICE" line of the log.
struct fit_device {
    bool fits = false;  ///< the status word is exactly "fit"
    std::string device;
    std::optional<std::string> comment;
};

/// What reading the log gives.
enum fit_log_result : int { fit_log_listed = 0, fit_log_empty = 1, fit_log_no_memory = 2 };

/// Reads the "$DEVICE" lines of a log (each split as "%20s%20s%20s%20s"
/// into keyword, device, status and comment; lines of fewer than 3 or more
/// than 4 fields are passed over) into `list`, and counts the fitting ones.
[[nodiscard]] fit_log_result fit_log_read(std::istream& in, std::vector<fit_device>& list,
                                          int& fitting);
/// The rows of the fitter list: each fitting device, lower-cased, alone or
/// as "%-9s  #  %s" with its comment (the file of the fitted design, as
/// the log names it).
[[nodiscard]] std::vector<std::string> fitter_list_rows(const std::vector<fit_device>& list);

/// Builds the list from the module's log (the file of target 18). A log
/// that is missing or holds no usable line shows message 30 and leaves no
/// list; false then.
bool fitter_list_build();
/// The list built last; none.
[[nodiscard]] mfile* fitter_list();

/// Registers the field that offers the fitter's list (the Burnmap Options
/// device field); none lets it go.
void fitter_list_register_field(kit_field* field);
[[nodiscard]] kit_field* fitter_list_field();
