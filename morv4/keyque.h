// morv4/keyque.h: the key queue, key playback and recording, and the mouse.
//
// Every key the shell's screens read comes through key_source, which the
// shell installs into the kit: keys queued by the shell (played back from
// a -ki file, or pushed for a mouse click) come before the keyboard, the
// mouse's buttons and motion become key codes, and every key a screen
// takes is written to the -ko file.
//
// A key file holds one key a line (either line end): a line that starts
// with a digit, or '-' and a digit, gives that number as the key code;
// another line its first character. A further number of 1 or more on the
// line queues a marker (-500) with that number after the key. A recording
// starts with the design file's name in double quotes, which playback
// skips; then letters are written as they are and every other key as its
// signed number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit.h"

/// Appends a key, or a marker with its number, to the queue.
void key_push(int code);
void key_push_marker(int number);
/// Polls the mouse, then takes the first queued key; 0 when none waits. A
/// single click waits up to 30 hundredths for a second one that makes it a
/// double click.
[[nodiscard]] int key_next();
/// Drops every queued key; within a nested queue it ends the nesting and
/// drops the outer queue's keys too.
void key_flush();
/// A fresh queue with the current one kept aside; one level only (a second
/// begin is a consistency failure of module "keyque"). The end drops what
/// is left and brings the outer queue back.
void key_nest_begin();
void key_nest_end();
/// The kit's hook (kit_key_request): fetch and peek fill the pending key
/// from key_next (peek only when none is pending); take hands the pending
/// key over and records it, or, when none is pending, records
/// `keyboard_key`, the key the kit read itself. The answer is the pending
/// key (for take: the key taken, 0 when none was pending).
int key_source(int request, int keyboard_key);

/// What one line of a key file gives.
struct key_line {
    std::optional<int> key;  ///< none: the line gives no key
    int marker = 0;          ///< 1 or more: a marker follows the key
    bool operator==(const key_line&) const = default;
};
[[nodiscard]] key_line parse_key_line(std::string_view line);
/// The line a recording writes for `code` (with its '\n'); empty for 0.
[[nodiscard]] std::string key_record_line(int code);
/// Queues every key of the file (a first line that is a quoted name
/// skipped); false when it cannot be read.
[[nodiscard]] bool key_playback(const std::string& file);
/// Recording into `file` (truncated), starting with the design's name
/// line; false when it cannot be opened. Stop closes it.
[[nodiscard]] bool journal_start(const std::string& file, std::string_view design_base);
void journal_stop();

/// The mouse as the key queue sees it: a poll (see kit_mouse_poll), the
/// clock in hundredths of a second, and the start and stop of the mouse.
struct mouse_io {
    std::function<kit_mouse_state(int wait_ms)> poll;
    std::function<std::int64_t()> clock_hundredths;
    std::function<bool()> start;
    std::function<void()> stop;
};
/// Replaces the kit's mouse (tests); none puts the kit's back.
void mouse_set_io(mouse_io io);
/// Starts the mouse (its buttons up, no motion); false without one, and
/// then it is not polled.
bool mouse_start();
void mouse_stop();
/// Motion of 2^h mickeys across and 2^v down gives an arrow key.
void mouse_set_divisors(int horizontal_bits, int vertical_bits);

/// The shell's start-up and end: the key source installed, the mouse on,
/// -ki played back and -ko recorded as the command line asks.
void open_key_queue();
void close_key_queue();
