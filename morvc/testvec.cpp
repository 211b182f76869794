// morvc/testvec.cpp: the TEST_VECTORS and TRACE sections and the vector
// file.
#include "testvec.h"

#include <string_view>

#include "declar2.h"
#include "error.h"
#include "evalu8.h"
#include "msg.h"
#include "run.h"
#include "runfiles.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"
#include "version.h"

namespace {

constexpr const char* version_text = suite_version;

// Console column after "Writing vectors to %s...".
constexpr int writing_vectors_column = 35;

// A null file is a normal case: vector_file returns none under -syntax or for a refused file. The
// section is still parsed and its errors reported, while the writing falls away here.
void put(std::FILE* f, std::string_view text) {
    if (f != nullptr) std::fwrite(text.data(), 1, text.size(), f);
}

bool is_set(const value_node* node) {
    // A set node with operands under it is an expression still to be worked out, not a plain list
    // of elements.
    return node->kind == node_kind::set && node->left == nullptr && node->right == nullptr;
}

bool is_not(const value_node* node) { return node->left != nullptr && node->op == op_not; }

bool is_signal_leaf(const value_node* node) {
    return node_is_leaf(*node) && node->sym != nullptr &&
           (node->kind == node_kind::signal || node->kind == node_kind::state_register ||
            node->kind == node_kind::state);
}

// The letter of a special constant: B C D F K P, 2 to 9, U X Z.
char special_letter(int index) {
    // Texts that begin with "SV" are told apart by their third character, the others by their
    // first.
    const char* text = special_constant_text(index);
    if (text[0] == 'S' && text[1] == 'V') return text[2];
    return text[0];
}

// The letters of one signal's value.
void format_signal_value(morvc_run& run, std::string& line, const value_node* value) {
    // A value that still has an operator at its top adds nothing to the line.
    if (!node_is_leaf(*value)) return;
    switch (value->kind) {
    // Only the lowest bit counts for one signal: 6 gives '0' and 7 gives '1'.
    case node_kind::number: line += (value->number.value & 1u) != 0 ? '1' : '0'; break;
    case node_kind::special: line += special_letter(value->special); break;
    case node_kind::state:
        // A state takes its whole name between '@' signs, so the length of a line is not simply
        // the number of signals.
        if (value->sym != nullptr) line += "@" + value->sym->name + "@";
        break;
    case node_kind::set: compiler_message(run, 1057); break;
    default: break;
    }
}

// Parses a header in the signal-only context.
value_node* parse_header(morvc_run& run) {
    // The context is left changed; parse_test_vectors puts the saved one back when its section
    // ends.
    run.expr_context = ctx_signal_only;
    return parse_expression(run);
}

// "(" input header "->" output header; the ')' is left to the caller.
void parse_headers(morvc_run& run, value_node*& in, value_node*& out) {
    // The current token must be the '(' on entry. Both trees belong to the caller, which has to
    // release them.
    expect_token(run, token_code::lparen, 1054);
    in = parse_header(run);
    expect_token(run, token_code::arrow, 1055);
    out = parse_header(run);
}

// "S<count>;", the names line and "$" for the two headers.
void write_signal_block(morvc_run& run, std::FILE* f, const char* letter, value_node*& in,
                        value_node*& out) {
    // The count is taken before the names are written, because write_signal_names can invalidate
    // parts of a header.
    put(f, letter + std::to_string(count_signals(in) + count_signals(out)) + ";\n");
    int column = 0;
    write_signal_names(run, f, in, column);
    put(f, "-> ");
    // The column runs on across the arrow, so the output names wrap as part of the same line.
    column += 3;
    write_signal_names(run, f, out, column);
    put(f, "\n");
}

// Every text of the title, split at its line ends.
void write_title_lines(std::FILE* f, const std::string& title) {
    std::size_t start = 0;
    // "a\nb" gives two TITLE lines. A line end at the very end adds no further line, and an empty
    // title gives none.
    while (start < title.size()) {
        std::size_t end = title.find('\n', start);
        if (end == std::string::npos) end = title.size();
        put(f, "#$ TITLE " + title.substr(start, end - start) + "\n");
        start = end + 1;
    }
}

// Who writes a vector file, as warning 1149 names it.
std::string owner_text(const module_record& m, const partition_record* p) {
    // The text is also the identity that vector_file compares to tell one writer from another, so
    // it has to come out the same for each section of one module or partition.
    if (p == nullptr) return "module '" + m.name + "'";
    return "partition '" + p->sym->name + "' of module '" + m.name + "'";
}

// The vector file of the module or the partition, opened (with its header
// lines) by the first section that writes to it; none under -syntax, and
// none for a file that an earlier module or partition of the run wrote,
// which is not written again (1149), so every VECTORFILE record names the
// vectors of its own module.
std::FILE* vector_file(morvc_run& run, partition_record* p) {
    driver_state& d = run.driver;
    module_record& m = *d.module;
    module_output& out = p != nullptr ? p->vectors : m.vectors;
    // A refusal lasts: later sections for the same output return here without a second warning.
    if (d.options.syntax_only != 0 || out.refused) return nullptr;
    if (!out.is_open()) {
        const std::string owner = owner_text(m, p);
        for (const auto& [name, writer] : d.vector_files) {
            // Both conditions are needed: an entry under the same owner text is no conflict, and
            // another owner matters only when the names mean the same file.
            if (writer != owner && run_files_same(name, out.name)) {
                compiler_message(run, msg_vector_file_taken, {out.name, writer, owner});
                out.refused = true;
                return nullptr;
            }
        }
        std::FILE* f = output_open(run, out);
        // Recorded so that modules and partitions compiled later in the run are checked against
        // this file.
        d.vector_files.emplace_back(out.name, owner);
        put(f, std::string("#$ TOOL ") + version_text + "\n");
        // The MODULE record holds at most the first eight characters of the name.
        put(f, "#$ MODULE " + m.name.substr(0, 8) + "\n");
        if (p == nullptr) {
            if (m.title) write_title_lines(f, *m.title);
        } else {
            put(f, "#$ PARTITION " + p->sym->name + "\n");
        }
    }
    msg_report(msg_plain, 0, "Writing vectors to %s...", out.name.c_str());
    // The message above ends without a line end, so the message state is given the column and last
    // character by hand.
    msg_state& s = msg_status();
    s.column = writing_vectors_column;
    s.last_char = '.';
    return out.stream();
}

void skip_semicolons(morvc_run& run) {
    while (run.tok.code == token_code::semicolon) next_token(run);
}

}  // namespace

int count_signals(const value_node* header) {
    if (header == nullptr) return 0;
    if (is_set(header)) {
        int n = 0;
        // Sets may be nested, and a negated signal counts like a plain one: {a, !b, {c, d}} gives
        // 4. Any operator other than '!' counts as 0.
        for (const value_node* e : header->elements) n += count_signals(e);
        return n;
    }
    if (is_not(header)) return count_signals(header->left);
    return is_signal_leaf(header) ? 1 : 0;
}

// Walks header and value together and appends the letters in the order in which the signals were
// written. The value stays the caller's to release; whatever is made on the way is released here.
void format_values(morvc_run& run, std::string& line, value_node* header, value_node* value) {
    if (header == nullptr || value == nullptr) return;
    if (is_not(header)) {
        // A signal written with '!' takes the complement of its value.
        value_node* inverted = combine_unary(run, op_not, node_hold(value));
        format_values(run, line, header->left, inverted);
        value_node_release(inverted);
        return;
    }
    if (is_set(header)) {
        const std::vector<value_node*>& signals = header->elements;
        const int count = static_cast<int>(signals.size());
        // This stays null for a value that is neither a set nor a plain number. Such a value goes
        // whole to each signal, so the special constant X for three signals gives XXX.
        value_node* values = nullptr;
        if (is_set(value)) {
            // On a size mismatch nothing is appended for this set, since there is no sure pairing
            // of values and signals.
            if (static_cast<int>(value->elements.size()) != count) {
                compiler_message(run, 1036, {count, static_cast<int>(value->elements.size())});
                return;
            }
            values = node_hold(value);
        } else if (value->kind == node_kind::number && node_is_leaf(*value)) {
            values = widen_to_set(run, node_hold(value), count);
        }
        // Element 0 is the last one written: the order written runs down.
        for (int i = count; i-- > 0;) {
            format_values(
                run, line, signals[static_cast<std::size_t>(i)],
                values != nullptr ? values->elements[static_cast<std::size_t>(i)] : value);
        }
        // Gives back the hold or the widened set from above; null is ignored.
        value_node_release(values);
        return;
    }
    if (is_signal_leaf(header)) format_signal_value(run, line, value);
}

// The header comes by reference because invalidate_value is given the caller's own pointer when an
// operator other than '!' is found.
void write_signal_names(morvc_run& run, std::FILE* f, value_node*& header, int& column) {
    if (header == nullptr) return;
    if (header->left != nullptr) {
        if (header->op == op_not) {
            write_signal_names(run, f, header->left, column);
        } else {
            compiler_message(run, 1094);
            invalidate_value(header);
        }
        return;
    }
    if (is_set(header)) {
        for (std::size_t i = header->elements.size(); i-- > 0;) {
            write_signal_names(run, f, header->elements[i], column);
        }
        return;
    }
    if ((header->kind != node_kind::signal && header->kind != node_kind::state_register) ||
        header->sym == nullptr) {
        return;
    }
    symbol& sym = *header->sym;
    // A signal that is first used in a vector header may have no serial yet and gets one here.
    if (sym.serial == 0) symbol_give_serial(run, sym);
    const int length = static_cast<int>(sym.name.size());
    // Each name is charged four columns beyond its length though one blank is written, so lines
    // break earlier than their real width: a name of 5 letters counts as 9. The test and the
    // addition below must use the same sum.
    if (column + length + 4 >= names_line_wrap) {
        put(f, "\n");
        column = 0;
    }
    put(f, sym.name + " ");
    column += length + 4;
}

// Expects the '(' as the current token, so callers step past the TRACE keyword first. The trees
// serve the names line alone and are released at once.
void write_trace_header(morvc_run& run, std::FILE* f) {
    value_node* in = nullptr;
    value_node* out = nullptr;
    parse_headers(run, in, out);
    write_signal_block(run, f, "T", in, out);
    expect_token(run, token_code::rparen, 1037);
    put(f, "$\n");
    value_node_release(in);
    value_node_release(out);
    skip_semicolons(run);
}

void write_vector_line(morvc_run& run, std::FILE* f, value_node* in, value_node* out) {
    std::string line;
    // Set for each line, because a TRACE header read by more_vectors leaves the signal-only
    // context behind.
    run.expr_context = ctx_vector_values;
    value_node* value = parse_expression(run);
    format_values(run, line, in, value);
    value_node_release(value);
    line += "->";
    expect_token(run, token_code::arrow, 1055);
    run.expr_context = ctx_vector_values;
    value = parse_expression(run);
    format_values(run, line, out, value);
    value_node_release(value);
    // The length includes the "->" but not the ';' and line end added below, so those two come on
    // top of the limit.
    if (line.size() > vector_line_max) {
        compiler_message(run, msg_vector_line_too_long, {static_cast<int>(vector_line_max)});
        line.resize(vector_line_max);
    }
    put(f, line + ";\n");
    expect_token(run, token_code::semicolon, 1026);
    skip_semicolons(run);
}

int more_vectors(morvc_run& run, std::FILE* f, value_node*& in, value_node*& out) {
    skip_semicolons(run);
    if (is_keyword(run, keyword_id::trace)) {
        // A TRACE between vectors ends the running block. Its T block follows, then the S block is
        // written again from the same headers, so that the vectors after it have their own
        // heading.
        put(f, "$\n");
        next_token(run);
        write_trace_header(run, f);
        write_signal_block(run, f, "S", in, out);
        put(f, "$\n");
    }
    // Anything that cannot start a value ends the section and is left as the current token for the
    // caller.
    return token_begins_value(run) ? 1 : 0;
}

// Mode 1 handles a TRACE section, which has headers but no vectors; any other mode reads a full
// TEST_VECTORS section. Both paths must restore the expression context, as the header and vector
// parsers overwrite it.
void parse_test_vectors(morvc_run& run, int mode) {
    const int saved_context = run.expr_context;
    next_token(run);
    symbol* partition = parse_in_clause(run);
    // Without an IN clause the vectors go to the file of the module.
    std::FILE* f = vector_file(run, partition != nullptr ? partition->partition : nullptr);
    if (mode == 1) {
        write_trace_header(run, f);
        run.expr_context = saved_context;
        return;
    }
    if (run.tok.code == token_code::string) {
        const std::string& text = run.tok.string;
        // The size tells how long the text is, as no closing quote is written: abc gives D3"abc.
        // It has to be written before next_token, since text refers to the token's own string.
        put(f, "D" + std::to_string(text.size()) + "\"" + text + "\n");
        next_token(run);
    }
    value_node* in = nullptr;
    value_node* out = nullptr;
    parse_headers(run, in, out);
    write_signal_block(run, f, "S", in, out);
    expect_token(run, token_code::rparen, 1037);
    put(f, "$\n");
    while (more_vectors(run, f, in, out) != 0) write_vector_line(run, f, in, out);
    put(f, "$\n");
    // The headers must live until the loop is done, because format_values pairs every vector with
    // them and more_vectors may write them again.
    value_node_release(in);
    value_node_release(out);
    run.expr_context = saved_context;
}
