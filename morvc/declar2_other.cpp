// morvc/declar2_other.cpp: the declarations that make no pin or node
// signals: constants, states and the state register, macros, properties,
// module instances, LIBRARY, and the partition statements.
#include <cstdio>

#include "block.h"
#include "declar2.h"
#include "declar2_int.h"
#include "devfile.h"
#include "error.h"
#include "evalu8.h"
#include "mem.h"
#include "parse.h"
#include "run.h"
#include "stack.h"
#include "symbol.h"
#include "token.h"
#include "util.h"

using namespace declar2_detail;

namespace {

/// A partition's device name keeps this many characters.
constexpr std::size_t partition_device_max = 32;
/// A partition's vector file is named from this many characters of its name.
constexpr std::size_t vector_base_max = 8;

module_record& module_of(morvc_run& run) {
    // A module record must exist before its declarations are read. The check stops a null pointer
    // here, ahead of the dereference.
    SUITE_CHECK(run.driver.module != nullptr, "declar2");
    return *run.driver.module;
}

name_span rest_of(const name_list& list, std::size_t from) {
    // A start beyond the end is pulled back to the end, since subspan past the size is undefined.
    // For two names, from 1 gives the second name and from 2 gives an empty span.
    return name_span(list).subspan(from < list.size() ? from : list.size());
}

// An undefined value that names its symbol, as a new symbol's own node does.
value_node* own_undefined_node(symbol& sym) {
    value_node* node = undefined_node();
    node->sym = &sym;
    return node;
}

void replace_value(symbol& sym, value_node* value) {
    value_node* old = sym.value;
    // The new node goes in before the old one is released, so the symbol never points at a
    // released node. The symbol takes over ownership of the node passed in.
    sym.value = value;
    value_node_release(old);
}

}  // namespace

// ---- Constants -------------------------------------------------------------------

void declare_constants(morvc_run& run, const name_list& list) {
    // Expressions are read in the constant context until the default is restored at the end. The
    // loop has no early return, so that restore is always reached; a new exit path must restore it
    // too.
    run.expr_context = ctx_constant;
    std::size_t next = 0;
    // Names and expressions are paired in step. With A, B = 1, 2; A takes 1, the ',' leads on to
    // B, which takes 2. With A, B = 1; the ';' breaks the loop with B left over, and with A = 1,
    // 2; the ',' is left current. Both end in the list check below.
    while (next < list.size()) {
        symbol& sym = *list[next++];
        if (sym.negated != 0) {
            compiler_message(run, 1098);
            // The declaration goes on after the message; clearing the flag keeps the name from
            // staying negated.
            sym.negated = 0;
        }
        next_token(run);  // past '=' or ','
        if (check_redefinition(run, sym) == 1) {
            // The expression of a refused name is still parsed, to bring the current token to the
            // next ',' or ';' and keep later names paired with their own values. Its result
            // belongs to this routine and is released.
            value_node_release(parse_expression(run));
        } else {
            sym.kind = symbol_kind::label;
            // While its expression is read the name stands undefined, and
            // the guard catches the name inside its own definition.
            replace_value(sym, own_undefined_node(sym));
            run.recursion_guard = sym.name;
            value_node* value = parse_expression(run);
            if (value->kind == node_kind::undefined) {
                // An undefined result may name another symbol or none. It is exchanged for a node
                // that names this constant.
                value_node_release(value);
                value = own_undefined_node(sym);
            }
            // A guard left set would make a later, harmless use of this name look like a
            // definition that contains itself.
            run.recursion_guard.clear();
            replace_value(sym, value);
        }
        if (run.tok.code != token_code::comma) break;
    }
    check_list_exhausted(run, rest_of(list, next));
    expect_token(run, token_code::semicolon, 1026);
    run.expr_context = ctx_default;
}

// ---- States and the state register -------------------------------------------------

void declare_states(morvc_run& run, const name_list& list) {
    next_token(run);
    std::size_t next = 0;
    // Numbers are handed out in list order. A, B STATE 3, 7; gives A 3 and B 7, while A, B STATE
    // 3; leaves the ';' current for B, which gets 0.
    while (next < list.size()) {
        const std::size_t at = next++;
        symbol& sym = *list[at];
        if (check_redefinition(run, sym) == 1) {
            fail_statement(run, rest_of(list, at));
            return;
        }
        sym.kind = symbol_kind::label;
        sym.device = nullptr;
        sym.value->kind = node_kind::state;
        sym.value->sym = &sym;
        if (run.tok.code == token_code::keyword || run.tok.code == token_code::semicolon) {
            // No token is consumed here, so the remaining names of the list also come this way. An
            // omitted number and a written 0 store the same value.
            sym.number = 0;
        } else if (run.tok.code == token_code::number) {
            // The number is taken from the current token, so this must come before the next token
            // is read. 65537 reports 1064 and is stored as 1.
            sym.number = number_16(run, sym);
            next_token(run);
            // The ',' is optional at this point. A surplus value, as in A STATE 3, 7; is left
            // current after its ',' and fails the ';' check at the end.
            accept_token(run, token_code::comma);
        } else {
            compiler_message(run, 1038);
            // The value was marked as a state before its number was read, so that mark is taken
            // back when the token is no number.
            sym.value->kind = node_kind::undefined;
            fail_statement(run, rest_of(list, at));
            return;
        }
        // A fresh record replaces old attributes; a state is then filed under the same declaration
        // kind as a NODE.
        sym.attributes = std::make_unique<signal_attributes>();
        sym.attributes->declaration_kind = declared_node;
        symbol_give_serial(run, sym);
    }
    check_list_exhausted(run, rest_of(list, next));
    expect_token(run, token_code::semicolon, 1026);
}

void declare_state_register(morvc_run& run, const name_list& list) {
    module_record& m = module_of(run);
    next_token(run);
    // The list must hold at least one name, because front() of an empty list is undefined. The
    // same holds for the macro, property, instance and group declarations.
    symbol& sym = *list.front();
    if (check_redefinition(run, sym) == 1) {
        fail_statement(run, list);
        return;
    }
    sym.kind = symbol_kind::label;
    sym.device = nullptr;
    if (run.tok.code == token_code::keyword || run.tok.code == token_code::semicolon) {
        sym.value->kind = node_kind::state_register;
        sym.value->sym = &sym;
    } else {
        compiler_message(run, 1136);  // fatal: the program ends here
    }
    sym.attributes = std::make_unique<signal_attributes>();
    sym.attributes->declaration_kind = declared_state_register;
    symbol_give_serial(run, sym);
    // The module pointer is set at the very end, so it is null here for a first declaration. A
    // second register, or a list of several names, reports 1106 and leaves the recorded register
    // as it was.
    if (m.state_register != nullptr || list.size() > 1) {
        compiler_message(run, 1106);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    check_list_exhausted(run, rest_of(list, 1));
    if (is_keyword(run, keyword_id::istype)) {
        // The list is known to hold one name here, so the attribute string applies to the register
        // alone. ISTYPE then handles the rest of the statement in place of the ';' check.
        declare_istype(run, list);
    } else {
        expect_token(run, token_code::semicolon, 1026);
    }
    m.state_register = &sym;
}

// ---- Macros, properties and module instances -------------------------------------

void declare_macro(morvc_run& run, const name_list& list) {
    if (list.size() > 1) {
        // A macro body belongs to a single name, so a longer list is refused before any symbol is
        // changed.
        compiler_message(run, 1067);
        fail_statement(run, list);
        return;
    }
    symbol& sym = *list.front();
    if (sym.negated != 0) {
        compiler_message(run, 1098);
        sym.negated = 0;
    }
    if (check_redefinition(run, sym) == 1) {
        fail_statement(run, list);
        return;
    }
    sym.kind = symbol_kind::macro;
    next_token(run);
    // Without a '(' the macro keeps an empty dummy list, with nothing left from earlier use of the
    // symbol.
    sym.dummies.clear();
    if (run.tok.code == token_code::lparen) {
        next_expanded_token(run);
        sym.dummies = parse_dummy_names(run);
        expect_token(run, token_code::rparen, 1037);
    }
    if (run.tok.code != token_code::block) {
        compiler_message(run, 1068);
        // The name stays a macro, but with no body; dummies already read are kept.
        sym.macro_body.reset();
        fail_statement(run, list);
        return;
    }
    // The body is taken while the block is still the current token, before reading moves on.
    sym.macro_body = block_take(run);
    next_token(run);
    accept_token(run, token_code::semicolon);
}

void declare_property(morvc_run& run, const name_list& list) {
    module_record& m = module_of(run);
    next_token(run);
    symbol& sym = *list.front();
    if (run.tok.code != token_code::string) {
        compiler_message(run, 1001);
        skip_to_token(run, token_code::semicolon);
    } else if (list.size() > 1) {
        compiler_message(run, 1067);
        skip_to_token(run, token_code::semicolon);
    } else if (sym.negated != 0) {
        compiler_message(run, 1098);
        // A name that is already a property is accepted, so one name may contribute several lines.
        // Any other declared name reports 1089.
        sym.negated = 0;
    } else if (sym.kind != symbol_kind::undeclared && sym.kind != symbol_kind::property) {
        compiler_message(run, 1089, {sym.name});
        skip_to_token(run, token_code::semicolon);
    } else {
        sym.kind = symbol_kind::property;
        sym.macro_body.reset();
        // The text comes into being with the first property, so an absent value means the module
        // has none. Name P with 'abc' appends the line "P abc".
        if (!m.property) m.property.emplace();
        *m.property += sym.name + " " + run.tok.string + "\n";
        next_token(run);
    }
    expect_token(run, token_code::semicolon, 1026);
}

void declare_instance(morvc_run& run, const name_list& list) {
    symbol& sym = *list.front();
    if (sym.kind != symbol_kind::undeclared) {
        compiler_message(run, 1118, {sym.name});
        skip_to_token(run, token_code::semicolon);
        return;
    }
    // The kind is set ahead of the remaining checks, so the name counts as declared even if the
    // statement fails below.
    sym.kind = symbol_kind::instance;
    if (list.size() > 1) {
        compiler_message(run, 1067);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    if (sym.negated != 0) {
        compiler_message(run, 1098);
        sym.negated = 0;
        skip_to_token(run, token_code::semicolon);
        return;
    }
    next_token(run);
    // The other module's name must be an identifier not declared in this module. Its kind is left
    // unchanged here, so further instances can name the same module.
    if (run.tok.code != token_code::identifier || run.tok.sym == nullptr ||
        run.tok.sym->kind != symbol_kind::undeclared) {
        compiler_message(run, 1117);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    next_token(run);
    expect_token(run, token_code::lparen, 1054);
    (void)parse_signal_list(run);
    if (run.tok.code == token_code::arrow) {
        next_token(run);
        (void)parse_signal_list(run);
    }
    expect_token(run, token_code::rparen, 1037);
}

// ---- LIBRARY -----------------------------------------------------------------------

void include_library(morvc_run& run) {
    next_token(run);
    if (run.tok.code != token_code::string) {
        compiler_message(run, 1001);
        skip_to_token(run, token_code::semicolon);
        expect_token(run, token_code::semicolon, 1026);
        return;
    }
    // The name is copied because reading on replaces the token's string.
    const std::string name = run.tok.string;
    module_output& catalogue = run.driver.catalogue;
    // The catalogue line is written only if that output is open; for the item mac it reads "#$
    // INCLUDEFILE mac".
    if (catalogue.is_open()) std::fprintf(catalogue.stream(), "#$ INCLUDEFILE %s\n", name.c_str());
    push_source(run, source_kind::library_member, name);
    next_token(run);
    expect_token(run, token_code::semicolon, 1026);
    while (run.tok.code == token_code::semicolon) next_token(run);
}

// ---- Partitions, groups and placement -------------------------------------------------

symbol* parse_in_clause(morvc_run& run) {
    // Without IN nothing is consumed and null is returned. A wrong name also gives null, after
    // 1123, so callers cannot tell the two cases apart by the result.
    if (!is_keyword(run, keyword_id::in)) return nullptr;
    next_token(run);
    symbol* partition = nullptr;
    if (run.tok.code == token_code::identifier && run.tok.sym != nullptr &&
        run.tok.sym->kind == symbol_kind::partition) {
        partition = run.tok.sym;
    } else {
        compiler_message(run, 1123);
    }
    // The token after IN is passed over even when it is no partition, so the caller continues
    // behind the clause.
    next_token(run);
    return partition;
}

void declare_partitions(morvc_run& run, const name_list& list) {
    module_record& m = module_of(run);
    next_token(run);
    if (is_keyword(run, keyword_id::in)) refuse_in_clause(run);
    std::optional<std::string> device;
    if (run.tok.code == token_code::string) {
        // The device must exist; only its name is kept.
        const char* path = run.stack.lib_path ? run.stack.lib_path->c_str() : nullptr;
        // The whole name is used for the lookup, and the device is released at once. The cut to 32
        // characters affects just the name stored in the records.
        device_open(run.tok.string, path);
        device_release();
        device = run.tok.string.substr(0, partition_device_max);
        next_token(run);
    }
    for (symbol* sym : list) {
        if (sym->kind != symbol_kind::undeclared) {
            compiler_message(run, 1089, {sym->name});
            // One refused name does not stop the others. A name listed twice is a partition by its
            // second turn and reports 1089 there.
            continue;
        }
        sym->kind = symbol_kind::partition;
        auto record = std::make_unique<partition_record>();
        record->sym = sym;
        record->device_name = device;
        // The file name is the first eight characters in lower case plus the extension:
        // Controller1 gives controll.tmv.
        std::string base = sym->name.substr(0, vector_base_max);
        text_to_lower(base);
        record->vectors.name = base + ".tmv";
        // The symbol borrows the record and the module owns it. The pointer is taken before the
        // move empties the local owner, and stays valid because moving a unique_ptr does not move
        // the record.
        sym->partition = record.get();
        m.partitions.push_back(std::move(record));
    }
    expect_token(run, token_code::semicolon, 1026);
}

void declare_group(morvc_run& run, const name_list& list) {
    module_record& m = module_of(run);
    next_token(run);
    if (is_keyword(run, keyword_id::in)) {
        // The group is still declared, with no members.
        compiler_message(run, 1132);
        skip_to_token(run, token_code::semicolon);
    }
    symbol& group = *list.front();
    if (check_redefinition(run, group) == 1) {
        skip_to_token(run, token_code::semicolon);
        return;
    }
    if (list.size() > 1) {
        compiler_message(run, 1119);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    name_list members = parse_signal_list(run);
    // The kind is set before the members are checked, so a group that lists itself fails the
    // signal test and reports 1105.
    group.kind = symbol_kind::group;
    for (const symbol* member : members) {
        if (!is_declared_signal(*member)) {
            compiler_message(run, 1105);
            // One bad member undoes the whole group: the name is undeclared again, and neither its
            // members nor a module entry are stored.
            group.kind = symbol_kind::undeclared;
            break;
        }
    }
    if (group.kind == symbol_kind::group) {
        group.members = std::move(members);
        m.groups.push_back(group_cell{&group});
    }
    expect_token(run, token_code::semicolon, 1026);
}

void declare_placement(morvc_run& run, const name_list& list) {
    module_record& m = module_of(run);
    // The two keywords share this routine, so the choice is noted before the next token replaces
    // the keyword.
    const bool inputs = is_keyword(run, keyword_id::place_input);
    next_token(run);
    symbol* partition_symbol = parse_in_clause(run);
    partition_record* partition =
        partition_symbol != nullptr ? partition_symbol->partition : nullptr;
    // A missing IN ends here with 1125; a name that is no partition has already reported 1123 and
    // reports 1125 as well.
    if (partition == nullptr) {
        compiler_message(run, 1125);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    // The first token after the clause decides for the whole list. If it is no number, all names
    // are placed with pin 0.
    const bool with_pins = run.tok.code == token_code::number;
    for (symbol* sym : list) {
        // The check runs name by name, so signals ahead of a bad one are already placed when the
        // statement is abandoned.
        if (!is_declared_signal(*sym)) {
            compiler_message(run, 1105);
            skip_to_token(run, token_code::semicolon);
            return;
        }
        int pin = 0;
        if (with_pins) {
            if (run.tok.code == token_code::number) {
                pin = number_16(run, *sym);
                next_token(run);
                // A ',' is needed unless the statement ends. With A, B PLACE IN P 4, 7; A gets 4
                // and B gets 7; with a lone 4, B meets the ';', reports 1040 and is still recorded
                // with pin 0.
                if (run.tok.code != token_code::semicolon) {
                    expect_token(run, token_code::comma, 1127);
                }
            } else {
                compiler_message(run, 1040);
            }
        }
        (inputs ? partition->place_input : partition->place).push_back(place_record{pin, sym, 0});
        // The module's signal list is searched for the cell of this symbol, which is then marked
        // as placed. A symbol with no cell there changes nothing.
        for (signal_cell& cell : m.signals) {
            if (cell.sym == sym) {
                cell.placed = 1;
                break;
            }
        }
    }
    expect_token(run, token_code::semicolon, 1026);
}
