// morv4/msgtab.h: the shell's message tables (the module "strings" of the
// consistency reports; a header strings.h would hide the system's).
//
// The shell shows its own messages, not the numbered messages of the
// tools: 69 generic messages (status texts, prompts, results of tool runs)
// and 19 error messages (definition-file and internal failures). Both have
// built-in texts; the menu definition file may replace them, and a table
// it gives with fewer texts keeps the built-in ones it lacks. The numbers
// are fixed: menu files give the texts in this order.
#pragma once

#include <string>
#include <vector>

inline constexpr int generic_message_count = 69;
inline constexpr int error_message_count = 19;

/// Generic messages the shell's own code names.
enum generic_msg : int {
    gm_press_any_key = 0,
    gm_error_occurred = 2,
    gm_paused = 16,
    gm_press_f1 = 17,
    gm_list_prompt = 29,
    gm_help_title = 38,
    gm_no_memory_for_file = 45,
    gm_unloading_help = 46,
    gm_cannot_find_file = 55,
};

/// Generic message n; a number outside 0..68 is a consistency failure
/// (module "strings", line 119), which ends the shell.
[[nodiscard]] const char* generic_message(int n);
/// Error message n as the format of show_message; none outside 0..18.
[[nodiscard]] const char* error_message(int n);
/// The built-in texts, whatever the file gave; none outside the table.
[[nodiscard]] const char* builtin_generic_message(int n);
[[nodiscard]] const char* builtin_error_message(int n);

/// The texts read from the menu definition file, in number order.
void set_generic_messages(std::vector<std::string> texts);
void set_error_messages(std::vector<std::string> texts);
/// Releases the file's texts (shut-down); the built-in ones stay.
void free_message_tables();
