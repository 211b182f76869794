// morv4/kit.h: the window kit the shell's screens are built on.
//
// A small layer over the terminal, written for what the shell needs: the
// screen with its colour table, bordered and titled windows, the status and
// message lines, a read-only text view of a memory file, key tables per kind
// of screen with a table shared by all, and a key source that the shell can
// put in front of the keyboard. Windows are grids of cells kept here; each
// refresh lays the shown windows over the background in the order they were
// shown and hands the result to the terminal back end (kit_curses.cpp, the
// only file that knows curses). Cells hold PC code page 437 bytes, turned
// into Unicode only when drawn. Until the screen is taken the kit draws into
// its own image alone, so windows work (and are tested) without a terminal.
// Memory files are mfile.h, key codes and their decoding kitkeys.h.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// ---- Kit errors and allocation ---------------------------------------------

/// The kit's last error. The numbers are those the shell tests.
enum kit_error_code : int {
    kit_ok = 0,
    kit_err_memory = 1,      ///< an allocation failed
    kit_err_open = 2,        ///< a file could not be opened or written
    kit_err_read = 3,        ///< a file could not be read
    kit_err_rows = 9,        ///< more rows than the memory file can hold
    kit_err_not_found = 10,  ///< a section that is not there
};
[[nodiscard]] int kit_error();
void kit_set_error(int code);

/// The allocator the kit's memory files use (zero-filled blocks; none when
/// memory runs out). The shell installs its guarded allocator at start.
using kit_alloc_fn = void* (*)(std::size_t size);
using kit_release_fn = void (*)(void* block);
void kit_set_allocator(kit_alloc_fn alloc, kit_release_fn release);
/// A block from the installed allocator; none, with kit error 1, on failure.
[[nodiscard]] void* kit_allocate(std::size_t size);
void kit_release(void* block);

// ---- Start, screen and colours ---------------------------------------------

/// Starts the kit's packages: empty key tables, the default allocator, no
/// screen yet. Later calls do nothing.
void kit_start();

/// Takes the terminal on standard input and output and clears it with the
/// background colour. Returns the empty string, or why the screen cannot be
/// had (no terminal, an unknown terminal type or one that cannot place the
/// cursor, fewer than 25 rows or 80 columns); the terminal is then left as
/// it was. The Esc window is ESCDELAY's milliseconds when that is set.
[[nodiscard]] std::string kit_take_screen();
[[nodiscard]] bool kit_screen_taken();
/// Gives the terminal back as it was found; nothing when it is not taken.
/// Runs too when the program ends by any exit, and on hang-up,
/// termination, interrupt or quit (which then end the program with 128 +
/// the signal number).
void kit_restore_screen();
/// Lets a full-screen child program have the terminal, and takes it back
/// (at the terminal's size then).
void kit_suspend_screen();
void kit_resume_screen();
/// While a child program reads the terminal's input itself (the run
/// window), the mouse reports nothing to the kit.
void kit_input_to_child(bool on);

/// The screen size: the terminal's once taken, 25 by 80 before. It follows
/// the terminal's size while that is at least 80 by 25.
[[nodiscard]] int kit_rows();
[[nodiscard]] int kit_cols();
/// The terminal's size changed to `rows` by `cols` (the kit calls it when
/// the terminal says so): at 80 by 25 or more the screen takes that size,
/// the windows that follow it are laid out anew, the redraws of the
/// running screens run and the whole screen is repainted; below, a box
/// asks for a larger window until it is large enough again (what is typed
/// meanwhile is dropped).
void kit_screen_resized(int rows, int cols);
/// True while the terminal is too small for the screen.
[[nodiscard]] bool kit_screen_too_small();
/// A running screen's redraw after a resize, for as long as it lives.
class kit_resize_redraw {
public:
    explicit kit_resize_redraw(std::function<void()> draw);
    ~kit_resize_redraw();
    kit_resize_redraw(const kit_resize_redraw&) = delete;
    kit_resize_redraw& operator=(const kit_resize_redraw&) = delete;

private:
    std::function<void()> draw_;
};
/// The display adapter code: 4 for an EGA, 16 for a VGA; a terminal is
/// neither (0), so the line counts never change.
[[nodiscard]] int kit_adapter();

/// The kinds of screen element, one colour-table entry each (20).
enum class kit_colour : int {
    background,
    window,
    border,
    title,
    status,
    message_line,
    box,
    box_border,
    menu,
    menu_current,
    menu_hot,
    menu_unavailable,
    menu_border,
    field,
    field_current,
    label,
    header,
    editor,
    help,
    list_current,
    count
};
inline constexpr int kit_colour_count = static_cast<int>(kit_colour::count);

/// Monochrome attributes of a colour entry (combined by or).
enum kit_mono : int {
    kit_mono_normal = 0,
    kit_mono_bright = 1,
    kit_mono_underline = 2,
    kit_mono_reverse = 4,
    kit_mono_dim = 8,
};

/// PC colours: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6
/// brown, 7 grey; 8 to 15 their bright forms (foreground only).
void kit_set_colour(kit_colour entry, int mono, int foreground, int background);
/// Monochrome: every entry shows with its monochrome attribute.
void kit_set_monochrome(bool on);
[[nodiscard]] bool kit_monochrome();
/// False when the terminal shows no colours (its entries then show with
/// their monochrome attributes); true before the screen is taken.
[[nodiscard]] bool kit_terminal_colours();

/// Fills the screen with blanks of the background colour.
void kit_clear_screen();
/// Shows the windows as they are now: what changed since the last time.
void kit_refresh();
/// Shows them and paints the whole terminal afresh, whatever it shows now
/// (a message another program wrote over the screen).
void kit_repaint();
void kit_beep();
/// The screen cursor: placed in screen coordinates, hidden, or with the
/// block shape of insert mode.
void kit_cursor_at(int row, int col);
void kit_cursor_hide();
void kit_cursor_insert_shape(bool on);
/// Writes text straight onto the screen from (row, col), lines breaking at
/// '\n', above every window (the fatal end uses it).
void kit_screen_write(int row, int col, std::string_view text);
/// Row `row` of the screen as last shown, as code page bytes.
[[nodiscard]] std::string kit_screen_row(int row);

// ---- Windows ---------------------------------------------------------------

enum class kit_border { none, single, double_line };

struct kit_window;
struct kit_window_closer {
    void operator()(kit_window* w) const;
};
/// A window; closing it (the handle going out of scope) removes it.
using kit_window_ptr = std::unique_ptr<kit_window, kit_window_closer>;

/// A hidden window at screen (row, col), `height` rows by `width` columns
/// (at least 1 and at most the screen's) with its border; its inner area is
/// cleared to `text`'s colour.
[[nodiscard]] kit_window_ptr kit_window_open(int row, int col, int height, int width,
                                             kit_border border,
                                             kit_colour text = kit_colour::window,
                                             kit_colour frame = kit_colour::border);
/// The title in the top border and a text in the bottom border, centred.
void kit_window_title(kit_window& w, std::string_view title);
void kit_window_footer(kit_window& w, std::string_view text);
/// Copies a window record: its place, size, border, colours and cells
/// (title and footer included), hidden. False, with kit error 1 and
/// `destination` left empty, when the record cannot be had.
[[nodiscard]] bool copy_window(kit_window_ptr& destination, const kit_window& source);
/// How a window follows the screen's size (kit_screen_resized): its row
/// keeps its distance from the bottom, its column from the right edge, its
/// height and width their difference to the screen's. Its cells that fit
/// keep what they show; the border, title and footer are drawn anew.
enum kit_follow : int {
    kit_follow_row = 1,
    kit_follow_col = 2,
    kit_follow_height = 4,
    kit_follow_width = 8,
};
void kit_window_follow(kit_window& w, int how);
/// Shows the window above all others; hides it.
void kit_window_show(kit_window& w);
void kit_window_hide(kit_window& w);
[[nodiscard]] bool kit_window_shown(const kit_window& w);
/// Inner size and screen origin of the inner area.
[[nodiscard]] int kit_window_rows(const kit_window& w);
[[nodiscard]] int kit_window_cols(const kit_window& w);
[[nodiscard]] int kit_window_screen_row(const kit_window& w);
[[nodiscard]] int kit_window_screen_col(const kit_window& w);
/// Blanks the inner area.
void kit_window_clear(kit_window& w);
/// Writes text at an inner position, cut at the window's edge.
void kit_window_put(kit_window& w, int row, int col, std::string_view text);
void kit_window_put(kit_window& w, int row, int col, std::string_view text, kit_colour colour);
/// Sets the colour of `length` cells from an inner position.
void kit_window_paint(kit_window& w, int row, int col, int length, kit_colour colour);
/// Lines and boxes inside the window (inner coordinates); a line that
/// meets a border or box of the same style joins it.
void kit_window_hline(kit_window& w, int row, int col, int length, kit_border style);
void kit_window_vline(kit_window& w, int row, int col, int length, kit_border style);
void kit_window_box(kit_window& w, int row, int col, int height, int width, kit_border style);
/// The inner row as code page bytes (for tests and redraws).
[[nodiscard]] std::string kit_window_row_text(const kit_window& w, int row);

// ---- Status and message lines ----------------------------------------------

/// The status line: a one-row window at (row, col), `width` wide; it keeps
/// its distance from the bottom and its width's from the right edge as the
/// screen's size changes, and shows its text again then. The message line
/// the same.
void kit_status_open(int row, int col, int width);
[[nodiscard]] bool kit_status_on();
void kit_status_switch_on();
void kit_status_clear();
void kit_status_write(std::string_view text);
/// What the status line shows now: the text last written, or empty once
/// it was cleared.
[[nodiscard]] const std::string& kit_status_text();
/// The message line (prompts): a one-row window shown while it holds a
/// text, above the status line.
void kit_message_line_open(int row, int col, int width);
void kit_message_line_write(std::string_view text);
void kit_message_line_clear();
/// The prompt shown on the message line while a choice list is open.
void kit_set_list_prompt(std::string_view text);
[[nodiscard]] const std::string& kit_list_prompt();

// ---- Screens and key tables ------------------------------------------------

/// Kinds of screen object; each has its key table.
enum class kit_screen_kind { text_view, help_view, form, choice_list, menu, other, count };

/// What every screen object starts with: its kind, and whether a key
/// handler asked it to leave (with a result).
struct kit_screen {
    explicit kit_screen(kit_screen_kind k) : kind(k) {}
    virtual ~kit_screen() = default;
    kit_screen_kind kind;
    bool leaving = false;
    int result = 0;
};
/// Asks the screen to end its run with `result`.
void kit_screen_leave(kit_screen& screen, int result);

/// A key handler's answer: the key was handled, or the screen's own
/// handling follows.
enum kit_key_result : int { kit_key_pass = 0, kit_key_handled = 1 };
using kit_key_handler = std::function<int(kit_screen& screen)>;
using kit_key_table = std::map<int, kit_key_handler>;

/// Binds a key in the table of one kind of screen, or in the shared table.
void kit_bind_key(kit_screen_kind kind, int key, kit_key_handler handler);
void kit_bind_shared_key(int key, kit_key_handler handler);
/// Replaces the table of a kind, returning the one it had.
kit_key_table kit_swap_key_table(kit_screen_kind kind, kit_key_table table);
/// Empties every table.
void kit_clear_key_tables();
/// Runs the handler of `key` in the table of the screen's kind or, when
/// that table has none, in the shared table; kit_key_pass when there is no
/// handler or it leaves the key to the screen's own handling.
int kit_dispatch_key(kit_screen& screen, int key);

// ---- Keys ------------------------------------------------------------------

/// The key source the shell puts in front of the keyboard. Request 0, or 1
/// with no pending key, fetches the next key into its pending key; request
/// 2 takes the pending key (recording it) or, with none pending, records
/// `keyboard_key`, which the kit read itself. The answer is the pending key
/// (0 for none).
enum kit_key_request : int { kit_key_fetch = 0, kit_key_peek = 1, kit_key_take = 2 };
using kit_key_source = std::function<int(int request, int keyboard_key)>;
void kit_set_key_source(kit_key_source source);
/// The next key of the source, else of the keyboard. Without a screen and
/// without a source the answer is Esc. A mouse report of the terminal goes
/// to the mouse (below) and the source is asked again.
[[nodiscard]] int kit_read_key();

/// The mouse as a poll finds it.
struct kit_mouse_state {
    int buttons = 0;  ///< held now: 1 left, 2 right, 4 middle
    /// The motion since the last poll, in mickeys: 8 a column, 16 a row.
    int dx = 0, dy = 0;
    bool key_waiting = false;  ///< a key was typed meanwhile and waits
};
/// Switches the terminal's mouse reports on (the pointer and the buttons
/// start afresh); false when the terminal has no mouse or the screen is
/// not taken. Stop switches them off.
bool kit_mouse_start();
void kit_mouse_stop();
/// Reads the terminal's input for mouse reports, up to `wait_ms` (0: only
/// what has come), until one changes the buttons; a key met on the way
/// waits to be read, and no input is read past it. Nothing without the
/// mouse.
[[nodiscard]] kit_mouse_state kit_mouse_poll(int wait_ms);
/// The terminal's input (a child program in the run window reads what is
/// typed there); -1 while the screen is not taken.
[[nodiscard]] int kit_input_fd();

// ---- Ending signals --------------------------------------------------------

/// The hang-up, termination, interrupt or quit signal that arrived and has
/// not ended the program yet; 0 for none.
[[nodiscard]] int kit_caught_signal();
/// Ends the program as such a signal does (the screen given back, the exit
/// code 128 + the signal number), when one arrived; else nothing.
void kit_check_signal();

// ---- Text view -------------------------------------------------------------

struct mfile;

/// A read-only view of a memory file's current section in a window: the
/// cursor moves over the text and the window scrolls to keep it in sight.
/// The keys of its kind's table and the shared table come first; its own
/// handling moves the cursor (arrows, PgUp, PgDn, Home, End, Ctrl-Home,
/// Ctrl-End) and leaves with 0 on Esc.
struct kit_textview : kit_screen {
    kit_textview(kit_window& w, mfile& f, kit_screen_kind k = kit_screen_kind::text_view)
        : kit_screen(k), window(&w), file(&f) {}
    kit_window* window;
    mfile* file;
    long line = 0;    ///< cursor line, from 0
    long column = 0;  ///< cursor column, from 0
    long top = 0;     ///< first line shown
    long left = 0;    ///< first column shown
};
/// Columns the cursor can reach in a text view.
inline constexpr long kit_textview_max_column = 1023;

/// Draws the view, the window scrolled so that the cursor is inside.
void kit_textview_draw(kit_textview& view);
/// The view's own handling of one key; false when it has none for it.
bool kit_textview_key(kit_textview& view, int key);
/// Runs the view until a key leaves it; returns the result.
int kit_textview_run(kit_textview& view);
