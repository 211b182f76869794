// morvc/parse.cpp: the compiler's main routine, the module loop and the
// section dispatch.
#include "parse.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "block.h"
#include "error.h"
#include "flags.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "pragma.h"
#include "run.h"
#include "sections.h"
#include "stack.h"
#include "symbol.h"
#include "token.h"
#include "util.h"
#include "version.h"

namespace {

constexpr const char* version_text = suite_version;
constexpr const char* maker_notice = suite_maker_notice;

// The DOS name buffers held 64 characters; names are now limited only by
// the platform's path length.
constexpr std::size_t name_limit = PATH_MAX;

// The echo depth of the expanded listing is reset between modules once it
// has run this high.
constexpr std::int32_t echo_depth_reset = 30000;

constexpr const char* usage_lines[] = {
    "Usage: MORVC [-i] input_file {options}\n",
    "Options:\n",
    "  -args argument {argument}\n",
    "  -errlog err_file\n",
    "  -list [expand]\n",
    "  -o output_file[.dmc]\n",
    "  -ovector vector_file[.tmv]\n",
    "  -oprt prt_file[.prt]\n",
    "  -retain\n",
    "  -blif\n",
    "  -syntax\n",
    "  -vector\n",
    "  -silent\n",
    "  -batch\n",
};

void print_usage() {
    for (const char* line : usage_lines) msg_report(msg_plain, 0, "%s", line);
}

// Ends the run's messages: the error log is closed ("EOF" in the mode that
// makes it the only output).
int finish_run(int code) {
    flags_release();
    msg_close();
    return code;
}

// The run whose catalogue and batch file a failed end must not leave to
// an earlier run (see remove_stale_files_on_failure).
morvc_run* unfinished_run = nullptr;

void remove_stale_catalogue() {
    if (unfinished_run == nullptr) return;
    // The module being compiled leaves none of its generated files.
    remove_stale_module_outputs(*unfinished_run);
    const driver_state& d = unfinished_run->driver;
    for (const module_output* out : {&d.catalogue, &d.batch}) {
        // A file the run reads is never removed (its refusal ended the run).
        if (!is_input(out->name)) remove_stale_file(out->name);
    }
}

// A run that runs out of memory leaves no listing and none of its modules'
// files (a run that ends by its own messages leaves both, so the messages
// can be read there and the modules completed before stay).
void drop_outputs_on_out_of_memory() {
    if (unfinished_run == nullptr) return;
    unfinished_run->driver.listing_file.discard();
    outputs_drop_finished(*unfinished_run);
}

// A run that ends by a fatal message, the error limit or @EXIT leaves no
// catalogue or batch file of its own; one of an earlier run would still
// name PLA files this run may not have written, so it is removed at that
// end. A run that reaches its completion line writes both.
void remove_stale_files_on_failure(morvc_run& run) {
    static bool registered = false;
    unfinished_run = &run;
    if (!registered) {
        registered = true;
        std::atexit(remove_stale_catalogue);
    }
}

bool names_no_writing(const compile_options& o) {
    return o.vectors_only != 0 || o.syntax_only != 0;
}

bool only_design_source_left(const morvc_run& run) {
    for (const auto& src : run.stack.sources) {
        if (src->kind != source_kind::design_file) return false;
    }
    return true;
}

bool has_design_source(const morvc_run& run) {
    for (const auto& src : run.stack.sources) {
        if (src->kind == source_kind::design_file) return true;
    }
    return false;
}

void skip_semicolons(morvc_run& run) {
    while (run.tok.code == token_code::semicolon) next_token(run);
}

// A progress text stays on its line; the progress dots continue after it.
void progress_text(const char* text) {
    msg_report(msg_plain, 0, "%s", text);
    msg_state& s = msg_status();
    s.column = static_cast<int>(std::string_view(text).size()) + 1;
    s.last_char = '.';
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The extensions a ':=' target may carry.
bool registered_target_name(std::string_view name) {
    if (name.find('.') == std::string_view::npos) return true;
    for (const char* ext : {".J", ".K", ".S", ".R", ".T", ".D", ".REG"}) {
        if (ends_with(name, ext)) return true;
    }
    return false;
}

bool is_section_start(const morvc_run& run) {
    if (run.tok.code != token_code::keyword) return false;
    switch (run.tok.keyword) {
    case keyword_id::equations:
    case keyword_id::state_diagram:
    case keyword_id::truth_table:
    case keyword_id::test_vectors:
    case keyword_id::end: return true;
    default: return false;
    }
}

// The module's output file names from its base name.
void name_module_files(morvc_run& run, module_record& m) {
    m.pla.name = m.base + ".tt1";
    m.aux_pla.name = m.base + ".tt0";
    m.state_machine.name = m.base + ".fsm";
    m.extra_pla.name = m.base + ".ttx";
    m.fuses.name = m.base + ".fus";
    m.partition_file.name = m.base + ".prt";
    m.netlist.name = m.base + ".xsm";
    if (auto value = flag_value(flag_id::ovector)) {
        std::string name = *value;
        add_default_extension(run, name, ".tmv");
        m.vectors.name = name;
    } else {
        m.vectors.name = m.base + ".tmv";
    }
}

}  // namespace

// ---- The run -------------------------------------------------------------------

int morvc_main(int argc, char** argv) {
    mem_start();
    auto owned = std::make_unique<morvc_run>();
    morvc_run& run = *owned;
    // An exit hook may end the run by unwinding (the fuzz targets do): the
    // step at the program's exit must then not reach the run's record.
    struct forget_run {
        ~forget_run() { unfinished_run = nullptr; }
    } forget;
    module_reset(run);
    run.error_count = 0;
    run.warning_count = 0;
    progress_reset(run);
    const std::int64_t start = platform_now();

    {
        std::string banner =
            std::string("\nMORVC  MORV-HDL Processor\n") + version_text + " " + maker_notice + "\n";
        if (flags_parse(argc, argv, banner.c_str(), flags_old_style::translated) != 0) {
            return finish_run(1);
        }
    }
    if (flag_given(flag_id::help) || flag_given(flag_id::usage) || !flag_given(flag_id::i)) {
        print_usage();
        return finish_run(1);
    }
    compile_options& o = run.driver.options;
    o.vectors_only = flag_is_set(flag_id::vectors) ? 1 : 0;
    o.syntax_only = flag_is_set(flag_id::syntax) ? 1 : 0;
    o.reduce_mode = flag_is_set(flag_id::retain) ? 0 : 1;
    o.blif_output = flag_is_set(flag_id::blif) ? 1 : 0;

    if (open_design_files(run) != 0) return finish_run(1);
    if (flag_is_set(flag_id::list)) {
        auto keyword = flag_value(flag_id::list);
        if (keyword && strcmp_nocase(*keyword, "expand") == 0) run.listing.expand = true;
    }
    if (auto args = flag_value(flag_id::args)) set_command_arguments(run, *args);
    if (auto lib = flag_value(flag_id::lib)) run.stack.lib_path = *lib;

    run.run_directive = run_directive;
    push_source(run, source_kind::design_file, "", run.symbols.command_arguments);
    next_char(run);
    next_token(run);

    while (run.tok.code != token_code::end_of_input) {
        if (is_keyword(run, keyword_id::module)) {
            parse_module(run);
            symbols_release_all(run);
            module_reset(run);
            if (run.listing.echo_depth > echo_depth_reset && only_design_source_left(run)) {
                run.listing.echo_depth = 0;
            }
            continue;
        }
        compiler_message(run, 1019, {"MODULE"});
        while (run.tok.code != token_code::end_of_input && !is_keyword(run, keyword_id::module)) {
            next_token(run);
        }
        symbols_release_all(run);
    }

    symbols_release_all(run);
    block_forget(run);
    run.symbols.command_arguments.clear();

    // The completion line is made before the modules' files, the listing,
    // the catalogue and the batch file are put in place, so no allocation
    // can fail after that; it is made again only when putting one in place
    // failed.
    // A run whose messages were lost fails before anything is put in place.
    msg_check_writes();
    const long seconds = static_cast<long>(platform_now() - start + 1);
    auto completion_line = [&] {
        std::string line;
        msg_format_to(&line, msg_plain, 0,
                      "\nMORVC complete - %d errors, %d warnings. Time: %ld seconds\n\n",
                      run.error_count, run.warning_count, seconds);
        return line;
    };
    std::string complete = completion_line();
    const int errors_before = run.error_count;
    outputs_commit_finished(run);
    if (run.listing.stream != nullptr) {
        run.listing.stream = nullptr;
        if (!run.driver.listing_file.commit())
            compiler_message(run, 1016, {run.driver.listing_name});
    }
    output_close(run, run.driver.catalogue);
    output_close(run, run.driver.batch);
    unfinished_run = nullptr;
    mem_set_end_hook(nullptr);
    if (run.error_count != errors_before) complete = completion_line();

    flags_release();
    msg_emit(complete, msg_plain);
    // A log that fails as it is closed fails the run (msg_checked_exit).
    msg_close();
    return run.error_count != 0 ? 1 : 0;
}

int open_design_files(morvc_run& run) {
    driver_state& d = run.driver;
    std::string name = flag_value(flag_id::i).value_or("");
    if (name.empty()) {
        compiler_message(run, 1000);
        return 1;
    }
    add_default_extension(run, name, ".mrv");
    d.source_name = name;
    // The response files are noted by the flag parser.
    note_input(name);
    run.stack.design_stream = std::fopen(platform_native_path(name).c_str(), "r");
    if (run.stack.design_stream == nullptr) compiler_message(run, 1003, {name});

    std::string base = fname_parts(name).value_or(fname_pieces{}).base;
    if (flag_is_set(flag_id::batch)) d.batch.name = base + ".bat";
    d.catalogue.name = base + ".dmc";
    d.listing_name = base + ".lst";
    if (auto out = flag_value(flag_id::o)) {
        d.catalogue.name = *out;
        add_default_extension(run, d.catalogue.name, ".dmc");
    }
    if (names_no_writing(d.options)) return 0;

    mem_set_end_hook(drop_outputs_on_out_of_memory);
    std::FILE* catalogue = output_open(run, d.catalogue);
    if (!d.batch.name.empty()) output_open(run, d.batch);
    remove_stale_files_on_failure(run);
    std::fprintf(catalogue, "#$ SOURCEFILE %s\n", name.c_str());
    if (d.batch.is_open()) std::fputs("@echo off\n", d.batch.stream());

    if (flag_is_set(flag_id::list)) {
        check_output(run, d.listing_name);
        if (!d.listing_file.open(d.listing_name)) compiler_message(run, 1016, {d.listing_name});
        // The messages of a failed run stay readable in its listing.
        d.listing_file.keep_at_exit();
        run.listing.stream = d.listing_file.stream();
        std::fprintf(catalogue, "#$ LISTFILE %s\n", d.listing_name.c_str());
    }
    return 0;
}

void add_default_extension(morvc_run& run, std::string& name, std::string_view extension) {
    if (name.empty() || extension.empty()) return;
    if (name.find('.') != std::string::npos) return;
    // A device or pipe (-o /dev/null) is used as it is named.
    if (platform_exists_not_regular(name)) return;
    if (name.size() + extension.size() >= name_limit) {
        // The message joins the two with its own '.'.
        std::string_view shown = extension.front() == '.' ? extension.substr(1) : extension;
        compiler_message(run, 1122, {name, shown});
        return;
    }
    name += extension;
}

// ---- One module ----------------------------------------------------------------

void parse_module(morvc_run& run) {
    driver_state& d = run.driver;
    next_token(run);
    if (run.tok.code != token_code::identifier) {
        compiler_message(run, 1024);
        skip_to_token(run, token_code::semicolon);
        return;
    }
    symbol& module_symbol = *run.tok.sym;
    symbol_give_serial(run, module_symbol);
    module_symbol.kind = symbol_kind::module;

    d.module = std::make_unique<module_record>();
    module_record& m = *d.module;
    m.name = module_symbol.name;
    msg_report(msg_plain, 0, "Module: '%s'\n", m.name.c_str());
    m.base = m.name.substr(0, 8);
    text_to_lower(m.base);
    m.device_assigned = 1;
    name_module_files(run, m);
    if (!names_no_writing(d.options)) output_open(run, m.fuses);

    symbols_release_all(run);  // the module symbol too: the record keeps its name
    module_reset(run);
    symbol* marker = symbol_find_or_create(run, "_MORVHDL_");
    symbol_give_serial(run, *marker);

    next_token(run);
    if (run.tok.code == token_code::lparen) {
        next_expanded_token(run);
        strlist dummies = parse_dummy_names(run);
        // A source cut off inside the header has nothing left to substitute.
        if (has_design_source(run)) set_module_dummies(run, std::move(dummies));
        expect_token(run, token_code::rparen, 1037);
    }
    skip_semicolons(run);
    for (;;) {
        if (is_keyword(run, keyword_id::flag)) {
            parse_option_strings(run, 1);
        } else if (is_keyword(run, keyword_id::options)) {
            parse_option_strings(run, 0);
        } else if (is_keyword(run, keyword_id::title)) {
            parse_title(run);
        } else {
            break;
        }
    }
    parse_declarations(run);
    if (run.error_count != 0) {
        while (run.tok.code != token_code::end_of_input) next_token(run);
    } else {
        parse_sections(run);
    }
    if (run.tok.code == token_code::identifier) {
        if (run.tok.sym->name != m.name) compiler_message(run, 1027, {m.name});
        next_token(run);
    }
    skip_semicolons(run);
    if (d.options.syntax_only == 0) {
        output_finish(run, m.vectors);
        msg_report(msg_plain, 0, "Module parsing complete. Generating logic equations...\n");
        if (d.options.vectors_only == 0) write_module_files(run, m.base);
    }
    release_module(run);
    // Only a complete module leaves its files when the run ends early.
    outputs_keep_finished(run);
}

void parse_option_strings(morvc_run& run, int is_flag) {
    module_record& m = *run.driver.module;
    for (;;) {
        next_token(run);
        if (run.tok.code != token_code::string) {
            compiler_message(run, 1001);
            skip_to_token(run, token_code::semicolon);
            break;
        }
        std::optional<std::string> text =
            is_flag != 0 ? flags_translate_old(run.tok.string) : run.tok.string;
        if (text) {
            if (m.options) {
                *m.options += *text;
            } else {
                m.options = std::move(text);
            }
        }
        next_token(run);
        if (is_flag == 0 || run.tok.code != token_code::comma) break;
    }
    skip_semicolons(run);
}

void parse_title(morvc_run& run) {
    if (!is_keyword(run, keyword_id::title)) return;
    next_token(run);
    if (run.tok.code == token_code::string) {
        run.driver.module->title = run.tok.string;
        next_token(run);
        skip_semicolons(run);
        return;
    }
    compiler_message(run, 1001);
    skip_to_token(run, token_code::semicolon);
    next_token(run);
}

void parse_sections(morvc_run& run) {
    driver_state& d = run.driver;
    const bool vectors_only = d.options.vectors_only != 0;
    for (;;) {
        if (run.tok.code != token_code::keyword) {
            compiler_message(run, 1028);
            while (run.tok.code != token_code::end_of_input && !is_section_start(run)) {
                next_token(run);
            }
            if (run.tok.code == token_code::end_of_input) return;
            continue;
        }
        switch (run.tok.keyword) {
        case keyword_id::declarations: parse_declarations(run); break;
        case keyword_id::xor_factor:
        case keyword_id::xor_factors:
            if (vectors_only) {
                skip_section(run);
                break;
            }
            d.in_xor_factors = 1;
            d.xor_factor_mark = 1;
            parse_equations_section(run);
            d.in_xor_factors = 0;
            break;
        case keyword_id::equations:
            if (vectors_only) {
                skip_section(run);
                break;
            }
            progress_text("Processing equations...");
            parse_equations_section(run);
            break;
        case keyword_id::state_diagram:
            if (vectors_only) {
                skip_section(run);
                break;
            }
            progress_text("Processing state diagram...");
            parse_state_diagram(run);
            break;
        case keyword_id::truth_table:
            if (vectors_only) {
                skip_section(run);
                break;
            }
            progress_text("Processing truth table...");
            parse_truth_table(run);
            break;
        case keyword_id::fuses:
            if (vectors_only) {
                skip_section(run);
                break;
            }
            progress_text("Processing fuses...");
            parse_fuses_section(run);
            break;
        case keyword_id::trace: parse_test_vectors(run, 1); break;
        case keyword_id::test_vectors:
            progress_text("Parsing test vectors...");
            parse_test_vectors(run, 0);
            break;
        case keyword_id::end: next_token(run); return;
        default:
            compiler_message(run, 1041, {run.tok.ident});
            skip_to_token(run, token_code::semicolon);
            next_token(run);
            break;
        }
    }
}

bool at_section_end(const morvc_run& run) {
    if (run.tok.code == token_code::end_of_input) return true;
    if (run.tok.code != token_code::keyword) return false;
    switch (run.tok.keyword) {
    case keyword_id::equations:
    case keyword_id::state_diagram:
    case keyword_id::truth_table:
    case keyword_id::test_vectors:
    case keyword_id::end:
    case keyword_id::fuses:
    case keyword_id::declarations:
    case keyword_id::trace: return true;
    default: return false;
    }
}

void skip_section(morvc_run& run) {
    do {
        next_token(run);
    } while (!at_section_end(run));
}

strlist parse_dummy_names(morvc_run& run) {
    strlist names;
    while (run.tok.code == token_code::raw_identifier) {
        names.push_back(run.tok.ident);
        next_expanded_token(run);
        if (run.tok.code != token_code::comma) break;
        next_expanded_token(run);
        if (run.tok.code != token_code::raw_identifier) {
            compiler_message(run, 1020);
            break;
        }
    }
    return names;
}

// ---- Helpers of the section parsers ---------------------------------------------

int check_assignment_shape(morvc_run& run, value_node* left, value_node* right, int kind) {
    SUITE_CHECK(left != nullptr && right != nullptr, "parse");
    const value_node* target = leftmost_leaf(left);
    switch (target->kind) {
    case node_kind::undefined: return 0;
    case node_kind::signal:
    case node_kind::state:
    case node_kind::state_register:
        if (kind == assign_registered && target->sym != nullptr &&
            !registered_target_name(target->sym->name)) {
            compiler_message(run, 1025, {target->sym->name});
        }
        break;
    case node_kind::special:
    case node_kind::set: break;
    case node_kind::number:
        // A number is no target (reported rather than taken for an
        // inconsistency of the compiler).
        compiler_message(run, 1105);
        return 1;
    default: assert_fail("target kind", "parse", __LINE__);
    }
    switch (right->kind) {
    case node_kind::set:
        if (target->kind != node_kind::set) {
            compiler_message(run, 1057);
            return 1;
        }
        break;
    case node_kind::undefined:
    case node_kind::signal:
    case node_kind::number:
    case node_kind::special:
    case node_kind::state:
    case node_kind::state_register: break;
    default: assert_fail("value kind", "parse", __LINE__);
    }
    if (target->kind == node_kind::set && right->kind == node_kind::set) {
        if (target->elements.size() != right->elements.size()) {
            compiler_message(run, 1060);
            return 1;
        }
        for (std::size_t i = target->elements.size(); i-- > 0;) {
            if (check_assignment_shape(run, target->elements[i], right->elements[i], kind) != 0) {
                return 1;
            }
        }
    }
    return 0;
}

void progress_reset(morvc_run& run) { run.driver.progress_countdown = 1000; }

void progress_step(morvc_run& run) {
    if (run.driver.progress_countdown > 0) return;
    run.driver.progress_countdown = 1000;
    msg_putc('.');
}

void module_reset(morvc_run& run) {
    token_reset(run);  // radix 10, the standard operators, no block text
    run.symbols.serial_counter = 1;
    run.state_bits.clear();
}

void release_module(morvc_run& run) {
    driver_state& d = run.driver;
    if (d.module == nullptr) return;
    module_record& m = *d.module;
    clear_module_dummies(run);
    release_group_list(m.groups);
    release_partition_list(run, m.partitions);
    release_signal_list(m.signals);
    // Lists the PLA generation did not take (after errors, or with -vectors).
    release_equation_list(m.onset);
    release_equation_list(m.onoffset);
    release_equation_list(m.transitions);
    // An output still open here was not completed.
    for (module_output* out : {&m.pla, &m.aux_pla, &m.state_machine, &m.extra_pla, &m.vectors,
                               &m.partition_file, &m.netlist, &m.fuses}) {
        output_drop(*out);
    }
    d.module.reset();
}

bool keyword_begins_section(keyword_id id) {
    switch (id) {
    case keyword_id::declarations:
    case keyword_id::end:
    case keyword_id::equations:
    case keyword_id::fuses:
    case keyword_id::module:
    case keyword_id::state_diagram:
    case keyword_id::test_vectors:
    case keyword_id::trace:
    case keyword_id::truth_table:
    case keyword_id::xor_factor:
    case keyword_id::xor_factors: return true;
    default: return false;
    }
}
