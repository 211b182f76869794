// morvc/token.cpp: the scanner, the macro-aware fetch and the parsers'
// token operations.
#include "token.h"

#include "block.h"
#include "error.h"
#include "pla.h"
#include "run.h"
#include "stack.h"
#include "symbol.h"
#include "util.h"

namespace {

// Sorted tables: the index is the position.
const char* const keywords[keyword_count] = {
    "ASYNC_RESET",
    "CASE",
    "DECLARATIONS",
    "DEVICE",
    "ELSE",
    "ENABLE",
    "END",
    "ENDCASE",
    "ENDWITH",
    "EQUATIONS",
    "FLAG",
    "FUSES",
    "GOTO",
    "GROUP",
    "IF",
    "IN",
    "ISTYPE",
    "LIBRARY",
    "MACRO",
    "MODULE",
    "NODE",
    "OPTIONS",
    "PARTITION",
    "PIN",
    "PLACE",
    "PLACE_INPUT",
    "PROPERTY",
    "SIGNAL",
    "STATE",
    "STATE_DIAGRAM",
    "STATE_REGISTER",
    "SYNC_RESET",
    "TEST_VECTORS",
    "THEN",
    "TITLE",
    "TRACE",
    "TRUTH_TABLE",
    "WHEN",
    "WITH",
    "XOR_FACTOR",
    "XOR_FACTORS",
};

// scan_token casts the position found here straight to directive_id, so an entry must stand at the
// same place in both lists, as IF does at 5. A new directive needs its entry, its enumerator and a
// higher directive_count together.
const char* const directives[directive_count] = {
    "ALTERNATE", "CONST",   "DCSET", "EXIT",   "EXPR",    "IF",      "IFB",
    "IFDEF",     "IFIDEN",  "IFNB",  "IFNDEF", "IFNIDEN", "INCLUDE", "IRP",
    "IRPC",      "MESSAGE", "ONSET", "PAGE",   "RADIX",   "REPEAT",  "STANDARD",
};

// Position 15 has to remain X, because special_x names it as the substitute for unknown constants.
const char* const specials[special_constant_count] = {
    "B",   "C",   "D",   "F",   "K",   "P", "SV2", "SV3", "SV4",
    "SV5", "SV6", "SV7", "SV8", "SV9", "U", "X",   "Z",
};

// Source forms of the dot extensions (.CP, .X1, .X2 and .BLIF have none).
const struct {
    // Written in upper case, since extension_code compares after turning the name to upper case.
    const char* form;
    // Several forms may share a code: C, CK and CLK all give pla_ext_c.
    int code;
} extension_forms[] = {
    {"OE", pla_ext_oe},     {"E", pla_ext_oe},        {"EN", pla_ext_oe},
    {"RE", pla_ext_re},     {"PR", pla_ext_pr},       {"AR", pla_ext_ar},
    {"AP", pla_ext_ap},     {"SR", pla_ext_sr},       {"SP", pla_ext_sp},
    {"C", pla_ext_c},       {"CK", pla_ext_c},        {"CLK", pla_ext_c},
    {"S", pla_ext_s},       {"R", pla_ext_r},         {"J", pla_ext_j},
    {"K", pla_ext_k},       {"D", pla_ext_d},         {"T", pla_ext_t},
    {"Q", pla_ext_q},       {"FC", pla_ext_fc},       {"L", pla_ext_ld},
    {"LD", pla_ext_ld},     {"CE", pla_ext_ce},       {"LE", pla_ext_le},
    {"LH", pla_ext_lh},     {"PIN", pla_ext_pin},     {"FB", pla_ext_fb},
    {"REG", pla_ext_reg},   {"STATE", pla_ext_state}, {"ASYNC", pla_ext_async},
    {"SYNC", pla_ext_sync},
};

// Characters that form a token by themselves. scan_token comes to this table last, after the
// alternate operator set has had its turn, so '+' is op_plus here but op_or while the alternate
// set is on.
const struct {
    char c;
    token_code code;
    int op;
} single_tokens[] = {
    {'&', token_code::op, op_and},    {'#', token_code::op, op_or},
    {'(', token_code::lparen, 0},     {')', token_code::rparen, 0},
    {';', token_code::semicolon, 0},  {'[', token_code::lbracket, 0},
    {']', token_code::rbracket, 0},   {',', token_code::comma, 0},
    {'$', token_code::op, op_xor},    {'+', token_code::op, op_plus},
    {'*', token_code::op, op_times},  {'/', token_code::op, op_divide},
    {'%', token_code::op, op_modulo},
};

// Sets code and operator together, so a token that is no operator carries op_none and not the
// operator of an earlier token.
token_code give(morvc_run& run, token_code code, int op = op_none) {
    run.tok.code = code;
    run.tok.op = op;
    return code;
}

// Changes ASCII letters only; 0 and bytes of 128 and above pass through as they are.
int to_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Identifier characters from the lookahead on; the first 31 are kept.
std::string read_identifier(morvc_run& run) {
    // The depth is put back at the end, so reading the characters makes no net change to a count
    // that scan_token and fetch_expanded_token raise and lower around it.
    std::int32_t saved_depth = run.listing.echo_depth;
    std::string text;
    bool reported = false;
    while (is_identifier_char(run.tok.lookahead)) {
        // Characters beyond the limit are still consumed, so the tail of a 40-character name does
        // not turn into a second token. The message comes once per name.
        if (text.size() < identifier_max) {
            text += static_cast<char>(run.tok.lookahead);
        } else if (!reported) {
            compiler_message(run, 1005, {"31"});
            reported = true;
        }
        next_char(run);
    }
    run.listing.echo_depth = saved_depth;
    return text;
}

// The default case serves radix 10.
bool is_radix_digit(int c, int radix) {
    switch (radix) {
    case 2: return c == '0' || c == '1';
    case 8: return c >= '0' && c <= '7';
    case 16: return is_decimal_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    default: return is_decimal_digit(c);
    }
}

// A number in `radix` from the lookahead on.
void read_number(morvc_run& run, int radix) {
    num32 value;
    const num32 base{static_cast<std::uint32_t>(radix)};
    int overflow = 0;
    while (is_radix_digit(run.tok.lookahead, radix)) {
        // Each digit multiplies the value by the radix and adds itself: 1F in radix 16 gives 1,
        // then 1 * 16 + 15 = 31. Overflow is collected with |= so that a later step without
        // overflow cannot hide an earlier one, and the remaining digits are still consumed.
        overflow |= num_operate(op_times, value, base);
        const num32 digit{static_cast<std::uint32_t>(hex_digit_value(to_upper(run.tok.lookahead)))};
        overflow |= num_operate(op_plus, value, digit);
        next_char(run);
    }
    run.tok.number = value;
    // The value is already stored, so the token still has a number; the checks on what follows the
    // digits are skipped.
    if (overflow != 0) {
        compiler_message(run, 1010);
        return;
    }
    // Can only happen in radix 2 or 8. In radix 8, 129 gives 12 octal, which is 10, then the 9 is
    // reported and skipped with any decimal digits after it.
    if (is_decimal_digit(run.tok.lookahead)) {
        compiler_message(run, 1082, {number_text(static_cast<std::uint16_t>(radix))});
        while (is_decimal_digit(run.tok.lookahead)) next_char(run);
    }
    // Only one letter is dropped; the characters after it are scanned as the next token, so 12ab
    // in radix 10 gives the number 12 and then the identifier b.
    if (is_letter(run.tok.lookahead)) {
        next_char(run);
        compiler_message(run, 1009);
    }
}

// '^' was taken: the radix letter, blanks, then the number.
void read_radix_number(morvc_run& run) {
    // Stays in force when the radix letter is unknown. The prefix applies to this one number and
    // does not alter run.tok.radix.
    int radix = 16;
    switch (to_upper(run.tok.lookahead)) {
    case 'B': radix = 2; break;
    case 'O': radix = 8; break;
    case 'D': radix = 10; break;
    case 'H': radix = 16; break;
    default: compiler_message(run, 1008); break;
    }
    // The character is taken even if it was no radix letter: ^12 reports 1008, loses the 1 and
    // reads 2. A 0 is left in place for scan_token to meet as the end of input.
    if (run.tok.lookahead != 0) next_char(run);
    while (is_blank(run.tok.lookahead)) next_char(run);
    read_number(run, radix);
}

// The opening quote was taken; either quote closes the string.
void read_string(morvc_run& run) {
    std::string text;
    bool reported = false;
    for (;;) {
        int c = run.tok.lookahead;
        // An unclosed string ends here with the text read so far, and the caller still gets a
        // string token.
        if (c == 0) {
            compiler_message(run, 1071);
            compiler_message(run, 1042);
            break;
        }
        if (c == '\'' || c == '`') {
            next_char(run);
            break;
        }
        // A backslash makes the next character ordinary text, which is how a quote or a backslash
        // gets into a string: 'it\'s' gives it's.
        if (c == '\\') {
            c = next_char(run);
            // Goes back to the top of the loop, where the end of input is reported.
            if (c == 0) continue;
        }
        // Text past the limit is read and dropped up to the closing quote, so it is not scanned as
        // source.
        if (text.size() < string_max) {
            text += static_cast<char>(c);
        } else if (!reported) {
            compiler_message(run, 1007, {"324"});
            reported = true;
        }
        next_char(run);
    }
    run.tok.string = std::move(text);
}

// The opening double quote was taken: the comment ends at the next double
// quote or line end, which is consumed.
void skip_comment(morvc_run& run) {
    while (run.tok.lookahead != '"' && !is_line_end(run.tok.lookahead) && run.tok.lookahead != 0) {
        next_char(run);
    }
    // A 0 stays as the lookahead, so scan_token finds the end of input next.
    if (run.tok.lookahead != 0) next_char(run);
}

// Also false when there is no source at all. scan_token uses it to decide what an unknown
// character means.
bool top_reads_file(const morvc_run& run) {
    const input_source* top = top_source(run);
    return top != nullptr && top->reads_file();
}

}  // namespace

// The none index is -1 and gives an empty text, as does anything out of range, so callers get a
// printable string and no null pointer. The two functions below do the same.
const char* keyword_text(keyword_id id) {
    int i = static_cast<int>(id);
    return i >= 0 && i < keyword_count ? keywords[i] : "";
}

const char* directive_text(directive_id id) {
    int i = static_cast<int>(id);
    return i >= 0 && i < directive_count ? directives[i] : "";
}

const char* special_constant_text(int index) {
    return index >= 0 && index < special_constant_count ? specials[index] : "";
}

// Without this, a radix or operator set chosen in one module would stay in force in the next. The
// lookahead is left alone, so the character already taken from the source is not lost.
void token_reset(morvc_run& run) {
    run.tok.radix = 10;
    run.tok.alternate = false;
    block_forget(run);
}

// On entry the lookahead holds the first unread character, and on return the one after the token.
// Comments and characters reported as wrong produce no token; the loop goes round for the next
// one. Each round clears the keyword, directive and symbol, but not the number, string, special
// constant or extension, which count only while the code says so.
token_code scan_token(morvc_run& run) {
    token_state& t = run.tok;
    for (;;) {
        t.keyword = keyword_id::none;
        t.directive = directive_id::none;
        t.sym = nullptr;
        while (is_blank(t.lookahead)) next_char(run);
        if (is_identifier_start(t.lookahead)) {
            // The name is echoed into the expanded listing only once it is
            // known not to be a macro call.
            if (run.listing.expand && run.listing.echo_depth == 0) expanded_unecho(run);
            // The raised depth outlasts this call; with the expanded listing on,
            // fetch_expanded_token lowers it after looking the name up.
            ++run.listing.echo_depth;
            // Noted before the name is read, because it belongs to the first character and
            // read_identifier moves the lookahead on.
            run.stack.identifier_depth = run.stack.lookahead_depth;
            t.ident = read_identifier(run);
            return give(run, token_code::raw_identifier);
        }
        // A number starts with a decimal digit in every radix: in radix 16, FF is an identifier
        // while 0FF is 255.
        if (is_decimal_digit(t.lookahead)) {
            read_number(run, t.radix);
            return give(run, token_code::number);
        }
        // From here on `c` is consumed and `next` is a copy of the character behind it. A
        // two-character token must call next_char once more, or its second character would be
        // scanned again.
        const int c = t.lookahead;
        next_char(run);
        const int next = t.lookahead;
        switch (c) {
        case '!':
            if (next == '=') {
                next_char(run);
                return give(run, token_code::op, op_not_equal);
            }
            if (next == '$') {
                next_char(run);
                return give(run, token_code::op, op_xnor);
            }
            return give(run, token_code::op, op_not);
        case ':':
            if (next == '=') {
                next_char(run);
                return give(run, token_code::assign_reg);
            }
            if (next == '>') {
                next_char(run);
                return give(run, token_code::colon_gt);
            }
            // The alternate set spells XOR as :+: and XNOR as :*:. If the closing colon is absent,
            // both characters are dropped after the message. In the standard set the colon is a
            // token of its own.
            if (t.alternate && (next == '+' || next == '*')) {
                next_char(run);
                if (t.lookahead == ':') {
                    next_char(run);
                    // `next` still holds the middle character, although the lookahead has moved
                    // on.
                    return give(run, token_code::op, next == '+' ? op_xor : op_xnor);
                }
                compiler_message(run, 1072);
                continue;
            }
            return give(run, token_code::colon);
        case '"': skip_comment(run); continue;
        case '`':
        case '\'': read_string(run); return give(run, token_code::string);
        case '^': read_radix_number(run); return give(run, token_code::number);
        case '{': block_read(run); return give(run, token_code::block);
        case '<':
            if (next == '<') {
                next_char(run);
                return give(run, token_code::op, op_shift_left);
            }
            if (next == '=') {
                next_char(run);
                return give(run, token_code::op, op_less_equal);
            }
            return give(run, token_code::op, op_less);
        case '>':
            if (next == '>') {
                next_char(run);
                return give(run, token_code::op, op_shift_right);
            }
            if (next == '=') {
                next_char(run);
                return give(run, token_code::op, op_greater_equal);
            }
            return give(run, token_code::op, op_greater);
        case '-':
            if (next == '>') {
                next_char(run);
                return give(run, token_code::arrow);
            }
            return give(run, token_code::op, op_minus);
        // Reported, but still taken as OR, so the expression can be parsed further.
        case '|': compiler_message(run, 1092); return give(run, token_code::op, op_or);
        case '=':
            if (next == '=') {
                next_char(run);
                return give(run, token_code::op, op_equal);
            }
            return give(run, token_code::equals);
        // A dot opens a range, a special constant or a dot extension. The character after the name
        // tells the last two apart: .C. is a special constant and .C the extension pla_ext_c.
        case '.': {
            if (next == '.') {
                next_char(run);
                return give(run, token_code::range);
            }
            if (!is_identifier_start(next)) {
                compiler_message(run, 1020);
                continue;
            }
            std::string name = read_identifier(run);
            // Keeps the spelling of the source; the local copy is turned to upper case afterwards.
            t.ident = name;
            if (t.lookahead == '.') {
                next_char(run);
                text_to_upper(name);
                int index = keyword_lookup(name, specials, special_constant_count);
                // An unknown constant is replaced by X after the message, so the parser still
                // receives a valid index.
                if (index < 0) {
                    compiler_message(run, 1023, {name});
                    index = special_x;
                }
                t.special = index;
                return give(run, token_code::special_constant);
            }
            // An unknown name has been reported by then and leaves the code 0, but the token is
            // still a dot extension.
            t.extension = extension_code(run, name);
            return give(run, token_code::dot_extension);
        }
        case '@': {
            if (!is_identifier_start(next)) {
                compiler_message(run, 1020);
                continue;
            }
            std::string name = read_identifier(run);
            text_to_upper(name);
            int index = keyword_lookup(name, directives, directive_count);
            // The name is consumed and no token results; whatever stood behind it is scanned as
            // ordinary source.
            if (index < 0) {
                compiler_message(run, 1021, {name});
                continue;
            }
            t.directive = static_cast<directive_id>(index);
            return give(run, token_code::directive);
        }
        case '?': {
            // next_char hands out '?' only when no dummy of the name exists.
            std::string name = is_identifier_start(next) ? read_identifier(run) : std::string();
            // The name is empty when no identifier follows the question mark.
            compiler_message(run, 1063, {name});
            continue;
        }
        case 0: return give(run, token_code::end_of_input);
        default: break;
        }
        // Must come before the table, which would make these characters divide, plus and times.
        // The other operators of the table, such as & and #, work in both sets.
        if (t.alternate) {
            if (c == '/') return give(run, token_code::op, op_not);
            if (c == '+') return give(run, token_code::op, op_or);
            if (c == '*') return give(run, token_code::op, op_and);
        }
        for (const auto& s : single_tokens) {
            if (s.c == c) return give(run, s.code, s.op);
        }
        // Anything else, bytes of 128 and above included.
        if (!top_reads_file(run)) return give(run, token_code::end_of_input);
        // In a file the character is dropped and scanning goes on; in other sources it counts as
        // the end of input.
        compiler_message(run, 1006);
    }
}

namespace {

// Loops until a token is left that is neither a directive nor a macro call.
token_code fetch_expanded_token(morvc_run& run) {
    for (;;) {
        token_code code = scan_token(run);
        if (code == token_code::directive) {
            // Carried out here, and the loop fetches the token after it, so
            // a long run of directives does not deepen the call stack.
            if (run.run_directive != nullptr) run.run_directive(run);
            continue;
        }
        if (code != token_code::raw_identifier) return code;
        // Looks up without creating, so fetching a name this way leaves no new symbol behind.
        const symbol* s = symbol_lookup(run, run.tok.ident);
        if (s != nullptr && s->kind == symbol_kind::macro) {
            macro_call(run, *s);
            --run.listing.echo_depth;
            // Takes a new lookahead after the call, because scan_token expects it to hold the next
            // character to be scanned.
            next_char(run);
            continue;
        }
        if (run.listing.expand) {
            --run.listing.echo_depth;
            // Makes up for the echo held back while the name was read, then adds the character
            // behind it, which is already the lookahead. The cast keeps bytes of 128 and above
            // from becoming negative.
            for (char ch : run.tok.ident) expanded_echo(run, static_cast<unsigned char>(ch));
            expanded_echo(run, run.tok.lookahead);
        }
        run.tok.code = code;
        return code;
    }
}

}  // namespace

token_code next_expanded_token(morvc_run& run) {
    token_code code = fetch_expanded_token(run);
    if (run.stack.drop_pending && run.stack.reading_line == 0) {
        // The error limit was passed while a line was read.
        run.stack.drop_pending = false;
        // The flag must be cleared first: skip_to_token fetches through next_token, which comes
        // back into this function and would otherwise start skipping again.
        skip_to_token(run, token_code::end_of_input);
        // The skip has replaced the current token, so the code fetched above no longer describes
        // it.
        code = run.tok.code;
    }
    return code;
}

// Turns a raw identifier into an identifier or a keyword; other tokens pass through unchanged.
// Symbols are looked up as spelled and keywords in upper case, so pin is the keyword PIN unless a
// symbol named pin exists.
token_code next_token(morvc_run& run) {
    token_code code = next_expanded_token(run);
    if (code != token_code::raw_identifier) return code;
    token_state& t = run.tok;
    if (symbol* s = symbol_lookup(run, t.ident)) {
        t.sym = s;
        return give(run, token_code::identifier);
    }
    std::string upper = t.ident;
    text_to_upper(upper);
    int index = keyword_lookup(upper, keywords, keyword_count);
    if (index >= 0) {
        t.keyword = static_cast<keyword_id>(index);
        return give(run, token_code::keyword);
    }
    // Merely reading an unknown name enters it in the symbol table; parsers tell an undeclared
    // name by its symbol, not by a null pointer.
    t.sym = symbol_find_or_create(run, t.ident);
    return give(run, token_code::identifier);
}

// Does nothing when the wanted token is already current, and leaves it current for the caller.
// When the end of input is itself the target, the loop stops without a message.
void skip_to_token(morvc_run& run, token_code code) {
    while (run.tok.code != code) {
        if (run.tok.code == token_code::end_of_input) compiler_message(run, 1042);
        next_token(run);
    }
}

void expect_token(morvc_run& run, token_code code, int number) {
    if (run.tok.code == code) {
        next_token(run);
    } else {
        // The unexpected token stays current, so the caller goes on with it as if the expected one
        // had been there.
        compiler_message(run, number);
    }
}

// For optional tokens: absence is no error and moves nothing.
void accept_token(morvc_run& run, token_code code) {
    if (run.tok.code == code) next_token(run);
}

bool is_keyword(const morvc_run& run, keyword_id id) {
    return run.tok.code == token_code::keyword && run.tok.keyword == id;
}

int extension_code(morvc_run& run, std::string& name) {
    text_to_upper(name);
    for (const auto& f : extension_forms) {
        if (name == f.form) return f.code;
    }
    // By now `name` is in upper case, so the message shows it that way and not as written.
    compiler_message(run, 1104, {name});
    return 0;
}

void string_to_number(morvc_run& run, num32& value, std::string_view text) {
    num32 result;
    for (std::size_t i = 0; i < text.size() && i < 4; ++i) {
        // Shifts the earlier characters up by one byte: "AB" gives 65 * 256 + 66 = 16706. The cast
        // matters where char is signed, as a byte of 128 or above would otherwise fill the higher
        // bytes with ones.
        result.value = (result.value << 8) | static_cast<unsigned char>(text[i]);
    }
    value = result;
    if (text.size() > 4) compiler_message(run, 1010);
}
