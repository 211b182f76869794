// morv4/dmcparse.cpp: the design's file names.
#include "dmcparse.h"

#include "strutil.h"

namespace {

file_name_parts& source() {
    static file_name_parts s;
    return s;
}

}  // namespace

void file_name_parts_set(file_name_parts& parts, std::string_view name) {
    parts = file_name_parts{};
    parts.path = std::string(name);
    if (auto p = fname_parts(name)) {
        parts.directory = p->dir;
        parts.base = p->base;
        parts.extension = p->ext;
    }
}

void design_set(int flag, const char* name) {
    (void)flag;  // the catalogue read of flag 0 comes with the catalogue reader
    file_name_parts_set(source(), name != nullptr && *name != '\0' ? name : default_design_name);
}

const file_name_parts& design_source() { return source(); }

void design_release() { source() = file_name_parts{}; }
