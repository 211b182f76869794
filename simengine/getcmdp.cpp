// simengine/getcmdp.cpp: -X, -Z, -initial, -trace, -break, -signal and the
// dump switches.
#include "getcmdp.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "flags.h"
#include "msg.h"
#include "simmodel.h"
#include "strutil.h"

namespace {

// The level a -X, -Z or -initial keyword gives: 1 for 1/H/h, 0 for 0/L/l.
int keyword_level(const std::string& word) { return word == "1" || word == "H" || word == "h"; }

// A decimal number as -break reads it: leading digits with a sign, negative
// numbers giving 0.
int break_number(const std::string& word) {
    // strtol gives 0 for a word without leading digits and ignores what follows the number, so
    // "12abc" reads as 12. The result is then held to 0 to 65535: "-5" gives 0 and "70000" gives
    // 65535.
    const long v = std::strtol(word.c_str(), nullptr, 10);
    if (v < 0) return 0;
    return v > 0xffff ? 0xffff : static_cast<int>(v);
}

// Mode and level are set independently, and for each the last matching word wins: "wave detail"
// gives mode 4 and level 2. Case is ignored, and a word that matches nothing is skipped without a
// message. `level_set` tells the caller that a level was named, so it does not apply its default.
void read_trace_words(sim_settings& s, bool& level_set) {
    const strlist* words = flag_values(flag_id::trace);
    if (words == nullptr) return;
    const struct {
        const char* word;
        int mode;   // -1: not a mode
        int level;  // -1: not a level
    } table[] = {
        {"none", 0, -1},  {"pins", 1, -1},  {"table", 5, -1}, {"wave", 4, -1},
        {"macro", 3, -1}, {"brief", -1, 0}, {"clock", -1, 1}, {"detail", -1, 2},
    };
    for (const auto& w : *words) {
        // Handled apart from the table because it changes neither mode nor level, only the
        // graphics switch.
        if (strcmp_nocase(w, "ascii") == 0) {
            s.graphics = 0;
            continue;
        }
        for (const auto& t : table) {
            if (strcmp_nocase(w, t.word) != 0) continue;
            if (t.mode >= 0) s.mode = static_cast<trace_mode>(t.mode);
            if (t.level >= 0) {
                s.level = static_cast<trace_level>(t.level);
                level_set = true;
            }
        }
    }
}

// Appends every signal (else every device pin) named `word`; false when
// none is.
bool append_named(sim_model& m, const std::string& word) {
    // Numbering starts at 1, so slot 0 of the name tables is passed over. The comparison is exact,
    // unlike that of the trace words, and every match is added. Pins are tried only when no signal
    // matched, and their pin number goes into the same list.
    bool found = false;
    for (int n = 1; n <= m.signal_count; ++n) {
        if (m.signal_names[static_cast<std::size_t>(n)] == word) {
            m.run.trace.push_back(n);
            found = true;
        }
    }
    if (found) return true;
    for (int n = 1; n <= m.device_pin_count; ++n) {
        if (m.device_pin_names[static_cast<std::size_t>(n)] == word) {
            m.run.trace.push_back(n);
            found = true;
        }
    }
    return found;
}

// A free-argument flag on the command line, with or without arguments.
bool appeared(flag_id id) { return flag_is_set(id) || flag_bare(id); }

}  // namespace

void sim_options(sim_settings& s) {
    // An absent flag leaves the setting as the caller initialised it. Any word other than 1, H or
    // h counts as level 0.
    if (auto v = flag_value(flag_id::X)) s.unknown_value = keyword_level(*v);
    if (auto v = flag_value(flag_id::Z)) s.float_value = keyword_level(*v);
    if (auto v = flag_value(flag_id::initial)) s.power_up = keyword_level(*v) ? 'H' : 'L';

    s.debug = ' ';
    // The later assignment wins, so with several switches given --a takes precedence over --b, and
    // --b over --c.
    if (flag_given(flag_id::dash_c)) s.debug = 'c';
    if (flag_given(flag_id::dash_b)) s.debug = 'b';
    if (flag_given(flag_id::dash_a)) s.debug = 'a';

    // These defaults must be set before the -trace words are read, which override only what they
    // name.
    s.graphics = 1;
    s.mode = trace_mode::table;
    bool level_set = false;
    read_trace_words(s, level_set);
    // The default level depends on the final mode, so it can only be chosen now: detail for macro,
    // brief for the rest. An explicit "macro brief" stays brief.
    if (!level_set)
        s.level = s.mode == trace_mode::macro ? trace_level::detail : trace_level::brief;

    s.break_first = 0;
    s.break_last = 0;
    // Copied after -trace has settled the mode. Without -break both stay equal, so the range makes
    // no difference to the mode.
    s.mode_inside = s.mode;
    s.mode_outside = s.mode;
    if (appeared(flag_id::break_)) {
        s.mode_outside = trace_mode::none;
        const strlist* words = flag_values(flag_id::break_);
        if (words == nullptr || words->empty()) {
            msg_report(msg_command_line, 6030, "No breakpoint vector number(s) found\n");
        } else {
            // A single number leaves `break_last` at 0.
            s.break_first = break_number((*words)[0]);
            if (words->size() > 1) s.break_last = break_number((*words)[1]);
        }
    }
}

void sim_signals(sim_model& m) {
    // Stays at 1 on both early returns; only a non-empty list at the end clears it.
    m.run.default_signals = 1;
    if (!appeared(flag_id::signal)) return;
    const strlist* words = flag_values(flag_id::signal);
    if (words == nullptr || words->empty()) {
        msg_report(msg_command_line, 6031, "No signals found in '-signal' list\n");
        return;
    }
    auto& list = m.run.trace;
    for (const auto& word : *words) {
        // Tested before each word, so the remaining words of an overlong list are dropped without
        // a warning.
        if (list.size() > static_cast<std::size_t>(m.signal_count)) break;
        bool appended = false;
        // The first character decides: a word starting with a digit is taken as a number and is
        // never looked up as a name.
        if (std::isdigit(static_cast<unsigned char>(word[0]))) {
            std::size_t k = 0;
            long value = 0;
            while (k < word.size() && std::isdigit(static_cast<unsigned char>(word[k]))) {
                // The value stops growing once it reaches 100000, so it cannot pass 999999, while
                // `k` still advances over the remaining digits for the check below.
                if (value < 100000) value = value * 10 + (word[k] - '0');
                ++k;
            }
            if (k < word.size()) {
                msg_report(msg_fatal, 6029, "Single number expected in '-signal' '%s' \n",
                           word.c_str());
            }
            // Signal numbers start at 1, so "0" is not appended and ends in warning 6032 like an
            // unknown name.
            if (value != 0) {
                list.push_back(static_cast<int>(value));
                appended = true;
            }
        } else {
            appended = append_named(m, word);
        }
        if (!appended) {
            msg_report(msg_warning, 6032, "'-signal' signal '%s' not found in device\n",
                       word.c_str());
        }
    }
    if (list.empty()) {
        msg_report(msg_warning, 6033,
                   "No matching signals found in '-signal' list, using defaults\n");
    } else {
        m.run.default_signals = 0;
    }
}
