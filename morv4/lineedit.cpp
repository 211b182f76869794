// morv4/lineedit.cpp: the line editor's commands on the design text.
#include "lineedit.h"

#include <algorithm>
#include <cstring>

#include "mfile.h"
#include "msgtab.h"

namespace {

// Builds the result of a command that changed no rows. With `pass` set the window goes on to
// handle the key itself; a message of -1 shows nothing.
edit_result note(int message, bool pass = false) { return {message, pass, false}; }
edit_result done(int message = -1) { return {message, false, true}; }

// Accepts 32 to 126 and 128 to 255. Control codes, 127 and key codes above 255 fall outside, so
// edit_character hands them back to the window.
bool displayable(int c) { return (c >= 32 && c < 127) || (c >= 128 && c <= 255); }

std::size_t rows(const line_editor& ed) { return mfile_rows(*ed.text); }

// A row in a file that is full first grows the file's row table, so the
// text has no row limit; only memory running out refuses it.
bool insert_row(line_editor& ed, std::size_t at, std::string_view text) {
    mfile& f = *ed.text;
    std::size_t capacity = mfile_capacity(f);
    // The floor of 64 matters for small tables: a capacity of 0 would stay 0 when doubled. From
    // there 64 asks for 128, then 256, so the cost of growing is spread over many inserts.
    if (mfile_total_rows(f) >= capacity &&
        !mfile_reserve(f, std::max<std::size_t>(64, capacity * 2)))
        return false;
    return mfile_insert_row(f, at, text);
}

// The cursor on a line of the text (an empty text gets its one empty line).
bool settle(line_editor& ed) {
    // Commands that read or change the cursor's row call this first, since the window may leave
    // the cursor anywhere. The row added here does not set `modified`, so an empty text still
    // counts as unchanged.
    if (rows(ed) == 0 && !insert_row(ed, 0, "")) return false;
    ed.line = std::clamp(ed.line, 0L, static_cast<long>(rows(ed)) - 1);
    // Only the lower bound is enforced: a column beyond the end of the text is legal and must
    // survive, because typing and Backspace pad up to it.
    ed.column = std::max(0L, ed.column);
    return true;
}

std::string current(const line_editor& ed) { return edit_line_text(ed, ed.line); }

bool put(line_editor& ed, long line, const std::string& text) {
    // `modified` is set only after the row is stored, so a failed write does not mark the text as
    // changed.
    if (!mfile_set_row(*ed.text, static_cast<std::size_t>(line), text)) return false;
    ed.modified = true;
    return true;
}

void pad_to(std::string& s, long column) {
    // A line already long enough is left alone; the test also keeps the unsigned subtraction below
    // from wrapping round.
    if (static_cast<long>(s.size()) < column)
        s.append(static_cast<std::size_t>(column) - s.size(), ' ');
}

edit_result no_memory() { return note(gm_low_memory); }

// Folds ASCII letters only. Code page characters from 128 up compare as they are, and the length
// never changes, so a position found in folded text is valid in the original.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

}  // namespace

std::string edit_line_text(const line_editor& ed, long line) {
    if (line < 0) return {};
    return mfile_row(*ed.text, static_cast<std::size_t>(line));
}

// Counts an empty text as one line without adding the row, which lets it work on a const editor.
long edit_line_count(const line_editor& ed) { return std::max(1L, static_cast<long>(rows(ed))); }

edit_result edit_character(line_editor& ed, int c) {
    // Tested before read-only, so a control key passes without a read-only message.
    if (!displayable(c)) return note(-1, true);
    if (ed.read_only) return note(gm_read_only, true);
    if (!settle(ed)) return no_memory();
    std::string s = current(ed);
    long length = static_cast<long>(s.size());
    // Inserting lengthens the line, so its resulting length is checked: 149 characters become 150
    // and are accepted, 150 would become 151 and are refused.
    if (ed.insert_mode) {
        // The blanks the cursor stands behind count as the line's.
        if (std::max(length, ed.column) + 1 >= edit_line_limit)
            return note(gm_lines_too_long, true);
        pad_to(s, ed.column);
        s.insert(static_cast<std::size_t>(ed.column), 1, static_cast<char>(c));
    } else {
        // Overwriting is limited by the column alone, so a 200 character line from a file can
        // still be changed at column 10.
        if (ed.column >= edit_line_limit) return note(gm_lines_too_long, true);
        pad_to(s, ed.column + 1);
        s[static_cast<std::size_t>(ed.column)] = static_cast<char>(c);
    }
    if (!put(ed, ed.line, s)) return no_memory();
    ++ed.column;
    return done();
}

edit_result edit_enter(line_editor& ed) {
    if (!settle(ed)) return no_memory();
    if (ed.read_only) {
        // On the last line the cursor stays on that line and only returns to column 0.
        ed.line = std::min(ed.line + 1, edit_line_count(ed) - 1);
        ed.column = 0;
        return note(gm_read_only);
    }
    std::string s = current(ed);
    std::string tail;
    // With the cursor at or behind the end of the text nothing is split off, and the new line is
    // empty.
    if (ed.column < static_cast<long>(s.size())) {
        tail = s.substr(static_cast<std::size_t>(ed.column));
        s.erase(static_cast<std::size_t>(ed.column));
    }
    std::size_t next = static_cast<std::size_t>(ed.line) + 1;
    // The tail gets its own row before the cursor row is cut, so running out of memory here loses
    // no text. If the cut then fails, the new row is taken out again.
    if (!insert_row(ed, next, tail)) return no_memory();
    if (!put(ed, ed.line, s)) {
        mfile_delete_row(*ed.text, next);
        return no_memory();
    }
    ++ed.line;
    ed.column = 0;
    return done();
}

edit_result edit_delete(line_editor& ed) {
    if (ed.read_only) return note(gm_read_only, true);
    if (!settle(ed)) return no_memory();
    std::string s = current(ed);
    if (ed.column < static_cast<long>(s.size())) {
        s.erase(static_cast<std::size_t>(ed.column), 1);
        if (!put(ed, ed.line, s)) return no_memory();
        return done();
    }
    // A line with text in it never joins the next one here: Del at its end passes. Only an empty
    // row is removed, and the first row is kept.
    if (s.empty() && ed.line > 0) {
        mfile_delete_row(*ed.text, static_cast<std::size_t>(ed.line));
        ed.modified = true;
        // After the last row is deleted its number no longer exists, so the cursor moves up to the
        // new last row.
        ed.line = std::min(ed.line, static_cast<long>(rows(ed)) - 1);
        return done();
    }
    return note(-1, true);
}

edit_result edit_backspace(line_editor& ed) {
    if (!settle(ed)) return no_memory();
    if (ed.read_only) {
        if (ed.column == 0) return note(gm_read_only, true);
        --ed.column;
        return note(gm_read_only);
    }
    std::string s = current(ed);
    if (ed.column > 0) {
        // Behind the text the blanks become real before one is removed: "ab" with the cursor at 4
        // is padded to "ab  " and then cut to "ab ", cursor at 3.
        pad_to(s, ed.column);
        s.erase(static_cast<std::size_t>(ed.column) - 1, 1);
        if (!put(ed, ed.line, s)) return no_memory();
        --ed.column;
        return done();
    }
    if (ed.line == 0) return note(-1, true);
    std::string above = edit_line_text(ed, ed.line - 1);
    if (above.size() + s.size() >= static_cast<std::size_t>(edit_line_limit) + 1)
        return note(gm_lines_too_long, true);
    // The joined text is stored above before the lower row is deleted, so a failed write cannot
    // lose the lower row's characters.
    if (!put(ed, ed.line - 1, above + s)) return no_memory();
    mfile_delete_row(*ed.text, static_cast<std::size_t>(ed.line));
    --ed.line;
    ed.column = static_cast<long>(above.size());
    return done();
}

edit_result edit_tab(line_editor& ed) {
    if (!settle(ed)) return no_memory();
    long width = std::max(1, ed.tab_width);
    // Always 1 to `width`, so a cursor on a stop still moves on: with width 8, column 5 gives 3
    // and column 8 gives 8.
    long d = width - ed.column % width;
    if (ed.column + d >= edit_line_limit) return note(gm_lines_too_long, true);
    std::string s = current(ed);
    long length = static_cast<long>(s.size());
    edit_result r;
    if (ed.insert_mode && ed.column < length) {
        // Blanks inserted inside the text lengthen the line; outside it, or
        // overwriting, the cursor only moves.
        if (length + d >= edit_line_limit) return note(gm_lines_too_long, true);
        // Read-only skips the insertion but not the move: the cursor still goes to the stop below.
        if (ed.read_only) {
            r.message = gm_read_only;
        } else {
            s.insert(static_cast<std::size_t>(ed.column), static_cast<std::size_t>(d), ' ');
            if (!put(ed, ed.line, s)) return no_memory();
            r.changed = true;
        }
    }
    ed.column += d;
    return r;
}

edit_result edit_shift_tab(line_editor& ed) {
    if (!settle(ed)) return no_memory();
    long width = std::max(1, ed.tab_width);
    // From a stop the cursor goes back a full width, otherwise down to the stop below it: with
    // width 8, column 8 goes to 0 and column 10 to 8.
    long to = ed.column % width == 0 ? std::max(0L, ed.column - width) : ed.column / width * width;
    edit_result r;
    if (ed.insert_mode) {
        std::string s = current(ed);
        // Only characters that exist can be deleted. With 9 characters, the cursor at 12 and the
        // stop at 8, just the one at column 8 goes.
        long end = std::min(ed.column, static_cast<long>(s.size()));
        if (ed.read_only) {
            r.message = gm_read_only;
        } else if (to < end) {
            s.erase(static_cast<std::size_t>(to), static_cast<std::size_t>(end - to));
            if (!put(ed, ed.line, s)) return no_memory();
            r.changed = true;
        }
    }
    ed.column = to;
    return r;
}

edit_result edit_right(line_editor& ed) {
    if (ed.column >= edit_line_limit) return note(-1, true);
    ++ed.column;
    return {};
}

void edit_end(line_editor& ed) {
    (void)settle(ed);
    ed.column = static_cast<long>(current(ed).size());
}

void edit_last_line(line_editor& ed) {
    ed.line = edit_line_count(ed) - 1;
    edit_end(ed);
}

void edit_first_line(line_editor& ed) {
    ed.line = 0;
    ed.column = 0;
}

edit_result edit_delete_line(line_editor& ed) {
    if (ed.read_only) return note(gm_read_only, true);
    if (!settle(ed)) return no_memory();
    // Emptying the last remaining row instead of deleting it keeps a row for the cursor to stand
    // on.
    if (rows(ed) == 1) {
        // The one line goes; the text keeps an empty line.
        if (!put(ed, 0, "")) return no_memory();
    } else {
        mfile_delete_row(*ed.text, static_cast<std::size_t>(ed.line));
        ed.modified = true;
    }
    ed.line = std::min(ed.line, static_cast<long>(rows(ed)) - 1);
    ed.column = 0;
    return done(gm_line_deleted);
}

edit_result edit_replicate_line(line_editor& ed) {
    if (ed.read_only) return note(gm_read_only, true);
    if (!settle(ed)) return no_memory();
    // `current` returns a string of its own, so the copied text does not depend on the row table,
    // which may grow during the insert.
    if (!insert_row(ed, static_cast<std::size_t>(ed.line) + 1, current(ed))) return no_memory();
    ed.modified = true;
    return done(gm_line_replicated);
}

edit_result edit_find(line_editor& ed, std::string_view text, bool fold_case) {
    if (!settle(ed) || text.empty()) return note(gm_text_not_found);
    std::string wanted = fold_case ? folded(text) : std::string(text);
    // Tries one line for a match starting at `from` or later and no later than `last_start`; the
    // cursor moves only on success.
    auto match = [&](long line, std::size_t from, std::size_t last_start) -> bool {
        std::string s = edit_line_text(ed, line);
        if (fold_case) s = folded(s);
        if (from > s.size()) return false;
        std::size_t at = s.find(wanted, from);
        if (at == std::string::npos || at > last_start) return false;
        ed.line = line;
        ed.column = static_cast<long>(at);
        return true;
    };
    long count = edit_line_count(ed);
    constexpr std::size_t anywhere = std::string::npos;
    // After the cursor on its line, the lines below, then from the top
    // round to the cursor line, whose start comes last.
    if (match(ed.line, static_cast<std::size_t>(ed.column) + 1, anywhere)) return {};
    for (long l = ed.line + 1; l < count; ++l) {
        if (match(l, 0, anywhere)) return {};
    }
    for (long l = 0; l < ed.line; ++l) {
        if (match(l, 0, anywhere)) return {};
    }
    // Starts up to and including the cursor column count here, so a sole match under the cursor is
    // found again and the cursor stays.
    if (match(ed.line, 0, static_cast<std::size_t>(ed.column))) return {};
    return note(gm_text_not_found);
}

bool edit_insert_lines(line_editor& ed, const std::vector<std::string>& lines) {
    if (!settle(ed)) return false;
    std::size_t at = static_cast<std::size_t>(ed.line);
    for (const std::string& l : lines) {
        // `at` advances with each row, which keeps the lines in their given order, while `ed.line`
        // is untouched and so ends up on the first of them.
        if (!insert_row(ed, at++, l)) return false;
        ed.modified = true;
    }
    return true;
}
