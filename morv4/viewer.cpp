// morv4/viewer.cpp: the file viewer.
#include "viewer.h"

#include <cstdio>

#include <sys/stat.h>

#include "kit.h"
#include "kitglue.h"
#include "menuerr.h"
#include "mfile.h"
#include "msg.h"
#include "msgtab.h"
#include "pathfile.h"
#include "platform.h"

void view_file(const std::string& name, const std::string& title) {
    if (!file_exists(name)) {
        show_message(msg_text, 12, name.c_str());
        return;
    }
    // Asked after the existence test, so a missing file gets message 12 and not a reason text.
    if (std::string why = file_read_problem(name); !why.empty()) {
        show_message(msg_text, 0, "Couldn't show file \"%s\": %s.", name.c_str(), why.c_str());
        return;
    }
    struct stat st {};
    // A file of one byte counts as empty here: "x" ends in message 13.
    if (::stat(platform_native_path(name).c_str(), &st) != 0 || st.st_size < 2) {
        show_message(msg_text, 13, name.c_str());
        return;
    }
    mfile_ptr text = load_memory_file(name);
    if (text == nullptr) return;  // message 45 was shown
    mfile_set_read_only(*text, true);
    // The header takes row 0 and the text window starts at row 1 with one row less than the
    // screen, so the two don't overlap.
    kit_window_ptr header =
        kit_window_open(0, 0, 1, kit_cols(), kit_border::none, kit_colour::header);
    char line[512];
    // A long name is cut to fit the 512 bytes with their closing null.
    std::snprintf(line, sizeof line, generic_message(gm_display), name.c_str());
    kit_window_put(*header, 0, 0, line);
    kit_window_follow(*header, kit_follow_width);
    kit_window_ptr w = kit_window_open(1, 0, kit_rows() - 1, kit_cols(), kit_border::single,
                                       kit_colour::window, kit_colour::border);
    kit_window_follow(*w, kit_follow_height | kit_follow_width);
    // The spaces set the title off from the border: "Morvc" shows as "─ Morvc ─".
    if (!title.empty()) kit_window_title(*w, " " + title + " ");
    kit_window_show(*header);
    kit_textview view(*w, *text);
    kit_textview_run(view);
    w.reset();
    header.reset();
    kit_cursor_hide();
    kit_refresh();
}
