// burnmap/fuseset.h: fuse-set files.
//
// A design's fuse file (<module>.fus, from its FUSES statements) and a
// device's fuse library (<name>.pat, or its member of morv4lib.pat) set
// fuses directly, after the arrays have been programmed from the
// equations. Both hold lines of the form
//     #$ FUSES 10,11,12:5;
// a list of up to 31 fuse numbers and a value whose bit 0 belongs to the
// last fuse of the list; a set bit blows the fuse. Other "#$" records and
// lines of "#" comments are passed over.
//
// On a PAL or FPLA device the sets go into the fuse array; on a PROM fuse
// n stands for data bit w - 1 - n % w of word n / w in the word table (a
// blown fuse is a 0). A set inside the signature array adds its value as
// one character to the signature text, when the run had none when the
// file's reading began.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct burnmap_run;

/// Reads the fuse sets of one open file to its end, or `length` bytes of
/// it when that is not negative (a library member). `base_name` names the
/// file in messages, which add ".fus" to it. A fuse number outside the
/// device is Logical Error 5082 and the set goes on without it; a 32nd
/// fuse in a set (Fatal Error 5080), a missing ':' or ';' (Internal Error
/// 5081) or a "#$" without a keyword (Internal Error 5079) end the run.
void fuse_sets_read(burnmap_run& run, std::FILE* stream, const std::string& base_name,
                    std::int64_t length = -1);
