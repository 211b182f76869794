// morvc/stack.cpp: the input-source stack, dummy substitution and macro
// calls.
#include "stack.h"

#include <algorithm>

#include "devfile.h"
#include "error.h"
#include "mem.h"
#include "ofile.h"
#include "platform.h"
#include "run.h"
#include "symbol.h"
#include "util.h"

namespace {

// What a refused push names in message 1141.
std::string source_label(source_kind kind, const std::string& text) {
    switch (kind) {
    case source_kind::macro_body: return "macro body";
    case source_kind::include_file: return "include file '" + text + "'";
    case source_kind::library_member: return "library member '" + text + "'";
    case source_kind::argument_text: return "argument text";
    case source_kind::design_file: return "source file";
    default: return "block";
    }
}

struct library_member {
    std::FILE* stream;
    std::int64_t length;  ///< -1 for a file of its own
    std::string path;     ///< the file read: the item's own or the library file
};

// The library search for a LIBRARY item: the file <name>.inc or the member
// of morv4lib.inc along the -lib path. An item found nowhere ends the
// program inside the search (Fatal Error 34).
std::optional<library_member> open_library_member(const morvc_run& run, std::string_view name) {
    const char* path = run.stack.lib_path ? run.stack.lib_path->c_str() : nullptr;
    if (device_locate("morv4lib", name, ".inc", path) != 0) return std::nullopt;
    const device_found& found = device_search_result();
    // A member ends at its length; a negative length in a damaged index
    // makes it empty rather than unbounded.
    std::int64_t length = found.own_file ? -1 : std::max<std::int64_t>(found.member_length, 0);
    return library_member{found.stream, length, found.path};
}

// Pushes a source at nesting level `depth`; `label` names it in 1141.
bool push_at(morvc_run& run, int depth, const std::string& label, source_kind kind,
             std::string text, strlist actuals, strlist dummies, int repeat_count) {
    // Checked before a file is opened or the design stream is taken, so a refused push leaves the
    // stack as it was. Level 128 is still accepted; 129 is the first refused.
    if (depth > source_depth_max) {
        compiler_message(run, msg_nesting_too_deep, {source_depth_max, label});
        return false;
    }
    // The source stays outside the stack until it is complete: the calls below run with the old
    // top still in place, and an early return simply destroys it.
    auto src = std::make_unique<input_source>();
    src->kind = kind;
    src->depth = depth;
    switch (kind) {
    case source_kind::design_file:
    case source_kind::include_file: {
        if (kind == source_kind::include_file) check_input(run, text);
        src->file = std::make_unique<source_file>();
        std::FILE* given = nullptr;
        // A design file without a name takes over the stream; clearing design_stream keeps the
        // destructor of source_stack from closing it as well.
        if (kind == source_kind::design_file && text.empty()) {
            given = run.stack.design_stream;
            run.stack.design_stream = nullptr;
        }
        source_file_open(run, *src->file, text, given);
        src->actuals = std::move(actuals);
        src->dummies = std::move(dummies);
        break;
    }
    case source_kind::library_member: {
        std::optional<library_member> member = open_library_member(run, text);
        if (!member) {
            compiler_message(run, 1003, {"morv4lib.inc"});
            return false;  // not reached: 1003 is fatal
        }
        src->file = std::make_unique<source_file>();
        source_file_take(*src->file, member->stream, member->length);
        check_input(run, member->path);
        src->actuals = std::move(actuals);
        src->dummies = std::move(dummies);
        break;
    }
    case source_kind::macro_body:
        src->text = std::move(text);
        src->actuals = std::move(actuals);
        src->dummies = std::move(dummies);
        break;
    case source_kind::irp_block:
        src->text = std::move(text);
        src->dummies = std::move(dummies);
        // The first value serves the first pass, the others wait: {a, b, c} gives actuals {a} and
        // remaining_values {b, c}. Without values the block is still read once, with its dummies
        // empty.
        if (!actuals.empty()) {
            src->actuals.push_back(std::move(actuals.front()));
            src->remaining_values.assign(std::make_move_iterator(actuals.begin() + 1),
                                         std::make_move_iterator(actuals.end()));
        }
        break;
    case source_kind::irpc_block:
        // The characters to step through come as the only actual argument.
        if (actuals.empty() || actuals.front().empty()) return false;
        src->text = std::move(text);
        src->dummies = std::move(dummies);
        // With "ab" the first pass gets "a" and irpc_next is 1; start_next_pass then supplies "b",
        // moves irpc_next to 2 and refuses the next call.
        src->irpc_text = std::move(actuals.front());
        src->actuals.push_back(src->irpc_text.substr(0, 1));
        src->irpc_next = 1;
        break;
    case source_kind::repeat_block:
        // The count is lowered only after a pass has been read, so a count of 0 would still
        // produce one pass.
        SUITE_CHECK(repeat_count > 0, "stack");
        src->text = std::move(text);
        src->repeat_count = repeat_count;
        break;
    case source_kind::conditional_block:
    case source_kind::argument_text: src->text = std::move(text); break;
    default: assert_fail("source kind", "stack", __LINE__);
    }
    run.stack.sources.push_back(std::move(src));
    return true;
}

// A finished pass: IRP, IRPC and REPEAT blocks start again while passes
// are left. False when the source is used up.
bool start_next_pass(input_source& src) {
    // raw_next_char calls this when the top source has nothing left to give. Each restart uses up
    // a value, a character or a count, so a block with empty text also comes to an end.
    switch (src.kind) {
    case source_kind::irp_block:
        if (src.remaining_values.empty()) return false;
        src.actuals.assign(1, std::move(src.remaining_values.front()));
        src.remaining_values.erase(src.remaining_values.begin());
        break;
    case source_kind::irpc_block:
        if (src.irpc_next >= src.irpc_text.size()) return false;
        src.actuals.assign(1, src.irpc_text.substr(src.irpc_next, 1));
        ++src.irpc_next;
        break;
    case source_kind::repeat_block:
        if (--src.repeat_count <= 0) return false;
        break;
    default: return false;
    }
    src.pos = 0;
    return true;
}

}  // namespace

source_stack::~source_stack() {
    if (design_stream != nullptr) std::fclose(design_stream);
}

bool push_source(morvc_run& run, source_kind kind, std::string text, strlist actuals,
                 strlist dummies, int repeat_count) {
    // The new level is counted from the lookahead character, which has already been read. A caller
    // that wants it to follow the new text puts it back first, pushes, then calls next_char.
    int depth = kind == source_kind::design_file ? 0 : run.stack.lookahead_depth + 1;
    std::string label = source_label(kind, text);
    return push_at(run, depth, label, kind, std::move(text), std::move(actuals), std::move(dummies),
                   repeat_count);
}

input_source* top_source(const morvc_run& run) {
    return run.stack.sources.empty() ? nullptr : run.stack.sources.back().get();
}

int raw_next_char(morvc_run& run) {
    auto& sources = run.stack.sources;
    while (!sources.empty()) {
        input_source& top = *sources.back();
        run.stack.raw_depth = top.depth;
        if (!top.pushed_back.empty()) {
            int c = static_cast<unsigned char>(top.pushed_back.back());
            top.pushed_back.pop_back();
            return c;
        }
        int c = 0;
        if (top.reads_file()) {
            c = source_next_char(run, top.file.get());
        } else if (top.pos < top.text.size()) {
            c = static_cast<unsigned char>(top.text[top.pos++]);
        }
        if (c != 0) return c;
        if (start_next_pass(top)) continue;
        // A source is popped only by a read past its end, so after its last character it is still
        // on the stack and find_dummy sees its dummies. A '?a' that ends a macro body depends on
        // this.
        sources.pop_back();
    }
    run.stack.raw_depth = 0;
    return 0;
}

int next_char(morvc_run& run) {
    int c = 0;
    int depth = 0;
    for (;;) {
        c = raw_next_char(run);
        // Saved before the name is read, because that reading moves raw_depth on, possibly into a
        // lower source.
        depth = run.stack.raw_depth;
        if (c != '?') break;
        // A dummy name after '?': after each character the name is tried,
        // so the shortest name that an active source declares wins.
        std::string name;
        int stop = 0;
        bool matched = false;
        while (name.size() < dummy_name_max) {
            stop = raw_next_char(run);
            bool fits = name.empty() ? is_identifier_start(stop)
                                     : (is_identifier_char(stop) || stop == '.');
            if (!fits) break;
            name += static_cast<char>(stop);
            stop = 0;
            if (std::optional<std::string> value = find_dummy(run, name)) {
                // One level deeper, so a value that contains its own dummy reaches the nesting
                // limit. If the push is refused, the reference still counts as matched and simply
                // yields nothing.
                push_at(run, run.stack.raw_depth + 1, "argument text", source_kind::argument_text,
                        std::move(*value), {}, {}, 0);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        // No dummy of that name: the '?' is handed out and the characters
        // after it are read again.
        std::string again = std::move(name);
        if (stop != 0) again += static_cast<char>(stop);
        if (!again.empty()) {
            // At the same level, since a row of '?' causes one such push after another. For an
            // unknown ?x before a blank, the text read again is the x and the blank.
            push_at(run, run.stack.raw_depth, "argument text", source_kind::argument_text,
                    std::move(again), {}, {}, 0);
        }
        break;
    }
    if (run.listing.expand) expanded_echo(run, c);
    run.tok.lookahead = c;
    run.stack.lookahead_depth = depth;
    return c;
}

void push_back_char(morvc_run& run, int c) {
    // The character goes to the present top, not necessarily the source it came from; a source
    // pushed later is read before it.
    input_source* top = top_source(run);
    if (c == 0 || top == nullptr) return;
    top->pushed_back += static_cast<char>(c);
}

namespace {

input_source* design_source(const morvc_run& run) {
    const auto& sources = run.stack.sources;
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
        if ((*it)->kind == source_kind::design_file) return it->get();
    }
    return nullptr;
}

}  // namespace

void set_module_dummies(morvc_run& run, strlist names) {
    input_source* design = design_source(run);
    SUITE_CHECK(design != nullptr, "stack");
    // A second list of names needs clear_module_dummies first. The values came with the push of
    // the design source; only here can their number be compared with the names.
    SUITE_CHECK(design->dummies.empty(), "stack");
    design->dummies = std::move(names);
    if (design->actuals.size() > design->dummies.size()) {
        compiler_message(run, 1091, {static_cast<int>(design->actuals.size())});
    }
}

void clear_module_dummies(morvc_run& run) {
    if (input_source* design = design_source(run)) design->dummies.clear();
}

std::optional<std::string> find_dummy(const morvc_run& run, std::string_view name) {
    const auto& sources = run.stack.sources;
    // From the top down, so an inner dummy hides an outer one of the same name; within one list
    // the first of two equal names wins.
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
        const input_source& src = **it;
        for (std::size_t i = 0; i < src.dummies.size(); ++i) {
            if (src.dummies[i] == name)
                return i < src.actuals.size() ? src.actuals[i] : std::string();
        }
    }
    return std::nullopt;
}

void macro_call(morvc_run& run, const symbol& macro) {
    // The body lies one level below the text in which the macro's name
    // began, so a macro that calls itself at the end of its own body still
    // nests deeper with every call.
    int depth = run.stack.identifier_depth + 1;
    std::optional<strlist> args =
        read_actual_arguments(run, static_cast<int>(macro.dummies.size()));
    // The arguments are read before this test, so a macro without a body still consumes them.
    if (!macro.macro_body) return;
    push_at(run, depth, "macro '" + macro.name + "'", source_kind::macro_body, *macro.macro_body,
            args ? std::move(*args) : strlist{}, macro.dummies, 0);
}

std::optional<strlist> read_actual_arguments(morvc_run& run, int declared) {
    while (is_blank(run.tok.lookahead)) next_char(run);
    if (run.tok.lookahead != '(') {
        // The skipped blanks are not restored. The character put back is read after the body that
        // macro_call pushes next.
        push_back_char(run, run.tok.lookahead);
        return std::nullopt;
    }
    next_char(run);
    strlist args;
    for (;;) {
        // Every round starts with the lookahead on the argument's first character; "()" therefore
        // yields one empty argument, not an empty list.
        args.push_back(read_macro_argument(run));
        if (run.tok.lookahead != ',') break;
        next_char(run);
    }
    // Surplus arguments stay in the list; find_dummy never reaches them, as it goes by the
    // position of a declared name.
    if (static_cast<int>(args.size()) > declared) {
        compiler_message(run, 1012, {declared});
    }
    return args;
}

// Characters come through next_char, so dummies inside an argument are replaced while the call is
// read, and a comma in their text can separate arguments too.
std::string read_macro_argument(morvc_run& run) {
    std::string text;
    int nesting = 0;
    bool in_quote = false;
    bool reported = false;
    auto keep = [&](int c) {
        // Excess characters are dropped but reading goes on, so the end of the argument is still
        // found.
        if (text.size() < string_max) {
            text += static_cast<char>(c);
        } else if (!reported) {
            compiler_message(run, 1011, {static_cast<int>(string_max)});
            reported = true;
        }
    };
    for (;;) {
        int c = run.tok.lookahead;
        if (c == 0) {
            compiler_message(run, 1042);
            break;
        }
        if (!in_quote && nesting == 0 && (c == ',' || c == ')')) break;
        if (c == '\\') {
            // The backslash is dropped and the next character is kept without counting as
            // separator, quote or bracket: a\,b gives a,b.
            c = next_char(run);
            if (c == 0) continue;
        } else if (c == '\'' || c == '`') {
            in_quote = !in_quote;
        } else if (!in_quote) {
            // One counter serves all three bracket kinds. A closing one at level 0 is ordinary
            // text, as in x]y, except ')', which has already ended the argument.
            if (c == '{' || c == '(' || c == '[') {
                ++nesting;
            } else if ((c == '}' || c == ')' || c == ']') && nesting > 0) {
                --nesting;
            }
        }
        keep(c);
        next_char(run);
    }
    return text;
}
