// burnmap/outfuse.cpp: the load-file dispatch: which writer a format code
// selects, which devices accept it, and what each writer needs first (a
// PROM's word table in the fuse array, the count of the test vectors).
#include "outfuse.h"

#include "fusemap.h"
#include "jedec.h"
#include "mem.h"
#include "msg.h"
#include "run.h"
#include "steps.h"

namespace {

// The vectors of the open vector file, 0 without one.
int counted_vectors(burnmap_run& run) {
    if (run.files.vectors == nullptr) return 0;
    return vectors_count(run, run.files.vectors);
}

}  // namespace

const char* load_file_extension(int format) {
    switch (format) {
    case load_jedec_full:
    case load_jedec_brief:
    case load_jedec_hex: return ".jed";
    case load_srec16: return ".p82";
    case load_srec24: return ".p87";
    case load_intel8: return ".p83";
    case load_intel16: return ".p88";
    case load_pof: return ".pof";
    default: return nullptr;
    }
}

void load_file_write(burnmap_run& run) {
    std::FILE* file = run.files.load.stream();
    SUITE_CHECK(file != nullptr, "outfuse");
    const int format = run.options.format_code;
    switch (format) {
    case load_jedec_full:
    case load_jedec_brief:
    case load_jedec_hex: {
        if (run.device_kind == device_PROM) prom_to_fuses(run);
        run.vectors_loaded = counted_vectors(run);
        if (run.vectors_loaded > jedec_vector_limit) {
            msg_report(msg_fatal, 5118, "%d test vectors in %s, a JEDEC file takes at most %d\n",
                       run.vectors_loaded, run.files.vector_name.c_str(), jedec_vector_limit);
        }
        jedec_write(run, file, format, run.vectors_loaded);
        close_file(run.files.vectors, run.files.vector_name);
        break;
    }
    case load_srec16:
    case load_srec24:
    case load_intel8:
    case load_intel16:
        if (run.device_kind != device_PROM) {
            msg_report(msg_fatal, 5089, "Format code %d is not allowed, use -format default\n",
                       format);
        }
        if (format == load_srec16 || format == load_srec24) {
            srec_write(run, file);
        } else {
            intelhex_write(run, file);
        }
        break;
    case load_pof:
        if (!run.model.fam.pof_allowed)
            msg_report(msg_fatal, 5117, "POF format is not allowed, use -format default\n");
        run.vectors_loaded = counted_vectors(run);
        pof_write(run, file, run.vectors_loaded);
        break;
    default: SUITE_CHECK(!"format code", "outfuse");
    }
    // What was written must reach the disk; the driver renames it into
    // place when the run ends without errors.
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        msg_report(msg_fatal, 5048, "Unable to close file '%s'\n", run.files.load_name.c_str());
    }
}
