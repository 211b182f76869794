// morv4/invoke.cpp: running programs: the run modes, the run window, the
// response file and the journal.
#include "invoke.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "globals.h"
#include "kit.h"
#include "kitglue.h"
#include "menuerr.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "pathfile.h"
#include "platform.h"
#include "runner.h"
#include "runwin.h"

namespace {

// Journal copies of the response file are numbered up to this.
constexpr int journal_copy_limit = 1000;

// The state kept between runs. The two made_ flags limit the clean-up to files this session has
// made or let a program make; journal_counter is where the search for a free copy number starts.
struct invoke_state {
    std::FILE* journal = nullptr;
    std::string journal_base;
    int journal_counter = 0;
    bool made_error_log = false;
    bool made_response_file = false;
    bool cleanup_registered = false;
};

invoke_state& state() {
    static invoke_state s;
    return s;
}

void remove_at_exit() { remove_temp_files(); }

// The temporary files go on every way out, so their making registers it.
void note_made(bool& made) {
    // Reaching the state before registering matters: a static built before the atexit call is
    // destroyed after the handler has run, so remove_temp_files still finds it alive.
    invoke_state& s = state();
    made = true;
    if (!s.cleanup_registered) {
        s.cleanup_registered = true;
        std::atexit(remove_at_exit);
    }
}

// An empty word needs quotes or it would vanish from the joined command. A comma calls for them
// just as a blank or an apostrophe does.
bool needs_quotes(const std::string& word) {
    if (word.empty()) return true;
    return word.find_first_of(" \t\n\r\f\v,'") != std::string::npos;
}

std::string upper(std::string text) {
    // The cast keeps toupper defined for characters above 127, which may be negative as plain
    // char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The program of a vector: its name as given when it holds a directory,
// else the executable of that name along PATH; empty when there is none.
std::string program_path(const std::string& name) { return find_program(name).value_or(""); }

// The one-line box of a run's end on the run window's bottom row.
void result_box(kit_window& frame, const std::string& text) {
    int width = std::min(static_cast<int>(text.size()) + 2, kit_cols());
    // The window's position and size are those of its inner area, so the frame starts one column
    // earlier and is two wider. With 70 inner columns the frame has 72, and a text of 20 gives a
    // box of 22 set 25 columns in. The row just below the inner area is the bottom border.
    int frame_col = kit_window_screen_col(frame) - 1;
    int frame_width = kit_window_cols(frame) + 2;
    int row = kit_window_screen_row(frame) + kit_window_rows(frame);
    kit_window_ptr box = kit_window_open(row, frame_col + (frame_width - width) / 2, 1, width,
                                         kit_border::none, kit_colour::box);
    kit_window_put(*box, 0, 1, text);
    kit_window_show(*box);
    kit_cursor_hide();
    kit_refresh();
    (void)kit_read_key();
}

void draw_screen(kit_window& w, const run_screen& screen) {
    for (int r = 0; r < screen.rows(); ++r) kit_window_put(w, r, 0, screen.row(r));
    // The child's cursor counts from the window's inner corner, so the window's place on the
    // screen is added.
    kit_cursor_at(kit_window_screen_row(w) + screen.cursor_row(),
                  kit_window_screen_col(w) + screen.cursor_col());
    kit_refresh();
}

runner_result run_in_window(const strlist& argv) {
    // The window and the inner area that is the child's terminal.
    kit_window_ptr w = kit_window_open(4, 3, kit_rows() - 8, kit_cols() - 6, kit_border::single,
                                       kit_colour::window, kit_colour::border);
    kit_window_title(*w, " " + command_text(argv) + " ");
    kit_window_show(*w);
    kit_refresh();
    // A copy, because the next steps rewrite it: the error log option is added, the words may
    // shrink to the program and "@" with the response file, and the journal may then put its own
    // copy's name there. The title and the final message keep using the caller's argv.
    strlist words = argv;
    words.emplace_back("-err");
    words.emplace_back(error_log_name);
    // The response file has to exist before journal_add, which copies it.
    bool wrote = write_response_file(words);
    journal_add(words, wrote);

    // Stays "not started" when no program is found; the boxes are then skipped and run_program
    // reports it.
    runner_result r;
    std::string path = program_path(words[0]);
    if (!path.empty()) {
        // Noted before the run, so a log left by a program that fails midway is removed too.
        note_made(state().made_error_log);
        run_screen screen(kit_window_rows(*w), kit_window_cols(*w));
        runner_pty_io io;
        io.rows = screen.rows();
        io.cols = kit_window_cols(*w);
        io.input_fd = kit_input_fd();
        // Called with each piece of the child's output: the bytes update the screen model, and the
        // window is then redrawn from it.
        io.output = [&](std::string_view bytes) {
            screen.feed(bytes);
            if (screen.take_bell()) kit_beep();
            draw_screen(*w, screen);
        };
        io.caught_signal = kit_caught_signal;
        draw_screen(*w, screen);
        // What is typed goes to the child: no mouse reports among it.
        kit_input_to_child(true);
        r = runner_on_pty(path, words, io);
        kit_input_to_child(false);
        kit_check_signal();
    }
    if (r.ended != runner_result::how::not_started) {
        // The option matters only after a success. A failed run waits for a key in any case, and a
        // success without the pause just leaves a message.
        bool paused = item_checked(option("DPaus").item) != 0;
        if (!r.succeeded()) {
            result_box(*w, std::string(generic_message(gm_error_occurred)) +
                               generic_message(gm_press_any_key));
        } else if (paused) {
            result_box(*w,
                       std::string(generic_message(gm_paused)) + generic_message(gm_press_any_key));
        } else {
            show_message(msg_plain, 0, generic_message(gm_completed), argv[0].c_str());
        }
    }
    // Closed here and not at the end of the function, so that the refresh below already shows the
    // screen without it.
    w.reset();
    kit_cursor_hide();
    kit_refresh();
    return r;
}

// Taken by value because an empty vector is filled in with the user's shell. Line mode and screen
// are given up in one order and taken back in the reverse, also when no program was found.
runner_result run_taking_terminal(strlist argv) {
    line_mode_to_25();
    kit_suspend_screen();
    if (argv.empty()) {
        // A command shell: the user's own.
        std::string shell_program = platform_getenv("SHELL").value_or("");
        argv.push_back(shell_program.empty() ? "/bin/sh" : shell_program);
        std::fputs(generic_message(gm_type_exit), stdout);
        // Flushed so that the hint appears before anything the shell prints.
        std::fflush(stdout);
    }
    runner_result r;
    std::string path = program_path(argv[0]);
    if (!path.empty()) r = runner_full_screen(path, argv);
    kit_resume_screen();
    line_mode_back();
    kit_check_signal();
    return r;
}

}  // namespace

// An apostrophe cannot stand inside single quotes, so the quotes are closed, an escaped one is
// added and they are opened again: it's becomes 'it'\''s'.
std::string command_word(const std::string& word) {
    if (!needs_quotes(word)) return word;
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string command_text(const strlist& argv) {
    std::string out;
    for (const auto& word : argv) {
        if (!out.empty()) out += ' ';
        out += command_word(word);
    }
    return out;
}

std::vector<std::string> response_lines(const strlist& words) {
    std::vector<std::string> lines;
    std::string line;
    for (const auto& word : words) {
        std::string w = command_word(word);
        // A line may reach response_threshold characters exactly: with five characters left, a
        // blank and a word of four still fit, while a word of five starts a new line. A word
        // longer than the limit gets a line to itself and is not split.
        if (!line.empty() && line.size() + 1 + w.size() < response_threshold + 1) {
            line += ' ';
            line += w;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line = w;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The length is measured on the whole quoted command, program included. On false argv is
// untouched, so the caller can still run the full command line; it is replaced only after the file
// has been committed.
bool write_response_file(strlist& argv) {
    if (argv.size() < 2 || command_text(argv).size() < response_threshold) return false;
    // The tools read a quote in a response file as the start of a quoted
    // word: a word holding one goes on the command line as it is.
    strlist rest(argv.begin() + 1, argv.end());
    for (const auto& word : rest) {
        if (word.find('\'') != std::string::npos) return false;
    }
    output_file out;
    if (!out.open(response_file_name)) return false;
    for (const auto& line : response_lines(rest)) {
        std::fputs(line.c_str(), out.stream());
        std::fputc('\n', out.stream());
    }
    if (!out.commit()) return false;
    note_made(state().made_response_file);
    argv = {argv[0], std::string("@") + response_file_name};
    return true;
}

bool journal_open(const std::string& name) {
    invoke_state& s = state();
    // The previous journal is closed before the new name is checked, so after a false return no
    // journal is open.
    journal_close();
    auto parts = fname_parts(name);
    if (!parts || parts->base.empty()) return false;
    std::string path = parts->dir + parts->base + ".bat";
    // Not inherited by the programs the shell starts.
    s.journal = std::fopen(platform_native_path(path).c_str(), "ae");
    if (s.journal == nullptr) return false;
    // Kept without the directory, so the copies of response files go to the current directory even
    // when the journal lies elsewhere.
    s.journal_base = parts->base;
    s.journal_counter = 0;
    std::fputs(": Start of MORV4 Session\n\n", s.journal);
    std::fflush(s.journal);
    return true;
}

// A later run overwrites the response file, so the journal line names a numbered copy that keeps
// its contents. The change is made in the caller's argv, which means the program about to run
// reads the copy as well.
void journal_add(strlist& argv, bool wrote_response) {
    invoke_state& s = state();
    if (s.journal == nullptr) return;
    if (wrote_response && argv.size() == 2) {
        // Numbers already taken are skipped: if 0 and 1 exist, the copy gets 2 and the next search
        // starts at 3. Once 1000 is reached the counter stays there, and the line is written with
        // the shared response file's name.
        int n = s.journal_counter;
        while (n < journal_copy_limit && file_exists(s.journal_base + "." + std::to_string(n))) ++n;
        s.journal_counter = n;
        if (n >= journal_copy_limit) {
            show_message(msg_text, 0, "More that 999 Journal Response Files with %s basename\n",
                         s.journal_base.c_str());
        } else {
            std::string copy = s.journal_base + "." + std::to_string(n);
            if (file_copy_text(response_file_name, copy)) {
                argv[1] = "@" + copy;
                s.journal_counter = n + 1;
            } else {
                show_message(msg_text, 0, "%s",
                             "Couldn't copy response file to journal response file\n");
            }
        }
    }
    std::fprintf(s.journal, "%s\n", command_text(argv).c_str());
    // Flushed at once, so the line is in the file before the program starts.
    std::fflush(s.journal);
}

bool journal_on() { return state().journal != nullptr; }

void journal_close() {
    invoke_state& s = state();
    if (s.journal != nullptr) std::fclose(s.journal);
    s.journal = nullptr;
}

// Returns 0 for success and 1 for everything else, including a program that never started. An
// empty argv means a command shell, and only in full-screen mode. Quiet mode uses neither response
// file nor journal and shows no message on failure.
int run_program(int mode, const strlist& argv) {
    if (mode != run_full_screen && mode != run_window && mode != run_quiet)
        consistency_report("invoke", 304);
    runner_result r;
    if (mode == run_full_screen) {
        r = run_taking_terminal(argv);
    } else if (!argv.empty()) {
        if (mode == run_window) {
            r = run_in_window(argv);
        } else if (std::string path = program_path(argv[0]); !path.empty()) {
            r = runner_quiet(path, argv);
            kit_check_signal();
        }
        // Recorded even when the program was not found; a full-screen run leaves the earlier name
        // in place.
        last_program_name() = upper(argv[0]);
    }
    if (r.ended == runner_result::how::not_started && mode != run_quiet)
        show_message(msg_text, 0, generic_message(gm_cannot_execute));
    return r.succeeded() ? 0 : 1;
}

void remove_temp_files() {
    invoke_state& s = state();
    if (s.made_error_log && file_exists(error_log_name)) std::remove(error_log_name);
    if (s.made_response_file && file_exists(response_file_name)) std::remove(response_file_name);
    // With the flags cleared, a second call, such as the one at exit, removes nothing until a file
    // is made again.
    s.made_error_log = s.made_response_file = false;
}
