// morv4/morv4.cpp: the shell's start-up, command line, main loop and
// shut-down.
#include "morv4.h"

#include <cstring>

#include "dmcparse.h"
#include "editwin.h"
#include "globals.h"
#include "help.h"
#include "invoke.h"
#include "keys.h"
#include "keyque.h"
#include "kit.h"
#include "kitglue.h"
#include "mem.h"
#include "menuerr.h"
#include "menufile.h"
#include "menuread.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "platform.h"
#include "strutil.h"

namespace {

constexpr const char* product_version = "MORV 4.30";

// An option starts with '-' or, as on DOS, '/'; an argument that holds a
// second '/' is a path (/home/x/cnt.mrv), not an option.
bool is_option(const std::string& a) {
    if (a.empty()) return false;
    if (a[0] == '-') return true;
    return a[0] == '/' && a.find('/', 1) == std::string::npos;
}

bool starts_nocase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && strncmp_nocase(text, word, word.size()) == 0;
}

// The shell's colours: one setting per colour-table entry, then the
// variants. Foreground and background are PC colours.
void set_palette(const shell_state& s) {
    struct setting {
        kit_colour entry;
        int mono, foreground, background;
    };
    constexpr setting base[kit_colour_count] = {
        {kit_colour::background, kit_mono_normal, 7, 0},
        {kit_colour::window, kit_mono_normal, 7, 1},
        {kit_colour::border, kit_mono_bright, 15, 1},
        {kit_colour::title, kit_mono_bright, 14, 1},
        {kit_colour::status, kit_mono_reverse, 0, 3},
        {kit_colour::message_line, kit_mono_reverse, 0, 3},
        {kit_colour::box, kit_mono_normal, 15, 4},
        {kit_colour::box_border, kit_mono_bright, 14, 4},
        {kit_colour::menu, kit_mono_reverse, 0, 7},
        {kit_colour::menu_current, kit_mono_normal, 15, 0},
        {kit_colour::menu_hot, kit_mono_reverse | kit_mono_bright, 4, 7},
        {kit_colour::menu_unavailable, kit_mono_reverse, 8, 7},
        {kit_colour::menu_border, kit_mono_reverse, 0, 7},
        {kit_colour::field, kit_mono_reverse, 0, 3},
        {kit_colour::field_current, kit_mono_bright, 15, 0},
        {kit_colour::label, kit_mono_normal, 7, 1},
        {kit_colour::header, kit_mono_reverse, 15, 3},
        {kit_colour::editor, kit_mono_normal, 7, 1},
        {kit_colour::help, kit_mono_normal, 0, 3},
        {kit_colour::list_current, kit_mono_bright, 15, 0},
    };
    for (const auto& c : base) kit_set_colour(c.entry, c.mono, c.foreground, c.background);
    if (shell_debug('M')) {
        kit_set_colour(kit_colour::window, kit_mono_normal, 0, 7);
        kit_set_colour(kit_colour::editor, kit_mono_normal, 0, 7);
    }
    // A terminal without colours shows the monochrome attributes.
    if (s.monochrome || !kit_terminal_colours()) {
        kit_set_colour(kit_colour::menu_hot, kit_mono_underline | kit_mono_reverse, 0, 7);
        kit_set_colour(kit_colour::menu_unavailable, kit_mono_normal, 7, 0);
        kit_set_colour(kit_colour::field_current, kit_mono_underline, 15, 0);
        kit_set_monochrome(true);
    }
}

bool same_file(const std::string& a, const std::string& b) {
    return platform_native_path(a) == platform_native_path(b) || platform_same_file(a, b);
}

// -err: the shell's message log, opened afresh. A log that names the design
// source (or the key playback file) would truncate it: it is refused and
// logging stays off.
void open_message_log(shell_state& s, const command_line& cl) {
    if (!cl.error_log) return;
    const std::string& log = *cl.error_log;
    const file_name_parts& design = design_source();
    std::vector<std::string> inputs{design.path};
    if (design.extension.empty()) inputs.push_back(design.path + ".mrv");
    if (cl.key_input) inputs.push_back(*cl.key_input);
    for (const auto& input : inputs) {
        if (same_file(log, input)) {
            std::fprintf(stderr, "morv4: the message log \"%s\" is an input file; no log is kept\n",
                         log.c_str());
            return;
        }
    }
    s.message_log = std::fopen(platform_native_path(log).c_str(), "w");
    msg_set_log(s.message_log);
}

[[noreturn]] void print_and_exit(const std::string& text) {
    kit_restore_screen();
    std::fputs(text.c_str(), stdout);
    platform_exit(1);
}

void rescue_on_failure(int code, bool) {
    if (code != 0) rescue_unsaved_work();
}

void menu_pass() {
    shell_state& s = shell();
    do {
        s.again = false;
        run_top_menu(s.top_menu);
    } while (s.again);
}

}  // namespace

shell_state& shell() {
    static shell_state s;
    return s;
}

bool shell_debug(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'P') return false;
    return (shell().debug_letters >> (letter - 'A')) & 1u;
}

command_line parse_command_line(const std::vector<std::string>& args) {
    command_line cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!is_option(a)) {
            cl.design = a;
            continue;
        }
        std::string_view text = std::string_view(a).substr(1);  // from the option letter
        char letter = text.empty() ? '\0' : text[0];
        std::string_view rest = text.substr(text.empty() ? 0 : 1);
        // The value of -j, -lang, -ki and -ko; none when it is the last.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto keep = [](std::optional<std::string>& field, std::optional<std::string> v) {
            if (v) field = std::move(v);
        };
        // Usage, the version and an unknown flag end the reading.
        auto stop = [&](command_line::outcome why) {
            cl.result = why;
            return cl;
        };
        switch (letter) {
        case '4':  // -43 and -50 need an EGA or a VGA: a terminal is neither
        case '5': break;
        case 'b':
            if (rest == "w") cl.monochrome = true;
            break;
        case 'e':
            if (starts_nocase(rest, "rr") && i + 1 < args.size() && !args[i + 1].starts_with('-')) {
                cl.error_log = args[++i];
            }
            break;
        case 'h':
            if (starts_nocase(text, "hel")) return stop(command_line::outcome::usage);
            break;
        case 'j':
            if (!rest.empty()) return stop(command_line::outcome::usage);
            keep(cl.journal, value());
            break;
        case 'l':
            if (starts_nocase(rest, "ang")) keep(cl.language, value());
            break;
        case 'k':
            if (rest == "i") keep(cl.key_input, value());
            else if (rest == "o") keep(cl.key_output, value());
            break;
        case 'u':
            if (starts_nocase(text, "usa")) return stop(command_line::outcome::usage);
            break;
        case 'v':
            if (starts_nocase(text, "ver")) return stop(command_line::outcome::version);
            break;
        case '-':
            if (!rest.empty()) {
                char l = rest[0];
                if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
                // The bit is set in 16 bits: letters past P set nothing.
                if (l >= 'A' && l <= 'P') cl.debug_letters |= 1u << (l - 'A');
            }
            break;
        default: cl.unknown = a; return stop(command_line::outcome::unknown_flag);
        }
    }
    return cl;
}

std::string usage_text() {
    return "\nMORV4  MORV Design Environment\n"
           "Usage: morv4 [input_file[.mrv]] [options]\n"
           "Options\n"
           "  input_file    Name of MORV design file\n"
           "  -43           Use 43 line text mode for a EGA monitor\n"
           "  -50           Use 50 line text mode for a VGA monitor\n"
           "  -bw           Use black and white mode on EGA/VGA\n"
           "  -ver          Print MORV4 Version and exit\n";
}

std::string version_text() {
    return std::string("MORV Design Environment - ") + product_version + "\n";
}

void morv4_main(int argc, char** argv) {
    shell_state& s = shell();
    // 1-3: memory, the reserve, and the help texts as the first to go when
    // memory runs out.
    mem_start();
    if (!reserve_take()) consistency_report("main", __LINE__);
    mem_set_failure_mode(mem_fail_ask_handler, help_out_of_memory);
    // 4: the kit (the program runner needs no start on this platform).
    kit_start();
    kit_glue_start();
    mem_set_end_hook(kit_restore_screen);
    // 5-6: the design names and the command line.
    design_set(1, default_design_name);
    command_line cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.result) {
    case command_line::outcome::usage: print_and_exit(usage_text());
    case command_line::outcome::version: print_and_exit(version_text());
    case command_line::outcome::unknown_flag:
        print_and_exit("unknown flag " + cl.unknown + usage_text());
    case command_line::outcome::run: break;
    }
    if (cl.design) design_set(0, cl.design->c_str());
    s.monochrome = cl.monochrome;
    s.debug_letters = cl.debug_letters;
    s.language_base = cl.language;
    s.key_input = cl.key_input;
    s.key_output = cl.key_output;
    open_message_log(s, cl);
    // The message module's console is the kit's screen: with a log its
    // messages go into the log alone, without one nowhere.
    msg_init(s.message_log != nullptr ? 3 : 1);
    // 7-8: the screen and its colours.
    if (std::string why = kit_take_screen(); !why.empty()) {
        std::fprintf(stderr, "morv4: %s\n", why.c_str());
        platform_exit(1);
    }
    set_palette(s);
    kit_clear_screen();
    // The journal once the shell surely runs: a start refused leaves none.
    bool journal_refused = cl.journal && !journal_open(*cl.journal);
    // 9: definition texts, status and message lines, help window, key
    // tables, menus, globals, options, editor, key journal, welcome box.
    load_menu_definitions();
    kit_status_open(kit_rows() - 1, 0, kit_cols() - 17);
    kit_message_line_open(kit_rows() - 1, 0, kit_cols());
    help_open_window();
    build_key_tables();
    build_menus(*menu_file());
    init_shell_globals();
    read_environment_options();
    design_flags_apply();
    editor_create();
    // From here on an end that is not an Exit command first rescues the
    // text that is not saved.
    set_ending_hooks({editor_unsaved_work, editor_rescue});
    platform_set_exit_hook(rescue_on_failure);
    open_key_queue();
    close_welcome();
    // 10: the first screen.
    draw_header_and_menu_bar();
    if (journal_refused) {
        show_message(msg_text, 0, "Couldn't open the journal \"%s\": no journal is kept.",
                     cl.journal->c_str());
    }
    if (status_line_empty()) set_status(generic_message(gm_press_f1));
    for (;;) {
        editor_refresh();
        editor_run();
        menu_pass();
    }
}

void shut_down(int exit_code) {
    shell_state& s = shell();
    close_key_queue();
    journal_close();
    write_environment_options();
    free_menus();
    editor_close();
    kit_clear_screen();
    kit_cursor_at(0, 0);
    kit_clear_key_tables();
    free_message_tables();
    design_release();
    remove_temp_files();
    // A terminal keeps its line count and has no text modes to put back.
    msg_close();
    s.message_log = nullptr;
    help_close_window();
    kit_restore_screen();
    platform_exit(exit_code);
}

// The line mode never changes on a terminal (no EGA, no VGA), so the pair
// has nothing to switch.
void line_mode_to_25() {}
void line_mode_back() {}
