// burnmap/fusemap.cpp: burnmap's main routine, options, files and the
// hand-off to a device's outside program.
#include "fusemap.h"

#include <algorithm>
#include <memory>

#include "architec.h"
#include "array.h"
#include "devfile.h"
#include "devsetup.h"
#include "eqnutil.h"
#include "flags.h"
#include "fuseset.h"
#include "mem.h"
#include "msg.h"
#include "outfuse.h"
#include "patch1.h"
#include "platform.h"
#include "polarity.h"
#include "run.h"
#include "runfiles.h"
#include "spawnerr.h"
#include "steps.h"
#include "strutil.h"
#include "version.h"

namespace {

constexpr const char* program_name = "BURNMAP";
constexpr const char* version_text = suite_version;
constexpr const char* maker_notice = suite_maker_notice;

// The usage text, beside the options it describes.
constexpr const char* usage_lines[] = {
    "  Usage: %s [-i] in_file[.tt3] {options}\n",
    "  Options:\n",
    "  -checksum  none | FULL | dummy\n",
    "  -config    ptintact | ptblown, turbo | noturbo, miser | nomiser, lock | unlock\n",
    "  -device    device_name\n",
    "  -document  BRIEF | long, [plcc]\n",
    "  -errlog    err_file[]\n",
    "  -format    DEFAULT | 82 | 83 | 87 | 88 | hex | brief | full | pof\n",
    "  -help\n",
    "  -ivector   vector_file[.tmv]\n",
    "  -lib       library_path\n",
    "  -o         load_file[.jed | .p82 | .p83 | .p87 | .p88 | .pof]\n",
    "  -report    report_file[.doc]\n",
    "  -ues       signature_word\n",
    "  -silent\n",
    "  -usage\n",
    "  -x         0 | 1 \n\n",
};

void print_usage() {
    // Each usage line is passed as the format string itself. Only the first one has a %s for
    // program_name to fill, so a new line with a percent sign must allow for that.
    for (const char* line : usage_lines) msg_report(msg_plain, 0, line, program_name);
}

// string1 has two uses. With device_mapped_outside also set it names the outside program that
// hand_off runs; without it, assemble looks it up in morv4lib as a set of fuses. Both bits are
// therefore needed before the run leaves burnmap.
bool handed_off(std::uint32_t attributes) {
    return (attributes & device_has_string1) != 0 && (attributes & device_mapped_outside) != 0;
}

// An output never replaces a file the run reads or another output (nor
// the error log: the support library ends the run then).
void note_output(const std::string& output) {
    if (auto clash = run_file_add(run_file_kind::output, output)) {
        msg_report(msg_fatal, 5075, "Output file '%s' is the %s '%s'\n", output.c_str(),
                   clash->what(), clash->name.c_str());
    }
}

// A file the run reads is none of its outputs.
void note_input(const std::string& input) {
    // The roles in the message are swapped compared with note_output: here the clash is an output
    // noted earlier, and the new name is the file about to be read. This matters for inputs found
    // late, such as the vector and fuse files, which are noted after the load and report names.
    if (auto clash = run_file_add(run_file_kind::input, input)) {
        msg_report(msg_fatal, 5075, "Output file '%s' is the input file '%s'\n",
                   clash->name.c_str(), input.c_str());
    }
}

bool is_load_file_name(std::string_view name) {
    // A name that can't be split counts as having no extension, so it is not a load-file name. The
    // comparison ignores case: "ADDER.JED" passes.
    const std::string ext = fname_parts(name).value_or(fname_pieces{}).ext;
    for (const char* load : {".jed", ".p82", ".p83", ".p87", ".p88", ".pof"}) {
        if (strcmp_nocase(ext, load) == 0) return true;
    }
    return false;
}

// A load-file name taken from the PLA stays inside the output directory,
// and names no file of the suite's own kinds but a load file: a record
// must not make the run replace a design, a PLA or a report.
void check_jedec_name(const std::string& name) {
    bool outside = !name.empty() && platform_is_dir_sep(name.front());
    if (fname_drive(name)) outside = true;
    // Walks the name one path component at a time. "sub/../x" gives "sub", "..", "x" and is
    // refused even though it would end up inside; "a..b" is a single component and passes. A
    // trailing separator gives one last empty component, since start may equal the size, and start
    // = end + 1 then ends the loop.
    std::size_t start = 0;
    while (!outside && start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !platform_is_dir_sep(name[end])) ++end;
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) outside = true;
        start = end + 1;
    }
    if (outside) {
        msg_report(msg_fatal, 5072,
                   "Load file name '%s' of the PLA's JEDECFILE record points outside the output "
                   "directory\n",
                   name.c_str());
    }
    // A load-file extension is let through even when it is one of the suite's own kinds, and so is
    // an extension the suite does not claim. What remains to be refused is a suite file of another
    // kind.
    if (run_file_is_suite_kind(name) && !is_load_file_name(name)) {
        msg_report(msg_fatal, 5072,
                   "Load file name '%s' of the PLA's JEDECFILE record names a file that is not "
                   "a load file\n",
                   name.c_str());
    }
}

int format_code_of(const std::string& word) {
    // stoi sees only these four exact words, so it cannot throw. Anything unrecognised falls
    // through to 0, which parse_options takes as a request to choose the default format.
    if (word == "82" || word == "83" || word == "87" || word == "88") return std::stoi(word);
    if (strcmp_nocase(word, "hex") == 0) return 93;
    if (strcmp_nocase(word, "brief") == 0) return 92;
    if (strcmp_nocase(word, "full") == 0) return 91;
    if (strcmp_nocase(word, "pof") == 0) return 14;
    return 0;
}

// Overwrites only those defaults whose keyword is found, and ignores other words. Call it before
// flags_release, since it reads the parsed flags.
void read_keyword_options(burnmap_options& o) {
    if (const strlist* words = flag_values(flag_id::document)) {
        for (const std::string& w : *words) {
            if (strcmp_nocase(w, "long") == 0) o.long_document = 1;
            if (strcmp_nocase(w, "plcc") == 0) o.plcc_document = 1;
        }
    }
    // An unknown word matches none of the tests and leaves the default checksum mode in place.
    if (auto word = flag_value(flag_id::checksum)) {
        if (strcmp_nocase(*word, "none") == 0) o.checksum_mode = 0;
        if (strcmp_nocase(*word, "dummy") == 0) o.checksum_mode = 1;
        if (strcmp_nocase(*word, "crlf") == 0) o.checksum_mode = 3;
        if (strcmp_nocase(*word, "full") == 0) o.checksum_mode = 2;
    }
    if (auto word = flag_value(flag_id::X)) {
        if (*word == "1" || strcmp_nocase(*word, "H") == 0) o.dont_care_fuses = 1;
    }
    if (flag_is_set(flag_id::ues)) o.signature = flag_value(flag_id::ues);
    if (const strlist* words = flag_values(flag_id::config)) {
        // Just the words that depart from the defaults are tested; ptblown, turbo, miser and
        // unlock match nothing. Order therefore does not decide: "noturbo" followed by "turbo"
        // still leaves turbo at 0.
        for (const std::string& w : *words) {
            if (strcmp_nocase(w, "ptintact") == 0) o.powerup_blown = 0;
            if (strcmp_nocase(w, "noturbo") == 0) o.turbo = 0;
            if (strcmp_nocase(w, "nomiser") == 0) o.miser = 0;
            if (strcmp_nocase(w, "lock") == 0) o.lock = 1;
        }
    }
    if (flag_is_set(flag_id::dash_a)) o.model_dump = 1;
}

// The load-file name with its extension: -o, -o naming a directory (the
// PLA's JEDECFILE inside it), or the JEDECFILE alone; empty when there is
// none.
std::string load_file_name(const burnmap_run& run) {
    // The extension follows from the format code, so parse_options must have settled that code,
    // default included, before it calls here.
    const char* extension = load_file_extension(run.options.format_code);
    SUITE_CHECK(extension != nullptr, "fusemap");
    const std::string jedec = run.p->jedecfile.value_or("");
    auto option = flag_value(flag_id::o);
    // A -o that names a file wins outright, and the JEDECFILE record is then neither used nor
    // checked. An empty -o, or one ending in a separator, goes on to the record below.
    if (option && !option->empty() && !platform_is_dir_sep(option->back()))
        return run_output_name(*option, extension);
    // An empty result is no error here; parse_options reports it and falls back to the usage text.
    if (jedec.empty()) return {};
    check_jedec_name(jedec);
    // With -o "out/" and a record of "adder" the name becomes "out/adder" plus the format's
    // extension. A record that already has an extension keeps it.
    return with_default_extension(option ? *option + jedec : jedec, extension);
}

// The PLA names its columns: the mapping finds every signal by name.
void check_signal_names(const burnmap_run& run) {
    const pla& p = *run.p;
    // A side with no columns needs no names, so a PLA without inputs passes with no input names.
    if ((p.inputs > 0 && !p.in_signals) || (p.outputs > 0 && !p.out_signals)) {
        msg_report(msg_fatal, 5113,
                   "PLA file '%s' does not name its inputs and outputs (.ilb, .ob)\n",
                   run.files.input_name.c_str());
    }
}

// The assembly steps, in their fixed order.
void assemble(burnmap_run& run) {
    pla& p = *run.p;
    pla_join_terms(p);
    build_signal_list(p, run.lists);
    build_feedback_list(p, run.lists);
    // The model is built from the open device record, and the pin and node lists below are sized
    // by its signal_count, so it has to come before them.
    build_model(run.model, device_record());
    check_hardwired_clocks(run);
    build_pin_list(run.lists, run.model.signal_count);
    build_node_list(run.lists, run.model.signal_count);
    pin_check(run);
    if (run.model.fam.fam_mach && run.model.fam.fam_p29m) mach_swap_table(run);

    msg_report(msg_plain, 0, "Choosing best polarities...\n");
    choose_polarities(run);
    premapping_pass(run);

    msg_report(msg_plain, 0, "Mapping equations...\n");
    model_fixup(run);
    report_page_reset(run);
    map_equations(run);
    post_mapping_fixup(run);
    // The device record is given up here. Later steps must use what was copied into run, such as
    // device_attributes and string1, and not call device_record().
    device_release();
    fuse_array_build(run);
    fuse_list_apply(run);
    if (run.options.model_dump != 0) model_dump(run);

    // Errors counted so far, from whichever step, drop the load file and skip all programming. The
    // report is still written, so the user can see how far the mapping got.
    if (msg_status().error_count > 0) {
        run.files.load.discard();
    } else {
        arrays_program(run);
        // A device with string1 that reaches this point is mapped here, so the string names a fuse
        // set to read and not a program to run.
        if (run.string1 && !handed_off(run.device_attributes)) {
            device_locate("morv4lib", *run.string1, ".pat",
                          run.options.lib_path ? run.options.lib_path->c_str() : nullptr);
            const device_found& found = device_search_result();
            // Only a file of its own is noted as an input by this function; a member found inside
            // the indexed library is not.
            if (found.own_file) note_input(found.path);
            std::FILE* library = found.stream;
            // A member of the indexed library ends where the index says.
            fuse_sets_read(run, library, *run.string1,
                           found.own_file ? -1 : std::max<std::int64_t>(found.member_length, 0));
            close_file(library, *run.string1);
        }
        if (p.fusefile && !p.fusefile->empty()) {
            // The name is completed in the same way as open_file will do it, so that the clash
            // check sees the very file that gets opened, and sees it before the open.
            note_input(with_default_extension(*p.fusefile, ".fus"));
            run.files.fuse_file = open_file(*p.fusefile, run.files.fuse_name, ".fus", "r");
            const fname_pieces parts = fname_parts(run.files.fuse_name).value_or(fname_pieces{});
            // The set is looked up by the file's path without its extension: "work/adder.fus" is
            // read as "work/adder".
            fuse_sets_read(run, run.files.fuse_file, parts.dir + parts.base);
            close_file(run.files.fuse_file, run.files.fuse_name);
        }
        load_file_write(run);
        msg_report(msg_plain, 0, "%d of %d terms used; ", run.terms_used, run.total_terms);
        msg_report(msg_plain, 0, "%d vectors loaded\n", run.vectors_loaded);
        msg_report(msg_plain, 0, "Programmer load file: '%s'\n", run.files.load_name.c_str());
    }
    msg_report(msg_plain, 0, "Generating report...\n");
    msg_report(msg_plain, 0, "Report file: '%s'\n", run.files.report_name.c_str());
    report_write(run);
    // The report has to be written before this call, which frees the model, the lists and the PLA.
    release_all(run);
}

}  // namespace

// ---- Files ---------------------------------------------------------------------

std::string with_default_extension(const std::string& name, std::string_view extension) {
    // A name that can't be split is returned unchanged, as is one with an extension. "adder" with
    // ".tt3" becomes "adder.tt3", while "adder.pla" stays as it is.
    auto parts = fname_parts(name);
    if (!parts || !parts->ext.empty()) return name;
    return name + std::string(extension);
}

std::FILE* open_file(const std::string& name, std::string& full_name, std::string_view extension,
                     const char* mode) {
    // full_name is filled in before the open, so it holds the completed name for the failure
    // message and for later messages. The native form of the path is used for fopen alone.
    full_name = with_default_extension(name, extension);
    std::FILE* f = std::fopen(platform_native_path(full_name).c_str(), mode);
    if (f == nullptr) msg_report(msg_fatal, 5047, "Can't open file %s\n", full_name.c_str());
    return f;
}

// Unlike open_file, this adds no extension: the caller passes the finished name, the same one it
// gave to note_output.
void open_output(output_file& out, const std::string& name, std::string& full_name) {
    full_name = name;
    if (!out.open(platform_native_path(full_name))) {
        msg_report(msg_fatal, 5047, "Can't open file %s\n", full_name.c_str());
    }
}

void close_file(std::FILE*& stream, const std::string& name) {
    if (stream == nullptr) return;
    const int failed = std::fclose(stream);
    // The pointer is cleared before a failure is reported, because fclose ends the stream's life
    // even when it fails. A later close_file on the same variable, as from close_all, then returns
    // at the null test.
    stream = nullptr;
    if (failed != 0) msg_report(msg_fatal, 5048, "Unable to close file '%s'\n", name.c_str());
}

void close_all(burnmap_run& run) {
    burnmap_files& f = run.files;
    close_file(f.input, f.input_name);
    close_file(f.vectors, f.vector_name);
    close_file(f.fuse_file, f.fuse_name);
    // A load file is kept only by a run without errors, wherever they were
    // counted: one that looks complete must be one to program.
    if (f.load.is_open() && msg_status().error_count > 0) f.load.discard();
    // After a hand-off neither output was opened, so there is nothing to commit.
    if (!f.load.is_open() && !f.report.is_open()) return;
    // Neither is put in place before both are finished, nor when the run's
    // messages were lost.
    msg_check_writes();
    if (const output_file* failed = output_files_commit({&f.load, &f.report})) {
        const std::string& name = failed == &f.load ? f.load_name : f.report_name;
        msg_report(msg_fatal, 5048, "Unable to close file '%s'\n", name.c_str());
    }
}

// ---- Options and the device ---------------------------------------------------------

void select_device(burnmap_run& run, const std::optional<std::string>& option_name,
                   const char* lib_path) {
    // The name given by option wins over the PLA's own. If they differ only in case, the PLA's
    // spelling is kept and no message appears; with neither, the run ends. The dereference after
    // the fatal message relies on that message not returning.
    const std::optional<std::string>& pla_device = run.p->device;
    const bool pla_names_one = pla_device && !pla_device->empty();
    std::string name;
    if (!pla_names_one) {
        if (!option_name) msg_report(msg_fatal, 5045, "Device file not specified\n");
        name = *option_name;
    } else if (option_name && strcmp_nocase(*pla_device, *option_name) != 0) {
        msg_report(msg_plain, 0, "Overwriting %s with %s\n", pla_device->c_str(),
                   option_name->c_str());
        name = *option_name;
    } else {
        name = *pla_device;
    }
    // mode_variant may replace the chosen name, so device_name can differ from both the option and
    // the PLA. Messages and the lookup use the result.
    const std::optional<std::string> variant = mode_variant(*run.p, name);
    run.device_name = variant ? *variant : name;
    device_open(run.device_name, lib_path);
    const device_desc& d = device_record();
    // These values are copied into run because the device record is released before their last
    // use.
    run.device_attributes = d.attributes;
    run.device_kind = static_cast<unsigned char>(d.kind);
    if ((d.attributes & device_has_string1) != 0) run.string1 = d.strings[0];
    // A device mapped outside with no string1 names no program to hand off to, so the run stops
    // here. Past this point, device_mapped_outside implies that string1 is filled.
    if ((d.attributes & device_mapped_outside) != 0 && (d.attributes & device_has_string1) == 0) {
        msg_report(msg_fatal, 5116, "Device not supported by BURNMAP\n");
    }
    run.total_terms = run.terms_used = 0;
    for (const device_array& a : d.arrays) {
        if (a.code == array_P || a.code == array_I || a.code == array_W) run.total_terms += a.rows;
        if (a.code == array_R) run.total_terms = run.terms_used = a.rows;
    }
}

// Fills run from the command line, the PLA and the device, in that order, as each stage needs the
// one before. An early return always sets help_request or usage_request, which burnmap_main must
// test before it touches run.p or the device. The parsed flags are released on each return path,
// so later code reads run.options instead.
void parse_options(burnmap_run& run, int argc, const char* const* argv, const char* banner) {
    burnmap_options& o = run.options;
    o = burnmap_options{};
    if (flags_parse(argc, argv, banner) != 0) {
        msg_report(msg_command_line, 5115, "Illegal use of flag(s)\n");
        o.help_request = 1;
        flags_release();
        return;
    }
    if (flag_is_set(flag_id::errlog)) run.files.log_name = flag_value(flag_id::errlog);
    if (flag_is_set(flag_id::help)) o.help_request = 1;
    if (flag_is_set(flag_id::usage)) o.usage_request = 1;
    const std::optional<std::string> input = flag_value(flag_id::i);
    if (!input) o.usage_request = 1;
    // Leaves before any file is opened, so asking for help needs neither a readable PLA nor a
    // device.
    if (o.help_request != 0 || o.usage_request != 0) {
        flags_release();
        return;
    }

    run.files.input = open_file(*input, run.files.input_name, ".tt3", "r");
    note_input(run.files.input_name);
    run.p = pla_read(run.files.input, run.files.input_name);
    // The PLA has been read in full, so the stream is closed here; close_all later finds it null.
    close_file(run.files.input, run.files.input_name);
    check_signal_names(run);

    if (flag_is_set(flag_id::lib)) o.lib_path = flag_value(flag_id::lib);
    const std::optional<std::string> device =
        flag_is_set(flag_id::device) ? flag_value(flag_id::device) : std::nullopt;
    select_device(run, device, o.lib_path ? o.lib_path->c_str() : nullptr);

    if (auto word = flag_value(flag_id::format)) o.format_code = format_code_of(*word);
    // No usable -format word: the default is 92, the same code as "brief". A PROM takes 83 when
    // its first array has fewer than 9 columns, so 8 columns give 83 and 9 give 88, as does a PROM
    // with no arrays. The device must already be selected.
    if (o.format_code == 0) {
        o.format_code = 92;
        const device_desc& d = device_record();
        if (run.device_kind == device_PROM)
            o.format_code = !d.arrays.empty() && d.arrays[0].columns < 9 ? 83 : 88;
    }
    read_keyword_options(o);

    // An outside program makes its own outputs from the same arguments, so a handed-off run opens
    // no report, load or vector file.
    if (!handed_off(run.device_attributes)) {
        const std::string report_option = flag_value(flag_id::report).value_or("");
        std::string report = run_output_name(report_option, ".doc");
        // Without -report, the report goes beside the input: "work/adder.tt3" gives
        // "work/adder.doc".
        if (report_option.empty()) {
            const fname_pieces parts = fname_parts(run.files.input_name).value_or(fname_pieces{});
            report = parts.dir + parts.base + ".doc";
        }
        note_output(report);
        const std::string load = load_file_name(run);
        if (load.empty()) {
            msg_report(msg_command_line, 5088, "Programmer load file not specified\n");
            o.help_request = 1;
            flags_release();
            return;
        }
        note_output(load);
        // Neither output is opened until both names are known and checked against the run's other
        // files. A missing load-file name thus leaves no half-made report behind.
        open_output(run.files.report, report, run.files.report_name);
        open_output(run.files.load, load, run.files.load_name);

        std::string vectors = flag_value(flag_id::ivector).value_or("");
        // The PLA's own vector file is used only when -ivector is missing or empty.
        if (vectors.empty() && run.p->vectorfile) vectors = *run.p->vectorfile;
        if (!vectors.empty()) {
            note_input(with_default_extension(vectors, ".tmv"));
            run.files.vectors = open_file(vectors, run.files.vector_name, ".tmv", "r");
        }
    }
    if (flag_is_set(flag_id::fmp)) o.fitter_map = flag_value(flag_id::fmp);
    flags_release();
}

// ---- The hand-off -----------------------------------------------------------------------

bool is_plain_program_name(std::string_view name) {
    if (name.empty() || name.front() == '-' || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '+';
        if (!ok) return false;
    }
    return true;
}

int hand_off(burnmap_run& run, std::string program, const std::vector<std::string>& arguments) {
    // Lowered by hand for A to Z alone, so the result does not depend on the locale. "FITR" is
    // looked up as "fitr".
    for (char& c : program) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The name comes from the device library: it may only name a program to
    // be looked up along PATH.
    if (!is_plain_program_name(program)) {
        msg_report(msg_fatal, 5050,
                   "Outside program name '%s' of device '%s' is not a plain program name\n",
                   program.c_str(), run.device_name.c_str());
    }
    // The log is moved into place first, so its name is compared with the
    // child's log as the file on disk.
    if (!msg_resume_log(msg_suspend_log())) {
        msg_report(msg_fatal, 5047, "Can't open input file '%s'.\n",
                   run.files.log_name.value_or("").c_str());
    }
    // The child gets burnmap's own arguments, with the program name in place of the first and the
    // error-log name swapped.
    std::vector<std::string> child{program};
    std::string child_log;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        child.push_back(arguments[k]);
        // Four characters are compared without regard to case, so "-err" and "-errlog" both match.
        // A flag that comes last, with no name after it, is passed on unchanged.
        if (strncmp_nocase(arguments[k], "-err", 4) != 0 || k + 1 >= arguments.size()) continue;
        // The child writes its own log; it must not be burnmap's, which is
        // appended to afterwards.
        const std::string& given = arguments[++k];
        // The user's log "run.err" becomes "adhoc.err" for the child. If the user's log is itself
        // adhoc.err, the child gets "temp.err", so the two never share a file.
        child_log = run_files_same(given, "adhoc.err") ? "temp.err" : "adhoc.err";
        child.push_back(child_log);
    }
    std::string line;
    for (const std::string& a : child) line += a + " ";
    msg_report(msg_plain, 0, "%s\n", line.c_str());

    // The log is closed while the child runs (it may write the same file)
    // and reopened for appending afterwards.
    const std::string log_name = run.files.log_name.value_or("");
    const msg_suspended_log saved = msg_suspend_log();
    const spawn_result result = spawn_result_of(platform_run(child));
    if (!msg_resume_log(saved))
        msg_report(msg_fatal, 5047, "Can't open input file '%s'.\n", saved.name.c_str());
    // 0 and 1 are the child's ordinary results, 1 meaning it counted errors; other values are
    // reported as a failed run of the program.
    if (result.value != 0 && result.value != 1)
        spawn_error_report(nullptr, program.c_str(), result);

    msg_state& s = msg_status();
    // Copies the child's log onto the end of burnmap's. The two names are compared once more
    // because reading a file while appending to it could go on without end.
    if (!child_log.empty() && s.log != nullptr && !run_files_same(child_log, log_name)) {
        std::FILE* in = std::fopen(platform_native_path(child_log).c_str(), "r");
        if (in == nullptr)
            msg_report(msg_fatal, 5004, "Can't open input file '%s'.\n", child_log.c_str());
        // c is an int so that EOF stays distinct from a byte of value 255.
        for (int c; (c = std::fgetc(in)) != EOF;) std::fputc(c, s.log);
        std::fclose(in);
        std::fflush(s.log);
    }
    return result.value;
}

// ---- The run ------------------------------------------------------------------------------

void release_all(burnmap_run& run) {
    free_model(run.model);
    release_signal_list(run.lists);
    release_feedback_list(run.lists);
    release_pin_list(run.lists);
    release_node_list(run.lists);
    release_sharing(run.lists);
    premapping_release(run);
    fuse_array_release(run);
    prom_table_release(run);
    for (auto& ring : run.rings) ring_release(ring);
    mach_release(run);
    run.phase.clear();
    run.p.reset();
}

// Returns 2 when the usage text was printed, 1 when errors were counted here or by the outside
// program, and 0 otherwise.
int burnmap_main(int argc, char** argv) {
    const std::int64_t start = platform_now();
    mem_start();
    auto owned = std::make_unique<burnmap_run>();
    burnmap_run& run = *owned;
    // Kept whole because hand_off builds the child's command line from the original arguments, not
    // from the parsed options.
    run.arguments.assign(argv, argv + argc);

    const std::string banner = std::string("\n") + program_name + "  Fuse-Map Assembler\n" +
                               version_text + " " + maker_notice + "\n";
    parse_options(run, argc, argv, banner.c_str());
    if (run.options.help_request != 0 || run.options.usage_request != 0) {
        print_usage();
        msg_close();
        return 2;
    }
    msg_report(msg_plain, 0, "\nInput file: '%s'\n", run.files.input_name.c_str());
    msg_report(msg_plain, 0, "Device: '%s'\n", device_record().title.c_str());

    if (handed_off(run.device_attributes)) {
        // Nothing from the device or PLA is needed any more, so both are freed before the child
        // runs. The program name and device name live on in run.
        device_release();
        run.p.reset();
        close_all(run);
        run.handoff_result = hand_off(run, *run.string1, run.arguments);
    } else {
        assemble(run);
    }

    long elapsed = static_cast<long>(platform_now() - start);
    // A run of under a second is shown as 1, which also picks the singular: a blank takes the
    // place of the 's'.
    if (elapsed < 1) elapsed = 1;
    std::string completion;
    msg_format_to(&completion, msg_plain, 0, "\n%s complete.  Time: %ld second%c\n", program_name,
                  elapsed, elapsed > 1 ? 's' : ' ');
    // The outputs are put in place only now: nothing after this allocates,
    // so a run that runs out of memory leaves none of them.
    close_all(run);
    msg_emit(completion, msg_plain);
    mem_stop();
    // An outside program that counted errors fails the run as burnmap's own
    // errors would.
    const bool failed = msg_status().error_count > 0 || run.handoff_result == 1;
    msg_close();
    return failed ? 1 : 0;
}
