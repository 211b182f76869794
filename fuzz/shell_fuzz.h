// fuzz/shell_fuzz.h: the menu shell's definition readers without a
// terminal, for the targets of the menu file and the form reader.
//
// The kit composes its 25 by 80 screen image in memory; keys come from the
// input. Between runs everything start-up builds is let go again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "driver.h"
#include "globals.h"
#include "help.h"
#include "kit.h"
#include "kitglue.h"
#include "kitkeys.h"
#include "mem.h"
#include "menuerr.h"
#include "menufile.h"
#include "menuread.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"

namespace fuzz {

/// The key a byte of input stands for: below 128 the character (Esc,
/// Enter, Tab and Backspace among them), 128 to 153 Alt and a letter, from
/// 154 on the extended keys of this table.
inline int shell_key_of(std::uint8_t byte) {
    static constexpr int extended[] = {
        key_shift_tab,  key_f1,        key_f2,       key_f5,     key_home,
        key_up,         key_page_up,   key_left,     key_right,  key_end,
        key_down,       key_page_down, key_insert,   key_delete, key_ctrl_left,
        key_ctrl_right, key_ctrl_home, key_ctrl_end, key_f10,    key_alt_f1,
    };
    if (byte < 128) return byte;
    if (byte < 128 + 26) return kit_alt_letter_key('a' + (byte - 128));
    return extended[(byte - 154) % std::size(extended)];
}

/// The kit's key source: the given keys one per read, then Esc. A run
/// that keeps reading long after its keys are used up never ends: abort.
class shell_keys {
public:
    explicit shell_keys(std::string_view bytes) {
        for (char c : bytes) keys_.push_back(shell_key_of(static_cast<std::uint8_t>(c)));
        budget_ = keys_.size() + 500;
    }
    ~shell_keys() { kit_set_key_source(nullptr); }
    shell_keys(const shell_keys&) = delete;
    shell_keys& operator=(const shell_keys&) = delete;

    void install() {
        kit_set_key_source([this](int request, int) {
            if (request == kit_key_take) {
                if (!keys_.empty()) keys_.pop_front();
                return 0;
            }
            if (++reads_ > budget_) std::abort();
            return keys_.empty() ? static_cast<int>(key_esc) : keys_.front();
        });
    }

private:
    std::deque<int> keys_;
    std::size_t budget_ = 0;
    std::size_t reads_ = 0;
};

/// Lets go of what an earlier run built (an exit may have cut it short)
/// and starts the kit as the shell does, with its status and message
/// lines and the memory reserve.
inline void shell_reset() {
    free_menus();
    free_message_tables();
    release_menu_file();
    help_close_window();
    kit_clear_key_tables();
    reset_availability();
    option_tables_reset();
    dialog_name_buffers() = {};
    release_last_status();
    reset_messages();
    msg_init(1);  // the shell's messages go to its screen alone
    kit_start();
    kit_glue_start();
    kit_clear_screen();
    kit_status_open(kit_rows() - 1, 0, kit_cols() - 17);
    kit_message_line_open(kit_rows() - 1, 0, kit_cols());
    if (!reserve_take()) std::abort();
}

}  // namespace fuzz
