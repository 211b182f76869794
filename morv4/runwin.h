// morv4/runwin.h: the inner area of the run window as the child program's
// terminal.
//
// A child in the run window writes to a pseudo-terminal; what it writes is
// laid out here on a grid of the window's inner size, as a plain terminal
// would: printable characters at the cursor (UTF-8 turned into code page
// 437 bytes, a character the page lacks as '?'), carriage return, line feed
// and scrolling at the bottom, backspace, tabs to stops of 8, a line that
// runs past the right edge continuing on the next. The few control
// sequences a program may still send under TERM=dumb are read and dropped,
// but for erasing and cursor placement. The shell copies the grid into the
// window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class run_screen {
public:
    run_screen(int rows, int cols);
    /// Lays out the next bytes of the child's output.
    void feed(std::string_view bytes);
    /// Row `r` as code page bytes, `cols` wide.
    [[nodiscard]] const std::string& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    [[nodiscard]] int rows() const { return static_cast<int>(rows_.size()); }
    [[nodiscard]] int cursor_row() const { return row_; }
    [[nodiscard]] int cursor_col() const { return col_ < cols_ ? col_ : cols_ - 1; }
    /// True once a bell came; cleared by the call.
    bool take_bell();

private:
    void put(unsigned char ch);
    void line_feed();
    void control(unsigned char ch);
    void sequence_end(unsigned char final);
    void character(char32_t code);

    enum class state { text, escape, charset, csi, osc, osc_escape };
    std::vector<std::string> rows_;
    int cols_;
    int row_ = 0, col_ = 0;
    state state_ = state::text;
    std::string params_;
    char32_t utf8_code_ = 0;
    int utf8_left_ = 0;
    std::string utf8_bytes_;
    bool bell_ = false;
};
