// morvc/pragma.cpp: the preprocessor directives.
#include "pragma.h"

#include <cstdio>
#include <optional>
#include <string>

#include "block.h"
#include "error.h"
#include "evalu8.h"
#include "file.h"
#include "msg.h"
#include "platform.h"
#include "run.h"
#include "sections.h"
#include "stack.h"
#include "symbol.h"
#include "token.h"
#include "util.h"

namespace {

// Most actual arguments IRP and IFIDEN read.
constexpr int argument_list_max = 999;
// Most digits @EXPR writes (radix 2 of a 32-bit value).
constexpr std::size_t expr_digits_max = 32;

bool is_number_leaf(const value_node* v) {
    return v != nullptr && v->kind == node_kind::number && node_is_leaf(*v);
}

// Parses an expression from the token after the current one, computed at
// once (context 2); the token after it stays current.
value_node* evaluate_next(morvc_run& run) {
    next_token(run);
    const int saved = run.expr_context;
    run.expr_context = ctx_evaluate;
    value_node* value = parse_expression(run);
    run.expr_context = saved;
    return value;
}

// Reads a text through the input-source stack next: the lookahead goes
// back into the top source (and out of the expanded listing), the text is
// pushed and its first character fetched. A refused push still gives the
// lookahead back.
void push_text(morvc_run& run, source_kind kind, std::string text, strlist actuals = {},
               strlist dummies = {}, int repeat_count = 0) {
    push_back_char(run, run.tok.lookahead);
    expanded_unecho(run);
    push_source(run, kind, std::move(text), std::move(actuals), std::move(dummies), repeat_count);
    next_char(run);
}

// The current block (its text taken over from the tokenizer) pushed as a
// source of `kind`.
void push_block(morvc_run& run, source_kind kind, strlist actuals = {}, strlist dummies = {},
                int repeat_count = 0) {
    std::optional<std::string> text = block_take(run);
    push_text(run, kind, text.value_or(std::string()), std::move(actuals), std::move(dummies),
              repeat_count);
}

// After blanks a '(' and the argument texts up to ')', which is consumed.
// None (1054 reported) when no '(' follows; then the lookahead is as it was.
std::optional<strlist> parenthesised_arguments(morvc_run& run, int declared) {
    std::optional<strlist> args = read_actual_arguments(run, declared);
    if (!args) {
        next_char(run);  // the character put back
        compiler_message(run, 1054);
        return std::nullopt;
    }
    if (run.tok.lookahead == ')') next_char(run);
    return args;
}

// The next token must be the block; 1068 otherwise.
bool block_follows(morvc_run& run) {
    next_token(run);
    if (run.tok.code == token_code::block) return true;
    compiler_message(run, 1068);
    return false;
}

// ---- The directives ----------------------------------------------------------

void directive_message(morvc_run& run) {
    if (next_token(run) != token_code::string) {
        compiler_message(run, 1001);
        return;
    }
    msg_report(msg_plain, 0, "%s\n", run.tok.string.c_str());
}

void directive_include(morvc_run& run) {
    if (next_token(run) != token_code::string) {
        compiler_message(run, 1001);
        return;
    }
    const std::string name = run.tok.string;
    module_output& catalogue = run.driver.catalogue;
    if (catalogue.is_open()) std::fprintf(catalogue.stream(), "#$ INCLUDEFILE %s\n", name.c_str());
    // Named exactly as written: no default extension, no search.
    push_text(run, source_kind::include_file, name);
}

enum class const_target { accepted, refused, refused_reported };

// Whether @CONST may define the symbol: a new name, or a label whose value
// is undefined, a number, a special constant, or a set that holds values,
// not signals (refused by the context check, which reports it).
const_target const_target_of(morvc_run& run, symbol& sym) {
    if (sym.kind == symbol_kind::undeclared) return const_target::accepted;
    if (sym.kind != symbol_kind::label || sym.value == nullptr) return const_target::refused;
    switch (sym.value->kind) {
    case node_kind::undefined:
    case node_kind::number:
    case node_kind::special: return const_target::accepted;
    case node_kind::set: {
        value_node* held = node_hold(sym.value);
        const int saved = run.expr_context;
        run.expr_context = ctx_evaluate;
        const bool refused = check_context(run, held) != 0;
        run.expr_context = saved;
        value_node_release(held);
        return refused ? const_target::refused_reported : const_target::accepted;
    }
    default: return const_target::refused;
    }
}

// A section keyword where a directive's ';' belongs goes with the
// directive, and its section with it: said plainly beside the 1026.
bool is_section_keyword(const morvc_run& run) {
    return run.tok.code == token_code::keyword && keyword_begins_section(run.tok.keyword);
}

// The ';' that ends @CONST, @EXPR and @RADIX; true when it is there.
bool directive_ended(morvc_run& run, const char* directive) {
    if (run.tok.code == token_code::semicolon) return true;
    compiler_message(run, 1026);
    if (is_section_keyword(run))
        compiler_message(run, msg_keyword_taken_by_directive, {run.tok.ident, directive});
    return false;
}

void directive_const(morvc_run& run) {
    next_token(run);
    const_target target = const_target::refused;
    if (run.tok.code == token_code::identifier) target = const_target_of(run, *run.tok.sym);
    if (target != const_target::accepted) {
        if (target == const_target::refused) compiler_message(run, 1073);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    symbol& sym = *run.tok.sym;
    if (next_token(run) != token_code::equals) {
        compiler_message(run, 1074);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    value_node* value = evaluate_next(run);
    // A constant may be defined again with a new value.
    value_node* old = sym.value;
    sym.kind = symbol_kind::label;
    sym.value = value;
    value_node_release(old);
    directive_ended(run, "CONST");
}

// The value in the current radix ('0'-'9', then 'A'...), with a '0' in
// front when the first digit is not a decimal digit.
std::string radix_digits(num32 value, int radix) {
    std::string digits;
    const num32 base{static_cast<std::uint32_t>(radix)};
    do {
        num32 rest = value;
        num_operate(op_modulo, rest, base);
        digits.insert(digits.begin(), digit_character(static_cast<int>(rest.value)));
        num_operate(op_divide, value, base);
    } while (num_is_nonzero(value) != 0 && digits.size() < expr_digits_max);
    if (!is_decimal_digit(digits.front())) digits.insert(digits.begin(), '0');
    return digits;
}

void directive_expr(morvc_run& run) {
    std::optional<std::string> prefix;
    next_token(run);
    if (run.tok.code == token_code::block) {
        prefix = block_take(run);
        next_token(run);
    }
    const int saved = run.expr_context;
    run.expr_context = ctx_evaluate;
    value_node* value = parse_expression(run);
    run.expr_context = saved;
    const bool ended = directive_ended(run, "EXPR");
    const bool numeric = is_number_leaf(value);
    if (ended && !numeric) compiler_message(run, 1040);
    if (ended && numeric) {
        std::string digits = radix_digits(value->number, run.tok.radix);
        // The prefix lies on top of the digits, so it is read first.
        push_back_char(run, run.tok.lookahead);
        expanded_unecho(run);
        push_source(run, source_kind::argument_text, std::move(digits));
        if (prefix) push_source(run, source_kind::argument_text, std::move(*prefix));
        next_char(run);
    }
    value_node_release(value);
}

void directive_radix(morvc_run& run) {
    value_node* value = evaluate_next(run);
    if (!is_number_leaf(value)) {
        compiler_message(run, 1040);
        skip_to_token(run, token_code::semicolon);
    } else if (num_is_wide(value->number) != 0) {
        compiler_message(run, 1076);
        skip_to_token(run, token_code::semicolon);
    } else {
        const std::uint32_t radix = value->number.value;
        if (radix == 2 || radix == 8 || radix == 10 || radix == 16) {
            run.tok.radix = static_cast<int>(radix);
        } else {
            compiler_message(run, 1079, {radix});
        }
        directive_ended(run, "RADIX");
    }
    value_node_release(value);
}

void directive_if(morvc_run& run) {
    value_node* value = evaluate_next(run);
    if (run.tok.code != token_code::block) {
        compiler_message(run, 1068);
    } else if (!is_number_leaf(value)) {
        compiler_message(run, 1040);
    } else if (num_is_nonzero(value->number) != 0) {
        push_block(run, source_kind::conditional_block);
    }
    value_node_release(value);
}

// IFDEF (push when defined) and IFNDEF (push when not).
void directive_ifdef(morvc_run& run, bool when_defined) {
    // The name is looked up without creating a symbol.
    if (next_expanded_token(run) != token_code::raw_identifier) {
        compiler_message(run, 1020);
        skip_to_token(run, token_code::block);
        return;
    }
    const bool defined = symbol_lookup(run, run.tok.ident) != nullptr;
    if (!block_follows(run)) return;
    if (defined == when_defined) push_block(run, source_kind::conditional_block);
}

// IFB (push when the argument is blank) and IFNB (push when it is not).
void directive_ifb(morvc_run& run, bool when_blank) {
    std::optional<strlist> args = parenthesised_arguments(run, 1);
    if (!args) {
        skip_to_token(run, token_code::block);
        return;
    }
    const bool blank = args->empty() || args->front().empty();
    if (!block_follows(run)) return;
    if (blank == when_blank) push_block(run, source_kind::conditional_block);
}

// IFIDEN (push when the two texts are identical) and IFNIDEN (when not).
void directive_ifiden(morvc_run& run, bool when_identical) {
    std::optional<strlist> args = parenthesised_arguments(run, argument_list_max);
    if (!args) return;
    if (args->size() != 2) {
        compiler_message(run, 1080, {"2"});
        next_token(run);  // the block, dropped
        return;
    }
    const bool identical = (*args)[0] == (*args)[1];
    if (!block_follows(run)) return;
    if (identical == when_identical) push_block(run, source_kind::conditional_block);
}

void directive_repeat(morvc_run& run) {
    value_node* value = evaluate_next(run);
    if (!is_number_leaf(value)) {
        compiler_message(run, 1040);
        skip_to_token(run, token_code::block);
        value_node_release(value);
        return;
    }
    std::uint32_t count = value->number.value;
    value_node_release(value);
    if (count >= 32768) {
        compiler_message(run, 1076);
        count = 0;
    }
    if (run.tok.code != token_code::block) {
        compiler_message(run, 1068);
        return;
    }
    if (count > 0) {
        push_block(run, source_kind::repeat_block, {}, {}, static_cast<int>(count));
    }
}

// The dummy name of IRP and IRPC (raw: no symbol is made for it), or none
// after 1081.
std::optional<std::string> dummy_name(morvc_run& run) {
    if (next_expanded_token(run) != token_code::raw_identifier) {
        compiler_message(run, 1081);
        return std::nullopt;
    }
    return run.tok.ident;
}

void directive_irp(morvc_run& run) {
    std::optional<std::string> dummy = dummy_name(run);
    if (!dummy) return;
    std::optional<strlist> args = parenthesised_arguments(run, argument_list_max);
    if (!args) return;
    if (!block_follows(run)) return;
    push_block(run, source_kind::irp_block, std::move(*args), strlist{*dummy});
}

void directive_irpc(morvc_run& run) {
    std::optional<std::string> dummy = dummy_name(run);
    if (!dummy) return;
    std::optional<strlist> args = read_actual_arguments(run, 1);
    if (!args) {
        next_char(run);  // the character put back
        compiler_message(run, 1054);
        return;
    }
    // A list cut off by the end of the input (reported as 1042) gives
    // nothing to step through.
    const bool closed = run.tok.lookahead == ')';
    if (closed) next_char(run);
    if (!block_follows(run)) return;
    if (!closed || args->empty() || args->front().empty()) return;
    push_block(run, source_kind::irpc_block, strlist{args->front()}, strlist{*dummy});
}

}  // namespace

void run_directive(morvc_run& run) {
    switch (run.tok.directive) {
    case directive_id::alternate: run.tok.alternate = true; break;
    case directive_id::standard: run.tok.alternate = false; break;
    case directive_id::dcset: run.dcset_mode = 1; break;
    case directive_id::onset: run.dcset_mode = 0; break;
    case directive_id::exit: platform_exit(1);
    case directive_id::page:
        if (run.listing.stream != nullptr) std::fputc(12, run.listing.stream);
        break;
    case directive_id::message: directive_message(run); break;
    case directive_id::include: directive_include(run); break;
    case directive_id::const_: directive_const(run); break;
    case directive_id::expr: directive_expr(run); break;
    case directive_id::radix: directive_radix(run); break;
    case directive_id::if_: directive_if(run); break;
    case directive_id::ifdef: directive_ifdef(run, true); break;
    case directive_id::ifndef: directive_ifdef(run, false); break;
    case directive_id::ifb: directive_ifb(run, true); break;
    case directive_id::ifnb: directive_ifb(run, false); break;
    case directive_id::ifiden: directive_ifiden(run, true); break;
    case directive_id::ifniden: directive_ifiden(run, false); break;
    case directive_id::repeat: directive_repeat(run); break;
    case directive_id::irp: directive_irp(run); break;
    case directive_id::irpc: directive_irpc(run); break;
    case directive_id::none: break;
    }
}
