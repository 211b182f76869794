// burnmap/outfuse.h: the load-file dispatch.
//
// burnmap writes one programmer load file per run, in the format of the
// run's format code: JEDEC (91 full, 92 brief, 93 hex) for any device,
// S-records (82, 87) and Intel hex (83, 88) for PROMs, POF (14) for the
// devices that allow it. load_file_write (steps.h) writes it into the
// load file the driver opened; the driver commits it at the end of a run
// that counted no errors.
#pragma once

/// Format codes, as -format gives them.
enum load_format : int {
    load_pof = 14,
    load_srec16 = 82,
    load_intel8 = 83,
    load_srec24 = 87,
    load_intel16 = 88,
    load_jedec_full = 91,
    load_jedec_brief = 92,
    load_jedec_hex = 93,
};

/// The file extension of a format code (".jed", ".p82", ...); none for a
/// code that is not one.
[[nodiscard]] const char* load_file_extension(int format);
