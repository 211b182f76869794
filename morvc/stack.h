// morvc/stack.h: the input-source stack.
//
// The compiler reads one character stream assembled from a stack of input
// sources: the design file at the bottom, above it include files, library
// members, macro bodies, the blocks of conditional and repeated directives,
// and the texts that stand in for dummy arguments. next_char hands out the
// next character with dummy substitution (a '?' followed by a dummy name;
// the shortest matching name wins); a source that ends is popped, except
// that IRP, IRPC and REPEAT blocks are read again for each pass.
//
// Nesting is bounded: a source pushed while reading another one lies one
// level deeper, and a push beyond source_depth_max is refused with message
// 1141, so a file that includes itself or a macro that calls itself ends in
// an error instead of exhausting memory or file handles.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file.h"
#include "strutil.h"

struct morvc_run;
struct symbol;

/// Source kinds; the numbers are part of the internal consistency checks.
enum class source_kind : int {
    macro_body = 1,
    irp_block = 2,
    irpc_block = 3,
    conditional_block = 4,
    repeat_block = 5,
    design_file = 6,
    argument_text = 7,  ///< a dummy's value, EXPR text, or text read again
    include_file = 8,
    library_member = 9,
};

/// Deepest nesting of input sources.
inline constexpr int source_depth_max = 128;
/// Longest dummy name tried after a '?'.
inline constexpr std::size_t dummy_name_max = 40;

struct input_source {
    source_kind kind = source_kind::design_file;
    strlist actuals;   ///< values of the dummies, in order
    strlist dummies;   ///< dummy names
    std::string text;  ///< kinds 1-5 and 7
    std::size_t pos = 0;
    std::string pushed_back;    ///< characters put back, the last one read first
    strlist remaining_values;   ///< IRP: values not yet used
    std::size_t irpc_next = 0;  ///< IRPC: next character of irpc_text
    std::string irpc_text;
    int repeat_count = 0;               ///< REPEAT: passes left
    std::unique_ptr<source_file> file;  ///< kinds 6, 8, 9
    int depth = 0;                      ///< nesting level (0 for the design file)

    [[nodiscard]] bool reads_file() const { return file != nullptr; }
};

struct source_stack {
    std::vector<std::unique_ptr<input_source>> sources;  ///< the top is last
    /// The design file the driver opened (taken over by the design source).
    std::FILE* design_stream = nullptr;
    /// Search path of the library search (-lib), or none.
    std::optional<std::string> lib_path;
    int raw_depth = 0;         ///< level of the source of the last raw character
    int lookahead_depth = 0;   ///< level of the source of the lookahead character
    int identifier_depth = 0;  ///< level of the source of the current identifier's first character
    /// Set while the line reader reports a message: the sources must stay
    /// as they are until it has finished the line.
    int reading_line = 0;
    /// The rest of the input is to be dropped once the current fetch is
    /// done (the error limit was passed while a line was read).
    bool drop_pending = false;

    source_stack() = default;
    source_stack(const source_stack&) = delete;
    source_stack& operator=(const source_stack&) = delete;
    ~source_stack();
};

/// Pushes a new top source. `text` is the text (kinds 1-5, 7), the file
/// name (kinds 6 and 8; kind 6 without a name takes design_stream) or the
/// member name (kind 9). Returns false when nothing was pushed: the nesting
/// limit (1141, counted) or an IRPC block with an empty text. A file that
/// cannot be opened reports 1003 and ends the program (exit 2).
bool push_source(morvc_run& run, source_kind kind, std::string text, strlist actuals = {},
                 strlist dummies = {}, int repeat_count = 0);
/// The top source, or none.
[[nodiscard]] input_source* top_source(const morvc_run& run);
/// The next character of the top source, 0 when no source is left.
int raw_next_char(morvc_run& run);
/// The next character with dummy substitution; it becomes the lookahead.
int next_char(morvc_run& run);
/// Puts a character back into the top source (0 is ignored).
void push_back_char(morvc_run& run, int c);
/// Gives the design source its dummy names (the MODULE header); reports
/// 1091 when -args gave more values than there are dummies.
void set_module_dummies(morvc_run& run, strlist names);
void clear_module_dummies(morvc_run& run);
/// The text standing for a dummy name (empty when fewer values than dummies
/// were given), or none when no active source has that dummy.
[[nodiscard]] std::optional<std::string> find_dummy(const morvc_run& run, std::string_view name);
/// Reads the call's arguments and pushes the body of the macro `macro`
/// (whose name was just read).
void macro_call(morvc_run& run, const symbol& macro);
/// The argument texts after a '(' (which must follow blanks), or none when
/// no '(' follows; more than `declared` arguments report 1012. A ')' stays
/// the lookahead character.
std::optional<strlist> read_actual_arguments(morvc_run& run, int declared);
/// One argument text up to a ',' or ')' outside brackets and quotes.
std::string read_macro_argument(morvc_run& run);
