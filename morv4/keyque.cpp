// morv4/keyque.cpp: the key queue, key playback and recording, the mouse.
#include "keyque.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <vector>

#include "dmcparse.h"
#include "kitkeys.h"
#include "menuerr.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "platform.h"

namespace {

// Codes are kept in 16 bits, the range key_number accepts from a key file. The number is 0 except
// in a marker entry.
struct key_entry {
    std::int16_t code = 0;
    std::int16_t number = 0;
};

// A first click waits this long (hundredths) for a second one.
constexpr std::int64_t double_click_window = 30;

// What is remembered between polls. A press is recognised by comparing with `pressed`, and a
// double click by comparing with `code` and `time`, so mouse_start resets them together.
struct mouse_tracker {
    bool present = false;
    int pressed = 0;  ///< 1 left, 2 right, 4 middle
    int code = 0;     ///< the last mouse code, 0 once taken
    std::int64_t time = 0;
    // Motion not yet turned into arrow keys, with its sign.
    int rest_x = 0, rest_y = 0;
    int divisor_x = 4, divisor_y = 4;
};

// The one state behind the functions here. `outer` holds keys only while `nested` is set,
// `pending` is 0 when no key is held for the kit, and a null `recording` means that keys are not
// recorded.
struct queue_state {
    std::deque<key_entry> keys;
    std::deque<key_entry> outer;
    bool nested = false;
    int pending = 0;
    std::FILE* recording = nullptr;
    mouse_tracker mouse;
    mouse_io io;
};

queue_state& state() {
    static queue_state s;
    return s;
}

mouse_io kit_mouse() {
    // Milliseconds divided by 10 give the hundredths that double_click_window is measured in.
    return {kit_mouse_poll, [] { return platform_clock_ms() / 10; }, kit_mouse_start,
            kit_mouse_stop};
}

const mouse_io& io() {
    queue_state& s = state();
    // An empty poll function stands for "use the kit's mouse", which is how mouse_set_io with an
    // empty mouse_io brings it back.
    if (!s.io.poll) s.io = kit_mouse();
    return s.io;
}

bool single_click(int code) {
    return code == key_mouse_left || code == key_mouse_middle || code == key_mouse_right;
}

// The mouse code a button going down makes, after `last` made `age`
// hundredths before (last 0: none).
int button_code(int held, int last, std::int64_t age) {
    bool left = (held & 1) != 0, right = (held & 2) != 0, middle = (held & 4) != 0;
    // `last` is 0 once take_mouse_code has handed the click over, so a later press starts afresh
    // however soon it comes.
    if (last != 0 && age < double_click_window) {
        if ((middle || (left && right)) && last == key_mouse_middle) return key_mouse_both_double;
        if (left && !right && !middle) {
            if (last == key_mouse_left) return key_mouse_left_double;
            // Left and right pressed shortly after one another count as both together: right at
            // 100 and left alone at 110 is an age of 10, below 30, and gives the middle code.
            if (last == key_mouse_right) return key_mouse_middle;
        }
        if (right && !left && !middle) {
            if (last == key_mouse_right) return key_mouse_right_double;
            if (last == key_mouse_left) return key_mouse_middle;
        }
    }
    if (left && right) return key_mouse_middle;
    if (left) return key_mouse_left;
    if (right) return key_mouse_right;
    return key_mouse_middle;
}

// At most one arrow per axis: a whole divisor of motion; the part below it
// stays.
void motion_key(int& rest, int divisor, int forward, int backward) {
    // With a divisor of 4, a rest of 11 queues one arrow and leaves 3, so fast motion does not
    // pile up arrows. The remainder keeps its sign: -5 queues the backward arrow and leaves -1.
    if (rest >= divisor) key_push(forward);
    else if (rest <= -divisor) key_push(backward);
    else return;
    rest %= divisor;
}

// What one poll found: arrows for the motion, and for a button going down
// its code (kept with the time) and a mouse-event entry.
void take_poll(const kit_mouse_state& m) {
    mouse_tracker& mouse = state().mouse;
    mouse.rest_y += m.dy;
    mouse.rest_x += m.dx;
    motion_key(mouse.rest_y, mouse.divisor_y, key_down, key_up);
    motion_key(mouse.rest_x, mouse.divisor_x, key_right, key_left);
    // Buttons that were up at the last poll and are down now: 1 before and 3 now gives 2. A button
    // held down therefore makes no further clicks.
    int down = m.buttons & ~mouse.pressed;
    mouse.pressed = m.buttons;
    if (down == 0) return;
    std::int64_t now = io().clock_hundredths();
    // Passes all held buttons, not just the new one, so pressing right while left is held gives
    // the middle code. The old code and time must be read before they are replaced.
    mouse.code = button_code(m.buttons, mouse.code, now - mouse.time);
    mouse.time = now;
    // Queues a placeholder instead of the code itself, so that a second click can still turn the
    // first into a double click before the entry is taken.
    key_push(key_mouse_event);
}

kit_mouse_state poll_mouse(int wait_ms) {
    kit_mouse_state m = io().poll(wait_ms);
    take_poll(m);
    return m;
}

// A single click waits out the double-click window (a key typed meanwhile
// ends the wait); then the mouse code is handed over.
int take_mouse_code() {
    mouse_tracker& mouse = state().mouse;
    for (;;) {
        if (!single_click(mouse.code)) break;
        // A click at 100 seen at 110 leaves 30 - 10 = 20 hundredths, a wait of 200 ms. The poll
        // may return sooner, on motion for example, so the rest is worked out again on each round.
        // A second click changes mouse.code to a double, which ends the loop above.
        std::int64_t left = double_click_window - (io().clock_hundredths() - mouse.time);
        if (left <= 0) break;
        if (poll_mouse(static_cast<int>(left * 10)).key_waiting) break;
    }
    int code = mouse.code;
    mouse.code = 0;
    return code;
}

bool is_letter(int code) {
    // The range check must come first, as std::isalpha is defined only for unsigned char values
    // and EOF. Mouse and other codes outside a byte are thus not letters.
    if (code < 0 || code > 255) return false;
    if (code < 128) return std::isalpha(code) != 0;
    return code <= 154 || (code >= 160 && code <= 167) || (code >= 224 && code <= 237);
}

void record(int code) {
    queue_state& s = state();
    if (s.recording == nullptr || code == 0) return;
    std::string line = key_record_line(code);
    std::fputs(line.c_str(), s.recording);
    // Each key reaches the file at once: a shell that is killed keeps them.
    std::fflush(s.recording);
}

// The number of `digits`, negated for a '-' right before them; none when
// it does not fit a key code.
std::optional<int> key_number(std::string_view digits, bool negative) {
    long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Stops before a long run of digits can overflow. 32768 passes here because -32768 is a
        // valid code; without the minus it is refused below.
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return std::nullopt;
    return static_cast<int>(value);
}

// The digits starting at `at`.
std::string_view digits_at(std::string_view line, std::size_t at) {
    std::size_t end = at;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    return line.substr(at, end - at);
}

bool is_digit(std::string_view line, std::size_t at) {
    // The bound is tested first, so callers may ask about a position past the end of the line.
    return at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0;
}

// Either line end goes.
std::string_view without_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

bool same_file(const std::string& a, const std::string& b) {
    return platform_native_path(a) == platform_native_path(b) || platform_same_file(a, b);
}

// -ko names a file the shell reads: the recording would destroy it.
bool recording_overwrites_input(const std::string& file) {
    const shell_state& s = shell();
    const file_name_parts& design = design_source();
    std::vector<std::string> inputs{design.path};
    // A design named without an extension is also compared under its name with ".mrv", so "cnt"
    // protects "cnt.mrv" too.
    if (design.extension.empty()) inputs.push_back(design.path + ".mrv");
    if (s.key_input) inputs.push_back(*s.key_input);
    for (const auto& input : inputs) {
        if (same_file(file, input)) return true;
    }
    return false;
}

}  // namespace

void key_push(int code) { state().keys.push_back({static_cast<std::int16_t>(code), 0}); }

void key_push_marker(int number) {
    state().keys.push_back(
        {static_cast<std::int16_t>(key_marker), static_cast<std::int16_t>(number)});
}

int key_next() {
    queue_state& s = state();
    // A wait of 0 takes what the mouse has now without holding up the caller.
    if (s.mouse.present) (void)poll_mouse(0);
    while (!s.keys.empty()) {
        // Copied and popped before a click is resolved, because take_mouse_code may poll again and
        // push new entries onto the same queue.
        key_entry e = s.keys.front();
        s.keys.pop_front();
        if (e.code != key_mouse_event) return e.code;
        // An event whose code a later click took over gives nothing.
        if (int code = take_mouse_code(); code != 0) return code;
    }
    return 0;
}

// Leaves the pending key of key_source and the last mouse code as they are; only queued entries
// go.
void key_flush() {
    queue_state& s = state();
    s.keys.clear();
    s.outer.clear();
    s.nested = false;
}

void key_nest_begin() {
    queue_state& s = state();
    // Checked before the move, which would overwrite the outer keys already set aside.
    if (s.nested) consistency_report("keyque", 34);
    s.outer = std::move(s.keys);
    // A moved-from deque has unspecified content, so it is emptied explicitly.
    s.keys.clear();
    s.nested = true;
}

void key_nest_end() {
    queue_state& s = state();
    // key_flush may already have ended the nesting; without this test the empty outer queue would
    // replace the current keys.
    if (!s.nested) return;
    s.keys = std::move(s.outer);
    s.outer.clear();
    s.nested = false;
}

int key_source(int request, int keyboard_key) {
    queue_state& s = state();
    switch (request) {
    // Replaces whatever was pending, unlike a peek, which may be repeated without using up another
    // key.
    case kit_key_fetch: s.pending = key_next(); break;
    case kit_key_peek:
        if (s.pending == 0) s.pending = key_next();
        break;
    case kit_key_take: {
        int taken = s.pending;
        s.pending = 0;
        // Recording happens at the take and not at a peek, so a key looked at several times is
        // written once.
        record(taken != 0 ? taken : keyboard_key);
        return taken;
    }
    default: break;
    }
    return s.pending;
}

key_line parse_key_line(std::string_view line) {
    line = without_line_end(line);
    key_line out;
    if (line.empty()) return out;
    std::size_t at = 0;
    // A '-' without a digit behind it is the minus key itself and falls to the other branch.
    if (is_digit(line, 0) || (line[0] == '-' && is_digit(line, 1))) {
        bool negative = line[0] == '-';
        std::string_view digits = digits_at(line, negative ? 1 : 0);
        out.key = key_number(digits, negative);
        // The digits are a view into the line, so the pointer difference is their offset: "-12 7"
        // gives 1 + 2 = 3, just after the key's number.
        at = static_cast<std::size_t>(digits.data() - line.data()) + digits.size();
    } else {
        // Through unsigned char a byte above 127 gives a code of 128 to 255 instead of a negative
        // one.
        out.key = static_cast<unsigned char>(line[0]);
        at = 1;
    }
    if (!out.key) return out;
    while (at < line.size() && !is_digit(line, at)) ++at;
    if (at < line.size()) {
        // "65 3" gives key 65 with marker 3; in "65-3" the number is -3, below 1, so no marker
        // follows. Only the first further number counts.
        bool negative = at > 0 && line[at - 1] == '-';
        std::optional<int> number = key_number(digits_at(line, at), negative);
        if (number && *number >= 1) out.marker = *number;
    }
    return out;
}

std::string key_record_line(int code) {
    if (code == 0) return {};
    // The digit key 5 is not a letter and is written as "53"; a bare "5" would be read back as
    // code 5.
    if (is_letter(code)) return std::string(1, static_cast<char>(code)) + "\n";
    return std::to_string(code) + "\n";
}

bool key_playback(const std::string& file) {
    // Binary mode passes line ends through unchanged; without_line_end removes both kinds.
    std::FILE* f = std::fopen(platform_native_path(file).c_str(), "rb");
    if (f == nullptr) return false;
    // A read takes at most 150 characters: the rest of a longer line is
    // read as a line of its own.
    char buffer[151];
    bool first = true;
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
        std::string_view line = without_line_end(buffer);
        // A recording's first line, the design's name in quotes.
        bool quoted_name = first && line.size() >= 2 && line.front() == '"' && line.back() == '"';
        first = false;
        if (quoted_name) continue;
        key_line k = parse_key_line(line);
        // Empty lines and numbers outside the 16-bit range give no key and are passed over;
        // playback goes on.
        if (!k.key) continue;
        key_push(*k.key);
        if (k.marker >= 1) key_push_marker(k.marker);
    }
    std::fclose(f);
    return true;
}

bool journal_start(const std::string& file, std::string_view design_base) {
    // Closes a recording still running, so its file handle is not lost; if the open below fails,
    // recording is off.
    journal_stop();
    std::FILE* f = std::fopen(platform_native_path(file).c_str(), "w");
    if (f == nullptr) return false;
    // A string_view need not end in a zero byte, so the length is passed along. The base "cnt"
    // gives the line "cnt.mrv" in double quotes, which key_playback skips.
    std::fprintf(f, "\"%.*s.mrv\"\n", static_cast<int>(design_base.size()), design_base.data());
    std::fflush(f);
    state().recording = f;
    return true;
}

void journal_stop() {
    queue_state& s = state();
    if (s.recording == nullptr) return;
    std::fclose(s.recording);
    // With the pointer cleared, record and a second stop do nothing.
    s.recording = nullptr;
}

void mouse_set_io(mouse_io io) { state().io = std::move(io); }

bool mouse_start() {
    mouse_tracker& mouse = state().mouse;
    // The divisors are settings, not tracking state, so they are carried over the reset.
    int divisor_x = mouse.divisor_x, divisor_y = mouse.divisor_y;
    mouse = {};
    mouse.divisor_x = divisor_x;
    mouse.divisor_y = divisor_y;
    mouse.present = io().start && io().start();
    return mouse.present;
}

void mouse_stop() {
    mouse_tracker& mouse = state().mouse;
    // The stop function is called only after a start that succeeded, and through the mouse_io in
    // place at this moment.
    if (mouse.present && io().stop) io().stop();
    mouse.present = false;
}

void mouse_set_divisors(int horizontal_bits, int vertical_bits) {
    mouse_tracker& mouse = state().mouse;
    // 2 bits give a divisor of 4. The bit counts must be at least 0 and small enough for the shift
    // to fit an int.
    mouse.divisor_x = 1 << horizontal_bits;
    mouse.divisor_y = 1 << vertical_bits;
}

void open_key_queue() {
    const shell_state& s = shell();
    kit_set_key_source(key_source);
    (void)mouse_start();
    mouse_set_divisors(2, 2);
    // Playback only fills the queue; the keys are recorded later, as the screens take them, so
    // they also reach a -ko file opened below.
    if (s.key_input && !key_playback(*s.key_input)) {
        show_message(msg_text, 0, generic_message(gm_cannot_find_file), s.key_input->c_str());
    }
    if (!s.key_output) return;
    const std::string& file = *s.key_output;
    // Has to come before journal_start, which empties the file as it opens it.
    if (recording_overwrites_input(file)) {
        show_message(
            msg_text, 0,
            "The key recording \"%s\" would overwrite an input file: no keys are recorded.",
            file.c_str());
    } else if (!journal_start(file, design_source().base)) {
        show_message(msg_text, 0, "Couldn't open the key recording \"%s\": no keys are recorded.",
                     file.c_str());
    }
}

void close_key_queue() {
    journal_stop();
    mouse_stop();
    // Takes key_source out of the kit before the queue is emptied.
    kit_set_key_source(nullptr);
    key_flush();
}
