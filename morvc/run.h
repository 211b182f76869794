// morvc/run.h: the state of one compiler run.
//
// Every module of the compiler keeps its state in one field of morvc_run,
// which the driver creates and passes by reference: the listing and the
// expanded listing (file.h), the symbol table (symbol.h), the current token
// (token.h) and the input-source stack (stack.h), plus the counts of the
// compiler's messages (error.h), the driver's options, files and module
// record (parse.h) and the words the expression parser and the equation
// store read.
#pragma once

#include <string>
#include <vector>

#include "file.h"
#include "parse.h"
#include "pla.h"
#include "stack.h"
#include "symbol.h"
#include "token.h"

struct morvc_run;

/// Carries out the directive the tokenizer just read (run.tok.directive). It
/// does not fetch the token after the directive: the tokenizer does that.
using directive_handler = void (*)(morvc_run& run);

struct morvc_run {
    listing_state listing;
    symbol_table symbols;
    token_state tok;
    source_stack stack;
    int error_count = 0;  ///< every counted message but warnings
    int warning_count = 0;
    /// The directive handler; without one a directive is read and dropped.
    directive_handler run_directive = nullptr;
    driver_state driver;
    /// The expression context word (expr_context_value, tree.h).
    int expr_context = ctx_default;
    /// The name of the constant whose expression is being parsed, or empty.
    std::string recursion_guard;
    /// Brackets open in the expression being parsed.
    int expr_nesting = 0;
    /// Set once the expression went beyond a depth limit (1147); cleared
    /// when the next expression starts.
    bool expr_too_deep = false;
    /// The don't-care mode word: 1 after @DCSET, 0 after @ONSET.
    int dcset_mode = 0;
    /// The state-bit groups of the module's state diagrams (emptied by
    /// module_reset).
    std::vector<pla_statebits> state_bits;

    morvc_run() = default;
    morvc_run(const morvc_run&) = delete;
    morvc_run& operator=(const morvc_run&) = delete;
};
