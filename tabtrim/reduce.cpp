// tabtrim/reduce.cpp: the reduction strategies and the minimiser runs.
#include "reduce.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "msg.h"
#include "platform.h"
#include "runfiles.h"
#include "spawnerr.h"
#include "tabtrim.h"
#include "workfile.h"

namespace {

// Working files of the strategies.
constexpr const char* temp_name = "temp$$1.tmp";
// reduce_dt passes these _out names on without asking crelo1's naming rule for them, so each must
// be what crelo1 writes for the _in name above it: ".tt1" gives ".tt2". Change them in pairs.
constexpr const char* ton_in = "ton$$.tt1";
constexpr const char* ton_out = "ton$$.tt2";
constexpr const char* toff_in = "toff$$.tt1";
constexpr const char* toff_out = "toff$$.tt2";
constexpr const char* both_in = "both$$.tt1";
constexpr const char* both_out = "both$$.tt2";

// Serves as the name to search for, as argv[0] and as the name shown in failure messages.
constexpr const char* program_name = "crelo1";

// The path is looked up once and kept in the run. An empty result means that nothing was found,
// and a later call then searches again.
const std::string& minimiser_path(tabtrim_state& run) {
    if (run.minimiser.empty())
        run.minimiser = platform_find_program(program_name, platform_exe_dir());
    return run.minimiser;
}

// A program that was not found yields a result of the same kind as a failed start, so
// run_minimiser has one path for reporting both. The child runs in the working directory, which is
// why the strategies can pass bare file names.
platform_child_result start_minimiser(tabtrim_state& run, const std::vector<std::string>& argv) {
    const std::string& program = minimiser_path(run);
    if (program.empty()) {
        platform_child_result missing;
        missing.ended = platform_child_result::how::not_found;
        missing.error = ENOENT;
        return missing;
    }
    return platform_run_in(program, argv, run.work.path());
}

bool is_d_or_t(int ext) { return ext == pla_ext_d || ext == pla_ext_t; }

// Every term of output column j becomes '~'.
void clear_column(pla& p, int j) {
    for (int t = 0; t < p.terms; ++t)
        p.out_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)] = '~';
}

// The minimiser's output moved to the working file temp$$1.tmp.
std::string minimised_to_temp(const tabtrim_state& run) {
    std::string temp = work_path(run, temp_name);
    replace_file(run, minimiser_output(run), temp);
    return temp;
}

// The by-pin strategies: crelo1's per-output result, equal terms joined.
void compress_to_output(tabtrim_state& run, const char* result_format, bool name_program) {
    // The move comes first, so the result is read under the fixed working name. The per-output
    // result can repeat an input term for several outputs, and the join makes one term of these.
    std::string temp = minimised_to_temp(run);
    msg_report(msg_plain, 0, "Compressing PLA...\n");
    pla_handle p = read_pla_file(run, temp, 2016);
    settle_phase(*p);
    pla_join_terms(*p);
    keep_output_pla(run, *p, 2017);
    // `name_program` must agree with the format: when true, the format needs two %s, the program
    // name and then the output; when false, only the output. The line follows keep_output_pla,
    // whose failure is fatal, so a result that was not kept is never announced.
    if (name_program) msg_report(msg_plain, 0, result_format, "TABTRIM", run.output.c_str());
    else msg_report(msg_plain, 0, result_format, run.output.c_str());
}

// A PLA without a phase string counts as all positive.
bool has_negative_output(const pla& p) {
    return p.hash_phase && p.hash_phase->find('0') != std::string::npos;
}

// Inserts after the first argument, so `args` must not be empty and the file name stays last:
// "-DPLA m.tt1" becomes "-DPLA -S1 m.tt1".
std::vector<std::string> with_strategy(std::vector<std::string> args, bool exact) {
    if (exact) args.insert(args.begin() + 1, "-S1");
    return args;
}

}  // namespace

// The exchange of sets is possible only when the type lists both of them. Everything else,
// including a PLA with no negative output, goes to pla_apply_phase. Call it before joining or
// writing, since until then a negative column holds the complement of its output.
void settle_phase(pla& p) {
    if (has_negative_output(p) && (p.type == pla_type_fr || p.type == pla_type_fdr)) {
        // Both sets are there: they change places.
        for (std::size_t k = 0; k < p.hash_phase->size(); ++k) {
            // Position k of the phase string belongs to output column k, so the string must not be
            // longer than the rows or the signal list.
            if ((*p.hash_phase)[k] != '0') continue;
            for (int t = 0; t < p.terms; ++t) {
                char& c = p.out_plane[static_cast<std::size_t>(t)][k];
                // '0' and '1' change places, as do '3' and '4'; other marks stay. With phase "01"
                // only the first column turns, so the outputs "11" become "01" and "00" become
                // "10".
                c = c == '1' ? '0' : c == '0' ? '1' : c == '4' ? '3' : c == '3' ? '4' : c;
            }
            if (p.out_signals) {
                pla_signal& s = (*p.out_signals)[k];
                // The two usage counts follow their sets; dt_converted_better relies on `usage` to
                // compare forms.
                std::swap(s.usage, s.usage_zero);
            }
        }
        // The columns are now in positive form. If the string stayed, a reader or a second call
        // would turn them again.
        p.hash_phase.reset();
        return;
    }
    pla_apply_phase(p);
}

// Expects the file name as the last element of `args`; the place of "-silent" depends on it.
int run_minimiser(tabtrim_state& run, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program_name};
    argv.insert(argv.end(), args.begin(), args.end());
    // crelo1 reads "-silent" as its option -s with the word "ilent".
    if (run.silent) {
        // argv already holds the program name, so a size of 3 means an option and a file: "crelo1
        // -DPLA m.tt1" becomes "crelo1 -DPLA -silent m.tt1". With a single argument the switch
        // goes to the end.
        if (argv.size() >= 3) argv.insert(argv.end() - 1, "-silent");
        else argv.emplace_back("-silent");
    }
    // Comes after the silent switch is added, so the line shows the arguments as they are passed.
    // Each word is followed by a blank, the last one too.
    if (run.echo) {
        std::string line;
        for (const auto& a : argv) line += a + " ";
        msg_report(msg_plain, 0, "%s\n", line.c_str());
    }
    // A failure does not come back from this call, so the return below is reached only after a
    // successful run and callers can ignore its value.
    spawn_error_report(nullptr, program_name, spawn_result_of(start_minimiser(run, argv)));
    return 0;
}

// Must be called before minimiser_output, which reads work_input but does not fill it. The
// strategies meet this order by calling it while they build the arguments of their first run.
const std::string& minimiser_input(tabtrim_state& run) {
    if (run.work_input.empty())
        run.work_input = work_copy(run, run.input, 2006, "Can't open input file '%s'.\n");
    return run.work_input;
}

std::string minimiser_output(const tabtrim_state& run) {
    return work_path(run, minimiser_output_name(run.work_input, minimiser_output_kind::pla));
}

void replace_file(const tabtrim_state& run, const std::string& from, const std::string& to) {
    // Both lie in the working directory: rename() replaces `to` in one step.
    if (std::rename(platform_native_path(from).c_str(), platform_native_path(to).c_str()) != 0) {
        msg_report(msg_fatal, 2041, "Could not rename '%s' to '%s'.\n",
                   shown_name(run, from).c_str(), shown_name(run, to).c_str());
    }
}

// Reads the input itself, with no working copy and no crelo1 run. The phase is still settled,
// since the input may carry a phase string of its own; terms are not joined.
void reduce_none(tabtrim_state& run) {
    msg_report(msg_plain, 0, "No Reduction\n");
    pla_handle p = read_pla_file(run, run.input, 2009);
    settle_phase(*p);
    keep_output_pla(run, *p, 2010);
    msg_report(msg_plain, 0, "Results in '%s'.\n", run.output.c_str());
}

void reduce_group_fixed(tabtrim_state& run, bool exact) {
    msg_report(msg_plain, 0, exact ? "Group Reduction (Exact)...\n" : "Group Reduction...\n");
    run_minimiser(run, with_strategy({"-DPLA", minimiser_input(run)}, exact));
    // crelo1's result as it stands, unless an output is in negative phase.
    const std::string result = minimiser_output(run);
    // The result is read even when the file will be kept as it stands, because only the record
    // shows whether an output is negative.
    pla_handle p = read_pla_file(run, result, 2041);
    if (has_negative_output(*p)) {
        settle_phase(*p);
        keep_output_pla(run, *p, 2041);
    } else {
        keep_output_file(run, result, run.output, 2041);
    }
    msg_report(msg_plain, 0, "Group results in '%s'.\n", run.output.c_str());
}

// Unlike the fixed form, this one never keeps crelo1's file as it is: the result is settled,
// joined and written anew every time.
void reduce_group_choose(tabtrim_state& run, bool exact) {
    msg_report(msg_plain, 0,
               exact ? "Choose Group Reduction (Exact)...\n" : "Choose Group Reduction...\n");
    run_minimiser(run, with_strategy({"-Dopo", minimiser_input(run)}, exact));
    std::string temp = minimised_to_temp(run);
    pla_handle p = read_pla_file(run, temp, 2013);
    settle_phase(*p);
    pla_join_terms(*p);
    keep_output_pla(run, *p, 2014);
    msg_report(msg_plain, 0, "Group results in '%s'.\n", run.output.c_str());
}

void reduce_bypin_fixed(tabtrim_state& run, bool exact) {
    msg_report(msg_plain, 0, exact ? "ByPin Reduction (Exact)...\n" : "ByPin Reduction...\n");
    run_minimiser(run, with_strategy({"-Dsof", minimiser_input(run)}, exact));
    compress_to_output(run, "ON-SET results in '%s'.\n", false);
}

void reduce_bypin_choose(tabtrim_state& run, bool exact) {
    msg_report(msg_plain, 0,
               exact ? "Choose ByPin Reduction (Exact)\n" : "Choose ByPin Reduction\n");
    // The -S1 of an exact run lands between the two options: "-Dsofr -S1 -ofr m.tt1".
    run_minimiser(run, with_strategy({"-Dsofr", "-ofr", minimiser_input(run)}, exact));
    // The per-output result keeps its polarities: no phase is applied.
    compress_to_output(run, "%s results in '%s'.\n", true);
}

// Makes its own copies and leaves run.work_input alone, so it does not depend on minimiser_input.
void write_blif(tabtrim_state& run, bool has_aux) {
    // Each BLIF is made from a copy in the working directory and kept as a
    // result that goes where crelo1 puts it: beside its PLA.
    auto blif_of = [&](const std::string& pla_path, int number, const char* text) {
        std::string copy = work_copy(run, pla_path, number, text);
        run_minimiser(run, {"-Dsof", "-oblif", copy});
        // Named after the PLA's own path and not after the copy, so the result lands beside the
        // PLA: m.tt1 gives m.bl1.
        const std::string blif = minimiser_output_name(pla_path, minimiser_output_kind::blif);
        // The name is registered before anything is put there. A clash with a file the run already
        // uses is fatal here, before that file could be overwritten.
        if (auto clash = run_file_add(run_file_kind::output, blif)) {
            msg_report(msg_fatal, 2002, "Input and Output file names are the same '%s'.\n",
                       clash->name.c_str());
        }
        keep_output_file(run,
                         work_path(run, minimiser_output_name(copy, minimiser_output_kind::blif)),
                         blif, 2041);
        remove_file(work_path(run, copy));
    };
    blif_of(run.input, 2006, "Can't open input file '%s'.\n");
    if (has_aux) blif_of(run.aux, 2007, "Can't open aux_pla file '%s'.\n");
}

// Toggling is the exclusive or of the flip-flop's input and its state, so one exchange turns D
// into T and T into D. Write d for the input function and q for the state. The first half holds "d
// or not q", the second "not d or q"; their complements, "not d and q" and "d and not q", together
// form that exclusive or. The -epos runs have to deliver these complements, dt_merge joins them,
// and dt_select weighs the result against the unconverted form.
void reduce_dt(tabtrim_state& run) {
    msg_report(msg_plain, 0, "DT Reduction\n");
    msg_report(msg_plain, 0, "\nReducing original flip flops...\n");
    run_minimiser(run, {"-Dsofr", "-ofr", minimiser_input(run)});
    // This is the unconverted form. Both dt_convert calls read it and dt_select needs it again at
    // the end, so it must stay until then.
    std::string temp = minimised_to_temp(run);

    msg_report(msg_plain, 0, "\nConverting flip flops");
    dt_convert(run, temp, work_path(run, ton_in), '0');
    dt_convert(run, temp, work_path(run, toff_in), '1');

    msg_report(msg_plain, 0, "First partial reduction for conversion...\n");
    // crelo1 gets bare names because it runs in the working directory, while the functions of this
    // file need the full path from work_path.
    run_minimiser(run, {"-Dsof", "-epos", ton_in});
    msg_report(msg_plain, 0, "Second partial reduction for conversion...\n");
    run_minimiser(run, {"-Dsof", "-epos", toff_in});
    remove_file(work_path(run, toff_in));
    remove_file(work_path(run, ton_in));

    dt_merge(run, work_path(run, ton_out), work_path(run, toff_out), work_path(run, both_in));

    msg_report(msg_plain, 0, "\nReducing new flip flops...\n");
    // Uses the options of the first run, so that the term counts compared by dt_select come from
    // equal treatment of both forms.
    run_minimiser(run, {"-Dsofr", "-ofr", both_in});
    remove_file(work_path(run, both_in));

    msg_report(msg_plain, 0, "Selecting flip flops");
    dt_select(run, temp, work_path(run, both_out));
    remove_file(work_path(run, both_out));
}

// ---- D/T steps -------------------------------------------------------------
//
// Each step prints one progress dot before each of its steps.

void dt_convert(const tabtrim_state& run, const std::string& source, const std::string& target,
                char phase) {
    msg_putc('.');
    pla_handle p = read_pla_file(run, source, 2026);
    msg_putc('.');
    // `phase` is the register level of the feedback term, and the mark kept is its opposite: level
    // '0' goes with the ON-set, level '1' with the OFF-set.
    keep_phase(*p, phase == '0' ? '1' : '0');
    msg_putc('.');
    pla_handle feedback = ff_feedback_pla(*p, phase);
    // The fatal message ends the program, so `feedback` is never null below.
    if (!feedback) msg_report(msg_fatal, 2027, "Design must use D or T flip flops\n");
    msg_putc('.');
    pla_handle merged = merge_PLA(p.get(), feedback.get());
    p.reset();
    feedback.reset();
    pla_join_terms(*merged);
    write_pla_file(run, target, *merged, 2028);
}

void keep_phase(pla& p, char mark) {
    for (int t = 0; t < p.terms; ++t) {
        // Every other mark becomes '~', don't cares included: with mark '0' the outputs "0-"
        // become "1~", with mark '1' they become "~~" and the term is dropped.
        for (char& c : p.out_plane[static_cast<std::size_t>(t)]) c = c == mark ? '1' : '~';
    }
    pla_drop_empty_terms(p);
    pla_join_terms(p);
    p.type = pla_type_f;
}

// Builds a square PLA with as many inputs, outputs and terms as there are D or T outputs. For q.D,
// y and r.T at phase '0' the terms are "0- 1~" and "-0 ~1"; y gets no column.
pla_handle ff_feedback_pla(const pla& p, char phase) {
    std::vector<int> registers;
    if (p.out_signals) {
        for (int k = 0; k < p.outputs; ++k) {
            if (is_d_or_t((*p.out_signals)[static_cast<std::size_t>(k)].ext))
                registers.push_back(k);
        }
    }
    if (registers.empty()) return nullptr;
    const int n = static_cast<int>(registers.size());
    pla_handle f = pla_new(n, n, p.pins, p.nodes, n);
    // Indexes the new record by the source's size, so pla_new must have made as many pin records
    // as p.pins states; the same holds for the nodes.
    for (std::size_t i = 0; i < p.pin_signals.size(); ++i) {
        f->pin_signals[i].name = p.pin_signals[i].name;
        f->pin_signals[i].pin = p.pin_signals[i].pin;
        f->pin_signals[i].polarity = p.pin_signals[i].polarity;
    }
    for (std::size_t i = 0; i < p.node_signals.size(); ++i) {
        f->node_signals[i].name = p.node_signals[i].name;
        f->node_signals[i].pin = p.node_signals[i].pin;
    }
    for (std::size_t i = 0; i < registers.size(); ++i) {
        const pla_signal& from = (*p.out_signals)[static_cast<std::size_t>(registers[i])];
        pla_signal& out = (*f->out_signals)[i];
        out.name = from.name;
        out.ext = from.ext;
        out.xnum = from.xnum;
        out.polarity = from.polarity;
        pla_signal& in = (*f->in_signals)[i];
        in.name = from.name;
        in.ext = pla_ext_q;
        // Only the diagonal is set: term i tests register i and drives output i. The other cells
        // keep the blanks pla_new gave them.
        f->in_plane[i][i] = phase;
        f->out_plane[i][i] = '1';
    }
    return f;
}

void dt_merge(const tabtrim_state& run, const std::string& on, const std::string& off,
              const std::string& target) {
    msg_putc('.');
    pla_handle a = read_pla_file(run, on, 2033);
    pla_handle b = read_pla_file(run, off, 2034);
    msg_putc('.');
    pla_handle merged = merge_PLA(a.get(), b.get());
    // The merged PLA is used after both sources are released, so it must not refer to them.
    a.reset();
    b.reset();
    remove_file(on);
    remove_file(off);
    msg_putc('.');
    pla_join_terms(*merged);
    // The halves still carry the source's extensions, so the exchange waits until they are merged.
    // The "else" matters: two separate tests would turn D into T and straight back.
    if (merged->out_signals) {
        for (auto& s : *merged->out_signals) {
            if (s.ext == pla_ext_d) s.ext = pla_ext_t;
            else if (s.ext == pla_ext_t) s.ext = pla_ext_d;
        }
    }
    write_pla_file(run, target, *merged, 2035);
}

void dt_select(tabtrim_state& run, const std::string& base_path,
               const std::string& converted_path) {
    msg_putc('.');
    pla_handle base = read_pla_file(run, base_path, 2038);
    pla_handle conv = read_pla_file(run, converted_path, 2039);
    msg_putc('.');
    // The converted PLA's output columns are the base PLA's, in order.
    if (base->out_signals && conv->out_signals) {
        auto& base_outs = *base->out_signals;
        auto& conv_outs = *conv->out_signals;
        for (int j = 0; j < base->outputs && j < conv->outputs; ++j) {
            pla_signal& b = base_outs[static_cast<std::size_t>(j)];
            pla_signal& c = conv_outs[static_cast<std::size_t>(j)];
            if (dt_converted_better(*base, *conv, j)) {
                // The losing side's column is emptied and takes over the winner's extension and
                // polarity. Both records then describe the output alike when they are merged, and
                // only the winner's terms drive it.
                clear_column(*base, j);
                b.ext = c.ext;
                b.polarity = c.polarity;
            } else {
                clear_column(*conv, j);
                c.ext = b.ext;
                c.polarity = b.polarity;
            }
        }
    }
    msg_putc('.');
    msg_report(msg_plain, 0, "Merging results in '%s'...", run.output.c_str());
    pla_join_terms(*base);
    pla_join_terms(*conv);
    pla_handle merged = merge_PLA(base.get(), conv.get());
    base.reset();
    conv.reset();
    // A term that drove nothing but cleared columns has only '~' left and goes here.
    pla_drop_empty_terms(*merged);
    pla_join_terms(*merged);
    keep_output_pla(run, *merged, 2040);
}

// An index out of range or a PLA without output records gives 0, which keeps the base form.
int dt_converted_better(const pla& base, const pla& converted, int j) {
    if (!base.out_signals || !converted.out_signals || j < 0 || j >= base.outputs ||
        j >= converted.outputs)
        return 0;
    const pla_signal& b = (*base.out_signals)[static_cast<std::size_t>(j)];
    const pla_signal& c = (*converted.out_signals)[static_cast<std::size_t>(j)];
    return is_d_or_t(b.ext) && c.usage < b.usage ? 1 : 0;
}
