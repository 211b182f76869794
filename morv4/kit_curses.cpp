// morv4/kit_curses.cpp: the window kit's terminal back end, on ncurses.
//
// Curses is used for output only: the kit hands it a whole screen image and
// curses sends what changed. Keys are read as raw bytes from the input
// (poll and read), so the kit's own decoder sees every byte and its timing.
// Code page bytes become Unicode in a UTF-8 locale; elsewhere the line
// characters use the terminal's line-drawing set, the marks of radio
// buttons, check marks and list marks plain characters, and other
// characters above 127 show as '?'. Curses switches the mouse reports on
// and off; the kit's decoder reads them.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <map>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

#include "cp437.h"
#include "kit.h"
#include "kit_backend.h"

namespace {

struct backend_state {
    SCREEN* screen = nullptr;
    std::FILE* out = nullptr;
    int in_fd = 0;
    bool utf8 = false;
    bool colour = false;
    bool meta = false;
    bool mouse = false;        ///< the mouse reports are on
    bool xterm_mouse = false;  ///< the terminal reports as xterm does
    std::map<std::pair<int, int>, short> pairs;
    short next_pair = 1;
};

backend_state& state() {
    static backend_state s;
    return s;
}

// PC colour numbers to curses colours.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short pair_for(int foreground, int background) {
    backend_state& s = state();
    auto key = std::make_pair(foreground & 7, background & 7);
    if (auto it = s.pairs.find(key); it != s.pairs.end()) return it->second;
    if (s.next_pair >= COLOR_PAIRS) return 0;
    short p = s.next_pair++;
    init_pair(p, curses_colour[key.first], curses_colour[key.second]);
    s.pairs[key] = p;
    return p;
}

// The line-drawing form of a code page byte, or none.
const cchar_t* line_drawing(unsigned char ch) {
    switch (ch) {
    case 196: return WACS_HLINE;
    case 179: return WACS_VLINE;
    case 218: return WACS_ULCORNER;
    case 191: return WACS_URCORNER;
    case 192: return WACS_LLCORNER;
    case 217: return WACS_LRCORNER;
    case 195: return WACS_LTEE;
    case 180: return WACS_RTEE;
    case 194: return WACS_TTEE;
    case 193: return WACS_BTEE;
    case 197: return WACS_PLUS;
    case 205: return WACS_D_HLINE;
    case 186: return WACS_D_VLINE;
    case 201: return WACS_D_ULCORNER;
    case 187: return WACS_D_URCORNER;
    case 200: return WACS_D_LLCORNER;
    case 188: return WACS_D_LRCORNER;
    case 204: return WACS_D_LTEE;
    case 185: return WACS_D_RTEE;
    case 203: return WACS_D_TTEE;
    case 202: return WACS_D_BTEE;
    case 206: return WACS_D_PLUS;
    case 219: return WACS_BLOCK;
    case 176:
    case 177:
    case 178: return WACS_CKBOARD;
    default: return nullptr;
    }
}

// A plain character for the marks the shell draws: the radio button's
// bullet, the check mark, the list mark.
wchar_t plain_mark(unsigned char ch) {
    switch (ch) {
    case 7: return L'*';
    case 251: return L'x';
    case 175: return L'>';
    default: return 0;
    }
}

// True when the terminfo string capability is there.
bool has_capability(const char* name) {
    const char* cap = tigetstr(name);
    return cap != nullptr && cap != reinterpret_cast<const char*>(-1) && *cap != '\0';
}

// True when the terminal's mouse reports are xterm's.
bool xterm_mouse() {
    if (!has_capability("kmous")) return false;
    std::string_view k = tigetstr("kmous");
    return k.starts_with("\x1b[M") || k.starts_with("\x1b[<");
}

// The pointer's motion reported too, with no button held as well (curses
// asks for the buttons alone).
void motion_reports(bool on) {
    backend_state& s = state();
    if (!s.xterm_mouse) return;
    std::fputs(on ? "\x1b[?1003h" : "\x1b[?1003l", s.out);
    std::fflush(s.out);
}

void make_cell(cchar_t& cc, unsigned char ch, attr_t attr, short pair) {
    backend_state& s = state();
    wchar_t text[CCHARW_MAX] = {};
    if (s.utf8) {
        text[0] = static_cast<wchar_t>(cp437_to_unicode(ch));
    } else if (const cchar_t* line = line_drawing(ch)) {
        attr_t line_attr = 0;
        short line_pair = 0;
        getcchar(line, text, &line_attr, &line_pair, nullptr);
        attr |= line_attr;
    } else if (wchar_t mark = plain_mark(ch)) {
        text[0] = mark;
    } else {
        text[0] = ch == 0 ? L' ' : ch >= 32 && ch < 127 ? static_cast<wchar_t>(ch) : L'?';
    }
    setcchar(&cc, text, attr, pair, nullptr);
}

}  // namespace

std::string kit_backend_start(std::FILE* out, std::FILE* in, const char* term, int rows, int cols) {
    backend_state& s = state();
    if (s.screen != nullptr) return {};
    std::setlocale(LC_CTYPE, "");
    s.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (term == nullptr) {
        term = std::getenv("TERM");
        if (term == nullptr || *term == '\0') return "the terminal type (TERM) is not set";
    }
    // newterm wants a writable name; it keeps no pointer to it.
    std::string type(term);
    s.screen = newterm(type.data(), out, in);
    if (s.screen == nullptr) return "the terminal type \"" + type + "\" is not known";
    set_term(s.screen);
    // Without cursor addressing the screen cannot be drawn.
    if (!has_capability("cup")) {
        endwin();
        delscreen(s.screen);
        s.screen = nullptr;
        return "the terminal type \"" + type + "\" cannot place the cursor";
    }
    s.out = out;
    s.in_fd = fileno(in);
    if (rows > 0 && cols > 0) resize_term(rows, cols);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    s.colour = has_colors();
    if (s.colour) start_color();
    // The meta mode makes a terminal that has it send Alt as the eighth bit.
    s.meta = tigetflag("km") > 0 && has_capability("smm");
    mouseinterval(0);
    s.xterm_mouse = xterm_mouse();
    s.pairs.clear();
    s.next_pair = 1;
    return {};
}

void kit_backend_stop() {
    backend_state& s = state();
    if (s.screen == nullptr) return;
    (void)kit_backend_mouse(false);
    endwin();
    delscreen(s.screen);
    s.screen = nullptr;
    std::fflush(s.out);
}

bool kit_backend_running() { return state().screen != nullptr; }

void kit_backend_size(int& rows, int& cols) {
    if (state().screen == nullptr) {
        rows = cols = 0;
        return;
    }
    getmaxyx(stdscr, rows, cols);
}

void kit_backend_set_size(int rows, int cols) {
    if (state().screen != nullptr) resize_term(rows, cols);
}

bool kit_backend_terminal_size(int& rows, int& cols) {
    backend_state& s = state();
    if (s.screen == nullptr) return false;
    struct winsize ws {};
    int fd = fileno(s.out);
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 && ::ioctl(s.in_fd, TIOCGWINSZ, &ws) != 0) return false;
    if (ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

bool kit_backend_utf8() { return state().utf8; }
bool kit_backend_colours() { return state().screen != nullptr && state().colour; }
bool kit_backend_meta() { return state().screen != nullptr && state().meta; }

bool kit_backend_mouse(bool on) {
    if (state().screen == nullptr) return false;
    backend_state& s = state();
    mmask_t old = 0;
    if (!on) {
        if (s.mouse) {
            motion_reports(false);
            mousemask(0, &old);
        }
        s.mouse = false;
        return false;
    }
    mmask_t got = mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED |
                                BUTTON2_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED,
                            &old);
    s.mouse = got != 0 && has_mouse();
    if (s.mouse) motion_reports(true);
    return s.mouse;
}

void kit_backend_repaint() {
    if (state().screen != nullptr) clearok(curscr, TRUE);
}

void kit_backend_draw(const std::vector<kit_cell>& cells, int rows, int cols,
                      const kit_colour_entry* colours, int colour_count, bool mono, int cursor_row,
                      int cursor_col, bool insert) {
    backend_state& s = state();
    if (s.screen == nullptr) return;
    int max_rows = 0, max_cols = 0;
    getmaxyx(stdscr, max_rows, max_cols);
    bool use_colour = s.colour && !mono;
    for (int r = 0; r < rows && r < max_rows; ++r) {
        for (int c = 0; c < cols && c < max_cols; ++c) {
            const kit_cell& cell = cells[static_cast<std::size_t>(r) * cols + c];
            kit_colour_entry e =
                cell.colour < colour_count ? colours[cell.colour] : kit_colour_entry{};
            attr_t attr = A_NORMAL;
            short pair = 0;
            if (use_colour) {
                pair = pair_for(e.foreground, e.background);
                if (e.foreground >= 8) attr |= A_BOLD;
            } else {
                if (e.mono & kit_mono_bright) attr |= A_BOLD;
                if (e.mono & kit_mono_underline) attr |= A_UNDERLINE;
                if (e.mono & kit_mono_reverse) attr |= A_REVERSE;
                if (e.mono & kit_mono_dim) attr |= A_DIM;
            }
            cchar_t cc;
            make_cell(cc, cell.ch, attr, pair);
            // The last cell of the screen reports an error (the cursor cannot
            // move past it) but is written.
            mvwadd_wch(stdscr, r, c, &cc);
        }
    }
    if (cursor_row >= 0 && cursor_row < max_rows && cursor_col >= 0 && cursor_col < max_cols) {
        curs_set(insert ? 2 : 1);
        wmove(stdscr, cursor_row, cursor_col);
    } else {
        curs_set(0);
        wmove(stdscr, max_rows - 1, 0);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

int kit_backend_read_byte(int timeout_ms) {
    backend_state& s = state();
    struct pollfd p {
        s.in_fd, POLLIN, 0
    };
    int n = ::poll(&p, 1, timeout_ms);
    if (n == 0) return -1;
    if (n < 0) return errno == EINTR ? -1 : -2;
    if ((p.revents & POLLIN) == 0) return -2;
    unsigned char b = 0;
    ssize_t got = ::read(s.in_fd, &b, 1);
    if (got == 1) return b;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
    return -2;
}

int kit_backend_input_fd() { return state().screen != nullptr ? state().in_fd : -1; }

void kit_backend_beep() {
    if (state().screen != nullptr) beep();
}

void kit_backend_suspend() {
    if (state().screen == nullptr) return;
    // The child has the terminal as it was found: no mouse reports.
    if (state().mouse) {
        motion_reports(false);
        mmask_t old = 0;
        mousemask(0, &old);
    }
    def_prog_mode();
    endwin();
    std::fflush(state().out);
}

void kit_backend_resume() {
    if (state().screen == nullptr) return;
    reset_prog_mode();
    clearok(curscr, TRUE);
    if (state().mouse) (void)kit_backend_mouse(true);
}

std::string kit_backend_screen_row(int row) {
    std::string out;
    if (state().screen == nullptr) return out;
    int rows = 0, cols = 0;
    getmaxyx(curscr, rows, cols);
    if (row < 0 || row >= rows) return out;
    for (int c = 0; c < cols; ++c) {
        cchar_t cc;
        if (mvwin_wch(curscr, row, c, &cc) == ERR) break;
        wchar_t text[CCHARW_MAX] = {};
        attr_t attr = 0;
        short pair = 0;
        getcchar(&cc, text, &attr, &pair, nullptr);
        utf8_append(out, static_cast<char32_t>(text[0] == 0 ? L' ' : text[0]));
    }
    return out;
}

int kit_backend_cell_attributes(int row, int col) {
    if (state().screen == nullptr) return 0;
    cchar_t cc;
    if (mvwin_wch(curscr, row, col, &cc) == ERR) return 0;
    wchar_t text[CCHARW_MAX] = {};
    attr_t attr = 0;
    short pair = 0;
    getcchar(&cc, text, &attr, &pair, nullptr);
    int mono = kit_mono_normal;
    if (attr & A_BOLD) mono |= kit_mono_bright;
    if (attr & A_UNDERLINE) mono |= kit_mono_underline;
    if (attr & A_REVERSE) mono |= kit_mono_reverse;
    if (attr & A_DIM) mono |= kit_mono_dim;
    return mono;
}
