// morvc/pragma.h: the preprocessor directives.
//
// A directive is an '@' and one of 21 names anywhere in the source. The
// tokenizer reads it and hands it to run_directive at once, before the
// parsers see the next token (the tokenizer then fetches that token).
// Directives print messages, include files, define constants, turn
// expressions into text, choose the radix, the operator set and the
// don't-care mode, and read blocks conditionally or repeatedly by pushing
// them onto the input-source stack, where they are read again at character
// level. A directive that fails reports its message and pushes nothing.
//
// A directive never fetches past its own last token: what follows it is
// scanned by the tokenizer, from the text it pushed first.
#pragma once

struct morvc_run;

/// Carries out the directive the tokenizer just read (run.tok.directive);
/// the directive handler of the run (morvc_run::run_directive). @EXIT
/// ends the program with exit code 1; an include file that cannot be
/// opened ends it with Fatal Error 1003.
void run_directive(morvc_run& run);
