// morvc/declar2.cpp: the declarations loop, name lists, DEVICE, PIN, NODE
// and ISTYPE with their attribute words (the other declarations are in
// declar2_other.cpp).
#include "declar2.h"

#include <optional>

#include "declar2_int.h"
#include "devfile.h"
#include "error.h"
#include "evalu8.h"
#include "mem.h"
#include "pla.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"
#include "util.h"

namespace {

/// The device name that stands for no device.
constexpr std::string_view nopal_name = "NOPAL";
/// The device symbol of a module whose first signal came before any DEVICE.
constexpr std::string_view implicit_device_name = "__nopal__";
/// Longest attribute word; a longer one is read as two.
constexpr std::size_t attribute_word_max = 9;
/// The JEDEC base name keeps this many characters.
constexpr std::size_t jedec_base_max = 8;

// The attribute words in byte order, for the halving search.
constexpr const char* attribute_words[] = {
    "BUFFER", "COM",   "FEED_OR", "FEED_PIN", "FEED_REG", "INVERT", "NEG",    "POS",   "REG",
    "REG_D",  "REG_G", "REG_JK",  "REG_JKD",  "REG_L",    "REG_RS", "REG_SR", "REG_T", "XOR",
};
constexpr int attribute_word_count =
    static_cast<int>(sizeof attribute_words / sizeof attribute_words[0]);
// The values are positions in attribute_words, because apply_word switches on the index that the
// search returns. A word added to the table must keep its byte order and get its enumerator at the
// same place, or every later word would take the effect of its neighbour.
enum attribute_index : int {
    word_buffer,
    word_com,
    word_feed_or,
    word_feed_pin,
    word_feed_reg,
    word_invert,
    word_neg,
    word_pos,
    word_reg,
    word_reg_d,
    word_reg_g,
    word_reg_jk,
    word_reg_jkd,
    word_reg_l,
    word_reg_rs,
    word_reg_sr,
    word_reg_t,
    word_xor,
};

module_record& module_of(morvc_run& run) {
    SUITE_CHECK(run.driver.module != nullptr, "declar2");
    return *run.driver.module;
}

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Null when no library path was given. The pointer refers to the string held in run.stack, so it
// lasts only as long as that string is left unchanged.
const char* search_path(const morvc_run& run) {
    return run.stack.lib_path ? run.stack.lib_path->c_str() : nullptr;
}

// The pin table of `name`. With `details` the entries carry the pin
// records' polarity, register, XOR, pairing and enable codes; without them
// only the kinds.
std::unique_ptr<pin_table> make_pin_table(morvc_run& run, std::string_view name, bool details) {
    // Everything the table needs is copied out of the device record between device_open and
    // device_release. The reference d must not be used after the release.
    device_open(name, search_path(run));
    const device_desc& d = device_record();
    auto table = std::make_unique<pin_table>();
    table->device_name = std::string(name);
    table->device_attributes = d.attributes;
    table->pin_count = d.pin_count;
    table->second_count = d.node_count;
    table->third_count = d.third_count;
    const int count = table->pin_count + table->second_count;
    // The sum is tested before the cast, since a negative count would turn into a huge unsigned
    // size. Each entry starts zero-filled, and those beyond the description's own pin list stay
    // so.
    table->entries.assign(count > 0 ? static_cast<std::size_t>(count) : 0, pin_entry{});
    for (std::size_t i = table->entries.size(); i-- > 0;) {
        if (i >= d.pins.size()) continue;
        const device_pin& p = d.pins[i];
        pin_entry& e = table->entries[i];
        e.kind_code = p.kind;
        if (!details) continue;
        // These two kinds take their register codes from the input side of the record. Their
        // polarity, XOR and link codes stay 0, and a polarity code of 0 later gives BUFFER in
        // declar2_pin_defaults.
        if (p.kind == pin_I || p.kind == pin_B) {
            e.register_code = p.input.reg.reg_class;
            e.register_type_code = p.input.reg.type_code;
            continue;
        }
        e.polarity_code = p.output.polarity.polarity_class;
        e.register_code = p.output.reg.reg_class;
        e.register_type_code = p.output.reg.type_code;
        e.xor_code = p.output.term_code;
        // Clock and enable numbers above the pin count are dropped, so both fields keep 0 for
        // none. An enable on pin 11 is stored as 11, or as -11 when it is inverted, so the sign
        // carries the sense.
        if (p.output.reg.clock_node <= table->pin_count) e.paired_pin = p.output.reg.clock_node;
        if (p.output.enable.enable_class == enable_E && p.output.enable.pin <= table->pin_count) {
            const int linked = static_cast<int>(p.output.enable.pin);
            e.linked_number = p.output.enable.inverted == 1 ? -linked : linked;
        }
    }
    device_release();
    return table;
}

// The pin-table entry of a numbered signal, or none.
const pin_entry* entry_of(const morvc_run& run, const symbol& sym) {
    if (sym.number == 0) return nullptr;
    const symbol* device = sym.device;
    if (device == nullptr && run.driver.module != nullptr) device = run.driver.module->device;
    if (device == nullptr || device->pins == nullptr) return nullptr;
    return device->pins->entry(sym.number);
}

// A register type after COM is reported but still replaces it. The COM may also be a pin default
// from declar2_pin_defaults, so the message does not depend on the user having written COM.
void set_register_word(morvc_run& run, symbol& sym, std::uint16_t& word, const std::string& text,
                       int type) {
    if (attr_register_type(word) == reg_com) compiler_message(run, 1085, {text, sym.name});
    set_attr_register_type(word, type);
}

// Applies one word on top of what is already in the attribute word, so the order of the words
// counts. "BUFFER, COM" ends with no polarity because COM clears it, while "COM, BUFFER" keeps
// BUFFER.
void apply_word(morvc_run& run, symbol& sym, std::uint16_t& word, int index,
                const std::string& text) {
    const bool numbered = sym.number != 0;
    switch (index) {
    case word_buffer:
        // For a numbered signal the polarity already present wins and the new word is only
        // reported; that polarity can come from the pin's defaults. Without a number the later
        // word simply replaces the earlier one. INVERT below mirrors this.
        if (numbered && attr_polarity(word) == polarity_invert) {
            compiler_message(run, 1133, {sym.name});
        } else {
            set_attr_polarity(word, polarity_buffer);
        }
        break;
    case word_com:
        set_attr_register_type(word, reg_com);
        set_attr_polarity(word, polarity_unset);
        break;
    case word_feed_or:
        compiler_message(run, 1013);
        set_attr_feedback(word, feed_or);
        break;
    case word_feed_pin:
        compiler_message(run, 1014);
        set_attr_feedback(word, feed_pin);
        break;
    case word_feed_reg:
        compiler_message(run, 1015);
        set_attr_feedback(word, feed_reg);
        break;
    case word_invert:
        if (numbered && attr_polarity(word) == polarity_buffer) {
            compiler_message(run, 1134, {sym.name});
        } else {
            set_attr_polarity(word, polarity_invert);
        }
        break;
    case word_neg: set_attr_level(word, level_neg); break;
    case word_pos: set_attr_level(word, level_pos); break;
    case word_reg: set_register_word(run, sym, word, text, reg_reg); break;
    case word_reg_d: set_register_word(run, sym, word, text, reg_d); break;
    case word_reg_g: set_register_word(run, sym, word, text, reg_g); break;
    case word_reg_jk: set_register_word(run, sym, word, text, reg_jk); break;
    case word_reg_jkd: set_register_word(run, sym, word, text, reg_jkd); break;
    case word_reg_l: set_register_word(run, sym, word, text, reg_l); break;
    case word_reg_rs:
    case word_reg_sr: set_register_word(run, sym, word, text, reg_sr); break;
    case word_reg_t: set_register_word(run, sym, word, text, reg_t); break;
    case word_xor: {
        // Only a numbered signal has a device entry to ask. For the others XOR is accepted, as no
        // pin kind is known.
        const pin_entry* entry = numbered ? entry_of(run, sym) : nullptr;
        if (entry != nullptr && declar2_kind_forbids_xor(entry->kind_code)) {
            compiler_message(run, 1085, {text, sym.name});
        } else {
            set_attr_xor(word, 1);
        }
        break;
    }
    default: assert_fail("attribute word", "declar2", __LINE__);
    }
}

// The declaration of a name list by the token after it.
void dispatch_declaration(morvc_run& run, const name_list& list) {
    if (run.tok.code == token_code::equals) {
        declare_constants(run, list);
        return;
    }
    if (run.tok.code == token_code::keyword) {
        switch (run.tok.keyword) {
        case keyword_id::device: declare_device(run, &list); return;
        case keyword_id::pin: declare_pins(run, list, declared_pin); return;
        case keyword_id::node: declare_pins(run, list, declared_node); return;
        case keyword_id::istype: declare_istype(run, list); return;
        case keyword_id::macro: declare_macro(run, list); return;
        case keyword_id::property: declare_property(run, list); return;
        case keyword_id::module: declare_instance(run, list); return;
        case keyword_id::partition: declare_partitions(run, list); return;
        case keyword_id::group: declare_group(run, list); return;
        case keyword_id::place:
        case keyword_id::place_input: declare_placement(run, list); return;
        case keyword_id::state: declare_states(run, list); return;
        case keyword_id::state_register: declare_state_register(run, list); return;
        default: break;
        }
    }
    compiler_message(run, 1029);
    mark_names_reported(list);
    skip_to_token(run, token_code::semicolon);
    next_token(run);
}

// The start is clamped to the list size, since subspan past the end is undefined. A start at or
// beyond the end gives an empty span, which check_list_exhausted reads as no names left over.
name_span rest_of(const name_list& list, std::size_t from) {
    return name_span(list).subspan(from < list.size() ? from : list.size());
}

}  // namespace

// ---- Shared with the other declarations ------------------------------------------

namespace declar2_detail {

// Gives up on the current statement. Unlike check_list_exhausted, which stops at the semicolon,
// this also steps past it, so the caller must return without expecting one.
void fail_statement(morvc_run& run, name_span rest) {
    mark_names_reported(rest);
    skip_to_token(run, token_code::semicolon);
    next_token(run);
}

// A number too wide is reported against the symbol, and its word 0 is then used all the same. The
// caller still has to check the range of the result.
std::uint16_t number_16(morvc_run& run, const symbol& sym) {
    if (num_is_wide(run.tok.number) != 0) compiler_message(run, 1064, {sym.name});
    return run.tok.number.word(0);
}

bool is_declared_signal(const symbol& sym) {
    return sym.kind == symbol_kind::label && sym.value != nullptr &&
           sym.value->kind == node_kind::signal;
}

// The clause is parsed only to move past its tokens, so that the declaration can continue after
// it; the result is discarded.
void refuse_in_clause(morvc_run& run) {
    compiler_message(run, 1132);
    (void)parse_in_clause(run);
}

}  // namespace declar2_detail

using namespace declar2_detail;

// ---- The section loop and name lists ---------------------------------------------

void parse_declarations(morvc_run& run) {
    if (is_keyword(run, keyword_id::declarations)) next_token(run);
    // Whether the statement before ended without an error: after an error
    // the rest of its statement may still stand here.
    bool clean = true;
    for (;;) {
        while (run.tok.code == token_code::semicolon) next_token(run);
        while (is_keyword(run, keyword_id::library)) include_library(run);
        // A keyword begins the next section; the end of the input ends the
        // declarations too, rather than a search for a ';' that cannot come.
        if (run.tok.code == token_code::keyword || run.tok.code == token_code::end_of_input) return;
        // A statement that cannot begin a name list (a truth table without
        // its keyword, the digits of a stray @EXPR) is an error, not a
        // statement passed over in silence.
        const bool begins_list = run.tok.code == token_code::identifier ||
                                 run.tok.code == token_code::lbracket ||
                                 run.tok.code == token_code::op;
        if (!begins_list && clean) compiler_message(run, 1020);
        // The count is taken after the 1020 message but before the list is parsed, so errors in
        // the names as well as in the declaration make the statement unclean.
        const int errors = run.error_count;
        name_list list = parse_signal_list(run);
        // An empty list also covers names that were all refused. The statement is dropped up to
        // its semicolon, and the next one starts clean because no remainder is left standing.
        if (list.empty()) {
            skip_to_token(run, token_code::semicolon);
            next_token(run);
            clean = true;
            continue;
        }
        dispatch_declaration(run, list);
        clean = run.error_count == errors;
    }
}

// Reads names, sets and dotted names separated by commas, and leaves the token after the list
// current for dispatch_declaration. The expression context is switched for the whole list, and the
// loop leaves only by break so that the saved context is put back.
name_list parse_signal_list(morvc_run& run) {
    const int saved_context = run.expr_context;
    run.expr_context = ctx_declaration_list;
    name_list list;
    for (;;) {
        bool negated = false;
        if (run.tok.code == token_code::op) {
            if (run.tok.op == op_not) {
                negated = true;
            } else {
                compiler_message(run, 1094);
            }
            next_token(run);
        }
        value_node* item = nullptr;
        if (run.tok.code == token_code::lbracket) {
            next_token(run);
            item = parse_set(run);
        } else if (run.tok.code == token_code::identifier) {
            item = reference_symbol(run);
            next_token(run);
            if (item != nullptr && run.tok.code == token_code::dot_extension) {
                // The extension code is copied first because next_token replaces run.tok.
                const int code = run.tok.extension;
                next_token(run);
                // An unknown extension was reported by the tokenizer.
                if (code != pla_ext_none) item = apply_extension(run, item, code);
            }
        } else {
            break;
        }
        if (item != nullptr) {
            add_to_name_list(run, list, *item, negated);
            // The list keeps the symbols and not the nodes, so the node can be released as soon as
            // its names are taken.
            value_node_release(item);
        }
        if (run.tok.code != token_code::comma) break;
        next_token(run);
    }
    run.expr_context = saved_context;
    return list;
}

// A node with an operand is an expression and is refused with 1094. Sets are walked recursively
// and pass the same negation to every element, so a NOT before a set reaches each name in it.
void add_to_name_list(morvc_run& run, name_list& list, const value_node& node, bool negated) {
    if (node.left != nullptr) {
        compiler_message(run, 1094);
        return;
    }
    switch (node.kind) {
    case node_kind::undefined:
    case node_kind::signal:
        // A refused value was replaced by a node that names nothing.
        if (node.sym == nullptr) return;
        list.push_back(node.sym);
        // Only a name not yet declared takes the sign from the list. A signal declared earlier
        // keeps the one it has, for example when it is listed again for ISTYPE.
        if (node.kind == node_kind::undefined) node.sym->negated = negated ? 1 : 0;
        return;
    case node_kind::set:
        // Element 0 is the last one written.
        for (const value_node* element : node.elements) {
            add_to_name_list(run, list, *element, negated);
        }
        return;
    case node_kind::number:
    case node_kind::special: compiler_message(run, 1020); return;
    default: return;
    }
}

// ---- Shared checks ------------------------------------------------------------

int check_redefinition(morvc_run& run, symbol& sym) {
    if (sym.kind == symbol_kind::undeclared) return 0;
    if (is_declared_signal(sym)) {
        // The new declaration replaces the old one. The signal list and the
        // pin table may still name the symbol, so it never goes without an
        // attribute record: a fresh one stands until the new declaration
        // sets its own (or for good, when the new declaration fails).
        sym.attributes = std::make_unique<signal_attributes>();
        compiler_message(run, 1039, {sym.name});
        return 0;
    }
    compiler_message(run, 1039, {sym.name});
    return 1;
}

// Accepts the end of a list only when no names are left and no further comma follows. Otherwise it
// moves to the semicolon and leaves it current, so the caller's own check for the semicolon still
// works.
void check_list_exhausted(morvc_run& run, name_span rest) {
    if (rest.empty() && run.tok.code != token_code::comma) return;
    compiler_message(run, 1030);
    skip_to_token(run, token_code::semicolon);
}

void mark_names_reported(name_span rest) {
    for (symbol* sym : rest) {
        // Declared symbols are passed over because their number field holds a real pin or node
        // number.
        if (sym->kind == symbol_kind::undeclared) sym->number = 1;
    }
}

// ---- DEVICE ----------------------------------------------------------------------

void declare_device(morvc_run& run, const name_list* list) {
    module_record& m = module_of(run);
    if (m.device != nullptr) {
        compiler_message(run, m.device->name == implicit_device_name ? 1121 : 1120);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    const bool implicit = list == nullptr || list->empty();
    name_list implicit_list;
    std::string base;
    if (implicit) {
        implicit_list.push_back(symbol_find_or_create(run, implicit_device_name));
        list = &implicit_list;
        base = m.name.substr(0, jedec_base_max);
    } else {
        // The base is cut to eight characters and lower-cased, so a device symbol CONTROLLER gives
        // "controll". The implicit device takes the module's name instead, as its own symbol name
        // is internal.
        base = list->front()->name.substr(0, jedec_base_max);
    }
    text_to_lower(base);
    m.jedec_base = base;
    symbol& device = *list->front();
    // Set before the redefinition check, so a refused device still counts as the module's device
    // and no implicit one is made later. Such a device may have no pin table, which declare_pins
    // allows for.
    m.device = &device;
    if (list->size() > 1) compiler_message(run, 1120);

    std::unique_ptr<pin_table> table;
    if (implicit) {
        // The built-in set-up with its pin details: numbered signals of a
        // module without a device get no default attributes.
        table = make_pin_table(run, nopal_name, true);
    } else {
        next_token(run);
        if (run.tok.code == token_code::string) {
            m.device_name = run.tok.string;
            table = build_pin_table(run, run.tok.string);
            next_token(run);
        } else {
            // DEVICE without a string is accepted and gets the NOPAL table. The current token is
            // left alone for the semicolon check at the end.
            table = build_pin_table(run, nopal_name);
        }
    }
    if (check_redefinition(run, device) == 0) {
        device.kind = symbol_kind::device;
        symbol_give_serial(run, device);
        device.pins = std::move(table);
    }
    // The sign was set by add_to_name_list for a name written with NOT. It means nothing for a
    // device, so it is reported and cleared.
    if (device.negated != 0) {
        compiler_message(run, 1098);
        device.negated = 0;
    }
    if (!implicit) expect_token(run, token_code::semicolon, 1026);
}

std::unique_ptr<pin_table> build_pin_table(morvc_run& run, std::string_view device_name) {
    // NOPAL named in a statement gets entries without details. Their codes are all 0, which
    // declar2_pin_defaults turns into BUFFER and COM for a numbered signal.
    return make_pin_table(run, device_name, device_name != nopal_name);
}

// ---- PIN and NODE ------------------------------------------------------------------

std::uint16_t declar2_pin_defaults(const pin_entry& entry) {
    std::uint16_t word = 0;
    const int polarity = entry.polarity_code;
    const int reg = entry.register_code;
    const int type = entry.register_type_code;
    if (polarity == 1 || polarity == 2) {
        set_attr_level(word, level_neg);
        if (reg != 0) set_attr_polarity(word, polarity_invert);
    } else if (polarity == 0 || polarity == 3) {
        set_attr_polarity(word, polarity_buffer);
    }
    int register_default = reg_unset;
    // The order matters: a known type code decides before the register code is looked at. Type 3
    // therefore gives REG_T even with register code 0, and COM is left for entries with no known
    // type. A register code other than 0 or 1 without a known type leaves the field unset.
    if (reg == 1 && type == type_D) {
        register_default = reg_d;
    } else if (type == 6) {
        register_default = reg_g;
    } else if (type == 1) {
        register_default = reg_sr;
    } else if (type == 2) {
        register_default = reg_jk;
    } else if (type == 3) {
        register_default = reg_t;
    } else if (type == 4) {
        register_default = reg_d;
    } else if (reg == 1) {
        register_default = reg_reg;
    } else if (reg == 0) {
        register_default = reg_com;
    }
    if (register_default != reg_unset) set_attr_register_type(word, register_default);
    if (entry.xor_code == 1) set_attr_xor(word, 1);
    return word;
}

bool declar2_kind_forbids_xor(int kind_code) {
    switch (kind_code) {
    case pin_I:
    case pin_C:
    case pin_G:
    case pin_V:
    case pin_E:
    case pin_X:
    case pin_K:
    case pin_B: return true;
    default: return false;
    }
}

// Handles two forms. With numbers, as in "A, B PIN 1, 2", each name takes one number and the
// commas pair them up. Without numbers, as in "A, B PIN = 'neg'", the token stays at the semicolon
// while the loop gives every remaining name the same string. The flag numbered tells the two
// apart.
void declare_pins(morvc_run& run, const name_list& list, int kind) {
    module_record& m = module_of(run);
    next_token(run);
    if (m.device == nullptr) declare_device(run, nullptr);
    if (is_keyword(run, keyword_id::in)) refuse_in_clause(run);

    pin_table* table = m.device != nullptr ? m.device->pins.get() : nullptr;
    const int entry_count = table != nullptr ? static_cast<int>(table->entries.size()) : 0;
    // A node's limit is computed from third_count, but the entries are sized by pin_count plus
    // second_count. A number must therefore pass both this limit and entry_count before it can
    // index the table.
    const int highest = table == nullptr       ? 0
                        : kind == declared_pin ? table->pin_count + table->second_count
                                               : table->pin_count + table->third_count;
    bool numbered = false;
    std::optional<std::string> remembered;
    std::size_t next = 0;
    while (next < list.size()) {
        const std::size_t at = next++;
        symbol& sym = *list[at];
        if (check_redefinition(run, sym) == 1) {
            fail_statement(run, rest_of(list, at));
            return;
        }
        sym.device = m.device;
        sym.kind = symbol_kind::label;
        sym.value->kind = node_kind::signal;
        sym.value->sym = &sym;

        int number = 0;
        bool has_number = false;
        bool rejected = false;
        const token_code code = run.tok.code;
        // The token is not consumed here: it belongs to the whole list, and the following names
        // must see it too.
        if (code == token_code::keyword || code == token_code::semicolon ||
            code == token_code::equals) {
            sym.number = 0;
            m.device_assigned = 0;
        } else if (code == token_code::number) {
            numbered = true;
            has_number = true;
            const std::uint16_t value = number_16(run, sym);
            if (value > highest || value > entry_count) {
                compiler_message(run, kind == declared_pin ? 1065 : 1066, {number_text(value)});
                rejected = true;
            } else {
                number = value;
            }
            sym.number = number;
        } else {
            compiler_message(run, 1038);
            sym.value->kind = node_kind::undefined;
            fail_statement(run, rest_of(list, at));
            return;
        }

        sym.attributes = std::make_unique<signal_attributes>();
        sym.attributes->declaration_kind = static_cast<std::uint8_t>(kind);
        // A rejected number leaves the symbol a signal with number 0 and an attribute record, but
        // without a new serial or an entry in the module's signal list.
        if (!rejected) {
            symbol_give_serial(run, sym);
            m.signals.push_back(signal_cell{number, &sym, 0});
            // A nonzero number has passed the entry_count test, which is 0 without a table, so
            // table is not null here. When the pin is already taken, 1070 names the earlier signal
            // and the new one takes over the entry.
            if (number != 0) {
                pin_entry& entry = table->entries[static_cast<std::size_t>(number - 1)];
                if (entry.declared != nullptr) {
                    compiler_message(run, 1070, {number, entry.declared->name});
                }
                entry.declared = &sym;
                sym.attributes->attribute_word |= declar2_pin_defaults(entry);
            }
        }

        // Names without numbers finish here, with the token still in place for the next name. A
        // string read for the first name is applied to each later one.
        if (!has_number &&
            (run.tok.code == token_code::keyword || run.tok.code == token_code::semicolon)) {
            if (remembered) apply_attributes(run, sym, *remembered);
            continue;
        }
        // Steps past the number. In the form without numbers the token is already the equals sign
        // and must stay for the test below.
        if (run.tok.code != token_code::equals) next_token(run);
        if (run.tok.code == token_code::equals) {
            next_token(run);
            if (run.tok.code != token_code::string) {
                compiler_message(run, 1001);
            } else if (remembered && !numbered) {
                compiler_message(run, 1116);
                fail_statement(run, rest_of(list, at));
                return;
            } else {
                remembered = run.tok.string;
                // Runs after the pin defaults were merged, so the written words are judged against
                // them: BUFFER on a pin that defaults to INVERT gives message 1133.
                apply_attributes(run, sym, *remembered);
                next_token(run);
            }
        }

        // The token stays at the semicolon, and the next name reaches the early continue above
        // with the remembered string.
        if (run.tok.code == token_code::semicolon && !numbered) continue;
        if (run.tok.code == token_code::comma) {
            if (numbered) {
                next_token(run);
                continue;
            }
            compiler_message(run, 1026);
            fail_statement(run, rest_of(list, at));
            return;
        }
        break;
    }
    // With numbers, the loop can stop at the semicolon before all names are served. "A, B PIN 1;"
    // leaves B over and is reported here with 1030.
    check_list_exhausted(run, rest_of(list, next));
    if (is_keyword(run, keyword_id::istype)) {
        declare_istype(run, list);
    } else {
        expect_token(run, token_code::semicolon, 1026);
    }
}

// ---- ISTYPE and the attribute words ------------------------------------------------

void declare_istype(morvc_run& run, const name_list& list) {
    module_record& m = module_of(run);
    next_token(run);
    if (m.device == nullptr) declare_device(run, nullptr);
    if (is_keyword(run, keyword_id::in)) refuse_in_clause(run);
    if (run.tok.code != token_code::string) {
        compiler_message(run, 1001);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    const std::string text = run.tok.string;
    for (const symbol* listed : list) {
        symbol* sym = symbol_lookup(run, listed->name);
        if (sym == nullptr) {
            compiler_message(run, 1031, {listed->name});
            continue;
        }
        if (sym->kind == symbol_kind::label && sym->value != nullptr &&
            (sym->value->kind == node_kind::signal ||
             sym->value->kind == node_kind::state_register)) {
            // Each symbol gets its own copy because apply_attributes changes the text to upper
            // case in place.
            std::string words = text;
            apply_attributes(run, *sym, words);
        } else {
            compiler_message(run, 1105);
        }
        // Gives a serial only where none was set, so a signal numbered by its declaration keeps
        // its place.
        if (sym->kind != symbol_kind::undeclared && sym->serial == 0) symbol_give_serial(run, *sym);
    }
    next_token(run);
    expect_token(run, token_code::semicolon, 1026);
}

// Splits the text at blanks and commas and applies the words from left to right. On an empty
// attribute word "neg, reg_d" sets NEG (2) and REG_D (1 << 6), giving 0x0042. Unknown words are
// reported and passed over, and the rest still count.
void apply_attributes(morvc_run& run, symbol& sym, std::string& text) {
    text_to_upper(text);
    if (sym.attributes == nullptr) sym.attributes = std::make_unique<signal_attributes>();
    std::size_t pos = 0;
    const std::size_t end = text.size();
    for (;;) {
        while (pos < end && is_blank_char(text[pos])) ++pos;
        if (pos < end && text[pos] == ',') ++pos;
        while (pos < end && is_blank_char(text[pos])) ++pos;
        std::string word;
        // The length limit ends a word without skipping its remainder: FEEDBACK_PIN is read as
        // FEEDBACK_ and then PIN. An empty word ends the reading, so the loop always advances or
        // returns.
        while (pos < end && word.size() < attribute_word_max && text[pos] != ',' &&
               !is_blank_char(text[pos])) {
            word += text[pos++];
        }
        if (word.empty()) return;
        const int index = keyword_lookup(word, attribute_words, attribute_word_count);
        if (index < 0) {
            compiler_message(run, 1084, {word});
            continue;
        }
        apply_word(run, sym, sym.attributes->attribute_word, index, word);
    }
}
