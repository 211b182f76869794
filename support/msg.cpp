// support/msg.cpp: numbered messages, progress characters and the error log.
#include "msg.h"

#include <cstring>
#include <memory>

#include "platform.h"

namespace {

// Built on first use, so a message reported during another file's static initialisation finds a
// ready state.
msg_state& state() {
    static msg_state s;
    return s;
}

// The error log this module opened (msg_open_log). Never destroyed on the
// way out: a run that ends without msg_close still leaves its log, which
// the platform moves into place at exit.
output_file*& owned_log() {
    // Handed out by reference, so callers replace or clear the pointer itself and delete the
    // object before they do.
    static output_file* log = nullptr;
    return log;
}

// The name of the last log opened, for the message of a failed write (the
// log may be closed by then).
std::string& last_log_name() {
    static std::string name;
    return name;
}

// Notes a write to the log that did not reach the file.
void check_log_write(std::FILE* f, bool ok) {
    // Only the current log counts, so this has to run while s.log is still set. The stream's error
    // flag is sticky: a progress character that failed earlier is noticed at the next checked
    // write.
    msg_state& s = state();
    if (f != nullptr && f == s.log && (!ok || std::ferror(f) != 0)) s.log_failed = true;
}

// Gives a printf format taking the message number, padded to four digits: 7 becomes 0007, while
// 12345 stays whole. Null means no prefix, as for msg_plain and msg_text.
const char* class_prefix(int cls) {
    switch (cls) {
    case msg_warning: return "Warning %04d: ";
    case msg_logical: return "Logical Error %04d: ";
    case msg_syntax: return "Syntax Error %04d: ";
    case msg_command_line: return "Command Line Error %04d: ";
    case msg_device_file: return "Device File Error %04d: ";
    case msg_fatal: return "Fatal Error %04d: ";
    case msg_internal: return "Internal Error %04d: ";
    case msg_note: return "Note %04d: ";
    default: return nullptr;
    }
}

void append_vformat(std::string& out, const char* format, std::va_list args) {
    // Formatting consumes a va_list, so the first pass works on a copy and leaves args for a
    // possible second pass.
    std::va_list copy;
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return;
    // n leaves out the terminator: 511 characters still fit the 512-byte buffer, 512 take the
    // second pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    // Longer than the fixed buffer: format it whole.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

void write_out(std::FILE* f, const std::string& text) {
    if (f == nullptr) return;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (state().commit_switch) {
        // The commit stands before ok, so that it runs even after a short write.
        ok = platform_commit(f) && ok;
    } else {
        ok = std::fflush(f) == 0 && ok;
    }
    check_log_write(f, ok);
}

void copy_to_log(const std::string& text, int cls) {
    msg_state& s = state();
    // Held texts are logged when they are released, under the final mode.
    if (s.holding) return;
    // Mode 6 leaves log_switch off because its message stream is the log itself; a copy here would
    // put each message there twice.
    if (s.log_switch && s.log != nullptr && cls != msg_plain) {
        bool ok = std::fwrite(text.data(), 1, text.size(), s.log) == text.size();
        ok = std::fflush(s.log) == 0 && ok;
        check_log_write(s.log, ok);
    }
}

void end_if_fatal() {
    msg_state& s = state();
    if (!s.fatal) return;
    // Releasing ends the program itself when the fatal mark is set, so the exit below serves the
    // case with nothing held.
    if (!s.held.empty()) msg_release_held();
    platform_exit(2);
}

}  // namespace

msg_state& msg_status() { return state(); }

// Leaves the counts, the fatal mark and the held texts alone, so messages held before this call
// are released under the mode chosen here. Mode 6 copies the log pointer into the streams, so the
// log has to be set first; without one the streams are null and output is dropped.
void msg_init(int mode) {
    msg_state& s = state();
    s.start_time = platform_now();
    s.column = 1;
    s.last_char = '\n';
    s.commit_switch = false;
    s.mode = mode;
    std::FILE* out = stdout;
    s.log_switch = false;
    switch (mode) {
    case 1: out = nullptr; break;
    case 2: s.log_switch = true; break;
    case 3:
        s.log_switch = true;
        out = nullptr;
        break;
    case 6:
        out = s.log;
        s.commit_switch = true;
        break;
    default: break;  // 0, 4, 5
    }
    s.message_stream = s.plain_stream = s.char_stream = out;
}

void msg_set_log(std::FILE* log) { state().log = log; }

bool msg_open_log(const std::string& path) {
    auto log = std::make_unique<output_file>();
    // The new log is opened before the old one is given up, so a failure leaves the previous log
    // in use.
    if (!log->open(path)) return false;
    log->keep_at_exit();
    delete owned_log();
    owned_log() = log.release();
    state().log = owned_log()->stream();
    last_log_name() = path;
    return true;
}

namespace {

// A log reopened for appending by msg_resume_log: written in place.
struct appended_log {
    std::FILE* file = nullptr;
    std::string name;
};
appended_log& reopened_log() {
    static appended_log log;
    return log;
}

}  // namespace

// A log handed in through msg_set_log has no known name and yields none; msg_suspend_log then
// leaves it open.
std::optional<std::string> msg_log_name() {
    if (owned_log() != nullptr) return owned_log()->path();
    if (reopened_log().file != nullptr) return reopened_log().name;
    return std::nullopt;
}

bool msg_log_failed() { return state().log_failed; }

void msg_check_writes() {
    msg_state& s = state();
    // Buffered text can hide a failure until it is flushed, so both streams are flushed before
    // they are judged.
    if (s.log != nullptr) check_log_write(s.log, std::fflush(s.log) == 0);
    const bool console_failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!console_failed && !s.log_failed) return;
    std::string text;
    // When both failed, the console is the one reported.
    if (console_failed) {
        // Formatting into a string shows nothing but still sets the fatal mark, which makes
        // msg_emit at the end of this function exit with code 2.
        msg_format_to(&text, msg_fatal, 174, "Unable to write the console output.\n");
    } else {
        msg_format_to(&text, msg_fatal, 173, "Unable to write the error log '%s'.\n",
                      last_log_name().c_str());
    }
    // Said where it can still be read.
    std::FILE* shown = s.holding ? nullptr : s.message_stream;
    // A held message counts as lost too, since shown is null then, and so it also goes to standard
    // error.
    const bool lost =
        shown == nullptr || (shown == stdout && console_failed) || (shown == s.log && s.log_failed);
    if (lost) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    // Comes before msg_emit, which does not copy to the log and does not return here.
    copy_to_log(text, msg_fatal);
    msg_emit(text, msg_fatal);
}

int msg_checked_exit(int code) {
    msg_check_writes();
    return code;
}

namespace {

// The streams that were the log stop at the log.
void forget_log_streams(std::FILE* to) {
    msg_state& s = state();
    if (s.message_stream == s.log) s.message_stream = to;
    if (s.plain_stream == s.log) s.plain_stream = to;
    if (s.char_stream == s.log) s.char_stream = to;
    // Cleared last, because the comparisons above need the old value.
    s.log = nullptr;
}

}  // namespace

// Handles three kinds of log: one reopened for appending is closed in place, one opened here is
// committed, and one given by the caller is closed only in modes 2, 3 and 6. In the other modes
// the caller's log stays open and set.
void msg_close() {
    msg_state& s = state();
    if (s.log == nullptr) return;
    if (s.commit_switch) {
        bool ok = std::fputs("\nEOF", s.log) >= 0;
        check_log_write(s.log, platform_commit(s.log) && ok);
    }
    if (reopened_log().file != nullptr && reopened_log().file == s.log) {
        if (std::fclose(s.log) != 0) s.log_failed = true;
        reopened_log() = {};
    } else if (owned_log() != nullptr) {
        // An opened log is made in every mode, even when it stays empty.
        if (!owned_log()->commit()) s.log_failed = true;
        delete owned_log();
        owned_log() = nullptr;
    } else if (s.commit_switch || s.log_switch) {
        if (std::fclose(s.log) != 0) s.log_failed = true;
    } else {
        return;
    }
    // Streams that were the log become null, so later messages are dropped and not written to a
    // closed file.
    forget_log_streams(nullptr);
}

msg_suspended_log msg_suspend_log() {
    msg_state& s = state();
    msg_suspended_log saved;
    if (s.log == nullptr) return saved;
    auto name = msg_log_name();
    if (!name) return saved;
    saved.open = true;
    saved.name = *name;
    // Recorded before forget_log_streams wipes the streams, so that msg_resume_log can restore
    // exactly those that were the log.
    saved.message = s.message_stream == s.log;
    saved.plain = s.plain_stream == s.log;
    saved.chars = s.char_stream == s.log;
    std::fflush(s.log);
    if (reopened_log().file == s.log) {
        if (std::fclose(s.log) != 0) s.log_failed = true;
        reopened_log() = {};
    } else {
        if (!owned_log()->commit()) s.log_failed = true;
        delete owned_log();
        owned_log() = nullptr;
    }
    forget_log_streams(nullptr);
    return saved;
}

bool msg_resume_log(const msg_suspended_log& saved) {
    // Nothing was suspended, which counts as success, so callers can pass the result of
    // msg_suspend_log without testing it.
    if (!saved.open) return true;
    // Append mode keeps what the outside program wrote to the file in the meantime.
    std::FILE* f = std::fopen(platform_native_path(saved.name).c_str(), "a");
    if (f == nullptr) return false;
    msg_state& s = state();
    // Registered as reopened, not owned, so msg_close closes it with fclose and moves nothing into
    // place.
    reopened_log() = {f, saved.name};
    s.log = f;
    if (saved.message) s.message_stream = f;
    if (saved.plain) s.plain_stream = f;
    if (saved.chars) s.char_stream = f;
    return true;
}

void msg_discard_log() {
    msg_state& s = state();
    if (s.log == nullptr) return;
    if (reopened_log().file != nullptr && reopened_log().file == s.log) {
        std::fclose(s.log);
        reopened_log() = {};
    } else if (owned_log() != nullptr) {
        owned_log()->discard();
        delete owned_log();
        owned_log() = nullptr;
    } else {
        std::fclose(s.log);
    }
    // Unlike msg_close, sends the streams that were the log to standard output, so messages of
    // mode 6 stay visible.
    forget_log_streams(stdout);
    s.log_switch = false;
    s.commit_switch = false;
}

std::string msg_vformat(int cls, int number, const char* format, std::va_list args) {
    msg_state& s = state();
    std::string text;
    // Ends a pending progress line first: after dots, warning 12 begins with a line break and then
    // "Warning 0012: ". Once last_char is a newline, the next message adds no break.
    if (s.last_char != '\n') {
        text += '\n';
        s.last_char = '\n';
        s.column = 1;
    }
    if (const char* prefix = class_prefix(cls)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, prefix, number);
        text += buf;
    }
    append_vformat(text, format, args);
    if (cls == msg_warning) ++s.warning_count;
    if (cls == msg_logical || cls == msg_syntax) ++s.error_count;
    // Only marks the state. The exit comes in msg_emit, so the text can still be logged and shown.
    if (cls == msg_fatal || cls == msg_internal) s.fatal = true;
    return text;
}

void msg_emit(const std::string& text, int cls) {
    msg_state& s = state();
    if (s.holding) {
        // The class is not kept, so on release every held text goes to the message stream and is
        // logged as msg_text, even one emitted as msg_plain.
        s.held.push_back(text);
    } else {
        write_out(cls == msg_plain ? s.plain_stream : s.message_stream, text);
    }
    end_if_fatal();
}

void msg_vreport(int cls, int number, const char* format, std::va_list args) {
    std::string text = msg_vformat(cls, number, format, args);
    // Logged before it is emitted, because msg_emit does not return for a fatal message.
    copy_to_log(text, cls);
    msg_emit(text, cls);
}

void msg_report(int cls, int number, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    msg_vreport(cls, number, format, args);
    va_end(args);
}

void msg_report_to(std::FILE* stream, int cls, int number, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = msg_vformat(cls, number, format, args);
    va_end(args);
    msg_state& s = state();
    // Skips streams that the normal path may write to, which would show the text twice. Any other
    // stream gets it at once, even while messages are held.
    if (stream != nullptr && stream != s.message_stream && stream != s.log) {
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    }
    copy_to_log(text, cls);
    msg_emit(text, cls);
}

void msg_format_to(std::string* out, int cls, int number, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = msg_vformat(cls, number, format, args);
    va_end(args);
    // A fatal class stored this way does not end the program here, but the mark stays and the next
    // msg_emit exits.
    if (out != nullptr) {
        *out = text;
        return;
    }
    msg_emit(text, cls);
}

namespace {

// Progress characters, breaking the line at column 72; true when written.
bool put_progress(int c, std::size_t count) {
    msg_state& s = state();
    s.last_char = c;
    std::FILE* f = s.char_stream;
    for (std::size_t i = 0; i < count; ++i) {
        // The break comes before the character that would land in column 72, so a line holds 71
        // characters. After exactly 71 the column is 72 and no break is written until another
        // character follows. The column advances even without a stream.
        if (s.column == 72) {
            if (f != nullptr) std::fputc('\n', f);
            s.column = 1;
        }
        if (f != nullptr) std::fputc(c, f);
        ++s.column;
    }
    return f != nullptr;
}

}  // namespace

void msg_putc(int c) {
    msg_state& s = state();
    if (!put_progress(c, 1)) return;
    if (s.commit_switch) {
        platform_commit(s.char_stream);
    } else {
        std::fflush(s.char_stream);
    }
}

void msg_putc_repeat(int c, std::size_t count) {
    msg_state& s = state();
    // A count of 0 must not reach put_progress, which would record c as the last character
    // although nothing was written.
    if (count == 0 || !put_progress(c, count)) return;
    if (s.commit_switch) {
        platform_commit(s.char_stream);
        return;
    }
    // The clock is read only every 64th call: a call takes far less than
    // the 100 ms between flushes.
    if (s.progress_calls++ % 64 != 0) return;
    const std::int64_t now = platform_clock_ms();
    if (now - s.progress_flushed_ms < 100) return;
    s.progress_flushed_ms = now;
    std::fflush(s.char_stream);
}

std::int64_t msg_start_time() { return state().start_time; }

std::int64_t msg_elapsed_seconds() {
    std::int64_t e = platform_now() - state().start_time;
    // A clock set back gives a negative difference, which also becomes 1.
    return e < 1 ? 1 : e;
}

void msg_set_holding(bool on) {
    msg_state& s = state();
    if (on) {
        s.holding = true;
    } else {
        msg_release_held();
    }
}

void msg_release_held() {
    msg_state& s = state();
    // Cleared first, since copy_to_log does nothing while messages are held.
    s.holding = false;
    std::vector<std::string> held;
    // Empties the shared list before writing, so a later release does not show the same texts
    // again.
    held.swap(s.held);
    for (const auto& text : held) {
        copy_to_log(text, msg_text);
        write_out(s.message_stream, text);
    }
    if (s.fatal) platform_exit(2);
}

void msg_print_list(const std::vector<std::string>& list) {
    // Passing the text as an argument keeps percent signs in it from being read as conversions.
    for (const auto& t : list) msg_report(msg_text, 0, "%s", t.c_str());
}

void msg_reset_for_tests() {
    // A log given with msg_set_log belongs to the test; one opened here is
    // dropped.
    if (owned_log() != nullptr) {
        owned_log()->discard();
        delete owned_log();
        owned_log() = nullptr;
    }
    state() = msg_state{};
    last_log_name().clear();
    // The error flag of standard output outlives the state reset; left set, it would make
    // msg_check_writes end the next test that calls it.
    std::clearerr(stdout);
}
