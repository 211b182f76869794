// morv4/help.cpp: the help system and giving help texts back.
#include "help.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include "kit.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "kitlist.h"
#include "kitmenu.h"
#include "mem.h"
#include "menuerr.h"
#include "menufile.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "pathfile.h"

namespace {

// Help files are made for this many rows of this width.
constexpr std::size_t help_rows = 5000;
constexpr std::size_t help_width = 68;
// A help menu is not opened with less free memory than this (KB).
constexpr int help_menu_memory_kb = 8;

constexpr std::size_t file_count = 3;

// Files are loaded on first use and may be unloaded again when memory runs short, so code must ask
// for them afresh instead of keeping a pointer. last_entry remembers the chosen row for each help
// menu section.
struct help_state {
    kit_window_ptr window;
    std::array<mfile_ptr, file_count> files;
    /// The file being read: the out-of-memory handler leaves it alone.
    std::optional<help_file> busy;
    std::map<std::string, int> last_entry;
};

help_state& state() {
    static help_state s;
    return s;
}

// The value indexes `files`, so each help_file must stay below file_count.
std::size_t slot(help_file f) { return static_cast<std::size_t>(f); }
mfile* loaded(help_file f) { return state().files[slot(f)].get(); }

// Marks a help file as being read while it lives.
struct busy_file {
    // Guards must not be nested: the destructor empties `busy` instead of restoring an earlier
    // value, which would leave the outer file open to unloading.
    explicit busy_file(help_file f) { state().busy = f; }
    ~busy_file() { state().busy.reset(); }
    busy_file(const busy_file&) = delete;
    busy_file& operator=(const busy_file&) = delete;
};

bool is_delimiter(char c) {
    // strchr also finds the closing null of the list, so a null character counts as a delimiter
    // too.
    return std::isspace(static_cast<unsigned char>(c)) || std::strchr("()[]{};,'", c) != nullptr;
}

// Trailing blanks are skipped first: "  Small PLD  P16V8 " gives "P16V8". A row with one word and
// no blank before it starts at 0, and a blank row gives an empty word.
std::string last_word(std::string_view row) {
    std::size_t end = row.find_last_not_of(" \t");
    if (end == std::string_view::npos) return {};
    std::size_t start = row.find_last_of(" \t", end);
    start = start == std::string_view::npos ? 0 : start + 1;
    return std::string(row.substr(start, end - start + 1));
}

// A page of the help window: its rows and links, and the file it came
// from (links look there first).
struct help_page {
    mfile_ptr text;
    std::vector<help_link> links;
    help_file from = help_file::main;
};

// A page of rows: the key labels put in, the links taken out; none when
// memory runs out.
std::optional<help_page> make_page(const std::vector<std::string>& rows, help_file from) {
    help_page page;
    page.from = from;
    page.text = mfile_create(rows.size() + 1, help_width);
    if (page.text == nullptr) return std::nullopt;
    for (const auto& r : rows) {
        if (!mfile_insert_row(*page.text, mfile_rows(*page.text), r)) return std::nullopt;
    }
    // The labels must go in before the links come out: help_strip_links records columns of the
    // finished row, and a label put in later would shift the text under them.
    mfile_substitute_words(*page.text, key_label_macros, key_label_macro_count);
    for (std::size_t i = 0; i < mfile_rows(*page.text); ++i) {
        std::string row = help_strip_links(mfile_row(*page.text, i), i, page.links);
        if (row != mfile_row(*page.text, i) && !mfile_set_row(*page.text, i, row))
            return std::nullopt;
    }
    // An empty section still gets one blank row, so the view has a line to stand on; the extra row
    // asked for above leaves room for it.
    if (mfile_rows(*page.text) == 0) (void)mfile_insert_row(*page.text, 0, "");
    return page;
}

// Copies the rows, so they stay good after the file moves to another section or is unloaded.
std::vector<std::string> section_text(mfile& file) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < mfile_rows(file); ++i) rows.emplace_back(mfile_row(file, i));
    return rows;
}

// The rows of a section of a loaded help file, with the "*Global Keys"
// section below them when `global` asks for it and the file has one; none
// when the section is missing.
std::optional<std::vector<std::string>> read_section(help_file f, const std::string& name,
                                                     bool global) {
    mfile* file = loaded(f);
    if (file == nullptr) return std::nullopt;
    busy_file reading(f);
    if (!mf_kwdset(*file, name.c_str())) return std::nullopt;
    std::vector<std::string> rows = section_text(*file);
    // Selecting "*Global Keys" changes the file's current section, which is why the topic's rows
    // were copied first. The name test keeps that section from being added below itself.
    if (global && name != "*Global Keys" && mf_kwdset(*file, "*Global Keys")) {
        rows.emplace_back();
        // 0xC4 is the horizontal line of code page 437, here drawn across the full help width.
        rows.push_back(std::string(static_cast<std::size_t>(help_width), '\xc4'));
        for (auto& r : section_text(*file)) rows.push_back(std::move(r));
    }
    return rows;
}

// The help window's view of a page.
struct help_screen : kit_textview {
    // The base is built before `page`, so it takes *p.text while `p` still holds it. Moving the
    // page afterwards moves only the pointer, and the view's reference stays good.
    help_screen(kit_window& w, help_page p)
        : kit_textview(w, *p.text, kit_screen_kind::help_view), page(std::move(p)) {}
    help_page page;
};

void replace_page(help_screen& v, help_page page) {
    v.page = std::move(page);
    // Assigning the page frees the old text, so the view must be pointed at the new one before it
    // is drawn. Cursor and scroll position return to the start because the new page may be
    // shorter.
    v.file = v.page.text.get();
    v.line = v.column = v.top = v.left = 0;
}

void draw_page(help_screen& v) {
    // The text is drawn first and the links are coloured over it; the other way round the text
    // would wipe the colour out.
    kit_textview_draw(v);
    kit_window& w = *v.window;
    for (const auto& l : v.page.links) {
        // Turns a page row into a window row: with `top` at 10, a link in row 12 is painted in row
        // 2. Links scrolled out of the window are skipped.
        long r = static_cast<long>(l.row) - v.top;
        if (r < 0 || r >= kit_window_rows(w)) continue;
        kit_window_paint(w, static_cast<int>(r), static_cast<int>(l.col) - static_cast<int>(v.left),
                         static_cast<int>(l.length), kit_colour::title);
    }
}

void run_page(help_page page) {
    help_state& s = state();
    if (s.window == nullptr) help_open_window();
    kit_window& w = *s.window;
    kit_window_clear(w);
    help_screen v(w, std::move(page));
    kit_window_show(w);
    // Declared after `v`, which it refers to, so it is destroyed first and cannot redraw a view
    // that is gone.
    kit_resize_redraw redraw([&v] { draw_page(v); });
    // The page ends when a key handler sets `leaving` or when the menus themselves are being left.
    while (!v.leaving && !kit_menus_leaving()) {
        draw_page(v);
        kit_refresh();
        int key = kit_read_key();
        // The key table gets the key first; only what it doesn't handle moves the cursor in the
        // text.
        if (kit_dispatch_key(v, key) != kit_key_handled) kit_textview_key(v, key);
    }
    // The window is hidden, not closed, so the next page can use it again.
    kit_window_hide(w);
    kit_cursor_hide();
    kit_refresh();
}

// The page of a topic from the file it belongs in; none (after a beep)
// when the file cannot be had or lacks the topic.
std::optional<help_page> topic_page(std::string_view topic, help_file where, bool global) {
    help_section section = help_topic_section(topic);
    // An error number wins over the file the caller asked for.
    help_file f = section.error ? help_file::error : where;
    // No beep here, as help_load has already shown its own message.
    if (!help_load(f)) return std::nullopt;
    auto rows = read_section(f, section.name, global);
    if (!rows) {
        kit_beep();
        return std::nullopt;
    }
    auto page = make_page(*rows, f);
    if (!page) show_message(msg_text, 0, generic_message(gm_low_memory));
    return page;
}

// Puts back the status line's text as it was when this was made.
struct status_kept {
    std::string text = kit_status_text();
    status_kept() = default;
    status_kept(const status_kept&) = delete;
    status_kept& operator=(const status_kept&) = delete;
    ~status_kept() {
        // Cleared before the old text is written back, so nothing is left of a longer message.
        kit_status_clear();
        kit_status_write(text);
        kit_refresh();
    }
};

bool is_separator(std::string_view row) { return row.starts_with("--") || row.starts_with("=="); }

}  // namespace

void help_open_window() {
    help_state& s = state();
    // On a screen of 25 by 80 this gives 17 by 72; inside the border 70 columns remain, enough for
    // the 68 of a help row.
    s.window = kit_window_open(4, 4, kit_rows() - 8, kit_cols() - 8, kit_border::single,
                               kit_colour::help, kit_colour::help);
    kit_window_follow(*s.window, kit_follow_height | kit_follow_width);
    kit_window_title(*s.window, generic_message(gm_help_title));
}

void help_close_window() {
    help_state& s = state();
    s.window.reset();
    // Drops the loaded files too, so help asked for later reads them from disk again.
    for (auto& f : s.files) f.reset();
    s.last_entry.clear();
}

std::string help_file_name(help_file which) {
    switch (which) {
    case help_file::main: {
        // The language base replaces "morv" in the main file's name only; the device and error
        // files have fixed names.
        const auto& base = shell().language_base;
        return (base ? *base : std::string("morv")) + "help.mnu";
    }
    case help_file::device: return "morvchip.mnu";
    case help_file::error: return "morverr.mnu";
    }
    return {};
}

bool help_load(help_file which) {
    help_state& s = state();
    // Callers may ask before each use; a file already in memory costs nothing.
    if (loaded(which) != nullptr) return true;
    std::string name = help_file_name(which);
    mfile_ptr file;
    {
        // The inner block ends before the error message, so the earlier status text is back by
        // then and doesn't overwrite it.
        status_kept status;
        set_status(generic_message(gm_loading_help));
        std::optional<std::string> path = find_data_file(name);
        if (path) file = load_keyword_file_sized(*path, help_rows, help_width);
    }
    // A file that wasn't found and one that couldn't be loaded both end here, with the same
    // message.
    if (file == nullptr) {
        show_message(msg_text, 4, name.c_str());
        return false;
    }
    s.files[slot(which)] = std::move(file);
    return true;
}

bool help_loaded(help_file which) { return loaded(which) != nullptr; }

bool help_unload_one() {
    help_state& s = state();
    // Frees one file per call, the main help last. The file being read is passed over, since its
    // reader still holds a pointer into it.
    for (help_file f : {help_file::error, help_file::device, help_file::main}) {
        if (s.busy == f || s.files[slot(f)] == nullptr) continue;
        s.files[slot(f)].reset();
        return true;
    }
    return false;
}

int help_out_of_memory() {
    // A retry is asked for only after a file was really given back; without this test a failing
    // request could be retried for ever.
    if (!help_unload_one()) return mem_fail_give_up;
    show_message(msg_plain, 0, generic_message(gm_unloading_help));
    return mem_fail_retry;
}

help_section help_topic_section(std::string_view topic) {
    help_section s;
    std::size_t digits = 0;
    while (digits < topic.size() && std::isdigit(static_cast<unsigned char>(topic[digits])))
        ++digits;
    // Four leading digits make an error number, and the rest of the text is dropped: "0001 Fatal"
    // gives "*0001". A device such as "22V10" has only two and keeps its whole name as "*22V10".
    s.error = digits >= 4;
    s.name = "*" + std::string(s.error ? topic.substr(0, digits) : topic);
    return s;
}

// Appends to `links` and returns the row without the brackets. "See [[Keys]] now" becomes "See
// Keys now" with a link at column 4, length 4.
std::string help_strip_links(std::string_view text, std::size_t row,
                             std::vector<help_link>& links) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find("[[", i);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find("]]", open + 2);
        std::string_view topic = close == std::string_view::npos
                                     ? std::string_view()
                                     : text.substr(open + 2, close - open - 2);
        // "[[" that opens no link stays as it is.
        if (topic.empty() || topic.find_first_of("[]") != std::string_view::npos) {
            out.append(text.substr(i, open + 2 - i));
            i = open + 2;
            continue;
        }
        out.append(text.substr(i, open - i));
        // The column is the length of the output so far, so it must be taken before the topic is
        // appended.
        links.push_back({row, out.size(), topic.size(), std::string(topic)});
        out.append(topic);
        i = close + 2;
    }
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

void help_topic(std::string_view topic, help_file where) {
    if (auto page = topic_page(topic, where, true)) run_page(std::move(*page));
}

// Returns the row to start on next time. Every early failure returns `last` unchanged, so a
// remembered choice isn't lost.
int help_menu(const char* section, int last) {
    std::string_view name(section);
    help_file f = name.starts_with("*Error")    ? help_file::error
                  : name.starts_with("*Device") ? help_file::device
                                                : help_file::main;
    if (!help_load(f)) return last;
    std::vector<std::string> rows;
    {
        // The guard ends with this block, before help_topic sets one of its own. The rows are
        // copies, so the file may be unloaded while the menu is open.
        busy_file reading(f);
        mfile& file = *loaded(f);
        if (!mf_kwdset(file, section)) {
            if (kit_error() == kit_err_not_found)
                show_message(msg_text, 0, generic_message(gm_help_menu_missing), section);
            else show_message(msg_text, 0, generic_message(gm_help_read_error));
            return last;
        }
        rows = section_text(file);
    }
    if (free_memory_kb() < help_menu_memory_kb) {
        show_message(msg_text, 0, generic_message(gm_low_memory));
        return last;
    }
    std::string title = " " + std::string(name.substr(1)) + " ";
    std::size_t longest = title.size();
    for (const auto& r : rows) longest = std::max(longest, r.size());
    // The 6 makes room for the two borders, the two blanks put before each row and two more: a
    // longest row of 20 gives a window 26 wide. Title and screen width also limit it.
    int width = std::min(static_cast<int>(longest) + 6, kit_cols());
    int height = std::min(static_cast<int>(rows.size()) + 2, kit_rows() - 4);
    mfile_ptr shown = mfile_create(rows.size() + 1, longest + 2);
    if (shown == nullptr) {
        show_message(msg_text, 0, generic_message(gm_low_memory));
        return last;
    }
    for (const auto& r : rows) (void)mfile_insert_row(*shown, mfile_rows(*shown), "  " + r);
    kit_window_ptr w =
        kit_window_open(3, (kit_cols() - width) / 2, height, width, kit_border::single,
                        kit_colour::menu, kit_colour::menu_border);
    kit_window_title(*w, title);
    kit_list list(*w, *shown, false);
    // The remembered row may lie beyond a shorter section. The inner max keeps the upper bound at
    // 0 for an empty one, as clamp needs bounds in order.
    list.current = std::clamp(last, 0, std::max(0, static_cast<int>(rows.size()) - 1));
    status_kept status;
    set_status(generic_message(gm_choose_subtopic));
    while (!rows.empty() && kit_list_run(list) == kit_list_end::picked) {
        const std::string& row = rows[static_cast<std::size_t>(list.current)];
        // Separator rows can be reached by the cursor but open nothing; the menu goes on.
        if (is_separator(row)) {
            kit_beep();
            continue;
        }
        // In a device menu the row's last word is the topic; elsewhere the whole row is.
        help_topic(f == help_file::device ? last_word(row) : row, f);
        if (kit_menus_leaving()) break;
        set_status(generic_message(gm_choose_subtopic));
    }
    return static_cast<int>(list.current);
}

void help_menu_remembered(const char* section) {
    // A section opened for the first time starts at 0. The reference stays good if other sections
    // are added meanwhile, because a map doesn't move its entries.
    int& last = state().last_entry[section];
    last = help_menu(section, last);
}

// Tries the keyword, then the enclosing one, and shows the first that can be used. A word starting
// with "*" names a section of the main help; any other text is itself the help shown. The result
// is false only when the main help can't be loaded; a missing section ends in a beep and true.
bool show_help(std::string_view keyword, std::string_view enclosing) {
    for (std::string_view k : {keyword, enclosing}) {
        if (k.empty()) continue;
        std::vector<std::string> rows;
        help_file from = help_file::main;
        if (k[0] == '*') {
            if (!help_load(help_file::main)) return false;
            auto section = read_section(help_file::main, std::string(k), false);
            // A missing section is no error yet: the enclosing keyword still gets its turn.
            if (!section) continue;
            rows = std::move(*section);
        } else {
            rows = {std::string(k)};
        }
        auto page = make_page(rows, from);
        if (!page) {
            show_message(msg_text, 0, generic_message(gm_low_memory));
            return true;
        }
        run_page(std::move(*page));
        return true;
    }
    kit_beep();
    return true;
}

std::string help_word_at(std::string_view line, std::size_t column) {
    std::size_t at = column;
    if (at >= line.size() || is_delimiter(line[at])) {
        // A cursor just behind a word still means that word: in "ab;" column 2 steps back to "b".
        // The length test comes before line[at - 1] is read, so a column far past the end gives an
        // empty word.
        if (at == 0 || at > line.size() || is_delimiter(line[at - 1])) return {};
        --at;
    }
    std::size_t start = at, end = at + 1;
    while (start > 0 && !is_delimiter(line[start - 1])) --start;
    while (end < line.size() && !is_delimiter(line[end])) ++end;
    std::string word(line.substr(start, end - start));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A name with a dot is looked up by its extension: any column within "q1.clk" gives ".CLK".
    if (std::size_t dot = word.find('.'); dot != std::string::npos) word.erase(0, dot);
    return word;
}

void help_on_word(kit_textview& view) {
    std::string_view line = mfile_row(*view.file, static_cast<std::size_t>(view.line));
    std::string word = help_word_at(line, static_cast<std::size_t>(view.column));
    // With no word at the cursor this text is itself looked up as a topic.
    help_topic(word.empty() ? "No keyword found" : word);
}

void help_view_show(kit_screen& screen, std::string_view topic) {
    // The cast holds only for a screen made by run_page, so this may be bound only to keys of the
    // help view.
    auto& v = static_cast<help_screen&>(screen);
    // When the topic can't be had, the present page stays.
    if (auto page = topic_page(topic, help_file::main, true)) replace_page(v, std::move(*page));
}

void help_follow_link(kit_screen& screen) {
    auto& v = static_cast<help_screen&>(screen);
    const help_link* chosen = nullptr;
    for (const auto& l : v.page.links) {
        if (static_cast<long>(l.row) != v.line) continue;
        long col = v.column;
        // A link under the cursor wins and ends the search; otherwise the first link on the
        // cursor's line is taken.
        if (col >= static_cast<long>(l.col) && col < static_cast<long>(l.col + l.length)) {
            chosen = &l;
            break;
        }
        if (chosen == nullptr) chosen = &l;
    }
    if (chosen == nullptr) {
        kit_beep();
        return;
    }
    std::string topic = chosen->topic;
    // A link names a topic of its own page's file first.
    help_file where = v.page.from;
    help_section section = help_topic_section(topic);
    if (!section.error && where != help_file::main) {
        mfile* file = loaded(where);
        // Held only for the lookup, so it is gone before topic_page reads the file under a guard
        // of its own.
        busy_file reading(where);
        // The page's file may have been unloaded since the page was made. In that case, or when it
        // lacks the topic, the main help is asked instead.
        if (file == nullptr || !mf_kwdset(*file, section.name.c_str())) where = help_file::main;
    }
    if (auto page = topic_page(topic, where, true)) replace_page(v, std::move(*page));
}
