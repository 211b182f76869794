// morvc/outfiles.cpp: the per-module output step and the PLA files.
#include "outfiles.h"

#include <cstdio>
#include <string_view>

#include "crypt.h"
#include "error.h"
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
    msg_report(msg_plain, 0, "%s", text);
    msg_state& s = msg_status();
    s.column = column;
    s.last_char = '.';
}

pla_handle build_matrix(morvc_run& run, equation_list& list, int mode, const char* text,
                        int column) {
    progress_text(text, column);
    pla_handle matrix = build_pla_matrix(run, list, mode);
    release_equation_list(list);
    return matrix;
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A PLA file carries 7-bit text only (and the scrambler's two extra
// codes): any other character of a text from the design, such as a letter
// with an umlaut in a title, is written as one '?' (a UTF-8 sequence as
// one character), with Warning 1151 once per text.
void make_pla_text(morvc_run& run, std::optional<std::string>& text, const char* what) {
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
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            compiler_message(run, msg_pla_character_replaced, {hex, what, run.driver.module->name});
            warned = true;
        }
        out += '?';
        if ((static_cast<unsigned char>(c) & 0xC0) == 0xC0) {
            while (i + 1 < text->size() && is_utf8_continuation((*text)[i + 1])) ++i;
        }
    }
    *text = std::move(out);
}

// The records of the module that base.tt1 carries.
void give_module_records(const morvc_run& run, pla& p) {
    const module_record& m = *run.driver.module;
    p.statebits = run.state_bits;
    if (m.device_name) p.device = *m.device_name;
    if (m.fuse_written != 0) p.fusefile = m.fuses.name;
    if (m.jedec_base) p.jedecfile = *m.jedec_base;
    if (m.vectors.written) p.vectorfile = m.vectors.name;
    p.module = m.base;
    if (m.title) p.title = *m.title + "\n";
    if (!p.property && m.property) p.property = *m.property;
}

void write_pla_file(morvc_run& run, module_output& out, pla& p, bool announce) {
    if (announce) msg_report(msg_plain, 0, "Creating MORV-PLA file %s...\n", out.name.c_str());
    std::FILE* stream = output_open(run, out);
    pla_write(stream, p);
    output_close(run, out);
}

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
        if (registered.xnum == 2 || registered.ext != pla_ext_reg) continue;
        for (const pla_signal& detailed : outputs) {
            if (detailed.xnum == 2 || detailed.ext != pla_ext_d) continue;
            if (detailed.name == registered.name) compiler_message(run, 1097, {detailed.name});
        }
    }
}

void write_module_outputs(morvc_run& run) {
    module_record& m = *run.driver.module;
    make_pla_text(run, m.title, "TITLE");
    make_pla_text(run, m.property, "PROPERTY text");
    build_serial_index(run);
    add_implied_equations(run, pla_ext_c);
    build_serial_index(run);
    add_implied_equations(run, pla_ext_oe);
    build_serial_index(run);

    const int errors_before = run.error_count;
    int& reduce_mode = run.driver.options.reduce_mode;
    const bool reduced = reduce_mode == 1;
    pla_handle onset;
    pla_handle onoffset;
    pla_handle transitions;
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
        const int saved = reduce_mode;
        reduce_mode = 0;
        transitions = build_matrix(run, m.transitions, matrix_onset,
                                   "Creating sum-of-products state transition matrix...", 51);
        reduce_mode = saved;
    }

    // A module whose matrices drew errors gets no PLA files, as one whose
    // equations did.
    if (run.error_count != errors_before) {
        run.symbols.serial_index.clear();
        return;
    }
    if (run.driver.options.blif_output != 0) {
        write_netlist(run, onset.get(), onoffset.get(), transitions.get());
    }

    if (onset && onoffset) {
        give_module_records(run, *onset);
        onset->auxpla = m.aux_pla.name;
        if (transitions) onset->onehotpla = m.extra_pla.name;
        write_pla_file(run, m.pla, *onset, true);
        onoffset->module = m.base;
        onoffset->statebits = run.state_bits;
        write_pla_file(run, m.aux_pla, *onoffset, true);
    } else {
        pla_handle empty;
        pla* only = onset ? onset.get() : onoffset.get();
        if (only == nullptr) {
            compiler_message(run, 1095);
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
        write_state_machine_file(run, *transitions);
        if (m.state_register != nullptr) transitions->state = m.state_register->name;
        write_pla_file(run, m.extra_pla, *transitions, false);
    }
    run.symbols.serial_index.clear();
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

int count_unplaced(const std::vector<place_record>& list) {
    int n = 0;
    for (const place_record& e : list) n += e.placed == 0 ? 1 : 0;
    return n;
}
