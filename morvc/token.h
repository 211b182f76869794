// morvc/token.h: the tokenizer.
//
// The tokenizer turns the character stream of the input-source stack
// (stack.h) into MORV-HDL tokens: keywords, identifiers bound to symbols,
// numbers in four radixes, strings, blocks, operators of the standard or the
// alternate set, dot extensions, special constants and directives. It
// expands macro calls and hands directives to the directive handler itself,
// so the parsers see the text after preprocessing. The current token lives
// in morvc_run::tok; every fetch replaces it.
//
// The numeric codes below appear in other modules' tables and tests: they
// cannot change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "num.h"

struct morvc_run;
struct symbol;

/// Token codes.
enum class token_code : int {
    none = 0,
    lparen = 30,      ///< (
    rparen = 31,      ///< )
    lbracket = 32,    ///< [
    rbracket = 33,    ///< ]
    block = 34,       ///< {...}; the text is in token_state::block
    assign_reg = 35,  ///< :=
    equals = 38,      ///< =
    arrow = 39,       ///< ->
    semicolon = 40,   ///< ;
    comma = 41,       ///< ,
    end_of_input = 42,
    identifier = 43,        ///< token_state::sym is set
    colon = 44,             ///< :
    colon_gt = 45,          ///< :>
    raw_identifier = 50,    ///< text not yet looked up (next_expanded_token)
    keyword = 51,           ///< token_state::keyword is set
    number = 52,            ///< token_state::number is set
    string = 53,            ///< token_state::string is set
    op = 54,                ///< token_state::op is set
    directive = 55,         ///< token_state::directive is set
    special_constant = 56,  ///< token_state::special is set
    range = 57,             ///< ..
    dot_extension = 58,     ///< token_state::extension is set
};

/// Operator codes; 98 is the unary minus that the expression parser makes.
enum op_code : int {
    op_none = 0,
    op_minus = 80,
    op_not = 81,
    op_plus = 82,
    op_times = 83,
    op_divide = 84,
    op_modulo = 85,
    op_or = 86,
    op_and = 87,
    op_xor = 88,
    op_shift_left = 89,
    op_shift_right = 90,
    op_less = 91,
    op_less_equal = 92,
    op_greater = 93,
    op_greater_equal = 94,
    op_equal = 95,
    op_not_equal = 96,
    op_xnor = 97,
    op_negate = 98,
};

/// Keyword indexes (positions in the sorted keyword table).
enum class keyword_id : int {
    none = -1,
    async_reset,
    case_,
    declarations,
    device,
    else_,
    enable,
    end,
    endcase,
    endwith,
    equations,
    flag,
    fuses,
    goto_,
    group,
    if_,
    in,
    istype,
    library,
    macro,
    module,
    node,
    options,
    partition,
    pin,
    place,
    place_input,
    property,
    signal,
    state,
    state_diagram,
    state_register,
    sync_reset,
    test_vectors,
    then,
    title,
    trace,
    truth_table,
    when,
    with,
    xor_factor,
    xor_factors,
};
inline constexpr int keyword_count = 41;

/// Directive indexes (positions in the sorted directive table).
enum class directive_id : int {
    none = -1,
    alternate,
    const_,
    dcset,
    exit,
    expr,
    if_,
    ifb,
    ifdef,
    ifiden,
    ifnb,
    ifndef,
    ifniden,
    include,
    irp,
    irpc,
    message,
    onset,
    page,
    radix,
    repeat,
    standard,
};
inline constexpr int directive_count = 21;

/// Special-constant indexes (B C D F K P SV2..SV9 U X Z).
inline constexpr int special_constant_count = 17;
inline constexpr int special_x = 15;

/// Longest identifier and string texts kept.
inline constexpr std::size_t identifier_max = 31;
inline constexpr std::size_t string_max = 324;

/// The current token and the scanner's settings.
struct token_state {
    token_code code = token_code::none;
    int op = op_none;
    keyword_id keyword = keyword_id::none;
    directive_id directive = directive_id::none;
    int special = 0;
    int extension = 0;   ///< dot-extension code (pla_ext, pla.h; 0 none)
    std::string ident;   ///< identifier text, at most 31 characters
    std::string string;  ///< string text, at most 324 characters
    num32 number;
    symbol* sym = nullptr;  ///< symbol of an identifier token
    /// Text of the last block read; a new block replaces it, and a statement
    /// that keeps the text takes it over (block_take, block.h).
    std::optional<std::string> block;
    int radix = 10;          ///< 2, 8, 10 or 16
    bool alternate = false;  ///< operator set: false standard, true alternate
    int lookahead = 0;       ///< the character already taken from the source
};

/// The text of a keyword, directive or special constant by index.
[[nodiscard]] const char* keyword_text(keyword_id id);
[[nodiscard]] const char* directive_text(directive_id id);
[[nodiscard]] const char* special_constant_text(int index);

/// Back to radix 10 and the standard operator set; the block text is
/// forgotten (the per-module reset).
void token_reset(morvc_run& run);

/// The parsers' fetch: identifiers become symbols (an existing symbol wins
/// over a keyword; otherwise a keyword in any case, else a new symbol).
token_code next_token(morvc_run& run);
/// The macro-aware fetch: directives are carried out and macro calls
/// expanded; identifiers come back as raw_identifier, not looked up.
token_code next_expanded_token(morvc_run& run);
/// One token straight from the scanner.
token_code scan_token(morvc_run& run);

/// Fetches until the current token has `code`; reports 1042 each time the
/// end of input stands in the way (the error limit ends such a loop).
void skip_to_token(morvc_run& run, token_code code);
/// Fetches past `code` when it is current, else reports message `number`.
void expect_token(morvc_run& run, token_code code, int number);
/// Fetches past `code` when it is current.
void accept_token(morvc_run& run, token_code code);
/// True when the current token is the keyword `id`.
[[nodiscard]] bool is_keyword(const morvc_run& run, keyword_id id);

/// The dot-extension code (pla_ext) of a source form (OE, E, EN, Q, CLK, ...); the name
/// is turned to upper case in place. Unknown names report 1104 and give 0.
int extension_code(morvc_run& run, std::string& name);
/// Up to 4 characters as one number, the first most significant; a longer
/// text reports 1010 and only its first 4 characters count.
void string_to_number(morvc_run& run, num32& value, std::string_view text);
