// morvc/block.h: blocks, the brace-delimited texts that macros and
// directives keep and read again later.
//
// The tokenizer calls block_read after a '{'. The text of the last block
// read stays in run.tok.block until the next block replaces it, a statement
// takes it over, or the module reset forgets it.
#pragma once

#include <optional>
#include <string>

struct morvc_run;

/// Reads the rest of a block whose '{' was taken: inner braces nest and are
/// kept, the closing brace is consumed and dropped, a backslash takes the
/// next character literally. At the end of the input 1069 and 1042 are
/// reported and the text is empty.
void block_read(morvc_run& run);
/// The current block text, taken over by the caller (the tokenizer then
/// holds none).
[[nodiscard]] std::optional<std::string> block_take(morvc_run& run);
/// Forgets the current block text.
void block_forget(morvc_run& run);
