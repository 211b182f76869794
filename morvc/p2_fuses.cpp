// morvc/p2_fuses.cpp: the FUSES section and the fuse file.
//
// Each statement "fuse numbers = value;" is written at once as one line of
// the module's fuse file base.fus (plain text, opened at the module's
// start; catalog.cpp deletes it at the module's end when the module had no
// FUSES section):
//
//   #$ FUSES <n1>,<n2>,...:<value>;
//
// The fuse numbers are unsigned decimal numbers in written order. The
// value is 16 bits wide and written as a signed decimal number; its bit 0
// belongs to the last fuse number, bit 1 to the one before it, and so on.
// The fuse-map assembler reads fuse numbers as signed 32-bit numbers, so a
// fuse number above 2147483647 is refused (1076) and left out of the line.
#include <cstdint>
#include <cstdio>
#include <string>

#include "declar2.h"
#include "error.h"
#include "evalu8.h"
#include "parse.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"

namespace {

/// The largest fuse number the fuse-map assembler can read.
constexpr std::uint32_t fuse_number_max = 0x7FFFFFFFu;

void skip_semicolons(morvc_run& run) {
    while (run.tok.code == token_code::semicolon) next_token(run);
}

bool is_number_leaf(const value_node* node) {
    return node != nullptr && node->kind == node_kind::number && node_is_leaf(*node);
}

bool is_set_leaf(const value_node* node) {
    return node != nullptr && node->kind == node_kind::set && node_is_leaf(*node);
}

// The 16-bit value of a statement: a number below 65536, or a set of 0/1
// elements whose last written element is bit 0.
std::uint16_t fuse_value(morvc_run& run, const value_node* value) {
    if (is_set_leaf(value)) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < value->elements.size(); ++i) {
            const value_node* e = value->elements[i];
            if (!is_number_leaf(e)) {
                compiler_message(run, 1040);
                continue;
            }
            if (e->number.value == 0) continue;
            if (e->number.value > 1) compiler_message(run, 1102);
            bits |= std::uint32_t{1} << i;  // bits beyond 15 are lost below
        }
        return static_cast<std::uint16_t>(bits & 0xFFFFu);
    }
    if (is_number_leaf(value)) {
        if (value->number.value > 0xFFFFu) compiler_message(run, 1076);
        return value->number.word(0);
    }
    compiler_message(run, 1040);
    return 0;
}

// The fuse-number part of a line: written order, ',' between.
std::string fuse_numbers(morvc_run& run, const value_node* numbers) {
    std::string out;
    auto add = [&](const value_node* e) {
        if (!is_number_leaf(e)) {
            compiler_message(run, 1101);
            return;
        }
        if (e->number.value > fuse_number_max) {
            compiler_message(run, 1076);
            return;
        }
        if (!out.empty()) out += ',';
        out += std::to_string(e->number.value);
    };
    if (is_set_leaf(numbers)) {
        for (auto it = numbers->elements.rbegin(); it != numbers->elements.rend(); ++it) add(*it);
    } else {
        add(numbers);
    }
    return out;
}

}  // namespace

void parse_fuses_section(morvc_run& run) {
    module_record& m = *run.driver.module;
    m.fuse_written = 1;
    next_token(run);
    if (is_keyword(run, keyword_id::in)) {
        parse_in_clause(run);
        compiler_message(run, 1132);
    }
    skip_semicolons(run);
    run.expr_context = ctx_evaluate;
    while (run.tok.code != token_code::keyword && run.tok.code != token_code::end_of_input) {
        value_node* numbers = parse_expression(run);
        if (run.tok.code == token_code::equals) {
            next_token(run);
        } else {
            compiler_message(run, 1074);
        }
        value_node* value = parse_expression(run);
        // Checked before the ';' is read, so a message shows the line of
        // its statement.
        const std::uint16_t bits = fuse_value(run, value);
        const std::string line = fuse_numbers(run, numbers);
        if (std::FILE* f = m.fuses.stream()) {
            std::fprintf(f, "#$ FUSES %s:%d;\n", line.c_str(),
                         static_cast<int>(static_cast<std::int16_t>(bits)));
        }
        value_node_release(numbers);
        value_node_release(value);
        expect_token(run, token_code::semicolon, 1026);
        skip_semicolons(run);
        run.expr_context = ctx_evaluate;
    }
}
