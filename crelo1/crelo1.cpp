// crelo1/crelo1.cpp: the minimiser's main routine, its command line and the
// naming of its output file.
#include "crelo1.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "compl.h"
#include "contain.h"
#include "crypt.h"
#include "cube.h"
#include "cubelist.h"
#include "dcs.h"
#include "mem.h"
#include "minimize.h"
#include "msg.h"
#include "opo.h"
#include "options.h"
#include "outcof.h"
#include "platform.h"
#include "plaread.h"
#include "plawrite.h"
#include "runfiles.h"
#include "runstat.h"
#include "set.h"
#include "sof.h"
#include "split.h"
#include "strutil.h"
#include "verify.h"

namespace {

// A colon marks a letter that takes a value. Long options rest on this: "-epos" is letter e with
// value "pos", and "-summary" is letter s with value "ummary".
constexpr const char* option_letters = "D:S:de:k:o:r:s:tv:x";

// Subcommand keys.
enum subcommand_key : int {
    key_heuristic = 0,
    key_check = 1,
    key_echo = 2,
    key_pla = 3,
    key_dcs = 4,
    key_opo = 5,
    key_sof = 6,
    key_sofr = 7,
    key_stats = 8,
    key_equiv = 9,
    key_verify = 10,
    key_split = 11,
    key_plaverify = 12,
};

// Searched in this order; names compare exactly.
constexpr subcommand_row subcommands[] = {
    {"HEURISTIC", key_heuristic, 1, 1, 1},
    {"PLA", key_pla, 1, 1, 1},
    {"dcs", key_dcs, 1, 0, 0},
    {"sof", key_sof, 1, 1, 1},
    {"sofr", key_sofr, 1, 1, 1},
    {"echo", key_echo, 1, 0, 0},
    {"split", key_split, 1, 1, 1},
    {"opo", key_opo, 1, 1, 1},
    {"check", key_check, 1, 1, 1},
    {"stats", key_stats, 1, 0, 0},
    {"verify", key_verify, 2, 0, 1},
    {"PLAverify", key_plaverify, 2, 0, 1},
    {"equiv", key_equiv, 1, 1, 1},
};

struct named_value {
    const char* name;
    int value;
};

// f, d and r are the bits 1, 2 and 4, and the combined names are their sums: fr = 1 + 4 = 5. No
// row has the value 0, which leaves 0 free to mean "not found".
constexpr named_value output_types[] = {
    {"f", 1},  {"r", 4},   {"d", 2},    {"fd", 3},    {"fr", 5},
    {"dr", 6}, {"fdr", 7}, {"blif", 8}, {"kiss", 16},
};

// -e words: each sets one option word to a fixed value.
struct e_word {
    const char* name;
    // A pointer to member lets a table row name the option it writes; scan_options stores value
    // through it. A new -e word needs a row here and no new code.
    int minimiser_options::*field;
    int value;
};

constexpr e_word e_words[] = {
    {"eat", &minimiser_options::copy_comments, 0},
    {"eatdots", &minimiser_options::copy_unknown_dot_lines, 0},
    {"fast", &minimiser_options::fast_expand, 1},
    {"kiss", &minimiser_options::kiss, 1},
    {"ness", &minimiser_options::take_essentials, 0},
    {"nirr", &minimiser_options::final_irredundant, 0},
    {"nunwrap", &minimiser_options::unwrap_outputs, 0},
    {"onset", &minimiser_options::onset_option, 1},
    {"pi", &minimiser_options::pi, 1},
    {"pos", &minimiser_options::pos, 1},
    {"random", &minimiser_options::reorder_randomly, 1},
    {"strong", &minimiser_options::strong_gasp, 1},
};

// -v words: the mask is ORed into the debug word.
struct v_word {
    const char* name;
    // A word ending in 1 includes the bit of its plain form: "expand1" is 0xc, which holds the 0x4
    // of "expand".
    std::uint32_t mask;
};

constexpr v_word v_words[] = {
    {"", debug_standard_mask}, {"compl", 0x1},    {"essen", 0x2},      {"expand", 0x4},
    {"expand1", 0xc},          {"irred", 0x20},   {"irred1", 0x4020},  {"reduce", 0x40},
    {"reduce1", 0xc0},         {"mincov", 0x800}, {"mincov1", 0x1800}, {"sparse", 0x100},
    {"sharp", 0x2000},         {"taut", 0x200},   {"ftaut", 0x400},    {"gasp", 0x10},
};

constexpr const char* usage_lines[] = {
    "Crelo is a derivative of a published two-level logic minimiser\n",
    "USAGE: crelo1 [options] [file]\n",
    " [options] :\n",
    "  -D[subcommand]  subcommand is one of following:\n",
    "    dcs     - derive don't cares from STATE information\n",
    "    echo    - just print the PLA (with output type -o[type])\n",
    "    opo     - PLA output phase assignment\n",
    "    PLA     - PLA minimization\n",
    "    sof     - single output min of ONSET\n",
    "    sofr    - single output min of ONSET and OFFSET\n",
    "    split <maxpt> <minpt>\n",
    "       <maxpt> - maximum number of pts for an ONSET equation\n",
    "       <minpt> - minimum number of pts in split equation\n",
    "  -epos     Swap OFFSET with ONSET\n",
    "  -o[type]  Output type: f, fd, fr, fdr, blif\n",
    "  -summary  Provide execution summary\n",
    "  -S[n]  Strategies for -DPLA, -Dsof, -Dsofr, -Dopo\n",
    "        n=0  Use heuristic minimization\n",
    "        n=1  Use exact minimization\n",
    "        n=2  Use simplify minimization (not for opo or PLA)\n",
    " [file] :  Name of a PLA file\n\n",
};

constexpr const char* banner =
    "crelo1 1.0, the maker's modification of a published two-level logic minimiser, "
    "June 2025";

// The state of one run of crelo1_main.
struct run_state {
    std::string program;  // shown in messages
    // Without -D the run uses the first table row, HEURISTIC, so the order of the table matters.
    const subcommand_row* row = &subcommands[0];
    int output_type = output_f;
    int input_type = output_f | output_d;
    // -1 stands for no -S option. dispatch turns it, like other values out of a subcommand's
    // range, into 0.
    int strategy = -1;
    // maxpt and minpt are filled by -Dsplit alone, which refuses values below 2.
    int maxpt = 0;
    int minpt = 0;
    bool silent = false;
    minimiser_pla_ptr pla1;
    minimiser_pla_ptr pla2;
    std::int64_t start = 0;
    // Kept until after the trace lines, so that crelo1_main can report them before it fails the
    // run.
    int verify_error = 0;
    output_file out;
    std::string out_name;
    // The input read last stays open after read_input_pla returns; the next read or the end of
    // crelo1_main closes it, unless it is stdin.
    std::FILE* last_input = nullptr;
};

// The program's name as messages show it: the last component of argv[0].
std::string program_name(const char* argv0) {
    // The view points into argv[0], so the result is copied into a string of its own. A null
    // argv[0] falls back to a fixed name.
    std::string_view name = argv0 != nullptr ? argv0 : "crelo1";
    return std::string(name.substr(platform_name_start(name)));
}

[[noreturn]] void end_with_usage() {
    print_usage();
    platform_exit(msg_checked_exit(0));
}

bool read_int(const char* word, int& value) {
    // A null word, which take_word gives at the end of the arguments, counts as no number. On
    // failure value keeps what it held.
    return word != nullptr && std::sscanf(word, "%d", &value) == 1;
}

// Takes the next argument word, whatever it is (none at the end).
const char* take_word(int argc, char** argv) {
    // This moves the same next_index that next_option uses, so option scanning goes on behind the
    // word taken here.
    option_scanner& s = crelo1_options().scanner;
    if (s.next_index >= argc) return nullptr;
    return argv[s.next_index++];
}

void scan_options(run_state& run, int argc, char** argv) {
    minimiser_options& o = crelo1_options();
    const char* prog = run.program.c_str();
    // The loop stops at the first word that is no option. next_index then stands at the first
    // input name, where input_words and crelo1_main pick it up.
    for (int c; (c = next_option(argc, argv, option_letters)) != -1;) {
        // Read anew on each turn, since next_option resets it. It is non-null for the letters
        // marked with a colon, so the comparisons below get a real string.
        const char* value = o.scanner.value;
        switch (c) {
        case 'D': {
            const subcommand_row* row = find_subcommand(value);
            if (row == nullptr) {
                msg_report(msg_logical, 3001, "%s: bad subcommand \"%s\"\n", prog, value);
                platform_exit(1);
            }
            run.row = row;
            if (row->key == key_split) {
                // The two numbers are separate words behind the option: "-Dsplit 5 3" gives maxpt
                // 5 and minpt 3. They must be taken here, or the scan would stop at "5" as if it
                // were the input name.
                const char* first = take_word(argc, argv);
                if (!read_int(first, run.maxpt)) {
                    msg_report(msg_logical, 3002, "%s: expecting first parameter of split\"%s\"\n",
                               prog, first != nullptr ? first : "");
                    platform_exit(1);
                }
                const char* second = take_word(argc, argv);
                if (!read_int(second, run.minpt)) {
                    msg_report(msg_logical, 3002, "%s: expecting second parameter of split\"%s\"\n",
                               prog, second != nullptr ? second : "");
                    platform_exit(1);
                }
                if (run.maxpt < 2) {
                    msg_report(msg_logical, 3002,
                               "'maxpt' parameter of -Dsplit must be larger than 1.\n");
                    platform_exit(1);
                }
                if (run.minpt < 2) {
                    msg_report(msg_logical, 3002,
                               "'minpt' parameter of -Dsplit must be larger than 1.\n");
                    platform_exit(1);
                }
            }
            break;
        }
        case 'o': {
            // The type is checked now because open_output needs it soon after, for the file name
            // and for the choice between plain and scrambled text.
            int type = find_output_type(value);
            if (type == 0) {
                msg_report(msg_command_line, 3005, "%s: bad output type \"%s\"\n", prog, value);
                platform_exit(1);
            }
            run.output_type = type;
            break;
        }
        case 'e': {
            const e_word* found = nullptr;
            for (const e_word& w : e_words)
                if (std::strcmp(w.name, value) == 0) found = &w;
            if (found == nullptr) {
                msg_report(msg_command_line, 3004, "%s: bad minimiser option \"%s\"\n", prog,
                           value);
                platform_exit(1);
            }
            // Several -e options add up, as each writes the field its own row names.
            o.*(found->field) = found->value;
            break;
        }
        case 'd':
            // This assigns where -v ORs: mask bits from a -v before -d are replaced, those from a
            // -v after it are added.
            o.debug = debug_standard_mask;
            o.trace = 1;
            o.summary = 1;
            break;
        case 'v': {
            o.verbose_trace = 1;
            const v_word* found = nullptr;
            for (const v_word& w : v_words)
                if (std::strcmp(w.name, value) == 0) found = &w;
            if (found == nullptr) {
                msg_report(msg_command_line, 0, "%s: bad debug type \"%s\"\n", prog, value);
                platform_exit(1);
            }
            // Words combine: "-vcompl -vtaut" adds 0x1 and 0x200, so both bits are set.
            o.debug |= found->mask;
            break;
        }
        case 't': o.trace = 1; break;
        case 's':
            // The letter s has been cut off, so "-silent" arrives as "ilent". Other words behind
            // -s are accepted without effect.
            if (std::strcmp(value, "ilent") == 0) {
                run.silent = true;
            } else if (std::strcmp(value, "ummary") == 0) {
                o.summary = 1;
            }
            break;
        // The range is not checked here because it depends on the subcommand: sof and sofr take 0
        // to 2, PLA and opo 0 to 1.
        case 'S': run.strategy = std::atoi(value); break;
        default:  // k, r, x, '?' and anything else
            // No break is needed, as end_with_usage does not return.
            end_with_usage();
        }
    }
}

// The checks and comparisons write no PLA: their output file would hold
// the copied headers and records alone.
bool writes_no_pla(int key) {
    return key == key_check || key == key_equiv || key == key_verify || key == key_plaverify;
}

// Commits the output file and ends the program with exit code 0 (a run
// whose messages could not be written fails first and leaves none). A
// subcommand that writes no PLA leaves a file of the output's name as it
// was (the result of an earlier minimisation, most often).
[[noreturn]] void finish_ok(run_state& run) {
    msg_check_writes();
    // This must come before the commit, which would otherwise put the headers alone in place of
    // the earlier result.
    if (writes_no_pla(run.row->key)) run.out.discard();
    if (run.out.is_open() && !run.out.commit())
        msg_report(msg_fatal, 3003, "can not write \"%s\"\n", run.out_name.c_str());
    platform_exit(0);
}

// The input words that the run will read (none for standard input).
std::vector<std::string> input_words(const run_state& run, int argc, char** argv) {
    std::vector<std::string> words;
    int index = crelo1_options().scanner.next_index;
    for (int i = 0; i < run.row->plas; ++i) {
        // Fewer words than the subcommand needs is no error; read_input_pla takes standard input
        // for a missing one.
        if (index + i >= argc) break;
        std::string word = argv[index + i];
        // "-" stands for standard input and has no file name that could clash with the output.
        if (word != "-") words.push_back(word);
    }
    return words;
}

// A file name the file system cannot hold (a control character such as a
// line end, or too long) is refused, as every other program refuses it.
void refuse_bad_name(const std::string& name) {
    if (fname_valid(name)) return;
    std::string shown = name;
    for (char& c : shown) {
        // Control characters become '?' so that the message stays on one line. The cast matters
        // where char is signed: bytes above 127 would be negative there and count as below 32.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    msg_report(msg_fatal, 3008, "illegal file name \"%s\"\n", shown.c_str());
}

void open_output(run_state& run, int argc, char** argv) {
    run_files_reset();
    const std::vector<std::string> inputs = input_words(run, argc, argv);
    for (const std::string& input : inputs) refuse_bad_name(input);
    // The name comes from the last argument word, so a subcommand with two PLAs names its output
    // after the second. crelo1_main has made sure that argc is above 1.
    run.out_name = outfile_name(argv[argc - 1], run.output_type, run.row->key);
    refuse_bad_name(run.out_name);
    // Never overwrite an input: the finished output would replace it.
    for (const std::string& input : inputs) (void)run_file_add(run_file_kind::input, input);
    // The inputs have to be registered first, because the clash is found by comparing the output
    // with the names already on record.
    if (auto clash = run_file_add(run_file_kind::output, run.out_name)) {
        msg_report(msg_fatal, 3003,
                   "can not open \"%s\" for writing: it is the input file \"%s\"\n",
                   run.out_name.c_str(), clash->name.c_str());
    }
    if (!run.out.open(run.out_name))
        msg_report(msg_fatal, 3003, "can not open \"%s\" for writing\n", run.out_name.c_str());
}

// The output text: BLIF is plain text throughout, everything else passes
// through the scrambler after the input's header.
pla_sink output_sink(const run_state& run) {
    // The second member tells whether the text is scrambled. read_input_pla and write_result both
    // build their sink here, so header and body agree as long as output_type stays the same.
    return {run.out.stream(), run.output_type != output_blif};
}

minimiser_pla_ptr read_input_pla(run_state& run, int index, int argc, char** argv) {
    std::FILE* input = stdin;
    std::string shown = "(stdin)";
    const pla_sink out = output_sink(run);
    if (index < argc) {
        std::string word = argv[index];
        // "-" keeps stdin as the input but still goes through the header step below; a missing
        // word skips that step.
        if (word != "-") {
            // Binary mode hands over the bytes as they are in the file, with no line end
            // translation on platforms that do it in text mode.
            input = std::fopen(platform_native_path(word).c_str(), "rb");
            if (input == nullptr) {
                msg_report(msg_logical, 3000, "%s: Unable to open %s\n", run.program.c_str(),
                           word.c_str());
                platform_exit(1);
            }
            shown = word;
        }
        // The header stands in front of the PLA text, so it has to be consumed before the reader
        // gets the stream.
        crypt_read_header(input, 1);
        // The output starts with the input's header (not a plain BLIF file).
        if (out.scrambled) crypt_write_header(run.out.stream(), 1);
    } else {
        // No header to take a key from: both sides use the default key.
        crypt_set_key(nullptr);
    }
    const subcommand_row& row = *run.row;
    bool needs_dc = row.needs_dc != 0;
    bool needs_off = row.needs_off != 0;
    // For echo the covers to read depend on the output type and not on the table: "-ofr" has the r
    // bit but not the d bit, so it asks for the OFF-set alone.
    if (row.key == key_echo) {
        needs_dc = (run.output_type & output_d) != 0;
        needs_off = (run.output_type & output_r) != 0;
    }
    msg_report(msg_plain, 0, "Reading PLA %s...\n", shown.c_str());
    minimiser_pla_ptr pla;
    // The lines below use pla, so a negative result must not get past the fatal report.
    if (read_minimiser_pla(input, out, needs_dc, needs_off, run.input_type, pla) < 0)
        msg_report(msg_fatal, 3000, "%s: Unable to find PLA on file %s\n", run.program.c_str(),
                   shown.c_str());
    pla->source_name = shown;
    // With two PLAs the second call overwrites this, so the name of the second stays.
    crelo1_options().file_name = shown;
    // On the second of two PLAs this closes the first file. stdin is left open, as both words may
    // be "-".
    if (run.last_input != nullptr && run.last_input != stdin) std::fclose(run.last_input);
    run.last_input = input;
    return pla;
}

// Minimises the ON-set, heuristically or exactly, and checks the result
// against the ON-set it came from. A failed check puts the old ON-set back,
// runs the consistency check and clears write_result; the run then ends
// with Fatal Error 3007.
void minimise_and_verify(run_state& run, bool exact) {
    minimiser_pla& pla = *run.pla1;
    // The minimisers replace pla.F, so a copy is taken first as the reference for verify.
    set_family* saved = sf_clone(pla.F);
    pla.F = exact ? exact_minimize(pla.F, pla.D, pla.R) : heuristic_minimize(pla.F, pla.D, pla.R);
    const std::int64_t t = clock_ms();
    run.verify_error = verify(pla.F, saved, pla.D);
    cover_cost cost;
    account_step(t, stat_verify, pla.F, cost);
    if (run.verify_error) {
        crelo1_options().write_result = 0;
        // Exactly one of the two covers is released in either branch, and pla.F is left pointing
        // at the other. The later trace step still reads pla.F, also after a failed check.
        sf_release(pla.F);
        pla.F = saved;
        check_pla_sets(pla);
    } else {
        sf_release(saved);
    }
}

// The covers of every output in positive phase, so that functions are
// compared and not the phases the PLAs were read in (the reader computed
// the OFF-set of a PLA with a negative output).
void to_positive_phase(minimiser_pla& pla) {
    const cube_desc& cd = cube_desc_state();
    if (pla.phase == nullptr || set_equal(pla.phase, cd.full_cube) || cd.output_var < 0) return;
    apply_phase(pla.F, pla.R, pla.phase);
    // Marking the phase as all positive makes a second call return at the test above instead of
    // applying the phase twice.
    set_assign(pla.phase, cd.full_cube);
}

void dispatch(run_state& run) {
    switch (run.row->key) {
    case key_heuristic:
        msg_report(msg_plain, 0, "Running PLA optimization...\n");
        minimise_and_verify(run, false);
        break;
    case key_pla:
        // A missing -S (-1) and "-S2" both end up as 0, the heuristic method.
        if (run.strategy < 0 || run.strategy > 1) run.strategy = 0;
        if (run.strategy == 1) {
            msg_report(msg_plain, 0, "Running exact PLA optimization...\n");
            crelo1_options().exact_mode = 1;
            minimise_and_verify(run, true);
        } else {
            msg_report(msg_plain, 0, "Running PLA optimization...\n");
            minimise_and_verify(run, false);
        }
        break;
    case key_dcs: {
        minimiser_pla& pla = *run.pla1;
        msg_report(msg_plain, 0, "Finding don't cares...\n");
        set_family* dont_cares = derive_state_dont_cares(pla);
        if (dont_cares == nullptr) {
            msg_report(msg_plain, 0, "No don't cares in PLA.\n");
            // finish_ok ends the program, so tracing and write_result in crelo1_main are skipped.
            finish_ok(run);
        }
        // The old F is freed, D moves into its place and the derived set becomes the new D, so
        // each family keeps one owner. The order matters: assigning D first would lose the old
        // one.
        sf_release(pla.F);
        pla.F = pla.D;
        pla.D = dont_cares;
        // This overrides the -o option, so that both covers set above are written. The file name
        // is not affected, since dcs output ends in ".dcs" for any type.
        run.output_type = output_f | output_d;
        break;
    }
    case key_opo:
        if (run.strategy < 0 || run.strategy > 1) run.strategy = 0;
        msg_report(msg_plain, 0, "Running group phase assignment...\n");
        phase_assignment(*run.pla1, run.strategy);
        break;
    case key_sof:
        if (run.strategy < 0 || run.strategy > 2) run.strategy = 0;
        msg_report(msg_plain, 0, "Running bypin optimization for onset...\n");
        sof_minimize(*run.pla1, run.strategy);
        break;
    case key_sofr:
        if (run.strategy < 0 || run.strategy > 2) run.strategy = 0;
        msg_report(msg_plain, 0, "Running bypin optimization for onset and offset...\n");
        sofr_minimize(*run.pla1, run.strategy);
        break;
    case key_echo:
    case key_stats: break;
    case key_split: {
        minimiser_pla& pla = *run.pla1;
        msg_report(msg_plain, 0, "Splitting equations [%d,%d] ...\n", run.maxpt, run.minpt);
        // A refused split exits before finish_ok, so the output file is not committed.
        if (!split_equations(pla, run.maxpt, run.minpt)) platform_exit(1);
        // The OFF-set is computed just when the output type asks for it and the PLA has none. It
        // is taken from F and D after the split.
        if (pla.R == nullptr && (run.output_type & output_r) != 0)
            pla.R = complement(list_of_covers2(pla.F, pla.D));
        break;
    }
    case key_check:
        check_pla_sets(*run.pla1);
        crelo1_options().write_result = 0;
        break;
    case key_equiv:
        // The phases must be evened out before the comparison, or an output and its complement
        // could be taken for one another.
        to_positive_phase(*run.pla1);
        find_equivalent_outputs(*run.pla1);
        crelo1_options().write_result = 0;
        break;
    case key_verify:
    case key_plaverify: {
        minimiser_pla& first = *run.pla1;
        minimiser_pla& second = *run.pla2;
        to_positive_phase(first);
        to_positive_phase(second);
        const std::int64_t t = clock_ms();
        int error;
        if (run.row->key == key_verify) {
            // Covers are compared only when the sizes match; a mismatch counts as a difference.
            // The don't cares used are those of the first PLA.
            error = verify_sizes_match(first, second) ? verify(second.F, first.F, first.D) : 1;
        } else {
            error = PLA_verify(first, second);
        }
        cover_cost cost;
        account_step(t, stat_verify, first.F, cost);
        if (error) {
            msg_report(msg_plain, 0, "PLA comparison failed; the PLA's are not equivalent\n");
            // A difference ends with code 1 and equality with code 0 through finish_ok, so the
            // caller can tell them apart by the exit code.
            platform_exit(1);
        }
        msg_report(msg_plain, 0, "PLA's compared equal\n");
        finish_ok(run);
    }
    }
}

void write_result(run_state& run) {
    minimiser_pla& pla = *run.pla1;
    const cube_desc& cd = cube_desc_state();
    const pla_sink out = output_sink(run);
    bool written;
    if (pla.pin_count > 0) {
        // Cubes equal in all inputs become one cube holding all their outputs.
        if (cd.output_var >= 0) {
            // merge_var releases the family it gets, so the result must go back into the same
            // pointer. R is treated likewise, and a null cover is skipped.
            if (pla.F != nullptr) pla.F = merge_var(pla.F, cd.output_var);
            if (pla.R != nullptr) pla.R = merge_var(pla.R, cd.output_var);
        }
        written = write_pla_with_records(out, run.out_name, pla, run.output_type);
    } else {
        written = write_pla(out, &run.out_name, pla, run.output_type);
    }
    // A refused BLIF leaves no output and fails the run.
    if (!written) platform_exit(1);
}

}  // namespace

// Names compare exactly, so "FD" is unknown and gives 0.
int find_output_type(std::string_view name) {
    for (const named_value& t : output_types)
        if (name == t.name) return t.value;
    return 0;
}

// The pointer leads into the constant table, so callers may keep it for the whole run. An unknown
// name gives null.
const subcommand_row* find_subcommand(std::string_view name) {
    for (const subcommand_row& row : subcommands)
        if (name == row.name) return &row;
    return nullptr;
}

int next_option(int argc, char** argv, const char* letters) {
    option_scanner& s = crelo1_options().scanner;
    s.value = nullptr;
    // pending holds the unread rest of a word with several letters: "-td" gives t on one call and
    // d on the next, before a new word is looked at.
    if (s.pending == nullptr || *s.pending == '\0') {
        s.pending = nullptr;
        // Index 0 means a fresh scanner; argv[0] is the program name and has to be skipped.
        if (s.next_index == 0) s.next_index = 1;
        if (s.next_index >= argc) return -1;
        const char* word = argv[s.next_index];
        // A lone "-" names standard input, so it ends the options without being stepped over and
        // is still there for read_input_pla.
        if (word[0] != '-' || word[1] == '\0') return -1;
        ++s.next_index;
        // "--" also ends the options, but next_index has already moved past it, so it is not taken
        // for an input name.
        if (std::strcmp(word, "--") == 0) return -1;
        s.pending = word + 1;
    }
    int letter = static_cast<unsigned char>(*s.pending++);
    // A colon in the spec is a marker and not an option, so it is ruled out before the search;
    // otherwise "-:" would be found. The letter is not the closing null, as an exhausted word was
    // replaced above.
    const char* spec = letter == ':' ? nullptr : std::strchr(letters, letter);
    if (spec == nullptr) {
        std::fprintf(stderr, "%s: unknown option %c\n", program_name(argv[0]).c_str(), letter);
        return '?';
    }
    if (spec[1] == ':') {
        // Both "-ofd" and "-o fd" give the value "fd": the rest of the word comes first, then the
        // next word.
        if (*s.pending != '\0') {
            s.value = s.pending;
        } else if (s.next_index < argc) {
            s.value = argv[s.next_index++];
        } else {
            std::fprintf(stderr, "%s: option %c needs a value\n", program_name(argv[0]).c_str(),
                         letter);
            s.pending = nullptr;
            return '?';
        }
        // The value used up the rest of the word, so the next call must start on a new one.
        s.pending = nullptr;
    }
    return letter;
}

std::string outfile_name(std::string_view name, int output_type, int key) {
    // A last word starting with '-' is an option or standard input and gives no usable name, so
    // the base is "Rfile", as in "Rfile.out".
    std::string full = name.empty() || name[0] != '-' ? std::string(name) : std::string("Rfile");
    // The base: up to the last '.' of the last path component (a '.' at the
    // very start of the name does not count).
    auto base = [&]() {
        std::size_t start = platform_name_start(full);
        std::size_t dot = full.rfind('.');
        // The dot < start test ignores a dot in a directory name: "a.b/c" has no suffix and
        // becomes "a.b/c.out", not "a.out".
        if (dot == std::string::npos || dot < start || dot == 0) return full;
        return full.substr(0, dot);
    };
    // Tested before the suffix rule below, so "x.tt2" becomes "x.dcs" here.
    if (key == key_dcs) return base() + ".dcs";
    const std::size_t n = full.size();
    // A suffix of tt or TT plus one character is changed in place: "x.tt2" gives "x.tt3", or
    // "x.bl2" for BLIF. The length test keeps n - 4 from wrapping around on short names.
    if (n >= 4 && full[n - 4] == '.' &&
        ((full[n - 3] == 't' && full[n - 2] == 't') ||
         (full[n - 3] == 'T' && full[n - 2] == 'T'))) {
        std::string out = full;
        if (output_type == output_blif) {
            out[n - 3] = 'b';
            out[n - 2] = 'l';
        } else {
            out[n - 1] = static_cast<char>(out[n - 1] + 1);
        }
        return out;
    }
    return base() + ".out";
}

void print_usage() {
    // Passing the line through "%s" keeps a percent sign in the text from being read as a format.
    for (const char* line : usage_lines) msg_report(msg_plain, 0, "%s", line);
}

void describe_pla(const minimiser_pla& pla) {
    const cube_desc& cd = cube_desc_state();
    std::printf("# PLA is %s", pla.source_name.c_str());
    // A single multiple-valued variable is reported as the outputs. Its size is last - first + 1,
    // so parts 8 to 10 make 3 outputs.
    if (cd.mv_var_count == 1) {
        const auto ov = static_cast<std::size_t>(cd.output_var);
        std::printf(" with %d inputs and %d outputs\n", cd.num_binary_vars,
                    cd.var_last[ov] - cd.var_first[ov] + 1);
    } else {
        std::printf(" with %d variables (%d binary, mv sizes", cd.num_vars, cd.num_binary_vars);
        // The multiple-valued variables are numbered after the binary ones, so the loop starts at
        // num_binary_vars.
        for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            std::printf(" %d", cd.var_last[vi] - cd.var_first[vi] + 1);
        }
        std::printf(")\n");
    }
    if (pla.F != nullptr) std::printf("# ON-set cost is  %s\n", cover_cost_string(pla.F).c_str());
    if (pla.R != nullptr) std::printf("# OFF-set cost is %s\n", cover_cost_string(pla.R).c_str());
    if (pla.D != nullptr) std::printf("# DC-set cost is  %s\n", cover_cost_string(pla.D).c_str());
    if (pla.phase != nullptr) std::printf("# phase is %s\n", cube_text1(pla.phase).c_str());
    // This text goes through printf while other lines go through msg_report; flushing here keeps
    // it from appearing after later output.
    std::fflush(stdout);
    std::fflush(stderr);
}

int crelo1_main(int argc, char** argv) {
    run_state run;
    run.program = program_name(argc > 0 ? argv[0] : nullptr);
    run.start = clock_ms();
    name_statistics_slots();
    mem_start();
    // Besides showing the help, this guarantees a last argument word for open_output to name the
    // file from.
    if (argc <= 1) end_with_usage();

    // The reset must come before the scan, which stores its results and its position in the same
    // options object.
    reset_options();
    minimiser_options& o = crelo1_options();
    scan_options(run, argc, argv);
    // Whether the run is silent is known only once the options have been scanned.
    msg_init(run.silent ? 1 : 0);

    // The output has to be open before an input is read, since read_input_pla copies the header
    // into it.
    open_output(run, argc, argv);

    if (o.summary || o.trace) {
        msg_report(msg_plain, 0, "#");
        // The program by its name alone, so the line does not depend on
        // where the program was installed.
        msg_report(msg_plain, 0, " %s", run.program.c_str());
        for (int i = 1; i < argc; ++i) msg_report(msg_plain, 0, " %s", argv[i]);
        msg_report(msg_plain, 0, "\n");
        msg_report(msg_plain, 0, "# %s\n", banner);
    }

    const int index = o.scanner.next_index;
    if (run.row->plas == 2) {
        if (index + 2 < argc) msg_report(msg_fatal, 3006, "trailing arguments on command line\n");
        run.pla1 = read_input_pla(run, index, argc, argv);
        run.pla2 = read_input_pla(run, index + 1, argc, argv);
    } else {
        if (index + 1 < argc) msg_report(msg_fatal, 3006, "trailing arguments on command line\n");
        run.pla1 = read_input_pla(run, index, argc, argv);
    }
    if (o.summary || o.trace) {
        // Described before dispatch, so the costs shown are those of the covers as read.
        describe_pla(*run.pla1);
        if (run.pla2) describe_pla(*run.pla2);
    }

    // Not each subcommand returns from here: verify, PLAverify and a dcs run without don't cares
    // end the program inside.
    dispatch(run);

    if (o.trace) print_step_statistics();
    if (o.summary || o.trace) trace_step(run.pla1->F, run.row->name, clock_ms() - run.start);
    // Off after a failed verification and for check and equiv, which clear the option in their own
    // steps.
    if (o.write_result) write_result(run);
    // Placed before finish_ok, so a result that failed its check is not committed.
    if (run.verify_error) msg_report(msg_fatal, 3007, "cover verification failed\n");

    msg_report(msg_plain, 0, "Execution time = %s.\n",
               seconds_text(clock_ms() - run.start).c_str());
    // The PLAs own set families, so they go before the cube description and the pool of families
    // are released.
    run.pla1.reset();
    run.pla2.reset();
    cube_desc_release();
    sf_release_pool();
    if (run.last_input != nullptr && run.last_input != stdin) std::fclose(run.last_input);
    // The commit is the last step, so an earlier failure leaves a file of that name as it was.
    finish_ok(run);
}
