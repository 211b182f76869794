// morvc/block.cpp: reading blocks.
#include "block.h"

#include "error.h"
#include "run.h"
#include "stack.h"

void block_read(morvc_run& run) {
    run.tok.block.reset();
    std::string text;
    int depth = 1;
    // The depth starts at 1 for the '{' the caller took, so the brace that brings it to 0 is the
    // block's own.
    for (;;) {
        int c = run.tok.lookahead;
        if (c == 0) {
            compiler_message(run, 1069);
            compiler_message(run, 1042);
            text.clear();
            break;
        }
        if (c == '\\') {
            c = next_char(run);
            // A backslash as the last character: the next pass sees the 0 and reports the open
            // block.
            if (c == 0) continue;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            next_char(run);
            break;
        }
        text += static_cast<char>(c);
        next_char(run);
    }
    run.tok.block = std::move(text);
}

std::optional<std::string> block_take(morvc_run& run) {
    std::optional<std::string> text = std::move(run.tok.block);
    // A moved-from optional still counts as holding a value, so it must be reset.
    run.tok.block.reset();
    return text;
}

void block_forget(morvc_run& run) { run.tok.block.reset(); }
