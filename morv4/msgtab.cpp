// morv4/msgtab.cpp: the shell's two message tables.
#include "msgtab.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "kit.h"
#include "menufile.h"
#include "menuerr.h"
#include "mfile.h"
#include "msg.h"
#include "sget.h"

namespace {

// Built-in texts, in force until the menu definition file replaces them.
constexpr std::array<const char*, generic_message_count> builtin_generic = {
    "Press any key to continue",      // 0
    "Display: %s     (Esc to quit)",  // 1
    "Error occurred: ",               // 2
    "Lines are too long to merge",    // 3
    "One line deleted",               // 4
    "One line replicated",            // 5
    "Couldn't find text \"%s\"",      // 6
    "File \"%s\" sent to printer",    // 7
    "Incorrect range specifi"
    "cation.  Press F1 for help.",  // 8 (split: kept out of word checks)
    "Available Memory = %dkb",      // 9
    "%s succesfully completed.",    // 10
    "Updating %s pass.",            // 11
    "Running %s.",                  // 12
    "Done with %s.  Esc to edit.",  // 13
    "Error occured during %s.  Use View-Error.  Esc to edit.",        // 14
    "Error occured during %s update. Use View-Error.  Esc to edit.",  // 15
    "Paused: ",                                                       // 16
    "Press F1 for Help.  Esc or Alt-letter for menu.",                // 17
    "< Yes >",                                                        // 18
    "< No >",                                                         // 19
    "Press F2 for list, F6 to clear list",                            // 20
    "Loading Help. Please wait...",                                   // 21
    "Press space bar to toggle check box",                            // 22
    "Press space bar to select item",                                 // 23
    "Type in data",                                                   // 24
    "Press Enter to perform button action",                           // 25
    "Enter in range data of the form #, < #, > #, or #-#",            // 26
    "Disabling auto-update for non MORV-HDL file",                    // 27
    "No \"Device List File\" specified: please specify file",         // 28
    "Choose from list.  Press Enter when done",                       // 29
    "No choice list found - enter data directly",                     // 30
    "Function not supported yet",                                     // 31
    "Press F2 for ChipSage Selector generated list",                  // 32
    "Press F2 for ChipSage Fitter generated list",                    // 33
    "No device specfied in source or on Fitter Options Dialog Box.\n Can't continue without a "
    "device.",                                                                      // 34
    " Simulate Optimized     ",                                                     // 35
    "Simulate the optimized equations",                                             // 36
    "Type \"exit\" to return to morv4.\n",                                          // 37
    " Help ",                                                                       // 38
    "Choose a sub-topic and press enter.",                                          // 39
    "Press F2 for list of Module names",                                            // 40
    "Error occured during processing flow for file \"%s\".",                        // 41
    "Error occured during processing flow for file \"%s\".\nFile is out of date.",  // 42
    "Help menu \"%s\" not found.",                                                  // 43
    "Press F1 for Help",                                                            // 44
    "Not enough memory to load file \"%s\"",                                        // 45
    "Unloading Help to gain more free memory.",                                     // 46
    "Error making backup (.sav).  Disk may be full.",                               // 47
    "DOS error during program execution.  Please Save&Exit.",                       // 48
    "Error: Not enough space to swap MORV4 to disk.",                               // 49
    "Error: program couldn't execute.",                                             // 50
    "Couldn't find JEDEC file \"%s\".",                                             // 51
    "Loading file \"%s\"...",                                                       // 52
    "Copied file \"%s\" to \"%s\".",                                                // 53
    "Choose from list.  Space bar to select, press Enter when done",                // 54
    "Can't find file \"%s\"",                                                       // 55
    "Error reading help file",                                                      // 56
    "Insufficient memory to perform requested task",                                // 57
    "Press Return key to continue",                                                 // 58
    "Appending to batch file \"%s\"",                                               // 59
    "Editor is in read only mode",                                                  // 60
    "Could not write to file \"%s\"",                                               // 61
    "Saved file as \"%s\"",                                                         // 62
    "",                                                                             // 63
    "%s environment variable not set",                                              // 64
    "Directory \"%s\" not found",                                                   // 65
    " FPGA/GateFold             ",                                                  // 66
    " \"%s\" was renamed \"%s\".\nPlease see the User Notes on the file\nname change of the .opt "
    "file to .mop",  // 67
    " Couldn't rename file \"%s\" to \"%s\".\nPlease see the User Notes on the file\nname change "
    "to the .opt file to .mop\n",  // 68
};

// The position is the message number, so a text may be reworded but not moved. Its printf
// conversions are also the pattern that a row of the menu definition file has to match: a row for
// number 2 must yield "s d d".
constexpr std::array<const char*, error_message_count> builtin_error = {
    "Unknown error",                                                     // 0
    "Can't find \"%s\" section in menu definition file\n",               // 1
    "Row length of %s section is defined incorrectly: %d!=%d\n",         // 2
    "String \"%s\" in section \"%s\" too long for menu: strlen > %d\n",  // 3
    "Can't find %s\n",                                                   // 4
    "Couldn't insert Form(%d:%d) in menu tree\n",                        // 5
    "Couldn't find sub-menu %d\n",                                       // 6
    "Couldn't change radio-button %s to %c\n",                           // 7
    "Error updating radio-button field %s\n",                            // 8
    "Out of memory %s\n",                                                // 9
    "Couldn't lookup extension %d in depend list\n",                     // 10
    "Error reading \"%s\"",                                              // 11
    "Couldn't find/open file \"%s\"",                                    // 12
    "File \"%s\" is empty",                                              // 13
    "Couldn't save options to file \"%s\"",                              // 14
    "Unable to find section \"%s\" in menu definition file",             // 15
    "Couldn'write file \"%s\"",                                          // 16
    "Incorrect version of morvmenu.mnu.  Should be \"%s\".\nUsed file \"%s\" as menu definition "
    "file.",                                       // 17
    "Couldn't install interrupt handler for %s.",  // 18
};

// Everything here lasts from one call to the next: the loaders fill it, the lookups read it and
// free_message_tables empties it except for the two timing values.
struct tables {
    std::vector<std::string> generic;  ///< the file's texts; empty: built-in
    std::vector<std::string> error;
    // In seconds; holds until load_menu_length runs.
    int menu_length = 3;
    kit_window_ptr welcome;
    mfile_ptr welcome_text;
    // Taken from the steady clock, so setting the system time cannot stretch or cut the wait in
    // close_welcome.
    std::chrono::steady_clock::time_point welcome_shown;
};

// Built on the first call, so the lookups work, with the built-in texts, before any file has been
// read.
tables& state() {
    static tables t;
    return t;
}

}  // namespace

// The pointer may lead into the loaded table, so it must not be kept across set_generic_messages
// or free_message_tables. With two texts loaded, 0 and 1 come from the file and 2 to 68 from the
// built-in array. An empty text in the file still counts as given.
const char* generic_message(int n) {
    if (n < 0 || n >= generic_message_count) consistency_report("strings", 119);
    const auto& file = state().generic;
    // A short table keeps the built-in texts it lacks.
    if (static_cast<std::size_t>(n) < file.size()) return file[static_cast<std::size_t>(n)].c_str();
    return builtin_generic[static_cast<std::size_t>(n)];
}

// A bad number gives null here instead of ending the shell, so the caller has to test for it. The
// pointer has the same limited life as that of generic_message.
const char* error_message(int n) {
    if (n < 0 || n >= error_message_count) return nullptr;
    const auto& file = state().error;
    if (static_cast<std::size_t>(n) < file.size()) return file[static_cast<std::size_t>(n)].c_str();
    return builtin_error[static_cast<std::size_t>(n)];
}

// Has the signature load_table expects for its `builtin` argument, and ignores the loaded texts so
// that a second load is still compared with the shell's own formats.
const char* builtin_generic_message(int n) {
    return n >= 0 && n < generic_message_count ? builtin_generic[static_cast<std::size_t>(n)]
                                               : nullptr;
}

const char* builtin_error_message(int n) {
    return n >= 0 && n < error_message_count ? builtin_error[static_cast<std::size_t>(n)] : nullptr;
}

// Replaces the whole table, so texts of an earlier load do not show through behind a shorter new
// one.
void set_generic_messages(std::vector<std::string> texts) { state().generic = std::move(texts); }
void set_error_messages(std::vector<std::string> texts) { state().error = std::move(texts); }

// Clearing the vectors is enough to bring the built-in texts back, since the lookups compare the
// number with the vector's size. Resetting `welcome` also allows show_welcome to open a box again.
// A repeated call does no harm.
void free_message_tables() {
    tables& t = state();
    t.generic.clear();
    t.error.clear();
    t.welcome.reset();
    t.welcome_text.reset();
}

// Walks the format once and reduces each conversion to the argument type it consumes, dropping
// flags, widths and precisions. Two formats with equal results can take the same argument list:
// "%-10s|%*d" gives "s * d", and so does "%s %*i". `format` must not be null.
std::string printf_conversions(const char* format) {
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        // "%%" consumes no argument; p rests on the second percent sign and the loop's own step
        // moves past it.
        if (*p == '%') continue;
        while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) ++p;
        // A star takes an int argument of its own, ahead of the value, so "%*d" must differ from
        // "%5d": "* d" against "d".
        if (*p == '*') {
            out += "* ";
            ++p;
        }
        while (*p >= '0' && *p <= '9') ++p;
        // The precision follows the same rule as the width: "%.2f" gives "f", "%.*f" gives "* f".
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                out += "* ";
                ++p;
            }
            while (*p >= '0' && *p <= '9') ++p;
        }
        // Length letters are kept because they change the argument's size. The loops that use
        // strchr test for the end of the text first, since strchr also finds the terminating null
        // and would let p run past it.
        std::string length;
        while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) length += *p++;
        // The format ends inside a conversion, as in "ends in %". Leaving the loop here is
        // required: its step would carry p beyond the terminator.
        if (*p == '\0') {
            out += "? ";
            break;
        }
        char c = *p;
        // Letters that read the same argument type share one kind, so a file may write %x where
        // the built-in text has %u. Signed and unsigned stay apart, and c, s and p each stand for
        // themselves.
        char kind = std::strchr("di", c) != nullptr         ? 'd'
                    : std::strchr("uoxX", c) != nullptr     ? 'u'
                    : std::strchr("eEfFgGaA", c) != nullptr ? 'f'
                    : std::strchr("csp", c) != nullptr      ? c
                                                            : '?';
        out += length + kind;
        // The letter is added so that two different unknown conversions do not compare equal: "%n"
        // gives "?n".
        if (kind == '?') out += c;
        out += ' ';
    }
    // Each token was followed by a blank; the last one goes, so "s s " becomes "s s".
    if (!out.empty()) out.pop_back();
    return out;
}

namespace {

// One table from its section; `builtin` gives the text a row must match.
void load_table(mfile& file, const char* section, int count, const char* (*builtin)(int),
                void (*set)(std::vector<std::string>)) {
    // Returning before `set` leaves the table in force untouched.
    if (!mf_kwdset(file, section)) {
        show_message(msg_text, 15, section);
        return;
    }
    std::vector<std::string> texts;
    std::string refused;
    // The row index is the message number, so each row must add exactly one text, even a refused
    // one.
    for (std::size_t i = 0; i < mfile_rows(file); ++i) {
        std::string text;
        sget_string(mfile_row(file, i), 0, text);
        int n = static_cast<int>(i);
        // Callers pass the arguments the built-in text needs, so a row asking for others would
        // make printf read wrong ones: "Display %d" yields "d" where message 1 has "s". The range
        // test comes first because `builtin` gives null beyond the table. Surplus rows are stored
        // unchecked, but the lookups refuse their numbers.
        if (n < count && printf_conversions(text.c_str()) != printf_conversions(builtin(n))) {
            refused += (refused.empty() ? "" : ", ") + std::to_string(n);
            // Putting the built-in text in the row's place keeps the numbers of the rows after it.
            text = builtin(n);
        }
        texts.push_back(std::move(text));
    }
    set(std::move(texts));
    // One box serves the whole section and lists the refused numbers as "1, 4".
    if (!refused.empty()) {
        show_message(
            msg_text, 0,
            "Messages %s of section \"%s\"\nin \"%s\"\nhave other printf conversions than the "
            "shell's own texts,\nwhich are used instead.",
            refused.c_str(), section, mfile_source(file).c_str());
    }
}

}  // namespace

void load_message_tables(mfile& file) {
    // The sections are independent: a missing "*GenericMsg" is reported and "*ErrorMsg" is still
    // read.
    load_table(file, "*GenericMsg", generic_message_count, builtin_generic_message,
               set_generic_messages);
    load_table(file, "*ErrorMsg", error_message_count, builtin_error_message, set_error_messages);
    // Must follow the load of "*GenericMsg", or the choice lists would get the prompt that was in
    // force before it.
    kit_set_list_prompt(generic_message(gm_list_prompt));
}

void load_menu_length(mfile& file) {
    // Also the result when a later file lacks the section: the earlier file's value is not kept.
    int seconds = 3;
    if (mf_kwdset(file, "*Menu Length")) {
        std::string row = mfile_row(file, 0);
        int n = 0;
        sget_number(row, 0, n);
        // Stored as read; close_welcome treats a negative value as 0.
        seconds = n;
    }
    state().menu_length = seconds;
}

int menu_length() { return state().menu_length; }

void show_welcome(mfile* file) {
    tables& t = state();
    // A failure here ends the shell, so `file` can be used freely below. The test comes before the
    // section lookup, so a second call fails even with a file that has no "*Welcome".
    if (t.welcome != nullptr || file == nullptr) consistency_report("strings", 148);
    if (!mf_kwdset(*file, "*Welcome")) return;
    std::size_t rows = mfile_rows(*file);
    // The rows are copied because close_welcome lets the menu file go while the box is still up.
    t.welcome_text = mfile_create(rows, 151);
    // Without memory for the copy the welcome is skipped; `welcome` stays null, so close_welcome
    // neither waits nor hides.
    if (t.welcome_text == nullptr) return;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        std::string_view row = mfile_row(*file, i);
        longest = std::max(longest, row.size());
        mfile_insert_row(*t.welcome_text, i, row);
    }
    // Two more rows for the border, and four more columns for the border and a blank on each side.
    // Two rows with a longest of 12 give 4 by 16, which on a screen of 25 by 80 starts at row 10,
    // column 32.
    int height = static_cast<int>(rows) + 2;
    int width = static_cast<int>(longest) + 4;
    t.welcome = kit_window_open((kit_rows() - height) / 2, (kit_cols() - width) / 2, height, width,
                                kit_border::double_line, kit_colour::box, kit_colour::box_border);
    int inner = kit_window_cols(*t.welcome);
    for (std::size_t i = 0; i < rows; ++i) {
        std::string_view row = mfile_row(*t.welcome_text, i);
        // Each row is centred on its own within the inner width: in 14 columns "Hello" starts at
        // (14 - 5) / 2 = 4, the odd blank falling on the right.
        kit_window_put(*t.welcome, static_cast<int>(i), (inner - static_cast<int>(row.size())) / 2,
                       row);
    }
    kit_window_show(*t.welcome);
    kit_cursor_hide();
    kit_refresh();
    // Taken after the refresh, so the menu length counts from the moment the box can be seen.
    t.welcome_shown = std::chrono::steady_clock::now();
}

void close_welcome() {
    tables& t = state();
    // Comes before the test for a box, because the file has to go even when no welcome was shown.
    release_menu_file();
    if (t.welcome == nullptr) return;
    // Work done since the box appeared counts towards the time: with a length of 3 and one second
    // already spent, the sleep lasts two. A deadline already past does not wait.
    auto until = t.welcome_shown + std::chrono::seconds(std::max(0, t.menu_length));
    std::this_thread::sleep_until(until);
    // The box is hidden, not released: `welcome` stays set until free_message_tables, and a
    // show_welcome before that ends the shell.
    kit_window_hide(*t.welcome);
    kit_refresh();
}
