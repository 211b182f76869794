// burnrun/burnrun.cpp: burnrun's main routine, its files and the hand-off
// to a device's outside simulator.
#include "burnrun.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "devfile.h"
#include "devsetup.h"
#include "flags.h"
#include "getcmdp.h"
#include "mem.h"
#include "msg.h"
#include "ngetjed.h"
#include "platform.h"
#include "runfiles.h"
#include "siminit.h"
#include "simmodel.h"
#include "simvec.h"
#include "spawnerr.h"
#include "strutil.h"
#include "version.h"

namespace {

// The name appears in the banner, fills the %s of the usage text and opens the completion line.
constexpr const char* program_name = "BURNRUN";
constexpr const char* version_text = suite_version;
constexpr const char* maker_notice = suite_maker_notice;

constexpr std::size_t device_name_keep = 39;  // characters of a device name

// The usage text, beside the options it describes.
constexpr const char* usage_lines[] = {
    "Usage: %s [-i] input_file[.jed] [options]\n",
    "Options\n",
    "  -ivector vector_file.tmv\n",
    "  -o output_file\n",
    "  -trace pins|table|wave|macro\n",
    "  -trace none|brief|clock|detail\n",
    "  -break first_vector [last_vector]\n",
    "  -signal {name} {pin_number}\n",
    "  -X 1|0\n",
    "  -Z 1|0\n",
    "  -Initial 1|0\n",
};

// The state of one run.
struct burnrun_run {
    std::string input_name;
    std::string output_name;
    std::string vector_name;  // empty without -ivector
    // First the name from -device or the JEDEC header, cut to 39 characters. When the library
    // entry names a substitute device, that name replaces it.
    std::string device_name;
    std::string log_name;
    std::int64_t start_time = 0;
    // The last lines, made before the report is put in place.
    std::string results, closing;
    sim_model model;
    jedec_reader jedec;
    std::ifstream jedec_file;
    std::ifstream vector_file;
    // Opened at the start of simulate and put in place only by commit, after the model has run.
    output_file report;
};

// A name that already has an extension, or that fname_parts cannot split, comes back unchanged:
// "design" becomes "design.jed", while "design.old" stays as it is.
std::string with_extension(const std::string& name, const char* extension) {
    const auto parts = fname_parts(name);
    return parts && parts->ext.empty() ? name + extension : name;
}

bool open_input(std::ifstream& in, const std::string& name) {
    const std::string path = platform_native_path(name);
    std::error_code ec;
    // Opening a directory for reading can succeed on POSIX systems, so directories are refused
    // first. The error_code form does not throw for a missing file; that case falls through to
    // open, which then fails.
    if (std::filesystem::is_directory(path, ec)) return false;
    in.open(path, std::ios::binary);
    return in.is_open();
}

// The report never replaces one of the run's inputs (nor the error log,
// which ends the run in the support library).
void file_names(burnrun_run& run) {
    run.input_name = with_extension(flag_value(flag_id::i).value_or(""), ".jed");
    if (auto o = flag_value(flag_id::o)) {
        run.output_name = run_output_name(*o, ".sim");
    } else {
        // Without -o the report is named after the base part of the JEDEC file's name, so
        // "design.jed" gives "design.sim".
        const auto parts = fname_parts(run.input_name);
        run.output_name = (parts ? parts->base : std::string()) + ".sim";
    }
    if (auto v = flag_value(flag_id::ivector)) run.vector_name = with_extension(*v, ".tmv");
    run.log_name = flag_value(flag_id::errlog).value_or("");
    (void)run_file_add(run_file_kind::input, run.input_name);
    // The inputs are entered before the output, because the clash test below can only find files
    // that are already on the list.
    if (!run.vector_name.empty()) (void)run_file_add(run_file_kind::input, run.vector_name);
    if (auto clash = run_file_add(run_file_kind::output, run.output_name)) {
        msg_report(msg_fatal, 6008, "Output file '%s' is the %s '%s'.\n", run.output_name.c_str(),
                   clash->what(), clash->name.c_str());
    }
}

void open_device(const std::string& name) {
    // Only the first -lib value counts; without one the path stays null.
    const strlist* lib = flag_values(flag_id::lib);
    const char* path = lib != nullptr && !lib->empty() ? lib->front().c_str() : nullptr;
    device_open(name, path);
}

std::string completion_line(std::int64_t start) {
    long elapsed = static_cast<long>(platform_now() - start);
    // A run shorter than a second is shown as 1. The %c prints a blank instead of the plural s for
    // 1, and "3 seconds" for 3.
    if (elapsed < 1) elapsed = 1;
    std::string line;
    msg_format_to(&line, msg_plain, 0, "\n%s complete. Time: %ld second%c\n", program_name, elapsed,
                  elapsed > 1 ? 's' : ' ');
    return line;
}

void simulate(burnrun_run& run) {
    sim_model& m = run.model;
    // The report is opened before any fuse or vector is read, so an output that cannot be written
    // ends the run early.
    if (!run.report.open(platform_native_path(run.output_name))) {
        msg_report(msg_fatal, 6005, "Could not open output file '%s'.\n", run.output_name.c_str());
    }
    sim_setup_counts(m, device_record());
    if (!run.vector_name.empty()) {
        jedec_read(run.jedec, m, run.jedec_file, 0);
        // With a vector file, the count of stored vectors is set back to 0 after the JEDEC read
        // and the source is switched to the file, so the run takes its vectors from there.
        m.table.vector_count = 0;
        m.source = vec_source::file;
        if (!open_input(run.vector_file, run.vector_name)) {
            msg_report(msg_fatal, 6007, "Could not open vector file '%s'.\n",
                       run.vector_name.c_str());
        }
        tmv_read(m, run.vector_file, 1);
        msg_report(msg_plain, 0, "Vector file: '%s'\n", run.vector_name.c_str());
    } else {
        jedec_read(run.jedec, m, run.jedec_file, 1);
        m.source = vec_source::table;
    }
    run.jedec_file.close();

    msg_report(msg_plain, 0, "Building model...\n");
    // The model is built from the device record, so the record may be released only after this
    // call; the rest of this function works on the model alone.
    build_sim_model(m, device_record());
    device_release();

    // The model only borrows the stream, which run.report owns. The pointer is cleared again
    // before commit.
    m.report = run.report.stream();
    m.input_name = run.input_name;
    m.vector_name = run.vector_name;
    m.header_text = run.jedec.header;
    m.start_time = msg_start_time();
    msg_report(msg_plain, 0, "Simulating model...\n");
    sim_run(m);

    free_sim_model(m);
    jedec_release(m);
    run.vector_file.close();
    m.report = nullptr;
    // The closing lines are made before the report is put in place: once it
    // is, no allocation may fail and end the run.
    msg_format_to(&run.results, msg_plain, 0, "Simulation results in '%s'.\n",
                  run.output_name.c_str());
    run.closing = completion_line(run.start_time);
    msg_check_writes();
    // A failed commit is fatal, so the "Simulation results" line is not shown for a report that
    // was never put in place.
    if (!run.report.commit()) msg_report(msg_fatal, 6002, "Error writing to output.\n");
}

// A leading '-' could be read as an option and a leading '.' starts a relative path, so both are
// refused. The allowed characters include no slash or blank: "fakesim" passes, "../bin/sim" fails
// on its first character and "bin/sim" on its slash.
bool is_plain_program_name(std::string_view name) {
    if (name.empty() || name.front() == '-' || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '+';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

void burnrun_usage() {
    // Each line serves as a format string. Only the first holds a %s; for the others the extra
    // argument goes unused.
    for (const char* line : usage_lines) msg_report(msg_plain, 0, line, program_name);
}

int run_adhoc_simulator(std::string& name, int argc, const char* const* argv,
                        const std::string& log_name) {
    // Lower-casing covers the letters A to Z only and changes the caller's string, so the command
    // line, the messages and the caller all see the same spelling.
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The name comes from the device library: it may only name a program to
    // be looked up along PATH.
    if (!is_plain_program_name(name)) {
        msg_report(msg_fatal, 6009, "Outside simulator name '%s' is not a plain program name.\n",
                   name.c_str());
    }
    // The simulator's name takes the place of argv[0]; the loop therefore starts at 1.
    std::vector<std::string> child{name};
    std::string child_log;
    for (int k = 1; k < argc; ++k) {
        child.emplace_back(argv[k]);
        // Four characters are compared without regard to case, so -err, -errlog and -ERRlog all
        // match. As the last argument the option has no value to replace, goes on unchanged and
        // leaves child_log empty.
        if (strncmp_nocase(argv[k], "-err", 4) != 0 || k + 1 >= argc) continue;
        // The increment consumes the value, so the caller's log name is not passed on as well. A
        // value "run.err" becomes "adhoc.err", while "ADHOC.ERR" becomes "temp.err", which keeps
        // parent and child on different files. With several such options the last one decides
        // which log is copied back.
        const std::string given = argv[++k];
        child_log = strcmp_nocase(given, "adhoc.err") == 0 || run_files_same(given, "adhoc.err")
                        ? "temp.err"
                        : "adhoc.err";
        child.push_back(child_log);
    }
    std::string line;
    for (const std::string& a : child) line += a + " ";
    msg_report(msg_plain, 0, "%s\n", line.c_str());

    // The log is closed while the child runs (it may write the same file)
    // and reopened for appending afterwards.
    msg_suspended_log saved;
    if (!log_name.empty()) saved = msg_suspend_log();
    const spawn_result result = spawn_result_of(platform_run(child));
    if (!msg_resume_log(saved))
        msg_report(msg_fatal, 6005, "Can't open output file '%s'.\n", saved.name.c_str());
    // Codes 0 and 1 are results for the caller; other codes and failed starts are reported here as
    // errors.
    if (result.value != 0 && result.value != 1) spawn_error_report(nullptr, name.c_str(), result);

    msg_state& s = msg_status();
    // A child log that is the caller's own is not copied into itself.
    if (!child_log.empty() && s.log != nullptr && !run_files_same(child_log, log_name)) {
        std::FILE* in = platform_open_regular(platform_native_path(child_log), "r");
        if (in == nullptr)
            msg_report(msg_fatal, 6004, "Can't open input file '%s'.\n", child_log.c_str());
        // The character is held in an int, so that EOF stays distinct from the byte 0xFF.
        for (int c; (c = std::fgetc(in)) != EOF;) std::fputc(c, s.log);
        std::fclose(in);
        std::fflush(s.log);
    }
    return result.value;
}

int burnrun_main(int argc, char** argv) {
    mem_start();
    auto owned = std::make_unique<burnrun_run>();
    burnrun_run& run = *owned;
    sim_model& m = run.model;
    {
        const std::string banner = std::string("\n") + program_name +
                                   "   MORV JEDEC Fusemap Simulator\n" + version_text + " " +
                                   maker_notice + "\n";
        const int errors = flags_parse(argc, argv, banner.c_str());
        // A missing -i counts as a usage error. This exit releases the flags, the memory layer and
        // the messages itself, since it skips the common ending below.
        if (errors != 0 || flag_is_set(flag_id::help) || flag_is_set(flag_id::usage) ||
            !flag_value(flag_id::i)) {
            burnrun_usage();
            flags_release();
            mem_stop();
            msg_close();
            return 1;
        }
    }
    run.start_time = msg_start_time();

    msg_report(msg_plain, 0, "\n");
    m.run_failed = 0;
    sim_options(m.options);
    file_names(run);

    msg_report(msg_plain, 0, "JEDEC file: '%s'\n", run.input_name.c_str());
    if (!open_input(run.jedec_file, run.input_name)) {
        msg_report(msg_fatal, 6004, "Could not open input file '%s'.\n", run.input_name.c_str());
    }
    run.jedec.name = run.input_name;
    // The header is read ahead of the rest because it may name the device, which must be open
    // before simulate can read on from the same stream. A -device option takes precedence over the
    // header's name.
    const std::string header_device = jedec_read_header(run.jedec, run.jedec_file);
    const strlist* device = flag_values(flag_id::device);
    run.device_name = device != nullptr && !device->empty() ? device->front() : header_device;
    run.device_name = text_dup_n(run.device_name, device_name_keep);
    if (run.device_name.empty()) msg_report(msg_fatal, 6006, "Device type must be specified.\n");
    msg_report(msg_plain, 0, "Device: '%s'\n", run.device_name.c_str());
    open_device(run.device_name);

    // These are the bits of the device first named. A substitute device opened below is not tested
    // for them again.
    const std::uint32_t attributes = device_record().attributes;
    if ((attributes & device_simulated_outside) != 0) {
        if ((attributes & device_has_string2) == 0)
            msg_report(msg_fatal, 6001, "Device not supported by simulator.\n");
        // strings is counted from 0, so index 1 is string 2. The name is copied out because the
        // device is released before the simulator starts.
        std::string simulator = device_record().strings[1].value_or("");
        device_release();
        jedec_release(m);
        run.jedec_file.close();
        msg_report(msg_plain, 0, "Calling adhoc simulator: '%s'\n", simulator.c_str());
        // The child's exit code 1 becomes this run's own failure; 0 leaves the flag as it was.
        if (run_adhoc_simulator(simulator, argc, argv, run.log_name) == 1) m.run_failed = 1;
    } else {
        if ((attributes & device_has_string2) != 0) {
            // The name is copied before the device that holds it is released.
            run.device_name = device_record().strings[1].value_or("");
            device_release();
            msg_report(msg_plain, 0, "Using simulation device: '%s'\n", run.device_name.c_str());
            open_device(run.device_name);
        }
        simulate(run);
    }

    flags_release();
    // Only the outside-simulator path arrives here without a closing line, as simulate has already
    // made its own. On that path results is empty too, so no results line is shown.
    if (run.closing.empty()) run.closing = completion_line(run.start_time);
    if (!run.results.empty()) msg_emit(run.results, msg_plain);
    msg_emit(run.closing, msg_plain);
    mem_stop();
    const int failed = m.run_failed;
    msg_close();
    return failed != 0 ? 1 : 0;
}
