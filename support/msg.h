// support/msg.h: numbered messages, progress characters and the error log.
//
// Every program reports through this module. A message has a class (the
// prefix and whether it is counted), a number and a printf format. The
// output mode decides where messages go: the console, nowhere, the console
// and the error log, or the log alone. While the command line is parsed the
// messages are held back, so the mode it chooses applies to them too. A
// fatal or internal message ends the program with exit code 2 once it (and
// everything held) has been shown.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

/// Message classes; the numbers are those the programs pass and test.
enum msg_class : int {
    msg_plain = 0,         ///< no prefix, plain stream, never logged
    msg_warning = 1,       ///< "Warning %04d: ", counted as a warning
    msg_logical = 2,       ///< "Logical Error %04d: ", counted as an error
    msg_syntax = 3,        ///< "Syntax Error %04d: ", counted as an error
    msg_command_line = 4,  ///< "Command Line Error %04d: "
    msg_device_file = 5,   ///< "Device File Error %04d: "
    msg_fatal = 6,         ///< "Fatal Error %04d: ", ends the program (exit 2)
    msg_internal = 7,      ///< "Internal Error %04d: ", ends the program (exit 2)
    msg_text = 8,          ///< no prefix, copied into the log
    msg_note = 9,          ///< "Note %04d: "
};

/// The module state. The counts, the column and the last character are
/// public: programs read the counts for their exit codes, and a program that
/// writes to the screen by other means keeps column and last character true.
struct msg_state {
    std::int64_t warning_count = 0;
    std::int64_t error_count = 0;
    bool fatal = false;
    int column = 1;            ///< column of the next progress character
    int last_char = '\n';      ///< last character known to be on the screen
    std::FILE* log = nullptr;  ///< the open error log
    bool log_failed = false;   ///< a write to the log (or its closing) failed
    std::int64_t start_time = 0;
    bool holding = false;
    std::vector<std::string> held;
    bool log_switch = false;  ///< copy every class but 0 into the log
    bool commit_switch = false;
    std::FILE* message_stream = stdout;
    std::FILE* plain_stream = stdout;
    std::FILE* char_stream = stdout;
    int mode = 0;
    std::int64_t progress_flushed_ms = 0;  ///< when msg_putc_repeat last flushed
    unsigned progress_calls = 0;           ///< msg_putc_repeat calls since the clock was read
};

/// The one message state of the program.
[[nodiscard]] msg_state& msg_status();

/// Records the start time and chooses the streams for output mode 0 to 6.
void msg_init(int mode);
/// Makes `log` the error log (opened by the caller; none closes nothing).
void msg_set_log(std::FILE* log);
/// Opens the error log `path` afresh: it is written beside its name and
/// moved into place when it is closed or the program ends (any exit path,
/// a fatal message or an ending signal included), so the file it replaces
/// stays whole until then. False (errno set) when it cannot be created.
bool msg_open_log(const std::string& path);
/// The name of the log msg_open_log opened, or none.
[[nodiscard]] std::optional<std::string> msg_log_name();
/// True once a write to the error log, or its closing, failed.
[[nodiscard]] bool msg_log_failed();
/// Ends the program when a write of the run's messages failed: "Fatal
/// Error 0173: Unable to write the error log '%s'." when the log failed,
/// "Fatal Error 0174: Unable to write the console output." when standard
/// output did (a full disk, /dev/full, a closed pipe); either is also
/// written to standard error when the message stream would not show it.
/// Both end the program with exit code 2. Every program calls it before
/// it puts its outputs in place, so a run whose messages were lost leaves
/// none, and as it ends (msg_checked_exit).
void msg_check_writes();
/// The exit code of a run that ends with `code`, once msg_check_writes
/// found every write of the console and the log done.
[[nodiscard]] int msg_checked_exit(int code);
/// Ends the log ("\nEOF" in mode 6) and closes it; a log msg_open_log
/// opened is moved into place.
void msg_close();
/// The error log as it stood when msg_suspend_log closed it.
struct msg_suspended_log {
    bool open = false;                                   ///< a log was open
    std::string name;                                    ///< its file name
    bool message = false, plain = false, chars = false;  ///< streams that were the log
};
/// Closes the error log while an outside program runs, which may write to
/// the same file: a log msg_open_log opened is moved into place first.
/// Nothing happens (open stays false) when no log is open.
[[nodiscard]] msg_suspended_log msg_suspend_log();
/// Reopens a suspended log at its name for appending, with the streams it
/// had; false (errno set, no log open) when the file cannot be opened.
bool msg_resume_log(const msg_suspended_log& saved);
/// Drops the error log: no log file is made (one msg_open_log opened
/// leaves the file it would have replaced as it was) and messages reach
/// the console only.
void msg_discard_log();

/// Formats, counts, logs and emits a message.
[[gnu::format(printf, 3, 4)]] void msg_report(int cls, int number, const char* format, ...);
/// As msg_report, and first writes the text to `stream` when that is neither
/// the message stream nor the log.
[[gnu::format(printf, 4, 5)]] void msg_report_to(std::FILE* stream, int cls, int number,
                                                 const char* format, ...);
/// Formats and counts; with `out` the text is stored there and nothing is
/// shown, without it the text is emitted but not logged.
[[gnu::format(printf, 4, 5)]] void msg_format_to(std::string* out, int cls, int number,
                                                 const char* format, ...);
/// The va_list form of msg_report.
void msg_vreport(int cls, int number, const char* format, std::va_list args);
/// Formats a message (line-end rule, prefix, text) and counts it.
[[nodiscard]] std::string msg_vformat(int cls, int number, const char* format, std::va_list args);

/// Writes one progress character, breaking the line at column 72.
void msg_putc(int c);
/// Writes `count` progress characters as as many msg_putc calls do. In
/// place of a flush after each, the stream is flushed at most ten times a
/// second (every later message flushes it too); the log of the mode that
/// commits every write is committed at once.
void msg_putc_repeat(int c, std::size_t count);
/// The start time recorded by msg_init.
[[nodiscard]] std::int64_t msg_start_time();
/// Seconds since the start, at least 1 (for completion lines).
[[nodiscard]] std::int64_t msg_elapsed_seconds();
/// Starts (true) or ends holding; ending shows every held text once.
void msg_set_holding(bool on);
/// Shows each string as a class-8 message, unchanged.
void msg_print_list(const std::vector<std::string>& list);
/// Common last step: holds, or writes to the stream of the class; ends the
/// program after a fatal mark.
void msg_emit(const std::string& text, int cls);
/// Releases every held text (each shown once, as class 8).
void msg_release_held();

/// Back to the initial state (tests only).
void msg_reset_for_tests();
