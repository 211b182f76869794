// tabspell/tabspell.cpp: the equation writer's driver.
#include "tabspell.h"

#include <map>
#include <memory>
#include <vector>

#include "eqnhead.h"
#include "eqnwrite.h"
#include "flags.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "polarity.h"
#include "runfiles.h"
#include "strutil.h"
#include "version.h"

namespace {

constexpr const char* version_text = suite_version;
constexpr const char* maker_notice = suite_maker_notice;

// The usage text, beside the options it describes.
constexpr const char* usage_lines[] = {
    "Usage: TABSPELL [-i] input_file[.tt1] [options]\n",
    "Options:\n",
    "  -errlog err_file\n",
    "  -help\n",
    "  -o output_file\n",
    "  -silent\n",
    "  -language [morv|act|vrx|miseqn|pds|plus|snap]\n",
};

struct file_closer {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

int finish(int code) {
    flags_release();
    msg_close();
    mem_stop();
    return code;
}

void print_usage() {
    for (const char* line : usage_lines) msg_report(msg_plain, 0, "%s", line);
}

// Merges the PLA that a record of the input names (when it names one) into
// the input; Fatal Error 8008 when it cannot be opened. `read` collects the
// names of the files read.
void merge_named_pla(pla_handle& p, std::optional<std::string> record, const char* progress,
                     const char* fatal_text, std::vector<std::string>& read) {
    if (!record || record->empty()) return;
    const std::string name = *record;
    msg_report(msg_plain, 0, progress, name.c_str());
    file_handle f(std::fopen(platform_native_path(name).c_str(), "r"));
    if (!f) msg_report(msg_fatal, 8008, fatal_text, name.c_str());
    pla_handle other = pla_read(f.get(), name);
    p = merge_PLA(p.get(), other.get());
    read.push_back(name);
}

// Creates the equation file (and the pin file of snap) once the PLAs are
// read, refusing a name that is one of them: nothing the run reads is ever
// truncated. 1 after Command Line Error 8009 or 8001.
int create_outputs(const spell_files& files, spell_lang lang,
                   const std::vector<std::string>& inputs, output_file& output, output_file& pin) {
    for (const auto& in : inputs) (void)run_file_add(run_file_kind::input, in);
    std::vector<std::string> outputs{files.output_name};
    if (lang == spell_lang::snap) outputs.push_back(files.pin_name);
    for (const auto& out : outputs) {
        const std::optional<run_file> clash = run_file_add(run_file_kind::output, out);
        if (!clash) continue;
        if (clash->kind == run_file_kind::input) {
            msg_report(msg_command_line, 8009, "output file %s is the same file as input %s\n",
                       out.c_str(), clash->name.c_str());
        } else {
            msg_report(msg_command_line, 8009, "output file %s is also the pin file\n",
                       files.output_name.c_str());
        }
        return 1;
    }
    if (!output.open(files.output_name)) {
        msg_report(msg_command_line, 8001, "can't open output file %s\n",
                   files.output_name.c_str());
        return 1;
    }
    if (lang == spell_lang::snap) {
        if (!pin.open(files.pin_name)) {
            msg_report(msg_command_line, 8001, "can't open output file %s\n",
                       files.pin_name.c_str());
            return 1;
        }
    }
    return 0;
}

// Writes a collected text into its output; false after a write error
// (reported with Command Line Error 8001).
bool write_file(output_file& f, const std::string& text, const std::string& name) {
    if (!f.is_open()) return true;
    if (std::fwrite(text.data(), 1, text.size(), f.stream()) == text.size() &&
        std::ferror(f.stream()) == 0) {
        return true;
    }
    msg_report(msg_command_line, 8001, "can't write output file %s\n", name.c_str());
    return false;
}

// Puts the written outputs in place together; false (Command Line Error
// 8001) when that fails, and then neither is left.
bool put_in_place(output_file& output, output_file& pin, const spell_files& files) {
    const output_file* failed = output_files_commit({&output, &pin});
    if (failed == nullptr) return true;
    msg_report(msg_command_line, 8001, "can't write output file %s\n",
               (failed == &pin ? files.pin_name : files.output_name).c_str());
    return false;
}

bool is_primary(int code) {
    switch (code) {
    case pla_ext_none:
    case pla_ext_d:
    case pla_ext_t:
    case pla_ext_s:
    case pla_ext_j:
    case pla_ext_state:
    case pla_ext_reg: return true;
    default: return false;
    }
}

void choose_device(spell_run& run, const pla& p) {
    run.device = p.device.value_or("");
    if (run.lang == spell_lang::vrx) run.device = "VRX";
    if (run.lang == spell_lang::act) run.device = "GENERIC";
    if (run.lang == spell_lang::plus && run.device.empty()) run.device = "FPGA";
    if (auto d = flag_value(flag_id::device)) run.device = *d;
}

}  // namespace

bool tabspell_write_sections(spell_run& run, pla& p) {
    switch (run.lang) {
    case spell_lang::none:
        write_usage_table(run, p);
        spell_printf(run, "\n\nEquations:\n");
        if (!write_equations(run, p, '1')) return false;
        if (p.type == pla_type_fr || p.type == pla_type_fdr) {
            spell_printf(run, "\n\nReverse-polarity Equations:\n");
            if (!write_equations(run, p, '0')) return false;
        }
        return true;
    case spell_lang::morv:
        write_morv_header(run, p);
        spell_printf(run, "\nEQUATIONS\n");
        if (!write_equations(run, p, '1')) return false;
        spell_printf(run, "\nEND\n");
        return true;
    case spell_lang::vrx:
    case spell_lang::act: choose_polarity(p, 0); [[fallthrough]];
    case spell_lang::pds:
        if (!fix_names(run, p)) return false;
        write_pds_header(run, p);
        spell_printf(run, "EQUATIONS\n");
        return write_equations(run, p, '1');
    case spell_lang::snap:
        if (!fix_names(run, p)) return false;
        write_snap_header(run, p);
        spell_printf(run, "\n@LOGIC EQUATIONS\n");
        return write_equations(run, p, '1');
    case spell_lang::miseqn: write_miseqn_header(run, p); return write_equations(run, p, '1');
    case spell_lang::plus:
        choose_polarity(p, 1);
        write_pds_header(run, p);
        if (!write_plus_extras(run, p)) spell_printf(run, "EQUATIONS\n");
        return write_equations(run, p, '1');
    }
    return false;
}

int open_files(spell_files& files, spell_lang lang) {
    auto value = flag_value(flag_id::i);
    auto parts = value ? fname_parts(*value) : std::nullopt;
    if (!parts) {
        msg_report(msg_command_line, 8005, "you must specify an input file name\n");
        return 1;
    }
    files.input_name = parts->dir + parts->base + (parts->ext.empty() ? ".tt1" : parts->ext);
    files.input = std::fopen(platform_native_path(files.input_name).c_str(), "r");
    if (files.input == nullptr) {
        msg_report(msg_command_line, 8004, "can't open input file %s\n", files.input_name.c_str());
        return 1;
    }
    auto out = flag_value(flag_id::o);
    files.output_given = out.has_value();
    const char* extension = spell_lang_extension(lang);
    files.output_name = out ? run_output_name(*out, extension) : parts->base + extension;
    files.pin_name = fname_parts(files.output_name).value_or(fname_pieces{}).base + ".pin";
    // <base>.mrv is most often the design itself.
    if (lang == spell_lang::morv && !files.output_given &&
        platform_file_exists(files.output_name)) {
        msg_report(msg_command_line, 8010,
                   "%s exists and may be the design source; name the output with -o\n",
                   files.output_name.c_str());
        return 1;
    }
    return 0;
}

void build_output_order(spell_run& run, const pla& p) {
    const auto& outs = spell_outputs(p);
    const int n = static_cast<int>(outs.size());
    std::vector<bool> placed(outs.size(), false);
    run.order.clear();
    auto place = [&](int j) {
        if (placed[static_cast<std::size_t>(j)]) return;
        placed[static_cast<std::size_t>(j)] = true;
        run.order.push_back(j);
        // The second half continues its first half's equation.
        int k = xor_partner(p, j);
        if (k >= 0 && !placed[static_cast<std::size_t>(k)]) {
            placed[static_cast<std::size_t>(k)] = true;
            run.order.push_back(k);
        }
    };
    auto waits_for_first_half = [&](int j) { return xor_first_half(p, j) >= 0; };

    for (int j = 0; j < n; ++j) {
        const pla_signal& s = outs[static_cast<std::size_t>(j)];
        if (placed[static_cast<std::size_t>(j)] || waits_for_first_half(j) || !is_primary(s.ext))
            continue;
        place(j);
        for (int k = 0; k < n; ++k) {
            if (!waits_for_first_half(k) && outs[static_cast<std::size_t>(k)].name == s.name)
                place(k);
        }
    }
    for (int k = 0; k < n; ++k) {
        if (!waits_for_first_half(k)) place(k);
    }
    for (int k = 0; k < n; ++k) place(k);
}

bool fix_names(spell_run& run, pla& p) {
    std::vector<std::vector<pla_signal>*> lists{&p.pin_signals, &p.node_signals};
    if (p.in_signals) lists.push_back(&*p.in_signals);
    if (p.out_signals) lists.push_back(&*p.out_signals);
    std::map<std::string, std::string> written;  // fixed name -> name
    for (auto* list : lists) {
        for (const auto& s : *list) {
            std::string fixed = spell_fix_name(run.lang, s.name);
            auto [it, added] = written.emplace(fixed, s.name);
            if (!added && it->second != s.name) {
                msg_report(msg_logical, 8011, "signal names %s and %s are both written as %s\n",
                           it->second.c_str(), s.name.c_str(), fixed.c_str());
                return false;
            }
        }
    }
    for (auto* list : lists) {
        for (auto& s : *list) s.name = spell_fix_name(run.lang, s.name);
    }
    return true;
}

int tabspell_main(int argc, char** argv) {
    mem_start();
    {
        std::string banner = std::string("\nTABSPELL  PLA to Equation Translator\n") +
                             version_text + " " + maker_notice + "\n";
        int failed = flags_parse(argc, argv, banner.c_str());
        if (failed != 0 || flag_given(flag_id::help) || flag_given(flag_id::usage) ||
            !flag_given(flag_id::i)) {
            print_usage();
            return finish(1);
        }
    }

    spell_run run;
    spell_files files;
    if (auto keyword = flag_value(flag_id::language)) {
        run.lang = spell_lang_find(*keyword);
        files.keyword = *keyword;
    }
    if (open_files(files, run.lang) != 0) {
        if (files.input != nullptr) std::fclose(files.input);
        return finish(1);
    }

    msg_report(msg_plain, 0, "\nInput file: '%s'\n", files.input_name.c_str());
    pla_handle p;
    {
        file_handle input(files.input);
        p = pla_read(input.get(), files.input_name);
    }
    // A minimiser's result stands for an output's complement where its
    // "#.phase" holds a 0: the output's polarity tells it from now on.
    pla_apply_phase(*p);
    std::vector<std::string> read_names{files.input_name};
    merge_named_pla(p, p->auxpla, "Merging PLA file: '%s'\n", "Could not open input file '%s'\n",
                    read_names);
    merge_named_pla(p, p->onehotpla, "Merging onehot file: '%s'\n",
                    "Could not open input file '%s'.\n", read_names);
    // An empty or foreign file reads as a PLA without columns: there is no
    // equation to write, and an empty equation file is no result.
    if (p->inputs == 0 && p->outputs == 0) {
        msg_report(msg_fatal, 8013, "PLA file '%s' holds no logic: no inputs and no outputs\n",
                   files.input_name.c_str());
    }
    // Every writer names the columns; a PLA without .ilb or .ob has none.
    if ((p->inputs > 0 && !p->in_signals) || (p->outputs > 0 && !p->out_signals)) {
        msg_report(msg_fatal, 8012,
                   "PLA file '%s' does not name its inputs and outputs (.ilb, .ob)\n",
                   files.input_name.c_str());
    }
    if (!p->in_signals) p->in_signals.emplace();
    if (!p->out_signals) p->out_signals.emplace();

    // The outputs are written beside their names and put in place once
    // whole, so a run that fails leaves none.
    output_file output, pin;
    if (create_outputs(files, run.lang, read_names, output, pin) != 0) return finish(1);

    choose_device(run, *p);
    if (!run.device.empty()) msg_report(msg_plain, 0, "Device: '%s'\n", run.device.c_str());
    if (!files.keyword.empty()) {
        msg_report(msg_plain, 0, "Equations will be in '%s' format\n", files.keyword.c_str());
    }
    msg_report(msg_plain, 0, "Equation output file: '%s'\n", files.output_name.c_str());
    if (run.lang == spell_lang::snap) {
        msg_report(msg_plain, 0, "Pin declaration file: '%s'\n", files.pin_name.c_str());
    }

    build_output_order(run, *p);
    const bool written = tabspell_write_sections(run, *p);
    // A run stopped before it wrote anything (8011 comes before the first
    // line) leaves a file of the name as it was.
    if (!written && run.eqn.empty() && run.pin.empty()) return finish(1);
    bool saved = write_file(output, run.eqn, files.output_name);
    saved = write_file(pin, run.pin, files.pin_name) && saved;
    p.reset();
    if (!saved) return finish(1);
    // The completion line is made before the outputs are put in place: once
    // they are, no allocation may fail and end the run. A run stopped by a
    // language's limits keeps what was written.
    std::string complete;
    if (written) msg_format_to(&complete, msg_plain, 0, "\nTABSPELL Complete.\n");
    msg_check_writes();
    saved = put_in_place(output, pin, files);
    if (!written || !saved) return finish(1);
    msg_emit(complete, msg_plain);
    return finish(0);
}
