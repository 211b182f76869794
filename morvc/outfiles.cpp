// morvc/outfiles.cpp: the per-module output step and the PLA files.
#include "outfiles.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "crypt.h"
#include "error.h"
#include "mem.h"
#include "msg.h"
#include "p2.h"
#include "pla.h"
#include "pstruct.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "transfor.h"

namespace {

// A progress text stays on its line; the progress dots continue after it.
void progress_text(const char* text, int column) {
    // The text goes in as an argument of "%s", so a percent sign in it is printed and not read as
    // a format.
    msg_report(msg_plain, 0, "%s", text);
    // No newline was printed, so the cursor position is recorded by hand. The column is the length
    // of the text, 41 for "Creating sum-of-products on-set matrix...", so a new wording needs a
    // new number at the call.
    msg_state& s = msg_status();
    s.column = column;
    s.last_char = '.';
}

// The list is released even when build_pla_matrix returns an empty handle. A caller must therefore
// look at the list before the call and test the handle after it.
pla_handle build_matrix(morvc_run& run, equation_list& list, int mode, const char* text,
                        int column) {
    progress_text(text, column);
    pla_handle matrix = build_pla_matrix(run, list, mode);
    release_equation_list(list);
    return matrix;
}

// The mask keeps the top two bits, so the bytes 80 to BF match. Of the two bytes C3 BC of a "ü",
// BC gives 80 and is a continuation; C3 gives C0 and is not.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A PLA file carries 7-bit text only (and the scrambler's two extra
// codes): any other character of a text from the design, such as a letter
// with an umlaut in a title, is written as one '?' (a UTF-8 sequence as
// one character), with Warning 1151 once per text.
void make_pla_text(morvc_run& run, std::optional<std::string>& text, const char* what) {
    // An absent text stays absent, and a fully writable one is left as it is, with no warning.
    if (!text || crypt_is_writable(*text)) return;
    std::string out;
    bool warned = false;
    for (std::size_t i = 0; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (crypt_is_writable(std::string_view(&c, 1))) {
            out += c;
            continue;
        }
        if (!warned) {
            // Room for two hex digits and the terminator. The warning shows only the first
            // replaced byte, so a "ü" is reported as C3.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            compiler_message(run, msg_pla_character_replaced, {hex, what, run.driver.module->name});
            warned = true;
        }
        out += '?';
        // A lead byte takes the continuation bytes after it along: C3 9C 31 becomes "?1". Without
        // this step 9C would be tested on its own and could add a second '?'. The number of bytes
        // skipped is not checked against the lead byte.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0xC0) {
            while (i + 1 < text->size() && is_utf8_continuation((*text)[i + 1])) ++i;
        }
    }
    *text = std::move(out);
}

// The records of the module that base.tt1 carries.
void give_module_records(const morvc_run& run, pla& p) {
    // Optional records are copied only when the module has them; otherwise the field keeps what
    // the matrix already holds.
    const module_record& m = *run.driver.module;
    p.statebits = run.state_bits;
    if (m.device_name) p.device = *m.device_name;
    if (m.fuse_written != 0) p.fusefile = m.fuses.name;
    if (m.jedec_base) p.jedecfile = *m.jedec_base;
    if (m.vectors.written) p.vectorfile = m.vectors.name;
    p.module = m.base;
    // The title gets its line end here, while the property below is copied as it stands.
    if (m.title) p.title = *m.title + "\n";
    // A property already in the matrix wins over the module's.
    if (!p.property && m.property) p.property = *m.property;
}

// The stream is valid between output_open and output_finish, so the whole PLA must be written in
// that span. With announce false the file is written without a line on the screen.
void write_pla_file(morvc_run& run, module_output& out, pla& p, bool announce) {
    if (announce) msg_report(msg_plain, 0, "Creating MORV-PLA file %s...\n", out.name.c_str());
    std::FILE* stream = output_open(run, out);
    pla_write(stream, p);
    output_finish(run, out);
}

// Serves place_record and signal_cell alike, as both have placed and sym. The pointers are tested
// before they are followed, so an entry without a symbol or attributes is simply not an output.
template <class Entry>
bool is_unplaced_output(const Entry& e) {
    return e.placed == 0 && e.sym != nullptr && e.sym->attributes != nullptr &&
           e.sym->attributes->equation_mark == 1;
}

}  // namespace

void check_mixed_register_equations(morvc_run& run, const pla& p) {
    if (!p.out_signals) return;
    const std::vector<pla_signal>& outputs = *p.out_signals;
    for (const pla_signal& registered : outputs) {
        // An XOR output takes two columns, numbered 1 and 2. Skipping number 2 in both loops keeps
        // one such output from being reported twice. For example, X.REG beside X.D.X1 and X.D.X2
        // gives one error 1097 for X, not two.
        if (registered.xnum == 2 || registered.ext != pla_ext_reg) continue;
        for (const pla_signal& detailed : outputs) {
            if (detailed.xnum == 2 || detailed.ext != pla_ext_d) continue;
            if (detailed.name == registered.name) compiler_message(run, 1097, {detailed.name});
        }
    }
}

void write_module_outputs(morvc_run& run) {
    module_record& m = *run.driver.module;
    // Both texts are cleaned first because they are copied into the matrices further down, and a
    // PLA file can't carry other characters.
    make_pla_text(run, m.title, "TITLE");
    make_pla_text(run, m.property, "PROPERTY text");
    // The index is made anew before each pass of implied equations and once more after the last,
    // so that every step works on an index that takes in what the earlier ones added.
    build_serial_index(run);
    add_implied_equations(run, pla_ext_c);
    build_serial_index(run);
    add_implied_equations(run, pla_ext_oe);
    build_serial_index(run);

    // Taken after the implied equations, so the test further down sees only errors from building
    // and checking the matrices.
    const int errors_before = run.error_count;
    // A reference, not a copy: the transition step below changes the option itself, where
    // build_pla_matrix can see it through run.
    int& reduce_mode = run.driver.options.reduce_mode;
    const bool reduced = reduce_mode == 1;
    pla_handle onset;
    pla_handle onoffset;
    pla_handle transitions;
    // An empty list leaves its handle null, and the choice of files below rests on which handles
    // are set.
    if (!m.onset.records.empty()) {
        onset = build_matrix(run, m.onset, matrix_onset,
                             reduced ? "Creating reduced sum-of-products on-set matrix..."
                                     : "Creating sum-of-products on-set matrix...",
                             reduced ? 49 : 41);
        if (onset) check_mixed_register_equations(run, *onset);
    }
    if (!m.onoffset.records.empty()) {
        onoffset =
            build_matrix(run, m.onoffset, matrix_onoffset,
                         reduced ? "Creating reduced sum-of-products on-set/off-set matrix..."
                                 : "Creating sum-of-products on-set/off-set matrix...",
                         reduced ? 57 : 49);
        if (onoffset) check_mixed_register_equations(run, *onoffset);
    }
    if (!m.transitions.records.empty()) {
        // Transitions are built with reduce_mode 0 whatever the option says. The old value is put
        // back because the options belong to the driver and outlive this matrix.
        const int saved = reduce_mode;
        reduce_mode = 0;
        transitions = build_matrix(run, m.transitions, matrix_onset,
                                   "Creating sum-of-products state transition matrix...", 51);
        reduce_mode = saved;
    }

    // A module whose matrices drew errors gets no PLA files, as one whose
    // equations did.
    if (run.error_count != errors_before) {
        // The index is cleared on both ways out, so no caller finds one left over from this
        // module.
        run.symbols.serial_index.clear();
        return;
    }
    // The netlist is written before give_module_records runs, so its comment records don't include
    // what that call adds to the ON-set matrix. Each of the three pointers may be null.
    if (run.driver.options.blif_output != 0) {
        write_netlist(run, onset.get(), onoffset.get(), transitions.get());
    }

    // With both matrices the ON-set goes to m.pla and the ON/OFF-set to m.aux_pla. Only here is
    // auxpla set, so a lone matrix never names a second file.
    if (onset && onoffset) {
        give_module_records(run, *onset);
        onset->auxpla = m.aux_pla.name;
        if (transitions) onset->onehotpla = m.extra_pla.name;
        write_pla_file(run, m.pla, *onset, true);
        // The second file gets just the module name and the state bits; title, device and file
        // names stay in the first.
        onoffset->module = m.base;
        onoffset->statebits = run.state_bits;
        write_pla_file(run, m.aux_pla, *onoffset, true);
    } else {
        pla_handle empty;
        // A lone ON/OFF-set matrix takes the place of the ON-set one and is written to m.pla.
        pla* only = onset ? onset.get() : onoffset.get();
        if (only == nullptr) {
            compiler_message(run, 1095);
            // Its PLA has no columns: the optimiser has nothing to take.
            if (transitions)
                compiler_message(run, msg_only_symbolic_machine, {m.name, m.extra_pla.name});
            // pla_new refuses a PLA without inputs and outputs.
            empty.reset(new pla{});
            only = empty.get();
        }
        give_module_records(run, *only);
        if (transitions) only->onehotpla = m.extra_pla.name;
        write_pla_file(run, m.pla, *only, true);
    }

    if (transitions) {
        if (!transitions->property && m.property) transitions->property = *m.property;
        transitions->module = m.base;
        // Comes before transitions->state is set: the state table gets its STATE record from
        // write_state_record, with the register type and bits, while the PLA file below gets the
        // name alone.
        write_state_machine_file(run, *transitions);
        if (m.state_register != nullptr) transitions->state = m.state_register->name;
        write_pla_file(run, m.extra_pla, *transitions, false);
    }
    run.symbols.serial_index.clear();
}

// ---- The state-machine and netlist files ------------------------------------

namespace {

bool is_state_column(const pla_signal& s) { return s.ext == pla_ext_state; }

int count_state_columns(const std::optional<std::vector<pla_signal>>& list) {
    int n = 0;
    if (list) {
        for (const pla_signal& s : *list) n += is_state_column(s) ? 1 : 0;
    }
    return n;
}

// The "#$ STATE" word of a register type: the types a device can build
// name themselves, every other (none, REG_JKD, REG_L, REG, COM) is REG_D.
const char* state_register_word(int type) {
    switch (type) {
    case reg_jk: return "REG_JK";
    case reg_t: return "REG_T";
    case reg_sr: return "REG_SR";
    case reg_g: return "REG_G";
    default: return "REG_D";
    }
}

// reg.value must not be null here; write_state_machine_file checks that before it opens the file.
void write_state_record(std::FILE* f, const symbol& reg) {
    const int type = reg.attributes ? attr_register_type(reg.attributes->attribute_word) : 0;
    std::fprintf(f, "#$ STATE %s %s", reg.name.c_str(), state_register_word(type));
    const std::vector<value_node*>& bits = reg.value->elements;
    // A register without bits ends after its type word. With the elements q0, q1 the record goes
    // on with " 2 q1 q0", since the loop runs from the back.
    if (!bits.empty()) {
        std::fprintf(f, " %d", static_cast<int>(bits.size()));
        // Element 0 is the last one written.
        for (auto at = bits.rbegin(); at != bits.rend(); ++at) {
            SUITE_CHECK((*at)->kind == node_kind::signal && (*at)->sym != nullptr, "outfiles");
            std::fprintf(f, " %s", (*at)->sym->name.c_str());
        }
    }
    std::fputc('\n', f);
}

void write_kiss_signals(std::FILE* f, const char* keyword, const std::vector<pla_signal>& list) {
    std::fputs(keyword, f);
    for (const pla_signal& s : list) {
        // States are left out because the rows give them by name and not as columns.
        if (is_state_column(s)) continue;
        // A signal X with extension .REG, XOR half 1, negative polarity and pin 14 comes out as "
        // X.REG.X1-:14". A zero xnum or pin adds nothing.
        std::fprintf(f, " %s%s", s.name.c_str(), pla_ext_text(s.ext));
        if (s.xnum != 0) std::fprintf(f, ".X%d", s.xnum);
        if (s.polarity == pla_pol_minus) std::fputc('-', f);
        if (s.polarity == pla_pol_plus) std::fputc('+', f);
        if (s.pin != 0) std::fprintf(f, ":%d", s.pin);
    }
    std::fputc('\n', f);
}

// The keywords end in a blank and each name starts with one.
void write_kiss_declarations(std::FILE* f, const pla& mt, bool blif) {
    // A missing list drops its line altogether, while a list holding only states still prints the
    // bare keyword.
    if (mt.in_signals) write_kiss_signals(f, blif ? ".inputs " : ".ilb ", *mt.in_signals);
    if (mt.out_signals) write_kiss_signals(f, blif ? ".outputs " : ".ob ", *mt.out_signals);
}

// The name of the last state column whose character in `row` is '1', or
// "-" when there is none.
const char* last_state_in(const std::optional<std::vector<pla_signal>>& list,
                          const std::string& row) {
    const char* name = "-";
    if (!list) return name;
    // The loop stops at the shorter of list and row. With the columns S1.STATE, S0.STATE the row
    // "1~" gives S1, and "~~" gives "-". The pointer returned belongs to the list, so the list
    // must outlive its use.
    for (std::size_t k = 0; k < list->size() && k < row.size(); ++k) {
        if (is_state_column((*list)[k]) && row[k] == '1') name = (*list)[k].name.c_str();
    }
    return name;
}

// The characters of the columns that are not states.
void write_plain_columns(std::FILE* f, const std::optional<std::vector<pla_signal>>& list,
                         const std::string& row) {
    // The list is indexed by row position, so when there is one it must be at least as long as the
    // row. Without a list every character is written.
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (!list || !is_state_column((*list)[k])) std::fputc(row[k], f);
    }
}

void write_kiss_row(std::FILE* f, const pla& mt, int term, const char* present, const char* next) {
    const auto t = static_cast<std::size_t>(term);
    write_plain_columns(f, mt.in_signals, mt.in_plane[t]);
    // The names are set right in 20 characters; a longer name widens its field and is not cut.
    std::fprintf(f, " %20s %20s ", present, next);
    write_plain_columns(f, mt.out_signals, mt.out_plane[t]);
    std::fputc('\n', f);
}

void write_kiss_body(std::FILE* f, const pla& mt, const std::string& base, bool blif) {
    const int s_in = count_state_columns(mt.in_signals);
    const int s_out = count_state_columns(mt.out_signals);
    const int states = std::max(s_in, s_out);
    // The header counts leave out the state columns. Three inputs of which two are states give one
    // plain input, and ".mv" then starts with 4: that input, the present state, the next state and
    // the outputs.
    const int plain_inputs = mt.inputs - s_in;
    const int plain_outputs = mt.outputs - s_out;
    if (blif) {
        // This name has to match the ".subckt" line that write_subckt puts in the netlist, so both
        // cut the base name to eight characters.
        std::fprintf(f, ".model %.8s_fsm\n", base.c_str());
        write_kiss_declarations(f, mt, true);
        std::fprintf(f, ".start_kiss\n.i %d\n.o %d\n.s %d\n", plain_inputs, plain_outputs, states);
    } else {
        std::fprintf(f, ".kiss\n.mv %d %d -%d -%d %d\n.type fd\n", plain_inputs + 3, plain_inputs,
                     s_in, s_out, plain_outputs);
        write_kiss_declarations(f, mt, false);
    }
    for (int t = 0; t < mt.terms; ++t) {
        const auto row = static_cast<std::size_t>(t);
        write_kiss_row(f, mt, t, last_state_in(mt.in_signals, mt.in_plane[row]),
                       last_state_in(mt.out_signals, mt.out_plane[row]));
    }
    std::fputs(blif ? ".end_kiss\n.end\n" : ".e\n", f);
}

// " name.ext=name.ext" for every input and every output but the states.
// The two halves of an XOR output keep their ".X1" and ".X2", the names of
// the model's ports: without them both would connect the same name.
void write_subckt_connections(std::FILE* f, const pla& p) {
    auto connect = [f](const pla_signal& s) {
        std::string name = s.name + pla_ext_text(s.ext);
        if (s.xnum != 0) name += ".X" + std::to_string(s.xnum);
        std::fprintf(f, " %s=%s", name.c_str(), name.c_str());
    };
    if (p.in_signals) {
        for (const pla_signal& s : *p.in_signals) connect(s);
    }
    if (p.out_signals) {
        for (const pla_signal& s : *p.out_signals) {
            if (!is_state_column(s)) connect(s);
        }
    }
}

void write_subckt(std::FILE* f, const std::string& base, const char* suffix, const pla& p) {
    // The suffix serves twice: base "m" with "bl1" searches the file m.bl1 and calls the model
    // m_bl1. The line is left open for the connections that follow.
    std::fprintf(f, ".search %.8s.%s\n.subckt %.8s_%s", base.c_str(), suffix, base.c_str(), suffix);
    write_subckt_connections(f, p);
    std::fputc('\n', f);
}

// Once this holds, callers may follow s->attributes without a test of their own. Null entries of
// the index are turned down too.
bool is_plain_signal(const symbol* s) {
    return s != nullptr && s->kind == symbol_kind::label && s->attributes != nullptr &&
           s->value != nullptr && s->value->kind == node_kind::signal;
}

bool has_dot(const symbol& s) { return s.name.find('.') != std::string::npos; }

// The flip-flop suffix of a register type, or none.
const char* flip_flop_word(int type) {
    // Unlike state_register_word there is no fallback: a type not listed gives null, and
    // write_flip_flops leaves the signal out.
    switch (type) {
    case reg_d:
    case reg_reg: return "REG_D";
    case reg_t: return "REG_T";
    case reg_sr: return "REG_SR";
    case reg_jk: return "REG_JK";
    case reg_g: return "REG_G";
    default: return nullptr;
    }
}

void write_flip_flops(std::FILE* f, const std::vector<symbol*>& serial) {
    // The count stands before the names in the record, so the names are gathered first. With no
    // flip-flops there is no record at all.
    int count = 0;
    std::string list;
    for (const symbol* s : serial) {
        if (!is_plain_signal(s) || has_dot(*s)) continue;
        const char* word = flip_flop_word(attr_register_type(s->attributes->attribute_word));
        if (word == nullptr) continue;
        ++count;
        list += " " + s->name + ":" + word;
    }
    if (count != 0) std::fprintf(f, "#$ FLIPFLOPS %d%s\n", count, list.c_str());
}

void write_ports(std::FILE* f, const std::vector<symbol*>& serial) {
    std::fputs(".inputs", f);
    for (const symbol* s : serial) {
        if (!is_plain_signal(s) || s->attributes->declaration_kind != declared_pin) continue;
        // A pin that is read and also has an equation is not an input here. The second loop lists
        // it as an output, unless its name has a dot.
        if (s->attributes->input_mark != 0 && s->attributes->equation_mark == 0) {
            std::fprintf(f, " %s", s->name.c_str());
        }
    }
    std::fputs("\n.outputs", f);
    for (const symbol* s : serial) {
        if (!is_plain_signal(s) || s->attributes->declaration_kind != declared_pin || has_dot(*s)) {
            continue;
        }
        if (s->attributes->equation_mark != 0) std::fprintf(f, " %s", s->name.c_str());
    }
    std::fputc('\n', f);
}

}  // namespace

void write_state_machine_file(morvc_run& run, pla& transitions) {
    module_record& m = *run.driver.module;
    // Checked before anything is announced or opened, because write_state_record follows both
    // pointers.
    SUITE_CHECK(m.state_register != nullptr && m.state_register->value != nullptr, "outfiles");
    const bool blif = run.driver.options.blif_output != 0;
    msg_report(msg_plain, 0,
               blif ? "Creating MORV-FSM (BLIF format) file %s...\n"
                    : "Creating MORV-FSM (KISS format) file %s...\n",
               m.state_machine.name.c_str());
    std::FILE* f = output_open(run, m.state_machine);
    pla_write_plain_comments(f, transitions);
    write_state_record(f, *m.state_register);
    write_kiss_body(f, transitions, m.base, blif);
    output_finish(run, m.state_machine);
}

void write_netlist(morvc_run& run, pla* onset, const pla* onoffset, const pla* transitions) {
    module_record& m = *run.driver.module;
    msg_report(msg_plain, 0, "Creating MORV-BLIF file %s...\n", m.netlist.name.c_str());
    std::FILE* f = output_open(run, m.netlist);
    // Stands in for the comment records when there is no ON-set matrix.
    pla records_only{};
    pla& records = onset ? *onset : records_only;
    // This changes the caller's ON-set matrix as well. give_module_records later finds a property
    // there and leaves it alone.
    records.property = m.property;
    pla_write_plain_comments(f, records);
    const std::vector<symbol*>& serial = run.symbols.serial_index;
    write_flip_flops(f, serial);
    std::fprintf(f, ".model %.8s\n", m.name.c_str());
    write_ports(f, serial);
    if (onset) write_subckt(f, m.base, "bl1", *onset);
    // A lone ON/OFF-set matrix is the one written to m.pla, so it takes the name "bl1"; "bl0" is
    // used only beside an ON-set matrix.
    if (onoffset) write_subckt(f, m.base, onset ? "bl0" : "bl1", *onoffset);
    if (transitions) write_subckt(f, m.base, "fsm", *transitions);
    std::fputs(".end\n", f);
    output_finish(run, m.netlist);
}

int count_partitions(const partition_list& partitions) {
    return static_cast<int>(partitions.size());
}

int count_entries(const std::vector<place_record>& list) { return static_cast<int>(list.size()); }

int count_unplaced_outputs(const std::vector<place_record>& list) {
    int n = 0;
    for (const place_record& e : list) n += is_unplaced_output(e) ? 1 : 0;
    return n;
}

int count_unplaced_outputs(const std::vector<signal_cell>& list) {
    int n = 0;
    for (const signal_cell& e : list) n += is_unplaced_output(e) ? 1 : 0;
    return n;
}

// The symbol isn't looked at, so entries without one count too and the result is never below
// count_unplaced_outputs for the same list.
int count_unplaced(const std::vector<place_record>& list) {
    int n = 0;
    for (const place_record& e : list) n += e.placed == 0 ? 1 : 0;
    return n;
}
