// morv4/menuerr.cpp: showing the shell's messages, the consistency report,
// the fatal end and the memory reserve.
#include "menuerr.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

#include "kit.h"
#include "kitkeys.h"
#include "mem.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "platform.h"

namespace {

constexpr std::size_t reserve_size = 2048;

// State shared by the functions here: show_message gives the reserve up and reserve_take gets it
// back, while the ending hooks are read by message_box, rescue_unsaved_work and fatal_end.
struct message_state {
    void* reserve = nullptr;
    // Unset differs from empty: an empty status text is still a kept text, and last_status_text
    // answers null only when this is unset.
    std::optional<std::string> last_status;
    ending_hooks ending;
};

// Built on the first call, so it is ready however early another file's start-up code asks for it.
message_state& state() {
    static message_state s;
    return s;
}

// Messages but the status texts go into the shell's message log.
void copy_to_log(int kind, const std::string& text) {
    msg_state& m = msg_status();
    if (kind == 0 || !m.log_switch || m.log == nullptr) return;
    std::fputs(text.c_str(), m.log);
    if (text.empty() || text.back() != '\n') std::fputc('\n', m.log);
    // Flushed after every message, because a fatal one is followed by platform_exit.
    std::fflush(m.log);
}

// Drops one final newline, so "Hi\nthere\n" gives two lines and an empty text gives one empty
// line. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Where the unsaved work went (printed without taking memory, which may
// be what ran out).
constexpr const char* rescued_format = "The design text that was not saved is in \"%s\".\n";

// Set once the rescue has been named, by say_rescued or by fatal_end, so that a later
// rescue_unsaved_work does not print the notice twice.
bool rescue_said = false;

void say_rescued(const char* name) {
    if (name == nullptr || rescue_said) return;
    rescue_said = true;
    std::fputs("morv4: ", stderr);
    std::fprintf(stderr, rescued_format, name);
}

constexpr const char* leave_unsaved =
    "The design text or its options have changes that are not saved.\nLeave the shell anyway?";

}  // namespace

void show_message(int kind, int number, ...) {
    std::va_list args;
    va_start(args, number);
    const char* format = nullptr;
    if (number == 0) {
        format = va_arg(args, const char*);
    } else {
        format = error_message(number);
        if (format == nullptr) format = "( See manual )";
    }
    // Formatting and logging come before the display, since a fatal kind never returns from
    // fatal_end and would otherwise miss the log.
    std::string text = msg_vformat(kind, number, format != nullptr ? format : "", args);
    va_end(args);
    copy_to_log(kind, text);

    message_state& s = state();
    mem_release(s.reserve);
    s.reserve = nullptr;
    if (kind == msg_text) {
        message_box(text);
    } else if (kind == msg_plain) {
        set_status(text);
    } else if (msg_status().fatal) {
        fatal_end(text);
    } else {
        message_box(text);
    }
    // The reserve given up above is taken again for the next message; failing to get it back ends
    // the shell.
    if (!reserve_take()) consistency_report("menuerr", 186);
}

void set_status(std::string_view text) {
    message_state& s = state();
    // The copy is what status_line_empty later compares with the line's actual text to notice that
    // something else has overwritten it.
    s.last_status = std::string(text);
    if (!kit_status_on()) kit_status_switch_on();
    kit_status_clear();
    kit_status_write(text);
    kit_refresh();
}

// The pointer leads into the shared state: the next set_status changes the text behind it, and
// release_last_status leaves it dangling.
const std::string* last_status_text() {
    const auto& last = state().last_status;
    return last ? &*last : nullptr;
}

void release_last_status() { state().last_status.reset(); }

bool status_line_empty() {
    const auto& last = state().last_status;
    return !last || last->empty() || *last != kit_status_text();
}

std::vector<std::string> box_lines(std::string_view text, std::size_t width) {
    // At least 4 columns, so that the cut below keeps one character beside the "..." and width - 3
    // cannot wrap round below zero.
    width = std::max<std::size_t>(width, 4);
    std::vector<std::string> out;
    for (std::string_view line : split_lines(text)) {
        if (line.size() <= width) {
            out.emplace_back(line);
            continue;
        }
        // Words are packed greedily: at width 9, "one two" takes 7 columns and "three" would make
        // it 13, so "three" starts a new line. Leading and repeated blanks are lost here, whereas
        // a line that fits keeps its own.
        std::string current;
        std::size_t pos = 0;
        while (pos < line.size()) {
            std::size_t start = line.find_first_not_of(' ', pos);
            if (start == std::string_view::npos) break;
            std::size_t end = line.find(' ', start);
            if (end == std::string_view::npos) end = line.size();
            std::string word(line.substr(start, end - start));
            pos = end;
            // A word no line can hold (a long file name) loses its middle.
            if (word.size() > width) {
                // At width 12 an 18-character word keeps 9 characters, 5 from the start and 4 from
                // the end, which with the dots fill the 12 columns exactly.
                std::size_t keep = width - 3, head = (keep + 1) / 2;
                word = word.substr(0, head) + "..." + word.substr(word.size() - (keep - head));
            }
            if (current.empty()) {
                current = std::move(word);
            } else if (current.size() + 1 + word.size() <= width) {
                current += ' ' + word;
            } else {
                out.push_back(std::move(current));
                current = std::move(word);
            }
        }
        // Pushes the last words; an overlong line of nothing but blanks ends up here as one empty
        // line.
        out.push_back(std::move(current));
    }
    return out;
}

void message_box(std::string_view text) {
    // The box stays inside the screen: its lines wrap at the width there
    // is room for, and lines beyond its height are left out.
    std::vector<std::string> lines = box_lines(text, static_cast<std::size_t>(kit_cols() - 4));
    std::size_t most_lines = static_cast<std::size_t>(std::max(1, kit_rows() - 4));
    if (lines.size() > most_lines) lines.resize(most_lines);
    int widest = 0;
    for (auto l : lines) widest = std::max(widest, static_cast<int>(l.size()));
    std::string_view bottom = generic_message(gm_press_any_key);
    // Two border rows and a blank row above and below the text, which is why the lines are put
    // from inner row 1 on.
    int height = static_cast<int>(lines.size()) + 4;
    int width = std::max(widest + 4, static_cast<int>(bottom.size()) + 4);
    kit_window_ptr box =
        kit_window_open((kit_rows() - height) / 2, (kit_cols() - width) / 2, height, width,
                        kit_border::single, kit_colour::box, kit_colour::box_border);
    kit_window_footer(*box, bottom);
    // The footer can ask for more columns than the screen has; centring then goes by the width
    // that is really there.
    width = std::min(width, kit_cols());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Takes off the border and the blank column that col + 1 puts back: a 2-character line in
        // a box of 29 gives 13 - 2 = 11 and starts at inner column 12.
        int col = (width - static_cast<int>(lines[i].size())) / 2 - 2;
        if (col < 0 || col > width) col = 0;
        kit_window_put(*box, static_cast<int>(i) + 1, col + 1, lines[i]);
    }
    kit_window_show(*box);
    kit_cursor_hide();
    kit_refresh();
    const ending_hooks& end = state().ending;
    // Ctrl-C ends the shell; with work not saved, once the user says so.
    while (kit_read_key() == key_ctrl_c) {
        // The question starts on No, so Enter and Esc both keep the shell running. Without an
        // unsaved hook nothing is asked.
        if (end.unsaved != nullptr && end.unsaved() && !yes_no_box(leave_unsaved)) {
            kit_refresh();  // the message box again
            continue;
        }
        const char* rescued = end.rescue != nullptr ? end.rescue() : nullptr;
        kit_cursor_at(kit_rows() - 1, kit_cols() - 1);
        kit_refresh();
        // The terminal is given back before say_rescued writes, so that the notice is not lost
        // with the kit's screen.
        kit_restore_screen();
        say_rescued(rescued);
        platform_exit(1);
    }
    // The window must be gone before the refresh, which then shows what lay under the box.
    box.reset();
    kit_refresh();
}

int question_box(std::string_view text, const std::vector<std::string>& buttons, int current) {
    std::vector<std::string> lines = box_lines(text, static_cast<std::size_t>(kit_cols() - 4));
    std::size_t most_lines = static_cast<std::size_t>(std::max(1, kit_rows() - 6));
    if (lines.size() > most_lines) lines.resize(most_lines);
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, static_cast<int>(l.size()));
    int row_width = 0;
    for (const auto& b : buttons) row_width += static_cast<int>(b.size()) + 2;
    // Two borders, a blank row and the button row: the text starts at inner row 0 and the buttons
    // stand at height - 3, the last inner row.
    int height = static_cast<int>(lines.size()) + 4;
    int width = std::min(kit_cols(), std::max(widest, row_width) + 4);
    kit_window_ptr box =
        kit_window_open((kit_rows() - height) / 2, (kit_cols() - width) / 2, height, width,
                        kit_border::single, kit_colour::box, kit_colour::box_border);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int col = std::max(0, (width - 2 - static_cast<int>(lines[i].size())) / 2);
        kit_window_put(*box, static_cast<int>(i), col, lines[i]);
    }
    int n = static_cast<int>(buttons.size());
    // A starting index outside the list is pulled to its nearest end; an empty list gives 0.
    current = std::clamp(current, 0, std::max(0, n - 1));
    // The shortcut of a button is its first letter or digit in lower case, so "< Yes >" answers to
    // y and Y; 0 means it has none.
    auto hot = [](const std::string& b) {
        for (char c : b) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                return std::tolower(static_cast<unsigned char>(c));
        }
        return 0;
    };
    kit_window_show(*box);
    kit_cursor_hide();
    for (;;) {
        // All the buttons are drawn again on each turn, which moves the highlight after an arrow
        // key.
        int col = std::max(0, (width - 2 - row_width) / 2) + 1;
        for (int i = 0; i < n; ++i) {
            const std::string& b = buttons[static_cast<std::size_t>(i)];
            kit_window_put(*box, height - 3, col, b,
                           i == current ? kit_colour::menu_current : kit_colour::box);
            col += static_cast<int>(b.size()) + 2;
        }
        kit_refresh();
        int key = kit_read_key();
        // The test for an empty list has to stay ahead of the % n below, which would divide by
        // zero.
        if (key == key_esc || key == key_ctrl_c || n == 0) return -1;
        if (key == key_enter) return current;
        // Adding n before the subtraction wraps from the first button to the last: with two
        // buttons, (0 + 2 - 1) % 2 is 1.
        if (key == key_left || key == key_shift_tab) current = (current + n - 1) % n;
        if (key == key_right || key == key_tab) current = (current + 1) % n;
        // Key codes outside 1 to 255 are no characters, and std::tolower is not defined for them.
        // If two buttons share a letter, the leftmost is taken.
        if (key > 0 && key < 256) {
            int letter = std::tolower(key);
            for (int i = 0; i < n; ++i) {
                if (letter != 0 && hot(buttons[static_cast<std::size_t>(i)]) == letter) return i;
            }
        }
    }
}

// Only index 0 is Yes, so Esc and Ctrl-C, which give -1, count as No.
bool yes_no_box(std::string_view text, bool yes_first) {
    return question_box(text, {generic_message(gm_yes), generic_message(gm_no)},
                        yes_first ? 0 : 1) == 0;
}

void set_ending_hooks(ending_hooks hooks) { state().ending = hooks; }

// The hook is called even if a rescue was named before; only the notice is held back then.
void rescue_unsaved_work() {
    const ending_hooks& end = state().ending;
    say_rescued(end.rescue != nullptr ? end.rescue() : nullptr);
}

void consistency_report(const char* module, int line) {
    char text[160];
    std::snprintf(text, sizeof text, "Internal error: line %d in file %s\n", line, module);
    // Logged here because fatal_end writes nothing to the message log.
    copy_to_log(msg_internal, text);
    fatal_end(text);
}

// Never waits for a key. The rescue runs before anything is shown, so that its notice is part of
// the one text that goes to the screen and to the standard streams.
void fatal_end(std::string_view text) {
    std::string shown(text);
    shown += '\n';
    const ending_hooks& end = state().ending;
    if (const char* rescued = end.rescue != nullptr ? end.rescue() : nullptr) {
        char line[4200];
        std::snprintf(line, sizeof line, rescued_format, rescued);
        shown += line;
        // The notice is already in the text, so say_rescued must not add it again.
        rescue_said = true;
    }
    if (kit_screen_taken()) {
        kit_screen_write(0, 0, shown);
        kit_cursor_at(kit_rows() - 1, 0);
        kit_refresh();
        kit_restore_screen();
        // The screen was the kit's: the text must outlive it.
        std::fputs(shown.c_str(), stderr);
    } else {
        std::fputs(shown.c_str(), stdout);
    }
    platform_exit(1);
}

void shell_trace(char letter, const char* format, ...) {
    // Tested first, so that a trace that is switched off formats nothing.
    if (!shell_debug(letter)) return;
    std::va_list args;
    va_start(args, format);
    msg_vreport(msg_text, 0, format, args);
    va_end(args);
}

bool reserve_take() {
    message_state& s = state();
    // A reserve already held is kept, so calling this again is harmless and takes no second block.
    if (s.reserve == nullptr) s.reserve = mem_alloc(reserve_size);
    return s.reserve != nullptr;
}
