// morv4/help.h: the help system: the three help files, help topics, help
// menus, the help of forms, fields and menus, and giving help texts back
// when memory runs short.
//
// Help lives in three keyword files, each loaded on first use: the main
// help ("<base>help.mnu", "morvhelp.mnu" with the default base), the error
// help "morverr.mnu" and the device help "morvchip.mnu". A topic is the
// section named "*" and the topic; a topic of four digits and more is an
// error number, a section of the error help. A help page is shown in the
// help window from a copy of its section with the key labels put in, so a
// help file may go while its page shows. A page may link to other topics:
// "[[topic]]" shows as the topic's name, and Enter (or a left click) on the
// link, or on its row, shows that topic. Help menus list sub-topics and
// reopen on the entry chosen last. The help files are the first memory to
// go when an allocation fails: the error help, then the device help, then
// the main help, one per retry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mfile.h"

struct kit_screen;
struct kit_textview;

/// The three help files, in the order they are loaded in the shell's
/// state.
enum class help_file { main, device, error };

/// Opens the help window (hidden): row 4, column 4, the screen less 8 rows
/// and 8 columns, titled with generic message 38. Closing it lets every
/// help file go too.
void help_open_window();
void help_close_window();

/// The name a help file is found by.
[[nodiscard]] std::string help_file_name(help_file which);
/// Loads the help file unless it is loaded: message 21 on the status line
/// meanwhile; not found along the data search or not readable, error 4
/// ("Can't find %s") in a box. True when it is loaded.
bool help_load(help_file which);
[[nodiscard]] bool help_loaded(help_file which);
/// Unloads one loaded help file, the error help first, then the device
/// help, then the main help (never one that is being read); false when
/// none could go.
bool help_unload_one();
/// The out-of-memory handler of the guarded allocator: retry (4) after a
/// help file was unloaded, with generic message 46 on the status line;
/// give up (2) when none is left.
int help_out_of_memory();

/// The section a topic names and whether it is an error number: "*" and
/// the topic, or for a topic whose first four characters are digits, "*"
/// and its digits alone ("0042 Bad pin" names "*0042").
struct help_section {
    std::string name;
    bool error = false;
};
[[nodiscard]] help_section help_topic_section(std::string_view topic);

/// A link of a help page: where its text stands and the topic it names.
struct help_link {
    std::size_t row = 0, col = 0, length = 0;
    std::string topic;
    bool operator==(const help_link&) const = default;
};
/// Takes the links out of a row: "[[topic]]" becomes "topic", and each
/// link is recorded with `row`.
[[nodiscard]] std::string help_strip_links(std::string_view text, std::size_t row,
                                           std::vector<help_link>& links);

/// Shows a topic with the "*Global Keys" section below it, from the error
/// help for an error number, else from `where`; a topic the file lacks
/// beeps.
void help_topic(std::string_view topic, help_file where = help_file::main);
/// Runs a help menu: the sub-topics of `section` ("*Error..." from the
/// error help, "*Device..." from the device help, where a row's last word
/// is its topic; others from the main help), opened on entry `last`.
/// Enter shows the entry's topic (a separator row, "--" or "==", beeps);
/// the menu's exit key closes it. Returns the entry current at the end; a
/// missing section is generic message 43 in a box (56 when the file could
/// not be read), and less than 8 KB free message 57: then `last`.
int help_menu(const char* section, int last);
/// The same, remembering the last entry of each menu.
void help_menu_remembered(const char* section);

/// The help of a request: a keyword starting with "*" shows that section
/// of the main help, any other keyword is itself the text; a missing or
/// absent keyword passes to the enclosing one; with neither, a beep. False
/// when the main help could not be loaded (nothing was shown).
bool show_help(std::string_view keyword, std::string_view enclosing = {});

/// The word of a line at a column, as the help on a word takes it: the run
/// around the column (or just before it, on a delimiter or behind the
/// text) between blanks and ( ) [ ] { } ; , and the apostrophe, raised to
/// upper case, from its first '.' on when it holds one; empty for none.
[[nodiscard]] std::string help_word_at(std::string_view line, std::size_t column);
/// Help on the word at a text view's cursor ("No keyword found" without
/// one).
void help_on_word(kit_textview& view);
/// In a running help view, shows `topic` (of the main help) in its place.
void help_view_show(kit_screen& view, std::string_view topic);
/// In a running help view, follows the link at the cursor, or the first
/// on its row; a beep when there is none.
void help_follow_link(kit_screen& view);
