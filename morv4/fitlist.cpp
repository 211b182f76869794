// morv4/fitlist.cpp: the fitter's log and the list of devices it fitted.
#include "fitlist.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "menuerr.h"
#include "msg.h"
#include "msgtab.h"
#include "platform.h"
#include "update.h"

namespace {

// Log lines are read up to this many characters, list rows made this wide.
constexpr std::size_t line_limit = 256;
constexpr std::size_t row_width = 40;

struct fitlist_state {
    mfile_ptr list;
    kit_field* field = nullptr;
};

fitlist_state& state() {
    static fitlist_state s;
    return s;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Only lines that start with "$DEVICE" in the first column count. The result tells whether a
// usable line was found, not whether a device fits: a log with just "$DEVICE P16V8 nofit" gives
// fit_log_listed with `fitting` 0.
fit_log_result fit_log_read(std::istream& in, std::vector<fit_device>& list, int& fitting) {
    list.clear();
    fitting = 0;
    std::string line;
    while (platform_getline(in, line)) {
        if (line.size() > line_limit) line.resize(line_limit);
        if (line.compare(0, 7, "$DEVICE") != 0) continue;
        // Each field holds the 20 characters "%20s" may store and the closing null. A longer word
        // is split, not cut: 25 characters fill one field and the last 5 start the next, which
        // raises `n`.
        char field[5][21] = {};
        // A fifth field tells a line of more than four.
        int n = std::sscanf(line.c_str(), "%20s%20s%20s%20s%20s", field[0], field[1], field[2],
                            field[3], field[4]);
        if (n < 3 || n > 4) continue;
        fit_device d;
        d.fits = std::string(field[2]) == "fit";
        d.device = field[1];
        if (n == 4) d.comment = std::string(field[3]);
        if (d.fits) ++fitting;
        list.push_back(std::move(d));
    }
    return list.empty() ? fit_log_empty : fit_log_listed;
}

std::vector<std::string> fitter_list_rows(const std::vector<fit_device>& list) {
    std::vector<std::string> rows;
    for (const auto& d : list) {
        if (!d.fits) continue;
        if (!d.comment) {
            rows.push_back(lower(d.device));
            continue;
        }
        // The file after "#" keeps its name as logged: the pick copies it.
        char row[line_limit];
        // "p22v10" is padded to 9 columns, so with CNT.PLA the row reads "p22v10     #  CNT.PLA".
        std::snprintf(row, sizeof row, "%-9s  #  %s", lower(d.device).c_str(), d.comment->c_str());
        rows.push_back(row);
    }
    return rows;
}

bool fitter_list_build() {
    fitlist_state& s = state();
    // The old list goes first, so every failure below leaves no list; pointers handed out by
    // fitter_list end here.
    s.list.reset();
    std::vector<fit_device> devices;
    int fitting = 0;
    std::ifstream in(platform_native_path(depend_file_name(target_fit_log)), std::ios::binary);
    if (!in || fit_log_read(in, devices, fitting) != fit_log_listed) {
        show_message(msg_plain, 0, generic_message(gm_no_choice_list));
        return false;
    }
    std::vector<std::string> rows = fitter_list_rows(devices);
    // One row more than needed keeps the count above zero when no device fits.
    mfile_ptr list = mfile_create(rows.size() + 1, row_width);
    if (list == nullptr) return false;
    for (const auto& r : rows) {
        if (!mfile_insert_row(*list, mfile_rows(*list), r)) return false;
    }
    // Stored only once every row is in, so a half-filled list is not offered.
    s.list = std::move(list);
    return true;
}

mfile* fitter_list() { return state().list.get(); }

void fitter_list_register_field(kit_field* field) { state().field = field; }
kit_field* fitter_list_field() { return state().field; }
