// morvc/file.cpp: source files, the listing and the error-line echo.
#include "file.h"

#include "error.h"
#include "msg.h"
#include "platform.h"
#include "run.h"
#include "util.h"

namespace {

bool ends_with_line_end(const std::string& text) { return !text.empty() && text.back() == '\n'; }

// Writes a source line into the listing; a line that has no line end of
// its own (cut at 150 characters, or the last line of a file) gets one, so
// the next listing line starts on a line of its own.
void list_line(std::FILE* listing, const char* prefix_format, unsigned number,
               const std::string& text) {
    std::fprintf(listing, prefix_format, number);
    std::fwrite(text.data(), 1, text.size(), listing);
    if (!ends_with_line_end(text)) std::fputc('\n', listing);
}

// The innermost source that reads a file.
const source_file* innermost_file(const morvc_run& run) {
    const auto& sources = run.stack.sources;
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
        if ((*it)->reads_file()) return (*it)->file.get();
    }
    return nullptr;
}

void print_text(const std::string& text) { msg_report(msg_text, 0, "%s", text.c_str()); }

void print_caret(morvc_run& run, std::size_t column) {
    std::string caret = blank_string(column) + "^\n";
    if (run.listing.stream != nullptr) {
        msg_report_to(run.listing.stream, msg_text, 0, "%s", caret.c_str());
    } else {
        print_text(caret);
    }
}

std::string line_prefix(const char* format, unsigned number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, number);
    return buf;
}

}  // namespace

source_file::~source_file() {
    if (stream != nullptr) std::fclose(stream);
}

void source_file_open(morvc_run& run, source_file& file, std::string_view name, std::FILE* stream) {
    if (!name.empty()) {
        stream = std::fopen(platform_native_path(name).c_str(), "r");
    }
    if (stream == nullptr) {
        compiler_message(run, 1003, {name});
        return;  // not reached: 1003 is fatal
    }
    source_file_take(file, stream, -1);
}

void source_file_take(source_file& file, std::FILE* stream, std::int64_t length) {
    if (file.stream != nullptr) std::fclose(file.stream);
    file.stream = stream;
    file.line.clear();
    file.pos = 0;
    file.line_number = 0;
    file.remaining = length;
    file.overlong = false;
}

bool source_read_line(source_file& file) {
    file.line.clear();
    file.pos = 0;
    file.overlong = false;
    if (file.stream == nullptr) return false;
    // A member of the library file ends at its length even inside a line:
    // reading never runs into the next member.
    bool limited = file.remaining >= 0;
    std::int64_t left = file.remaining;
    std::int64_t consumed = 0;
    bool at_end = false;
    while (file.line.size() < source_line_max) {
        if (limited && consumed >= left) break;
        int c = std::getc(file.stream);
        if (c == EOF) {
            at_end = true;
            break;
        }
        ++consumed;
        if (c == '\r' && (!limited || consumed < left)) {
            // CR LF is one line end, as a DOS text stream reads it.
            int next = std::getc(file.stream);
            if (next == '\n') {
                ++consumed;
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file.stream);
            }
        }
        file.line += static_cast<char>(c);
        if (c == '\n') break;
    }
    if ((at_end && file.line.empty()) || file.remaining == 0) {
        std::fclose(file.stream);
        file.stream = nullptr;
        file.line.clear();
        return false;
    }
    if (!ends_with_line_end(file.line) && file.line.size() >= source_line_max) file.overlong = true;
    // A carriage return just before the line end reads as a blank.
    if (file.line.size() >= 2 && file.line.back() == '\n' &&
        file.line[file.line.size() - 2] == '\r') {
        file.line[file.line.size() - 2] = ' ';
    }
    if (limited) file.remaining -= consumed;
    ++file.line_number;
    return true;
}

void blank_control_chars(source_file& file) {
    for (char& ch : file.line) {
        int c = static_cast<unsigned char>(ch);
        // A NUL would read as the end of the source: it becomes a blank too.
        if (c == 0 || is_stray_control(c)) ch = ' ';
    }
}

int source_next_char(morvc_run& run, source_file* file) {
    if (file == nullptr) return 0;
    while (file->pos >= file->line.size()) {
        if (!source_read_line(*file)) return 0;
        blank_control_chars(*file);
        if (run.listing.stream != nullptr && !run.listing.expand) {
            list_line(run.listing.stream, "%04d |", file->line_number, file->line);
        }
        if (file->overlong) {
            // Reported once the line stands in the listing, with the caret
            // where it was cut.
            file->pos = file->line.size();
            ++run.stack.reading_line;
            compiler_message(run, 1002, {static_cast<int>(source_line_max)});
            --run.stack.reading_line;
            file->pos = 0;
        }
    }
    return static_cast<unsigned char>(file->line[file->pos++]);
}

std::string blank_string(std::size_t count) { return std::string(count, ' '); }

void echo_error_line(morvc_run& run) {
    listing_state& l = run.listing;
    const source_file* file = nullptr;
    if (!l.expand) {
        file = innermost_file(run);
        if (file == nullptr) return;
        std::string text = "\n";
        text += line_prefix("%04d |", file->line_number);
        text += file->line;
        if (!ends_with_line_end(file->line)) text += '\n';
        print_text(text);
    } else {
        std::string text = "\n";
        text += line_prefix("%04de|", l.expanded_line);
        text += l.expanded;
        if (!ends_with_line_end(l.expanded)) text += '\n';
        print_text(text);
        const input_source* top = top_source(run);
        if (top == nullptr || !top->reads_file()) return;
        file = top->file.get();
        if (!ends_with_line_end(file->line) && l.stream != nullptr) std::fputc('\n', l.stream);
    }
    print_caret(run, file->pos + 6);
}

void expanded_append(morvc_run& run, int c) {
    std::string& buf = run.listing.expanded;
    if (c == 0) return;
    if (buf.size() < source_line_max) {
        buf += static_cast<char>(c);
    } else {
        buf.back() = static_cast<char>(c);
    }
}

void expanded_echo(morvc_run& run, int c) {
    listing_state& l = run.listing;
    if (l.echo_depth != 0) return;
    if (!l.expanded.empty() && (l.expanded.back() == '\n' || c == 0)) {
        if (l.stream != nullptr) list_line(l.stream, "%04de|", l.expanded_line, l.expanded);
        l.expanded.clear();
        ++l.expanded_line;
    }
    expanded_append(run, c);
}

void expanded_unecho(morvc_run& run) {
    listing_state& l = run.listing;
    if (l.expand && l.echo_depth == 0 && !l.expanded.empty()) l.expanded.pop_back();
}
