// morvc/pending_declar.cpp: stands in for the declarations until their
// parser is built: the declarations are passed over up to the first
// keyword that cannot belong to one (see sections.h).
#include "parse.h"
#include "run.h"
#include "sections.h"
#include "token.h"

namespace {

bool begins_declaration(keyword_id id) {
    switch (id) {
        case keyword_id::device:
        case keyword_id::pin:
        case keyword_id::node:
        case keyword_id::istype:
        case keyword_id::macro:
        case keyword_id::property:
        case keyword_id::module:
        case keyword_id::partition:
        case keyword_id::group:
        case keyword_id::place:
        case keyword_id::place_input:
        case keyword_id::state:
        case keyword_id::state_register:
        case keyword_id::library:
        case keyword_id::in:
            return true;
        default:
            return false;
    }
}

}  // namespace

void parse_declarations(morvc_run& run) {
    if (is_keyword(run, keyword_id::declarations)) next_token(run);
    while (run.tok.code != token_code::end_of_input) {
        if (run.tok.code == token_code::keyword && !begins_declaration(run.tok.keyword)) return;
        next_token(run);
    }
}
