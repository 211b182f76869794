// morvc/logic_fixture.h: a module with hand-declared signals, for the unit
// tests of the equations, their expansion, the covers and the matrices.
//
// The fixture creates the module record and a device symbol with a pin
// table, declares signals the way the declarations do (label, signal value,
// attribute record, serial, signal-list cell), reads EQUATIONS text, and
// renders trees and PLA matrices as short texts.
#pragma once

#include <memory>
#include <string>

#include "declar.h"
#include "evalu8.h"
#include "p2.h"
#include "pla.h"
#include "sections.h"
#include "symbol.h"
#include "test_fixture.h"
#include "token.h"

class logic_test : public front_test {
protected:
    symbol* device = nullptr;

    void SetUp() override {
        front_test::SetUp();
        new_module();
    }

    /// A fresh module "m" with a device of `pins` pins and no declarations.
    void new_module(int pins = 24) {
        run.driver.module = std::make_unique<module_record>();
        run.driver.module->name = "m";
        run.driver.module->base = "m";
        device = symbol_find_or_create(run, "dev");
        device->kind = symbol_kind::device;
        symbol_give_serial(run, *device);
        device->pins = std::make_unique<pin_table>();
        device->pins->pin_count = pins;
        device->pins->entries.resize(static_cast<std::size_t>(pins));
        run.driver.module->device = device;
    }
    module_record& module() { return *run.driver.module; }

    /// A signal as PIN or NODE declares it.
    symbol* declare(const std::string& name, int number = 0, std::uint16_t word = 0,
                    std::uint8_t kind = declared_pin) {
        symbol* s = symbol_find_or_create(run, name);
        s->kind = symbol_kind::label;
        s->number = number;
        s->value->kind = node_kind::signal;
        s->device = device;
        s->attributes = std::make_unique<signal_attributes>();
        s->attributes->attribute_word = word;
        s->attributes->declaration_kind = kind;
        symbol_give_serial(run, *s);
        module().signals.push_back({number, s, 0});
        if (number > 0 && number <= static_cast<int>(device->pins->entries.size())) {
            device->pins->entries[static_cast<std::size_t>(number - 1)].declared = s;
        }
        return s;
    }
    /// Several plain signals without numbers.
    void declare_all(std::initializer_list<const char*> names) {
        for (const char* n : names) declare(n);
    }
    static std::uint16_t word(int level, int polarity = 0, int reg = 0, int xor_bit = 0,
                              int feedback = 0) {
        std::uint16_t w = 0;
        set_attr_level(w, level);
        set_attr_polarity(w, polarity);
        set_attr_register_type(w, reg);
        set_attr_xor(w, xor_bit);
        set_attr_feedback(w, feedback);
        return w;
    }

    /// Reads `text` as the body of an EQUATIONS section (the keyword is
    /// added in front) up to the end of input.
    void equations(const std::string& text) {
        start("EQUATIONS " + text);
        next_token(run);
        parse_equations_section(run);
    }
    /// A value parsed in the equation context.
    value_node* expression(const std::string& text) {
        start(text + " ;");
        next_token(run);
        run.expr_context = ctx_equation;
        return parse_expression(run);
    }

    /// A tree as text: leaves by name or value, "!x", "(a op b)", sets as
    /// {element 0, element 1, ...}.
    static std::string show(const value_node* n) {
        if (n == nullptr) return "<none>";
        if (n->left == nullptr) {
            switch (n->kind) {
            case node_kind::set: {
                std::string out = "{";
                for (std::size_t i = 0; i < n->elements.size(); ++i) {
                    if (i > 0) out += ", ";
                    out += show(n->elements[i]);
                }
                return out + "}";
            }
            case node_kind::number:
                return n->number.value == 0xFFFFFFFFu ? "T" : std::to_string(n->number.value);
            case node_kind::special:
                return std::string(".") + special_constant_text(n->special) + ".";
            case node_kind::undefined: return "<undef>";
            default: return n->sym != nullptr ? n->sym->name : "<leaf>";
            }
        }
        if (n->right == nullptr) {
            return (n->op == op_not ? "!" : n->op == op_negate ? "-" : "?") + show(n->left);
        }
        return "(" + show(n->left) + " " + op_text(n->op) + " " + show(n->right) + ")";
    }
    static const char* op_text(int op) {
        switch (op) {
        case 2: return "=";
        case 3: return ":=";
        case op_or: return "#";
        case op_and: return "&";
        case op_xor: return "$";
        case op_xnor: return "!$";
        case op_plus: return "+";
        case op_minus: return "-";
        case op_times: return "*";
        case op_less: return "<";
        case op_equal: return "==";
        case op_not_equal: return "!=";
        default: return "?";
        }
    }
    /// The stored equations of a list, one per line: "+ eq", "- eq", "x eq"
    /// for the positive, negative and XOR-factor slots.
    static std::string show_list(const equation_list& list) {
        std::string out;
        for (const equation_record& r : list.records) {
            if (r.positive != nullptr) out += "+ " + show(r.positive) + "\n";
            if (r.negative != nullptr) out += "- " + show(r.negative) + "\n";
            if (r.xor_factor != nullptr) out += "x " + show(r.xor_factor) + "\n";
        }
        return out;
    }

    static std::string signal_text(const pla_signal& s) {
        std::string out = s.name + pla_ext_text(s.ext);
        if (s.xnum != 0) out += ".X" + std::to_string(s.xnum);
        if (s.polarity == pla_pol_minus) out += "-";
        if (s.polarity == pla_pol_plus) out += "+";
        if (s.pin != 0) out += ":" + std::to_string(s.pin);
        return out;
    }
    /// A matrix as text: "i" and "o" lines of signals, then the terms.
    static std::string show_pla(const pla& p) {
        std::string out = "i";
        if (p.in_signals) {
            for (const pla_signal& s : *p.in_signals) out += " " + signal_text(s);
        }
        out += "\no";
        if (p.out_signals) {
            for (const pla_signal& s : *p.out_signals) out += " " + signal_text(s);
        }
        out += "\n";
        for (int t = 0; t < p.terms; ++t) {
            out += p.in_plane[static_cast<std::size_t>(t)] + " " +
                   p.out_plane[static_cast<std::size_t>(t)] + "\n";
        }
        return out;
    }
};
