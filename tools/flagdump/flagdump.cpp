// tools/flagdump/flagdump.cpp: parses its command line against the suite's
// flag table and prints the result, through the message module, so the
// output options (-silent, -errlog, -menu) apply to what it prints too.
//
// One line per flag in table order, for every flag that is given, bare or
// holds a value:
//   <name> given=<0|1> set=<0|1> bare=<0|1> [value: 'arg' 'arg' ...]
#include "flagdump.h"

#include <string>

#include "flags.h"
#include "mem.h"
#include "msg.h"

namespace {

void print_flag(const flag_def& def) {
    const flag_id id = def.id;
    const strlist* values = flag_values(id);
    if (!flag_given(id) && !flag_bare(id) && values == nullptr) return;
    std::string line = def.name;
    line += " given=" + std::to_string(flag_given(id) ? 1 : 0);
    line += " set=" + std::to_string(flag_is_set(id) ? 1 : 0);
    line += " bare=" + std::to_string(flag_bare(id) ? 1 : 0);
    if (values != nullptr) {
        line += " value:";
        for (const auto& v : *values) line += " '" + v + "'";
    }
    msg_report(msg_text, 0, "%s\n", line.c_str());
}

}  // namespace

int flagdump_main(int argc, char** argv) {
    mem_start();
    int error = flags_parse(argc, argv, "FLAGDUMP  flag table test driver\n");
    msg_report(msg_text, 0, "flags_error=%d\n", error);
    for (const flag_def& def : flag_table()) {
        if (def.kind != flag_kind::end) print_flag(def);
    }
    flags_release();
    msg_close();
    return error;
}
