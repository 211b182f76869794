// burnmap/pending.cpp: stand-ins for the driver's steps that are not built
// yet (see steps.h). Each one names its step and ends the run with exit
// code 2; the load file and the report, never committed, are removed.
#include "steps.h"

#include "msg.h"
#include "platform.h"
#include "run.h"
#include "strutil.h"

namespace {

[[noreturn]] void not_built(const char* step) {
    msg_report(msg_text, 0, "\n%s is not built yet.\n", step);
    msg_close();
    platform_exit(2);
}

// The generic devices that stand for one library entry per operating mode.
constexpr const char* variant_devices[] = {
    "P16V8",  "P20V8",  "P20V8LCC", "P16Z8",  "P24V10", "P20XV10",  "P20XV10C", "P16V8HD",
    "P16V8HDC", "P16VP8", "P20VP8", "P20VP8LC", "P16V8Z", "P20V8Z", "P20V8ZLC", "P3081",
};

}  // namespace

std::optional<std::string> mode_variant(const pla& p, std::string_view device_name) {
    (void)p;
    for (const char* generic : variant_devices) {
        if (strcmp_nocase(device_name, generic) == 0) not_built("The operating-mode variant choice");
    }
    return std::nullopt;
}

void mach_swap_table(burnmap_run&) { not_built("The MACH swap table"); }
void model_fixup(burnmap_run&) { not_built("The equation mapping"); }
void report_page_reset(burnmap_run&) { not_built("The documentation report"); }

void report_line_end(burnmap_run& run) {
    // Until the report writer exists a line end is all; the report of such
    // a run is never kept.
    if (std::FILE* f = run.report_stream()) std::fputc('\n', f);
}

void map_equations(burnmap_run&) { not_built("The equation mapping"); }
void post_mapping_fixup(burnmap_run&) { not_built("The post-mapping fix-up"); }
void fuse_array_build(burnmap_run&) { not_built("The fuse array"); }
void fuse_list_apply(burnmap_run&) { not_built("The fuse array"); }
void model_dump(burnmap_run&) { not_built("The model dump"); }
void arrays_program(burnmap_run&) { not_built("The array programming"); }
void fuse_sets_read(burnmap_run&, std::FILE*) { not_built("The fuse-set reader"); }
void load_file_write(burnmap_run&) { not_built("The load-file writer"); }
void report_write(burnmap_run&) { not_built("The documentation report"); }
