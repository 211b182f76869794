// morvc/error.h: the compiler's messages.
//
// Every diagnostic of the compiler is one of the numbered messages 1000 to
// 1158, each with a fixed kind (a message class of msg.h). One routine
// reports them: it echoes the offending line with a caret, prints the
// message with its class prefix (into the listing as well when one is open),
// counts it, and enforces the error limit: the 11th error abandons the rest
// of the input, and any message after it ends the program.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

struct morvc_run;

/// Errors tolerated before the rest of the input is skipped.
inline constexpr int error_limit = 10;

// This program's own messages beyond the table of the old compiler.
/// A source nested too deeply.
inline constexpr int msg_nesting_too_deep = 1141;
/// An input file that is an output of the run (fatal).
inline constexpr int msg_input_is_output = 1146;
/// An expression nested beyond expression_depth_max.
inline constexpr int msg_expression_too_deep = 1147;
/// A test-vector line beyond the vector file's line limit.
inline constexpr int msg_vector_line_too_long = 1148;
/// A vector file that an earlier module or partition wrote (warning).
inline constexpr int msg_vector_file_taken = 1149;
/// A character a PLA file cannot carry, replaced (warning).
inline constexpr int msg_pla_character_replaced = 1151;
/// A ':' missing after a state value, a CASE label or a reset state.
inline constexpr int msg_colon_expected = 1153;
/// IF and CASE statements of a state diagram nested beyond their limit.
inline constexpr int msg_transitions_too_deep = 1154;
/// A truth-table value wider than its set (warning).
inline constexpr int msg_value_too_wide = 1155;
/// A module whose logic is only a symbolic state machine (warning).
inline constexpr int msg_only_symbolic_machine = 1156;
/// A section keyword taken by a directive whose ';' is missing (warning).
inline constexpr int msg_keyword_taken_by_directive = 1157;
/// An output named like another output of the run.
inline constexpr int msg_output_is_output = 1158;

/// One argument of a message: a text or a number. Either prints under %s
/// and %d alike, so a message can never be given the wrong kind of value.
struct msg_arg {
    std::string text;
    msg_arg(const char* t) : text(t != nullptr ? t : "") {}
    msg_arg(std::string t) : text(std::move(t)) {}
    msg_arg(std::string_view t) : text(t) {}
    /// Any integer but a character prints in decimal.
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char>, int> = 0>
    msg_arg(T n) : text(std::to_string(n)) {}
};

/// Reports message `number` (1000..1158) with its arguments. Ends the
/// program when the error limit was already passed (exit 1, nothing
/// printed) and after a fatal message (exit 2); after the 11th error the
/// rest of the input is fetched and dropped.
void compiler_message(morvc_run& run, int number, std::initializer_list<msg_arg> args = {});

/// The kind (message class) of a message number, or -1 when there is none.
[[nodiscard]] int compiler_message_kind(int number);
/// The format of a message number, or none.
[[nodiscard]] const char* compiler_message_format(int number);
/// The message text with its arguments, without prefix.
[[nodiscard]] std::string compiler_message_text(int number, std::initializer_list<msg_arg> args);
