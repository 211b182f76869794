// morvc/pending_sections.cpp: stands in for the state-diagram parser until
// it is built (see sections.h). Such a section is reported as not built yet
// (a counted error, so the run fails and the module's files are not
// generated) and its text is passed over.
#include "error.h"
#include "parse.h"
#include "run.h"
#include "sections.h"

namespace {

void refuse_section(morvc_run& run, const char* keyword) {
    compiler_message(run, msg_not_built, {std::string(keyword) + " section"});
    skip_section(run);
}

}  // namespace

void parse_state_diagram(morvc_run& run) { refuse_section(run, "The STATE_DIAGRAM"); }
