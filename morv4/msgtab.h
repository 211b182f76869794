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

struct mfile;

inline constexpr int generic_message_count = 69;
inline constexpr int error_message_count = 19;

/// Generic messages the shell's own code names.
enum generic_msg : int {
    gm_press_any_key = 0,
    gm_display = 1,
    gm_error_occurred = 2,
    gm_lines_too_long = 3,
    gm_line_deleted = 4,
    gm_line_replicated = 5,
    gm_text_not_found = 6,
    gm_file_printed = 7,
    gm_incorrect_range = 8,
    gm_completed = 10,
    gm_updating = 11,
    gm_running = 12,
    gm_done = 13,
    gm_error_during = 14,
    gm_error_during_update = 15,
    gm_paused = 16,
    gm_press_f1 = 17,
    gm_yes = 18,
    gm_no = 19,
    gm_list_and_clear = 20,
    gm_loading_help = 21,
    gm_toggle_checkbox = 22,
    gm_select_item = 23,
    gm_type_in_data = 24,
    gm_button_action = 25,
    gm_range_data = 26,
    gm_auto_update_off = 27,
    gm_no_list_file = 28,
    gm_list_prompt = 29,
    gm_no_choice_list = 30,
    gm_not_supported = 31,
    gm_selector_list = 32,
    gm_fitter_list = 33,
    gm_no_device = 34,
    gm_simulate_optimized = 35,
    gm_simulate_optimized_text = 36,
    gm_type_exit = 37,
    gm_help_title = 38,
    gm_choose_subtopic = 39,
    gm_flow_error = 41,
    gm_flow_out_of_date = 42,
    gm_help_menu_missing = 43,
    gm_press_f1_alone = 44,
    gm_no_memory_for_file = 45,
    gm_unloading_help = 46,
    gm_backup_failed = 47,
    gm_cannot_execute = 50,
    gm_no_jedec_file = 51,
    gm_loading_file = 52,
    gm_copied = 53,
    gm_list_prompt_marks = 54,
    gm_cannot_find_file = 55,
    gm_help_read_error = 56,
    gm_low_memory = 57,
    gm_read_only = 60,
    gm_cannot_write = 61,
    gm_saved_as = 62,
    gm_no_directory = 65,
    gm_fpga_title = 66,
    gm_options_renamed = 67,
    gm_options_not_renamed = 68,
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
/// Releases the file's texts, the welcome box and its text (shut-down);
/// the built-in texts stay.
void free_message_tables();

/// Reads "*GenericMsg" and "*ErrorMsg" from the menu definition file, one
/// quoted string per row in number order. A missing section is shown as
/// error 15 and leaves the built-in texts. A row whose printf conversions
/// differ from its built-in text's is not used (the built-in text stays),
/// and a box names those rows. Afterwards message 29 is the choice lists'
/// prompt.
void load_message_tables(mfile& file);
/// The printf conversions of a format, one token each ("s", "d", "ld",
/// "*" for a star width...): what its arguments must be.
[[nodiscard]] std::string printf_conversions(const char* format);

/// Row 0 of "*Menu Length" as seconds; 3 without the section.
void load_menu_length(mfile& file);
[[nodiscard]] int menu_length();
/// Shows the "*Welcome" rows centred in a double-bordered box (nothing
/// without the section). A second box, or no file, is a consistency
/// failure (module "strings").
void show_welcome(mfile* file);
/// Lets the menu definition file go, waits until the box has been up for
/// the menu length, and hides it.
void close_welcome();
