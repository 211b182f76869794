// morv4/kit.cpp: the window kit: screen image, colours, windows, the status
// and message lines, key tables and reading keys.
#include "kit.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <new>
#include <vector>

#include <unistd.h>

#include "kit_backend.h"
#include "kitkeys.h"
#include "platform.h"

// One rectangle of cells with its place on the screen. Cells are stored row by row, border
// included, whereas the drawing functions count rows and columns from the first cell inside the
// border. The place may lie partly off the screen; compose clips it.
struct kit_window {
    int row = 0, col = 0, height = 0, width = 0;
    kit_border border = kit_border::none;
    kit_colour text = kit_colour::window;
    kit_colour frame = kit_colour::border;
    std::vector<kit_cell> cells;  ///< height * width, the border included
    bool shown = false;
    std::string title, footer;
    int follow = 0;  ///< kit_follow bits
    /// What it keeps as the screen's size changes: the distances of its row
    /// from the bottom and of its column from the right, and how much lower
    /// and narrower than the screen it is.
    int from_bottom = 0, from_right = 0, less_rows = 0, less_cols = 0;

    // The distance from inner to outer coordinates. A bordered window 4 rows high has inner rows 0
    // and 1, which are outer rows 1 and 2.
    [[nodiscard]] int inset() const { return border == kit_border::none ? 0 : 1; }
    // Takes outer coordinates and gives null outside the window. Many callers use the result
    // unchecked, so they have to clip first. The pointer is good only until the cells are
    // replaced, as follow_screen does.
    kit_cell* at(int r, int c) {
        if (r < 0 || c < 0 || r >= height || c >= width) return nullptr;
        return &cells[static_cast<std::size_t>(r) * width + c];
    }
    [[nodiscard]] const kit_cell* at(int r, int c) const {
        return const_cast<kit_window*>(this)->at(r, c);
    }
};

namespace {

// Line characters of the code page: single and double lines, corners,
// tees (left, right, top, bottom) and the cross.
struct line_set {
    unsigned char h, v, tl, tr, bl, br, tee_l, tee_r, tee_t, tee_b, cross;
};
constexpr line_set single_lines = {196, 179, 218, 191, 192, 217, 195, 180, 194, 193, 197};
constexpr line_set double_lines = {205, 186, 201, 187, 200, 188, 204, 185, 203, 202, 206};

// Null means that there is nothing to draw; callers test for it before using the set.
const line_set* lines_of(kit_border style) {
    switch (style) {
    case kit_border::single: return &single_lines;
    case kit_border::double_line: return &double_lines;
    default: return nullptr;
    }
}

// A cell holds the index of its colour, not the colour itself, so a change of palette also
// recolours what was drawn before once the screen is drawn again.
unsigned char entry(kit_colour c) { return static_cast<unsigned char>(c); }

// Gives zeroed blocks, and std::free is its partner.
void* default_alloc(std::size_t size) { return std::calloc(1, size); }

// The handlers do no more than set these flags, since little else may be done inside a signal
// handler. check_signal and take_resize act on them later in the normal flow.
volatile std::sig_atomic_t caught_signal = 0;
volatile std::sig_atomic_t resize_seen = 0;

extern "C" void note_signal(int sig) { caught_signal = sig; }
extern "C" void note_resize(int) { resize_seen = 1; }

// The signals that end the shell, and last the one that says the
// terminal's size changed.
constexpr int caught_signals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH};

// All state of the kit in one place. The pointers in shown, followers and redraws own nothing: a
// window or redraw object takes itself out before it goes.
struct kit_state {
    bool started = false;
    int error = kit_ok;
    kit_alloc_fn alloc = default_alloc;
    kit_release_fn release = std::free;

    // True from start_screen_state to kit_restore_screen. Without it windows can still be drawn
    // and composed, but nothing goes to the terminal.
    bool taken = false;
    bool exit_hook = false;
    // The size the windows are laid out for. While the terminal is too small this keeps the last
    // size that was large enough, and terminal_rows and terminal_cols hold the real one.
    int rows = 25, cols = 80;
    std::array<kit_colour_entry, kit_colour_count> colours{};
    bool mono = false;

    std::vector<kit_window*> shown;  ///< bottom to top
    std::vector<kit_cell> image;     ///< the screen as last composed
    std::vector<kit_cell> overlay;   ///< text written straight on the screen
    // Marks the overlay cells in use; they cover all windows until the screen is cleared or
    // changes its size.
    std::vector<bool> overlaid;
    int cursor_row = -1, cursor_col = 0;
    bool insert_shape = false;

    kit_window_ptr status, message;
    std::string status_text;
    std::string list_prompt;

    std::array<kit_key_table, static_cast<int>(kit_screen_kind::count)> tables;
    kit_key_table shared;
    kit_key_source source;
    kit_key_decoder decoder{false};
    std::deque<int> held;  ///< keys read while the mouse was polled
    struct {
        bool on = false;
        bool paused = false;  ///< a child reads the input
        // reported is what the last poll handed out; a difference from buttons makes the next poll
        // return at once.
        int buttons = 0, reported = 0;
        int row = -1, col = -1;
        int dx = 0, dy = 0;
    } mouse;
    // Same order as caught_signals, so that each signal gets its own earlier action back.
    struct sigaction old_actions[std::size(caught_signals)]{};

    std::vector<kit_window*> followers;
    bool too_small = false;
    int terminal_rows = 0, terminal_cols = 0;
    std::vector<const std::function<void()>*> redraws;  ///< of the running screens, oldest first
};

// Never destroyed: windows closed by static destructors still find it.
kit_state& state() {
    static kit_state* s = new kit_state;
    return *s;
}

void default_colours() {
    kit_state& s = state();
    // Grey on blue windows, the menu bar and status in cyan: a plain start
    // that the shell's palette replaces.
    for (auto& c : s.colours) c = {kit_mono_normal, 7, 1};
    s.colours[entry(kit_colour::background)] = {kit_mono_normal, 7, 0};
    s.colours[entry(kit_colour::status)] = {kit_mono_reverse, 0, 3};
    s.colours[entry(kit_colour::menu_current)] = {kit_mono_reverse, 15, 0};
    s.colours[entry(kit_colour::field_current)] = {kit_mono_reverse, 15, 0};
    s.colours[entry(kit_colour::list_current)] = {kit_mono_reverse, 15, 0};
}

// Cell positions depend on the number of columns: row 1 starts at 80 on an 80-column screen and at
// 100 on one of 100. Old contents would land in wrong places, so all three grids start afresh and
// overlay text is lost.
void resize_image() {
    kit_state& s = state();
    std::size_t n = static_cast<std::size_t>(s.rows) * s.cols;
    s.image.assign(n, kit_cell{' ', entry(kit_colour::background)});
    s.overlay.assign(n, kit_cell{});
    s.overlaid.assign(n, false);
}

// Builds the image from nothing each time: background, then the windows from bottom to top, then
// the overlay. Window cells are opaque, so a blank in an upper window hides what lies below it.
void compose() {
    kit_state& s = state();
    for (auto& c : s.image) c = kit_cell{' ', entry(kit_colour::background)};
    for (const kit_window* w : s.shown) {
        for (int r = 0; r < w->height; ++r) {
            int sr = w->row + r;
            // Cells off the screen are skipped one by one, so a window may hang over any edge.
            if (sr < 0 || sr >= s.rows) continue;
            for (int c = 0; c < w->width; ++c) {
                int sc = w->col + c;
                if (sc < 0 || sc >= s.cols) continue;
                s.image[static_cast<std::size_t>(sr) * s.cols + sc] = *w->at(r, c);
            }
        }
    }
    for (std::size_t i = 0; i < s.image.size(); ++i) {
        if (s.overlaid[i]) s.image[i] = s.overlay[i];
    }
}

// The edges run over the corner cells too, so the corners have to be set last. A title or footer
// in the border is overwritten and has to be written again.
void draw_frame(kit_window& w) {
    const line_set* l = lines_of(w.border);
    if (l == nullptr) return;
    unsigned char f = entry(w.frame);
    for (int c = 0; c < w.width; ++c) {
        *w.at(0, c) = {l->h, f};
        *w.at(w.height - 1, c) = {l->h, f};
    }
    for (int r = 0; r < w.height; ++r) {
        *w.at(r, 0) = {l->v, f};
        *w.at(r, w.width - 1) = {l->v, f};
    }
    *w.at(0, 0) = {l->tl, f};
    *w.at(0, w.width - 1) = {l->tr, f};
    *w.at(w.height - 1, 0) = {l->bl, f};
    *w.at(w.height - 1, w.width - 1) = {l->br, f};
}

// Writes text centred in border row `r` (the title or the footer).
void border_text(kit_window& w, int r, std::string_view text, kit_colour colour) {
    (r == 0 ? w.title : w.footer) = std::string(text);
    // The text is kept in full before this check and before any cut, so that follow_screen can
    // show more of it when the window grows.
    if (w.border == kit_border::none || w.width < 3) return;
    std::size_t room = static_cast<std::size_t>(w.width - 2);
    if (text.size() > room) text = text.substr(0, room);
    // With a width of 12 there is room for 10, so a text of 5 starts at column 1 + 5 / 2 = 3.
    int c = 1 + static_cast<int>((room - text.size()) / 2);
    for (char ch : text) *w.at(r, c++) = {static_cast<unsigned char>(ch), entry(colour)};
}

// Puts one line character into an outer cell, joining the line that is there.
void line_cell(kit_window& w, int r, int c, const line_set& l, bool horizontal, int end) {
    kit_cell* cell = w.at(r, c);
    if (cell == nullptr) return;
    unsigned char colour = entry(w.frame);
    unsigned char across = horizontal ? l.v : l.h;
    // Only a plain crossing line of the same style is joined; any other character is replaced by
    // the line. For a single horizontal line meeting 179, the first cell becomes 195, an inner one
    // 197 and the last 180.
    if (cell->ch == across) {
        // end: -1 first cell, 1 last cell, 0 inside.
        unsigned char ch = l.cross;
        if (horizontal && end < 0) ch = l.tee_l;
        if (horizontal && end > 0) ch = l.tee_r;
        if (!horizontal && end < 0) ch = l.tee_t;
        if (!horizontal && end > 0) ch = l.tee_b;
        *cell = {ch, colour};
    } else {
        *cell = {horizontal ? l.h : l.v, colour};
    }
}

// A line meeting a crossing line just beyond its end turns it into a tee.
void join_end(kit_window& w, int r, int c, const line_set& l, bool horizontal, bool at_start) {
    kit_cell* cell = w.at(r, c);
    if (cell == nullptr) return;
    // Only the character changes; the cell keeps its colour.
    if (horizontal && cell->ch == l.v) cell->ch = at_start ? l.tee_l : l.tee_r;
    else if (!horizontal && cell->ch == l.h) cell->ch = at_start ? l.tee_t : l.tee_b;
}

void draw_line(kit_window& w, int row, int col, int length, kit_border style, bool horizontal) {
    const line_set* l = lines_of(style);
    if (l == nullptr || length <= 0) return;
    int r = row + w.inset(), c = col + w.inset();
    for (int i = 0; i < length; ++i) {
        // A line of one cell counts as inside, so on a crossing line it makes a cross and not a
        // tee.
        int end = length == 1 ? 0 : i == 0 ? -1 : i == length - 1 ? 1 : 0;
        if (horizontal) line_cell(w, r, c + i, *l, true, end);
        else line_cell(w, r + i, c, *l, false, end);
    }
    if (horizontal) {
        // A line from inner column 0 of a bordered window starts at outer column 1, so this looks
        // at the frame itself and ties the line to it if the styles match. Beyond the window's
        // edge join_end does nothing.
        join_end(w, r, c - 1, *l, true, true);
        join_end(w, r, c + length, *l, true, false);
    } else {
        join_end(w, r - 1, c, *l, false, true);
        join_end(w, r + length, c, *l, false, false);
    }
}

void restore_signals() {
    kit_state& s = state();
    for (std::size_t i = 0; i < std::size(caught_signals); ++i) {
        ::sigaction(caught_signals[i], &s.old_actions[i], nullptr);
    }
}

void catch_signals() {
    kit_state& s = state();
    for (std::size_t i = 0; i < std::size(caught_signals); ++i) {
        struct sigaction sa {};
        // A size change is noted apart from the other signals, as it must not end the program.
        sa.sa_handler = caught_signals[i] == SIGWINCH ? note_resize : note_signal;
        sigemptyset(&sa.sa_mask);
        // No SA_RESTART: a wait for a key ends at once.
        ::sigaction(caught_signals[i], &sa, &s.old_actions[i]);
    }
}

// The window's place and size on a screen of `rows` by `cols`, as it
// follows it.
void follow_screen(kit_window& w, int rows, int cols) {
    // Place and size come from the distances that kit_window_follow stored, not from the current
    // values, so shrinking and growing again brings back the old layout. A line with from_bottom 1
    // is at row 24 of 25 and at row 39 of 40.
    int row = w.follow & kit_follow_row ? rows - w.from_bottom : w.row;
    int col = w.follow & kit_follow_col ? cols - w.from_right : w.col;
    int height = w.follow & kit_follow_height ? std::max(1, rows - w.less_rows) : w.height;
    int width = w.follow & kit_follow_width ? std::max(1, cols - w.less_cols) : w.width;
    w.row = row;
    w.col = col;
    // A window that only moved keeps its cells as they are.
    if (height == w.height && width == w.width) return;
    // The inner cells that fit keep what they show.
    std::vector<kit_cell> cells(static_cast<std::size_t>(height) * width,
                                kit_cell{' ', entry(w.text)});
    int in = w.inset();
    for (int r = in; r < std::min(height, w.height) - in; ++r) {
        for (int c = in; c < std::min(width, w.width) - in; ++c) {
            // at() still counts with the old width here, so the new size may be stored only after
            // this copy.
            cells[static_cast<std::size_t>(r) * width + c] = *w.at(r, c);
        }
    }
    w.height = height;
    w.width = width;
    w.cells = std::move(cells);
    draw_frame(w);
    // Copies are needed because border_text assigns to the very member its text would otherwise
    // point into.
    std::string title = w.title, footer = w.footer;
    if (!title.empty()) border_text(w, 0, title, kit_colour::title);
    if (!footer.empty()) border_text(w, w.height - 1, footer, w.frame);
}

// The box that asks for a larger terminal, drawn over the whole terminal.
void draw_too_small() {
    // Uses a grid of its own in the terminal's real size, since the composed image keeps the
    // larger layout. Before a size has been reported there is nothing to draw.
    kit_state& s = state();
    int rows = s.terminal_rows, cols = s.terminal_cols;
    if (rows <= 0 || cols <= 0) return;
    std::vector<kit_cell> cells(static_cast<std::size_t>(rows) * cols,
                                kit_cell{' ', entry(kit_colour::background)});
    std::string lines[] = {
        "The terminal is " + std::to_string(cols) + "x" + std::to_string(rows) + ".",
        "Please make it at least 80x25.",
    };
    // The second line has 30 characters, so the box is 34 wide. On a terminal of 60x20 it starts
    // at column 13 and row 8.
    int width = static_cast<int>(lines[1].size()) + 4, height = 4;
    int top = std::max(0, (rows - height) / 2), left = std::max(0, (cols - width) / 2);
    // On a terminal smaller than the box the cells outside are dropped.
    auto put = [&](int r, int c, unsigned char ch) {
        if (r >= 0 && r < rows && c >= 0 && c < cols) {
            cells[static_cast<std::size_t>(r) * cols + c] = {ch, entry(kit_colour::box)};
        }
    };
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            unsigned char ch = ' ';
            bool edge_r = r == 0 || r == height - 1, edge_c = c == 0 || c == width - 1;
            if (edge_r && edge_c) {
                ch = r == 0 ? (c == 0 ? single_lines.tl : single_lines.tr)
                            : (c == 0 ? single_lines.bl : single_lines.br);
            } else if (edge_r) {
                ch = single_lines.h;
            } else if (edge_c) {
                ch = single_lines.v;
            }
            put(top + r, left + c, ch);
        }
    }
    for (int i = 0; i < 2; ++i) {
        for (std::size_t c = 0; c < lines[i].size(); ++c) {
            put(top + 1 + i, left + 2 + static_cast<int>(c),
                static_cast<unsigned char>(lines[i][c]));
        }
    }
    kit_backend_draw(cells, rows, cols, s.colours.data(), kit_colour_count, s.mono, -1, 0, false);
}

// A size change the terminal announced: asked for and taken. False when
// the size stayed.
bool take_resize() {
    kit_state& s = state();
    // Cleared before the size is asked for, so that a change arriving meanwhile sets it again and
    // is not lost.
    resize_seen = 0;
    int rows = 0, cols = 0;
    if (!s.taken || !kit_backend_terminal_size(rows, cols)) return false;
    // The same size still counts while the terminal was too small: going from 80x25 to 60x20 and
    // back leaves rows and cols at 25 and 80 throughout, yet the box has to go.
    if (rows == s.rows && cols == s.cols && !s.too_small) return false;
    kit_screen_resized(rows, cols);
    return true;
}

// Hang-up, termination or the end of the input: the screen goes back and
// the program ends through the normal exit, so temporary files go too.
[[noreturn]] void end_on_signal(int sig) {
    // The terminal is put back before the exit. The exit code follows the shell convention, for
    // example 143 for SIGTERM (15).
    kit_restore_screen();
    platform_exit(128 + sig);
}

void check_signal() {
    if (caught_signal != 0) end_on_signal(caught_signal);
}

// One byte of the terminal; waits in short slices so that a signal ends
// the wait and a resize is taken at once.
int read_terminal_byte(int timeout_ms) {
    // Gives a byte, or -1 when the time is up or, on an endless wait, after a resize. A signal or
    // the loss of the terminal does not return at all. A wait of 500 ms is split into 200, 200 and
    // 100.
    constexpr int slice_ms = 200;
    for (;;) {
        check_signal();
        // A wait for the first byte of a key ends after a resize, so that a
        // wait for a large enough terminal sees it.
        if (resize_seen != 0 && take_resize() && timeout_ms < 0) return -1;
        int wait = timeout_ms < 0 || timeout_ms > slice_ms ? slice_ms : timeout_ms;
        int b = kit_backend_read_byte(wait);
        if (b == -2) end_on_signal(SIGHUP);  // the terminal is gone
        if (b >= 0) return b;
        check_signal();
        if (timeout_ms >= 0) {
            // The slice counts as used in full, even if the read came back early. With a timeout
            // of 0 the terminal is read once and the function returns.
            timeout_ms -= wait;
            if (timeout_ms <= 0) return -1;
        }
    }
}

// A mouse report goes to the mouse: the buttons held, the pointer's cell
// and the motion since the last poll.
void take_mouse_report(const kit_mouse_report& m) {
    auto& mouse = state().mouse;
    // A press or release far from the last place is no motion: a click
    // does not move the cursor.
    if (mouse.row >= 0 && m.kind == kit_mouse_report::what::motion) {
        // Cells become mickeys, 8 to a column and 16 to a row: two columns right and one row up
        // add 16 and -16. The sums grow until kit_mouse_poll hands them out.
        mouse.dx += (m.col - mouse.col) * 8;
        mouse.dy += (m.row - mouse.row) * 16;
    }
    // Every report moves the reference point, presses too, so that the next motion is measured
    // from where the click was.
    mouse.row = m.row;
    mouse.col = m.col;
    // Left 1, right 2, middle 4, as a PC's mouse driver counts them.
    constexpr int bits[3] = {1, 4, 2};
    if (m.kind == kit_mouse_report::what::press && m.button >= 0 && m.button < 3) {
        // Buttons 0, 1 and 2 of the report are left, middle and right; a press with any other
        // number is ignored.
        mouse.buttons |= bits[m.button];
    } else if (m.kind == kit_mouse_report::what::release) {
        // A release that names none of the three buttons lets go of all of them, so that no button
        // stays down for ever.
        mouse.buttons = m.button >= 0 && m.button < 3 ? mouse.buttons & ~bits[m.button] : 0;
    }
}

// One event of the terminal's input within `wait_ms` (negative: as long
// as it takes): a key, kit_key_mouse_report after a mouse report was
// taken, 0 for input that gives nothing, -1 for none.
int read_input(int wait_ms) {
    kit_state& s = state();
    // Even a negative wait can give -1, namely when a resize was taken; callers that want a key
    // have to ask again.
    int k = s.decoder.next(read_terminal_byte, wait_ms);
    if (k == kit_key_mouse_report) take_mouse_report(s.decoder.mouse());
    return k;
}

// Waits for the terminal to be large enough again; what is typed meanwhile
// is dropped.
void wait_while_too_small() {
    while (state().too_small && state().taken) (void)read_input(-1);
}

// The next key typed; 0 after a mouse report (the source may make a key of
// it).
int read_keyboard() {
    kit_state& s = state();
    // Without a terminal there is nothing to wait for; Esc is answered instead of blocking.
    if (!s.taken) return key_esc;
    // Keys found during a mouse poll were typed earlier, so they go before new input.
    if (!s.held.empty()) {
        int k = s.held.front();
        s.held.pop_front();
        return k;
    }
    for (;;) {
        // What is typed while the terminal is too small is dropped.
        wait_while_too_small();
        int k = read_input(-1);
        // Going back with 0 lets kit_read_key ask its source again, which may turn the new mouse
        // state into a key.
        if (k == kit_key_mouse_report) return 0;
        if (k != 0 && k != -1) return k;
    }
}

int escape_delay() {
    // The variable counts only if it is wholly a number and not negative: "25" gives 25, "25ms"
    // gives the default, and "60000" is cut to 10000.
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == '\0') return kit_key_gap_ms;
    char* end = nullptr;
    long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || ms < 0) return kit_key_gap_ms;
    return static_cast<int>(std::min(ms, 10000L));
}

void start_screen_state() {
    kit_state& s = state();
    s.taken = true;
    // The decoder's settings come from the backend, so the backend has to be running by now.
    s.decoder = kit_key_decoder(kit_backend_utf8(), escape_delay(), kit_backend_meta());
    s.held.clear();
    s.too_small = false;
    resize_image();
    // The exit hook is registered once per process, however often the screen is taken; it does
    // nothing while the screen is not taken.
    if (!s.exit_hook) {
        s.exit_hook = true;
        std::atexit(kit_restore_screen);
    }
    kit_clear_screen();
}

}  // namespace

// ---- Errors and allocation -------------------------------------------------

int kit_error() { return state().error; }
void kit_set_error(int code) { state().error = code; }

// A null argument selects the default for that function alone. A block has to go back to the
// partner of the allocator that made it, so change the pair only while no blocks are in use.
void kit_set_allocator(kit_alloc_fn alloc, kit_release_fn release) {
    kit_state& s = state();
    s.alloc = alloc != nullptr ? alloc : default_alloc;
    s.release = release != nullptr ? release : std::free;
}

void* kit_allocate(std::size_t size) {
    void* p = state().alloc(size);
    // The error code stays set until someone sets another; a later success does not clear it.
    if (p == nullptr) kit_set_error(kit_err_memory);
    return p;
}

void kit_release(void* block) {
    if (block != nullptr) state().release(block);
}

// ---- Start and screen ------------------------------------------------------

void kit_start() {
    kit_state& s = state();
    // A second call changes nothing, so colours set since the first one stay. The first sizes the
    // image, without which compose has no cells to write to.
    if (s.started) return;
    s.started = true;
    s.error = kit_ok;
    default_colours();
    resize_image();
}

// An empty string means success, also when the screen was already taken; otherwise the text is the
// reason, and terminal and signals are as they were.
std::string kit_take_screen() {
    kit_state& s = state();
    if (s.taken) return {};
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        return "standard input and output must be a terminal";
    }
    // Signals are caught before the backend changes the terminal, so that one arriving in between
    // is only noted and the terminal can still be put back.
    catch_signals();
    std::string why = kit_backend_start(stdout, stdin, nullptr, 0, 0);
    if (why.empty()) {
        int rows = 0, cols = 0;
        kit_backend_size(rows, cols);
        if (rows < 25 || cols < 80) {
            // The size is known only with the backend running, so a terminal that is too small has
            // to be handed back here.
            kit_backend_stop();
            why = "the terminal is " + std::to_string(cols) + "x" + std::to_string(rows) +
                  "; at least 80x25 is needed";
        } else {
            s.rows = rows;
            s.cols = cols;
        }
    }
    if (!why.empty()) {
        restore_signals();
        return why;
    }
    start_screen_state();
    return {};
}

// Works on the given streams and size: it neither asks for a real terminal or a least size nor
// catches signals.
std::string kit_take_test_screen(std::FILE* out, std::FILE* in, const char* term, int rows,
                                 int cols) {
    kit_state& s = state();
    if (s.taken) return {};
    std::string why = kit_backend_start(out, in, term, rows, cols);
    if (!why.empty()) return why;
    s.rows = rows;
    s.cols = cols;
    start_screen_state();
    return {};
}

bool kit_screen_taken() { return state().taken; }

void kit_restore_screen() {
    kit_state& s = state();
    if (!s.taken) return;
    // Cleared first, so that a second call, such as the exit hook after a signal, returns at once.
    s.taken = false;
    s.mouse.on = false;
    kit_backend_stop();
    restore_signals();
}

void kit_suspend_screen() {
    // The screen still counts as taken while suspended, so kit_resume_screen knows that there is
    // one to bring back.
    if (state().taken) kit_backend_suspend();
}

void kit_resume_screen() {
    if (!state().taken) return;
    kit_backend_resume();
    // The terminal may have changed its size meanwhile.
    take_resize();
    kit_refresh();
}

void kit_input_to_child(bool on) {
    auto& mouse = state().mouse;
    // The flag makes the calls tolerant: switching on twice turns the reports off once, and
    // switching off does nothing unless they were paused here.
    if (on && mouse.on && !mouse.paused) {
        (void)kit_backend_mouse(false);
        mouse.paused = true;
    } else if (!on && mouse.paused) {
        mouse.paused = false;
        (void)kit_backend_mouse(true);
    }
}

int kit_rows() { return state().rows; }
int kit_cols() { return state().cols; }

// Takes the new size in a fixed order: backend, image, windows that follow, status text, then the
// running screens' own redraws, and last a full repaint. The redraws can therefore rely on windows
// in their new size.
void kit_screen_resized(int rows, int cols) {
    kit_state& s = state();
    s.terminal_rows = rows;
    s.terminal_cols = cols;
    if (s.taken) kit_backend_set_size(rows, cols);
    if (rows < 25 || cols < 80) {
        // Below 25x80 nothing is laid out again: windows and image keep the old size, and only the
        // box is shown until the terminal grows.
        s.too_small = true;
        if (s.taken) {
            kit_backend_repaint();
            draw_too_small();
        }
        return;
    }
    s.too_small = false;
    // Coming back to the old size needs no new layout, only the redraws and the repaint below.
    if (rows != s.rows || cols != s.cols) {
        s.rows = rows;
        s.cols = cols;
        resize_image();
        for (kit_window* w : s.followers) follow_screen(*w, rows, cols);
        // A narrower window had cut the text off, so it is written again in full from the kept
        // copy.
        if (s.status != nullptr) kit_window_put(*s.status, 0, 0, s.status_text);
    }
    // Copies: a redraw may end its screen's run.
    std::vector<const std::function<void()>*> redraws = s.redraws;
    for (const auto* draw : redraws) (*draw)();
    kit_repaint();
}

bool kit_screen_too_small() { return state().too_small; }

kit_resize_redraw::kit_resize_redraw(std::function<void()> draw) : draw_(std::move(draw)) {
    // The list keeps the address of the member, so the object has to stay in place until its
    // destructor takes the address out.
    state().redraws.push_back(&draw_);
}

kit_resize_redraw::~kit_resize_redraw() { std::erase(state().redraws, &draw_); }
int kit_adapter() { return 0; }

void kit_set_colour(kit_colour e, int mono, int foreground, int background) {
    if (e == kit_colour::count) return;
    // Foregrounds run from 0 to 15 and backgrounds from 0 to 7; higher bits are dropped, so
    // background 9 becomes 1.
    state().colours[entry(e)] = {mono, foreground & 15, background & 7};
}

void kit_set_monochrome(bool on) { state().mono = on; }
bool kit_monochrome() { return state().mono; }
bool kit_terminal_colours() { return !state().taken || kit_backend_colours(); }

void kit_clear_screen() {
    kit_state& s = state();
    // The windows are only hidden, not destroyed; their owners can show them again with their
    // contents.
    for (kit_window* w : s.shown) w->shown = false;
    s.shown.clear();
    std::fill(s.overlaid.begin(), s.overlaid.end(), false);
    kit_refresh();
}

void kit_refresh() {
    kit_state& s = state();
    // take_resize may come back here through kit_screen_resized and kit_repaint. That ends,
    // because it clears the flag before anything else.
    if (resize_seen != 0) take_resize();
    // Composed even without a terminal, so that kit_screen_row has something to read.
    compose();
    if (!s.taken) return;
    if (s.too_small) {
        draw_too_small();
        return;
    }
    kit_backend_draw(s.image, s.rows, s.cols, s.colours.data(), kit_colour_count, s.mono,
                     s.cursor_row, s.cursor_col, s.insert_shape);
}

void kit_repaint() {
    if (state().taken) kit_backend_repaint();
    kit_refresh();
}

void kit_beep() {
    if (state().taken) kit_backend_beep();
}

void kit_cursor_at(int row, int col) {
    state().cursor_row = row;
    state().cursor_col = col;
}

// A negative row stands for a hidden cursor; the next kit_cursor_at shows it again.
void kit_cursor_hide() { state().cursor_row = -1; }
void kit_cursor_insert_shape(bool on) { state().insert_shape = on; }

// Writes over the windows; it shows with the next refresh. A line end goes back to the starting
// column, not to 0: "ab" and "c" on two lines from row 2, column 5 put c at row 3, column 5 and
// leave the cursor at column 6.
void kit_screen_write(int row, int col, std::string_view text) {
    kit_state& s = state();
    int r = row, c = col;
    for (char ch : text) {
        if (ch == '\n') {
            ++r;
            c = col;
            continue;
        }
        if (r >= 0 && r < s.rows && c >= 0 && c < s.cols) {
            std::size_t i = static_cast<std::size_t>(r) * s.cols + c;
            s.overlay[i] = {static_cast<unsigned char>(ch), entry(kit_colour::background)};
            s.overlaid[i] = true;
        }
        // Characters off the screen still take up their column, so the visible rest stays in
        // place.
        ++c;
    }
    s.cursor_row = r < s.rows ? r : s.rows - 1;
    s.cursor_col = c < s.cols ? c : s.cols - 1;
}

std::string kit_screen_row(int row) {
    kit_state& s = state();
    std::string out;
    // Reads the image as last composed, so changes made since the last refresh do not show yet.
    if (row < 0 || row >= s.rows) return out;
    for (int c = 0; c < s.cols; ++c) {
        out += static_cast<char>(s.image[static_cast<std::size_t>(row) * s.cols + c].ch);
    }
    return out;
}

// ---- Windows ---------------------------------------------------------------

void kit_window_closer::operator()(kit_window* w) const {
    if (w == nullptr) return;
    // The window has to leave both lists before it is deleted; otherwise the next compose or
    // resize would use freed memory.
    kit_window_hide(*w);
    std::erase(state().followers, w);
    delete w;
}

// The window is built but not shown; kit_window_show and a refresh bring it up.
kit_window_ptr kit_window_open(int row, int col, int height, int width, kit_border border,
                               kit_colour text, kit_colour frame) {
    kit_window_ptr w(new kit_window);
    w->row = row;
    w->col = col;
    // A window is at most as large as the screen: nothing beyond it ever
    // shows, and a definition file's sizes must not claim gigabytes.
    w->height = std::clamp(height, 1, std::max(1, kit_rows()));
    w->width = std::clamp(width, 1, std::max(1, kit_cols()));
    w->border = border;
    // Checked against the clamped size: a frame needs two rows and two columns, and without them
    // the whole window becomes inner space.
    if (border != kit_border::none && (w->height < 2 || w->width < 2)) w->border = kit_border::none;
    w->text = text;
    w->frame = frame;
    w->cells.assign(static_cast<std::size_t>(w->height) * w->width, kit_cell{' ', entry(text)});
    draw_frame(*w);
    return w;
}

bool copy_window(kit_window_ptr& destination, const kit_window& source) {
    // The old window goes first, so source must not be the one destination owns. The copy is
    // neither shown nor does it follow the screen, whatever the source does.
    destination.reset();
    kit_window_ptr w(new (std::nothrow) kit_window);
    if (w == nullptr) {
        kit_set_error(kit_err_memory);
        return false;
    }
    w->row = source.row;
    w->col = source.col;
    w->height = source.height;
    w->width = source.width;
    w->border = source.border;
    w->text = source.text;
    w->frame = source.frame;
    w->cells = source.cells;
    w->title = source.title;
    w->footer = source.footer;
    destination = std::move(w);
    return true;
}

void kit_window_title(kit_window& w, std::string_view title) {
    border_text(w, 0, title, kit_colour::title);
}

void kit_window_footer(kit_window& w, std::string_view text) {
    border_text(w, w.height - 1, text, w.frame);
}

void kit_window_follow(kit_window& w, int how) {
    kit_state& s = state();
    w.follow = how;
    // Measured against the present screen, so call this once the window has its final place and
    // size. A second call measures again but adds no second entry.
    w.from_bottom = s.rows - w.row;
    w.from_right = s.cols - w.col;
    w.less_rows = s.rows - w.height;
    w.less_cols = s.cols - w.width;
    if (std::find(s.followers.begin(), s.followers.end(), &w) == s.followers.end()) {
        s.followers.push_back(&w);
    }
}

void kit_window_show(kit_window& w) {
    kit_state& s = state();
    // Taken out first, so that a window already shown moves to the top instead of being listed
    // twice.
    std::erase(s.shown, &w);
    s.shown.push_back(&w);
    w.shown = true;
}

void kit_window_hide(kit_window& w) {
    std::erase(state().shown, &w);
    w.shown = false;
}

bool kit_window_shown(const kit_window& w) { return w.shown; }
int kit_window_rows(const kit_window& w) { return w.height - 2 * w.inset(); }
int kit_window_cols(const kit_window& w) { return w.width - 2 * w.inset(); }
int kit_window_screen_row(const kit_window& w) { return w.row + w.inset(); }
int kit_window_screen_col(const kit_window& w) { return w.col + w.inset(); }

void kit_window_clear(kit_window& w) {
    int in = w.inset();
    for (int r = in; r < w.height - in; ++r) {
        for (int c = in; c < w.width - in; ++c) *w.at(r, c) = {' ', entry(w.text)};
    }
}

void kit_window_put(kit_window& w, int row, int col, std::string_view text) {
    kit_window_put(w, row, col, text, w.text);
}

// Clips at the inner edges, so the border is never overwritten. Columns left of 0 use up
// characters: "hello" at column -2 shows "llo" from column 0.
void kit_window_put(kit_window& w, int row, int col, std::string_view text, kit_colour colour) {
    if (row < 0 || row >= kit_window_rows(w)) return;
    int in = w.inset();
    int c = col;
    for (char ch : text) {
        if (c >= kit_window_cols(w)) break;
        if (c >= 0) *w.at(row + in, c + in) = {static_cast<unsigned char>(ch), entry(colour)};
        ++c;
    }
}

// Changes only the colour of the cells; their characters stay.
void kit_window_paint(kit_window& w, int row, int col, int length, kit_colour colour) {
    if (row < 0 || row >= kit_window_rows(w)) return;
    int in = w.inset();
    for (int c = col; c < col + length && c < kit_window_cols(w); ++c) {
        if (c >= 0) w.at(row + in, c + in)->colour = entry(colour);
    }
}

void kit_window_hline(kit_window& w, int row, int col, int length, kit_border style) {
    draw_line(w, row, col, length, style, true);
}

void kit_window_vline(kit_window& w, int row, int col, int length, kit_border style) {
    draw_line(w, row, col, length, style, false);
}

void kit_window_box(kit_window& w, int row, int col, int height, int width, kit_border style) {
    const line_set* l = lines_of(style);
    if (l == nullptr || height < 2 || width < 2) return;
    kit_window_hline(w, row, col, width, style);
    kit_window_hline(w, row + height - 1, col, width, style);
    kit_window_vline(w, row, col, height, style);
    kit_window_vline(w, row, col + width - 1, height, style);
    int in = w.inset();
    auto corner = [&](int r, int c, unsigned char ch) {
        if (kit_cell* cell = w.at(r + in, c + in)) cell->ch = ch;
    };
    // The four lines meet at the corners and may have left tees or crosses there, so the corner
    // characters are set last.
    corner(row, col, l->tl);
    corner(row, col + width - 1, l->tr);
    corner(row + height - 1, col, l->bl);
    corner(row + height - 1, col + width - 1, l->br);
}

// Reads the window's own cells, so it needs no refresh and works for hidden windows too.
std::string kit_window_row_text(const kit_window& w, int row) {
    std::string out;
    if (row < 0 || row >= kit_window_rows(w)) return out;
    int in = w.inset();
    for (int c = 0; c < kit_window_cols(w); ++c)
        out += static_cast<char>(w.at(row + in, c + in)->ch);
    return out;
}

// ---- Status and message lines ----------------------------------------------

void kit_status_open(int row, int col, int width) {
    kit_state& s = state();
    s.status = kit_window_open(row, col, 1, width, kit_border::none, kit_colour::status);
    // The line keeps its distance from the bottom and grows with the width. It is not shown until
    // kit_status_switch_on.
    kit_window_follow(*s.status, kit_follow_row | kit_follow_width);
    s.status_text.clear();
}

bool kit_status_on() {
    kit_state& s = state();
    return s.status != nullptr && s.status->shown;
}

void kit_status_switch_on() {
    kit_state& s = state();
    if (s.status != nullptr && !s.status->shown) {
        kit_window_show(*s.status);
        // The message line stays above it while it holds a prompt.
        if (s.message != nullptr && s.message->shown) kit_window_show(*s.message);
    }
}

void kit_status_clear() {
    kit_state& s = state();
    s.status_text.clear();
    if (s.status != nullptr) kit_window_clear(*s.status);
}

void kit_status_write(std::string_view text) {
    kit_state& s = state();
    if (s.status == nullptr) return;
    s.status_text = std::string(text);
    // Cells beyond the end of the text keep what they held; kit_status_clear blanks them. The text
    // is stored whole even if the window cuts it.
    kit_window_put(*s.status, 0, 0, text);
}

const std::string& kit_status_text() { return state().status_text; }

void kit_message_line_open(int row, int col, int width) {
    kit_state& s = state();
    s.message = kit_window_open(row, col, 1, width, kit_border::none, kit_colour::message_line);
    kit_window_follow(*s.message, kit_follow_row | kit_follow_width);
}

void kit_message_line_write(std::string_view text) {
    kit_state& s = state();
    if (s.message == nullptr) return;
    // Cleared first so that nothing of a longer earlier text remains; showing it again also lifts
    // the line above the status line.
    kit_window_clear(*s.message);
    kit_window_put(*s.message, 0, 0, text);
    kit_window_show(*s.message);
}

void kit_message_line_clear() {
    kit_state& s = state();
    if (s.message != nullptr) kit_window_hide(*s.message);
}

void kit_set_list_prompt(std::string_view text) { state().list_prompt = std::string(text); }
const std::string& kit_list_prompt() { return state().list_prompt; }

// ---- Key tables and keys ---------------------------------------------------

void kit_screen_leave(kit_screen& screen, int result) {
    // Only notes the wish and the result; whoever runs the screen has to look at the flag.
    screen.leaving = true;
    screen.result = result;
}

void kit_bind_key(kit_screen_kind kind, int key, kit_key_handler handler) {
    if (kind == kit_screen_kind::count) return;
    // Replaces an earlier handler for the key. An empty one works as no entry, so dispatch goes on
    // to the shared table.
    state().tables[static_cast<int>(kind)][key] = std::move(handler);
}

void kit_bind_shared_key(int key, kit_key_handler handler) {
    state().shared[key] = std::move(handler);
}

kit_key_table kit_swap_key_table(kit_screen_kind kind, kit_key_table table) {
    // For the count value the given table comes straight back; otherwise the caller gets the old
    // table and can put it back later.
    if (kind == kit_screen_kind::count) return table;
    std::swap(state().tables[static_cast<int>(kind)], table);
    return table;
}

void kit_clear_key_tables() {
    kit_state& s = state();
    for (auto& t : s.tables) t.clear();
    s.shared.clear();
}

// Looks in the table of the screen's kind first and in the shared one only if that has no handler
// for the key. A handler that passes ends the search too: F6 in a form runs clear_field_list and
// then returns pass to the caller, without trying the shared table.
int kit_dispatch_key(kit_screen& screen, int key) {
    kit_state& s = state();
    if (screen.kind != kit_screen_kind::count) {
        const kit_key_table& own = s.tables[static_cast<int>(screen.kind)];
        if (auto it = own.find(key); it != own.end() && it->second) {
            return it->second(screen) == kit_key_handled ? kit_key_handled : kit_key_pass;
        }
    }
    if (auto it = s.shared.find(key); it != s.shared.end() && it->second) {
        return it->second(screen) == kit_key_handled ? kit_key_handled : kit_key_pass;
    }
    return kit_key_pass;
}

void kit_set_key_source(kit_key_source source) { state().source = std::move(source); }

// Keys from the source go before typed ones: peek looks and take removes. A key from the keyboard
// is also reported to the source with take, which lets the key queue record it.
int kit_read_key() {
    kit_state& s = state();
    for (;;) {
        wait_while_too_small();
        if (s.source) {
            int k = s.source(kit_key_peek, 0);
            if (k != 0) {
                s.source(kit_key_take, 0);
                return k;
            }
        }
        int k = read_keyboard();
        if (k == 0) continue;  // a mouse report: the source polls the mouse
        if (s.source) s.source(kit_key_take, k);
        return k;
    }
}

bool kit_mouse_start() {
    kit_state& s = state();
    s.mouse = {};
    // Stays off without a terminal or if the backend refuses, and kit_mouse_poll then returns at
    // once instead of waiting.
    s.mouse.on = s.taken && kit_backend_mouse(true);
    return s.mouse.on;
}

void kit_mouse_stop() {
    kit_state& s = state();
    if (s.mouse.on) (void)kit_backend_mouse(false);
    s.mouse = {};
}

kit_mouse_state kit_mouse_poll(int wait_ms) {
    kit_state& s = state();
    kit_mouse_state m;
    if (!s.taken || !s.mouse.on) return m;
    std::int64_t end = platform_clock_ms() + std::max(0, wait_ms);
    // Input is read only while no key waits and the buttons are as the
    // last poll found them.
    while (s.held.empty() && s.mouse.buttons == s.mouse.reported) {
        // Worked out afresh each round, so that input which gives neither a key nor a button
        // change does not lengthen the wait.
        int left = static_cast<int>(std::max<std::int64_t>(0, end - platform_clock_ms()));
        int k = read_input(left);
        if (k == -1) break;
        // Keys and mouse reports come through the same input, so a key met here is kept for
        // read_keyboard, and holding it ends the loop.
        if (k != kit_key_mouse_report && k != 0) s.held.push_back(k);
        // With the time used up, input that gives nothing must not keep the loop running.
        if (left == 0 && k == 0) break;
    }
    m.buttons = s.mouse.buttons;
    m.dx = s.mouse.dx;
    m.dy = s.mouse.dy;
    m.key_waiting = !s.held.empty();
    // Marks this state as handed out, so the next poll waits for another change. As the loop stops
    // at each change, a quick press and release come out in two polls and are not merged.
    s.mouse.reported = s.mouse.buttons;
    s.mouse.dx = s.mouse.dy = 0;
    return m;
}

// -1 says that there is no terminal input to wait on.
int kit_input_fd() { return state().taken ? kit_backend_input_fd() : -1; }

// ---- Ending signals --------------------------------------------------------

int kit_caught_signal() { return caught_signal; }

void kit_check_signal() { check_signal(); }
