// morvc/error.cpp: the compiler's message table and its one report routine.
#include "error.h"

#include <cstdio>

#include "file.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "run.h"
#include "token.h"

namespace {

// One row of the table. The row's position carries its number, so the number itself is not stored
// and cannot disagree with the place.
struct message_entry {
    // The severity. It is handed on to the report functions, and it also decides which of the two
    // counters of the run goes up.
    int kind;
    // The text with its %s and %d places, including the closing line end. A null pointer marks a
    // number that is reserved but has no message; the lookup treats it like a number outside the
    // table.
    const char* format;
};

// The number of the first row. Number 1026 is found at index 26, and the lookup depends on this
// offset and on a table without gaps.
constexpr int first_number = 1000;

// Indexed by number - 1000. 1141 (a nesting that went too deep), 1142
// (an output that would replace a file the run reads), 1145 (an option
// text that would break the catalogue's or batch file's lines) and 1146 to
// 1158 are this program's own.
constexpr message_entry messages[] = {
    {msg_command_line, "MORV needs an MORV-HDL source file to be specified.\n"},         // 1000
    {msg_syntax, "String expected.\n"},                                                  // 1001
    {msg_logical, "Source line length exceeds %d characters.\n"},                        // 1002
    {msg_fatal, "Unable to open input file '%s'.\n"},                                    // 1003
    {msg_warning, "FLAGS statement is obsolete - mapping old flags to new options.\n"},  // 1004
    {msg_syntax, "Identifier length exceeds %s characters.\n"},                          // 1005
    {msg_syntax, "Undefined sequence of characters encountered.\n"},                     // 1006
    {msg_syntax, "String length exceeds %s characters.\n"},                              // 1007
    {msg_syntax, "Only ^b, ^o, ^d or ^h radix allowed.\n"},                              // 1008
    {msg_syntax, "Cannot have letters imbedded in a number.\n"},                         // 1009
    {msg_logical, "Numeric overflow.\n"},                                                // 1010
    {msg_syntax, "Actual argument length exceeds %s chars.\n"},                          // 1011
    {msg_syntax,
     "Macro or Module called with too many actual arguments. Only %s\narguments are "
     "declared.\n"},                                                                     // 1012
    {msg_warning, "Attribute 'FEED_OR' is obsolete - substituting '.D' instead.\n"},     // 1013
    {msg_warning, "Attribute 'FEED_PIN' is obsolete - substituting '.PIN' instead.\n"},  // 1014
    {msg_warning, "Attribute 'FEED_REG' is obsolete - substituting '.FB' instead.\n"},   // 1015
    {msg_fatal, "Unable to open output file '%s'.\n"},                                   // 1016
    {msg_syntax, "ENDCASE expected.\n"},                                                 // 1017
    {msg_syntax, "No register type specified for '%s' - please use ISTYPE.\n"},          // 1018
    {msg_syntax, "Keyword '%s' expected.\n"},                                            // 1019
    {msg_syntax, "Identifier expected.\n"},                                              // 1020
    {msg_syntax, "Undefined compiler directive '@%s'.\n"},                               // 1021
    {msg_syntax, "Special constants must end with a '.'.\n"},                            // 1022
    {msg_syntax, "Undefined special constant '.%s.'.\n"},                                // 1023
    {msg_syntax, "Label expected.\n"},                                                   // 1024
    {msg_syntax, "Cannot use ':=' operator with dot extension signal '%s'.\n"},          // 1025
    {msg_syntax, "';' expected.\n"},                                                     // 1026
    {msg_syntax, "Module label doesn't match '%s'.\n"},                                  // 1027
    {msg_syntax, "EQUATIONS, STATE_DIAGRAM, TRUTH_TABLE or END expected.\n"},            // 1028
    {msg_syntax,
     "PIN, NODE, DEVICE, ISTYPE, MACRO, STATE, PARTITION,\n                   GROUP, PLACE, "
     "PROPERTY, STATE_REGISTER or '=' expected.\n"},                                       // 1029
    {msg_syntax, "Inconsistency in number of parameters.\n"},                              // 1030
    {msg_syntax, "Undefined label '%s'.\n"},                                               // 1031
    {msg_syntax, "Signal not allowed.\n"},                                                 // 1032
    {msg_syntax, "Maximum of %s elements in set was exceeded.\n"},                         // 1033
    {msg_syntax, "']' expected.\n"},                                                       // 1034
    {msg_syntax, "Illegal operation on special constant.\n"},                              // 1035
    {msg_syntax, "Cannot compare set with %d members to one with %d members.\n"},          // 1036
    {msg_syntax, "')' expected.\n"},                                                       // 1037
    {msg_syntax, "Pin number, ISTYPE or ';' expected.\n"},                                 // 1038
    {msg_syntax, "Label '%s' is already defined.\n"},                                      // 1039
    {msg_syntax, "Number expected.\n"},                                                    // 1040
    {msg_syntax, "Keyword '%s' is out of context.\n"},                                     // 1041
    {msg_logical, "END expected.\n"},                                                      // 1042
    {msg_warning, "':=' should not be used with output type '%s'.\n"},                     // 1043
    {msg_syntax, "Device label expected.\n"},                                              // 1044
    {msg_warning, "'INVERT' or 'BUFFER' not specified for '%s' - output uncertain.\n"},    // 1045
    {msg_syntax, "Cannot operate on signal '%s'.\n"},                                      // 1046
    {msg_syntax, "Signal or .X. expected.\n"},                                             // 1047
    {msg_syntax, "'=' or ':=' expected.\n"},                                               // 1048
    {msg_syntax, "Expression element expected.\n"},                                        // 1049
    {msg_warning, "'INVERT' or 'BUFFER' not specified for '%s' - feedback uncertain.\n"},  // 1050
    {msg_syntax, "GOTO, IF or CASE expected.\n"},                                          // 1051
    {msg_syntax, "THEN expected.\n"},                                                      // 1052
    {msg_warning, "Signal '%s' is combinational.\n"},                                      // 1053
    {msg_syntax, "'(' expected.\n"},                                                       // 1054
    {msg_syntax, "'->' expected.\n"},                                                      // 1055
    {msg_logical, "Extension '%s' is not legal for node '%s'.\n"},                         // 1056
    {msg_syntax, "Cannot map set onto a non-set element.\n"},                              // 1057
    {msg_syntax, "Special constant not allowed.\n"},                                       // 1058
    {msg_syntax, "Undefined operation on sets.\n"},                                        // 1059
    {msg_syntax, "Cannot map set onto a different sized set.\n"},                          // 1060
    {msg_warning, "No output type specified for '%s' - please use ISTYPE.\n"},             // 1061
    {msg_warning, "Extension '%s' may not be legal for signal '%s'.\n"},                   // 1062
    {msg_syntax, "Dummy argument '%s' not recognized.\n"},                                 // 1063
    {msg_syntax,
     "Signal number for '%s' exceeds the maximum that is allowable on\nthis device.\n"},  // 1064
    {msg_syntax, "Pin number %s is not defined for this device.\n"},                      // 1065
    {msg_syntax, "Node number %s is not defined for this device.\n"},                     // 1066
    {msg_syntax, "Only one label allowed for each macro.\n"},                             // 1067
    {msg_syntax, "Block expected.\n"},                                                    // 1068
    {msg_syntax, "A terminating '}' delimiter was not found in the source file.\n"},      // 1069
    {msg_warning, "Pin number %d is already declared as '%s'.\n"},                        // 1070
    {msg_syntax, "Closing ' of string not found.\n"},                                     // 1071
    {msg_syntax, "':+:' or ':*:' expected.\n"},                                           // 1072
    {msg_syntax, "Constant label expected.\n"},                                           // 1073
    {msg_syntax, "'=' expected.\n"},                                                      // 1074
    {msg_syntax, "Undefined operation on signal.\n"},                                     // 1075
    {msg_syntax, "Number is too large.\n"},                                               // 1076
    {msg_syntax, "':>' or '->' expected.\n"},                                             // 1077
    {msg_syntax, "':>' expected.\n"},                                                     // 1078
    {msg_syntax, "Radix %s is not one of 2, 8, 10 or 16.\n"},                             // 1079
    {msg_syntax, "%s actual arguments expected.\n"},                                      // 1080
    {msg_syntax, "Dummy argument expected.\n"},                                           // 1081
    {msg_syntax, "Digit not in radix %s.\n"},                                             // 1082
    {msg_warning, "Signal %s is declared as registered.\n"},                              // 1083
    {msg_warning, "Unrecognized attribute '%s' ignored.\n"},                              // 1084
    {msg_warning, "'%s' attribute not allowed in signal '%s'.\n"},                        // 1085
    {msg_warning, "Signal '%s' has not been declared as combinational.\n"},               // 1086
    {msg_warning, "Signal '%s' has not been declared as registered.\n"},                  // 1087
    {msg_syntax, "Symbolic state register name not allowed in this context.\n"},          // 1088
    {msg_syntax, "'%s' is already defined.\n"},                                           // 1089
    {msg_warning,
     "Using .Q with ':=' or ISTYPE 'REG' state diagrams is not\n              recommended - use "
     ".FB for feedback.\n"},                                                              // 1090
    {msg_logical, "%s actual arguments specified on command line.\n"},                    // 1091
    {msg_syntax, "Use '#' for OR instead of '|'.\n"},                                     // 1092
    {msg_syntax, "'%s' undefined, maybe '%s' was meant.\n"},                              // 1093
    {msg_syntax, "No operators allowed in this context.\n"},                              // 1094
    {msg_warning, "No equations generated.\n"},                                           // 1095
    {msg_logical, "Arithmetic error.\n"},                                                 // 1096
    {msg_logical, "Cannot mix detailed (.D) and pin-to-pin (:=) equations for '%s'.\n"},  // 1097
    {msg_syntax, "Negative declaration not allowed.\n"},                                  // 1098
    {msg_syntax, "Invalid set range.\n"},                                                 // 1099
    {msg_syntax, "Undeclared element '%s' in range.\n"},                                  // 1100
    {msg_syntax, "Fuse number expected.\n"},                                              // 1101
    {msg_syntax, "Fuse value 0 or 1 expected.\n"},                                        // 1102
    {msg_syntax, "Illegal nested set in state diagram header.\n"},                        // 1103
    {msg_syntax, "Dot extension '.%s' is not legal in this context.\n"},                  // 1104
    {msg_syntax, "Signal label expected.\n"},                                             // 1105
    {msg_syntax, "Only one state register declaration is allowed.\n"},                    // 1106
    {msg_syntax, "Symbolic state register name not allowed.\n"},                          // 1107
    {msg_syntax, "Symbolic state label not allowed.\n"},                                  // 1108
    {msg_syntax, "Register type of '%s' does not match other set elements.\n"},           // 1109
    {msg_syntax, "pin %s (VCC) can't be used as an input\n"},                             // 1110
    {msg_syntax, "pin %s (GND) can't be used as an input\n"},                             // 1111
    {msg_syntax, "Cannot use .FB or .Q as an output.\n"},                                 // 1112
    {msg_warning, "ENABLE keyword obsolete - use .OE extension instead.\n"},              // 1113
    {msg_syntax, "'%s' attribute not allowed for state registers.\n"},                    // 1114
    {msg_syntax, "State diagram is incomplete - inputs do not equal outputs.\n"},         // 1115
    {msg_syntax, "Multiple attribute list not allowed in this context.\n"},               // 1116
    {msg_syntax, "Module name expected.\n"},                                              // 1117
    {msg_syntax, "Instance name `%s` is already defined.\n"},                             // 1118
    {msg_syntax, "Only one name is allowed in a group declaration.\n"},                   // 1119
    {msg_syntax, "Only one device allowed.\n"},                                           // 1120
    {msg_syntax, "Device declaration must be made before signal declarations.\n"},        // 1121
    {msg_logical, "File name '%s.%s' is too long.\n"},                                    // 1122
    {msg_syntax, "Partition name expected.\n"},                                           // 1123
    {msg_warning, "'INVERT' or 'BUFFER' not specified for '%s' - assuming 'BUFFER'.\n"},  // 1124
    {msg_syntax, "'IN' expected.\n"},                                                     // 1125
    {msg_syntax, "Cannot use ':=' operator with dot extensions.\n"},                      // 1126
    {msg_syntax, "Comma expected.\n"},                                                    // 1127
    {msg_syntax, "Cannot have operators in state register.\n"},                           // 1128
    {msg_syntax, "Cannot expand expression - possibly recursive definition.\n"},          // 1129
    {msg_syntax, "Missing set element.\n"},                                               // 1130
    {msg_syntax, "Missing set range element.\n"},                                         // 1131
    {msg_syntax, "Keyword 'IN' not allowed in this context.\n"},                          // 1132
    {msg_syntax, "Signal '%s' is already defined as type 'INVERT'.\n"},                   // 1133
    {msg_syntax, "Signal '%s' is already defined as type 'BUFFER'.\n"},                   // 1134
    {msg_syntax, "State register must be a set of signals.\n"},                           // 1135
    {msg_fatal, "Explicit state register outputs not supported.\n"},                      // 1136
    {msg_warning, "State machine has no outputs.\n"},                                     // 1137
    {msg_warning, "Substituting %s.PIN for combinational feedback %s.\n"},                // 1138
    {msg_warning, "Adding implied %s equation for output %s.\n"},                         // 1139
    {msg_syntax,
     "State machine reset syntax not supported for non-symbolic\n                  state "
     "diagram.\n"},                                                            // 1140
    {msg_logical, "Input sources nested more than %s deep - %s not read.\n"},  // 1141
    {msg_fatal, "Output file '%s' is the input file.\n"},                      // 1142
    {msg_syntax,
     "Symbolic state register names are not supported\n                   in equations. To decode "
     "the current state,\n                   specify the symbolic state name only.\n"},  // 1143
    {msg_fatal, "Unknown error.\n"},                                                     // 1144
    {msg_logical,
     "Option text of module '%s' holds a line end or one of & | < > - refused.\n"},  // 1145
    {msg_fatal, "Input file '%s' is an output file of this run.\n"},                 // 1146
    {msg_syntax, "Expression nested more than %s %s deep.\n"},                       // 1147
    {msg_logical, "Test vector line exceeds %s characters - cut there.\n"},          // 1148
    {msg_warning,
     "Vector file '%s' holds the test vectors of %s - those of %s are not written.\n"},  // 1149
    // 1150 is no longer raised: a log that cannot be written ends every
    // program alike (support's 173).
    {msg_logical, "Unable to write the error log '%s'.\n"},  // 1150
    {msg_warning,
     "Character 0x%s in the %s of module '%s' is written as '?' into the PLA file.\n"},  // 1151
    {msg_logical, nullptr},                                              // 1152 (unused)
    {msg_syntax, "':' expected.\n"},                                     // 1153
    {msg_syntax, "IF and CASE statements nested more than %s deep.\n"},  // 1154
    {msg_warning,
     "Value %s has more bits than the %s signals of its set: only its low %s are "
     "used.\n"},  // 1155
    {msg_warning,
     "Module '%s' is only a symbolic state machine: its transitions are in '%s', "
     "which needs the fitter.\n"},  // 1156
    {msg_warning,
     "Keyword '%s' ends @%s in place of its missing ';': what it begins is lost.\n"},  // 1157
    {msg_fatal, "Output file '%s' is also the output file '%s' of this run.\n"},       // 1158
};

// Taken from the table, so a row added at the end counts at once: the rows 1000 to 1158 make 159.
// A new row belongs at the end. Inserting or deleting one in the middle would shift the number of
// each row after it, which is why a retired number such as 1152 keeps its row with a null format.
constexpr int message_count = static_cast<int>(sizeof messages / sizeof messages[0]);

// The single way into the table, shared by the functions below. It returns null for a number that
// has no message, and each caller decides what that means: the two queries answer with a neutral
// value, while the text and report functions check that the row exists.
const message_entry* entry(int number) {
    int index = number - first_number;
    // The order matters, because the row may be read only after both bounds have been tested.
    // Number 999 gives index -1 and 1159 gives index 159, and both stop at the bounds; 1152 gives
    // index 152, which is in range and stops at its null format.
    if (index < 0 || index >= message_count || messages[index].format == nullptr) return nullptr;
    return &messages[index];
}

// Expands %s and %d with the arguments in order (either kind of argument
// prints under either conversion) and %% as one percent sign.
std::string expand(const char* format, std::initializer_list<msg_arg> args) {
    // Built by hand instead of through printf, since the arguments arrive as ready text and the
    // format's conversions need not match their original types. Message 1036 with the arguments 3
    // and 4 becomes "Cannot compare set with 3 members to one with 4 members."
    std::string out;
    // Moves forward by one for each conversion, so arguments are bound by position. Changing the
    // order of the places in a table text means changing the order at the calls that raise it.
    auto next = args.begin();
    // Walks the format and not the growing result. An inserted argument is therefore not scanned
    // again, and a percent sign in a file name or label comes out as it stands.
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // Reading one character ahead stays inside the string, because at the last character this
        // is the terminating zero. That zero matches no conversion, so a percent sign at the very
        // end is kept as a plain character.
        char conv = p[1];
        if (conv == '%') {
            out += '%';
            ++p;
        } else if (conv == 's' || conv == 'd') {
            // A place with no argument left prints as nothing instead of reading past the list.
            // Arguments beyond the last place are left unused.
            if (next != args.end()) out += (next++)->text;
            // Skips the conversion letter; the loop's own step then moves past it to the text that
            // follows.
            ++p;
        } else {
            // For any other letter just the percent sign is copied here and the pointer is left
            // alone, so the next round copies the letter as ordinary text. A sequence such as %x
            // comes out unchanged.
            out += '%';
        }
    }
    return out;
}

}  // namespace

// Lets a caller ask for the severity without reporting anything. A number without a message gives
// -1 instead of a failed check, so this may be used to test whether a number exists.
int compiler_message_kind(int number) {
    const message_entry* e = entry(number);
    return e != nullptr ? e->kind : -1;
}

// Returns the raw format with its conversions unexpanded, or null for a number without a message.
// The pointer refers to a string literal in the table, so it stays valid for the whole run and
// must not be freed.
const char* compiler_message_format(int number) {
    const message_entry* e = entry(number);
    return e != nullptr ? e->format : nullptr;
}

// Gives the expanded text alone: no source line is echoed, no counter changes and the error limit
// plays no part. The closing line end of the table text is still in the result.
std::string compiler_message_text(int number, std::initializer_list<msg_arg> args) {
    const message_entry* e = entry(number);
    // The number has to be one that exists, since the next line reads through the pointer. Callers
    // that are not sure of a number can ask compiler_message_kind first.
    SUITE_CHECK(e != nullptr, "error");
    return expand(e->format, args);
}

// Reports one message and keeps the run's counts. With a limit of L, the errors 1 to L are printed
// and counted. Error L + 1 is still printed, and then the rest of the input is dropped. A further
// report of whatever severity, a warning included, ends the program with exit code 1 and is not
// printed.
void compiler_message(morvc_run& run, int number, std::initializer_list<msg_arg> args) {
    const message_entry* e = entry(number);
    // Checked ahead of the limit, so an invalid number is noticed even in a run that is about to
    // end.
    SUITE_CHECK(e != nullptr, "error");
    // Past the limit the input was abandoned; whatever is reported now
    // ends the run.
    if (run.error_count > error_limit) platform_exit(1);
    // Comes before the message, so that the source line stands above the text that refers to it.
    echo_error_line(run);
    std::string text = expand(e->format, args);
    // The message goes to the listing when one is open and otherwise to the normal message output,
    // not to both. In both branches the expanded text is passed as an argument to "%s"; used as
    // the format itself, a percent sign from a file name or label would be taken for a conversion.
    if (run.listing.stream != nullptr) {
        msg_report_to(run.listing.stream, e->kind, number, "%s", text.c_str());
    } else {
        msg_report(e->kind, number, "%s", text.c_str());
    }
    // Warnings have a count of their own and do not bring the run nearer to the limit. The other
    // severities, syntax, logical and fatal, share the error count.
    if (e->kind == msg_warning) {
        ++run.warning_count;
    } else {
        ++run.error_count;
    }
    // The comparison lets the count reach the limit itself without effect; the first error above
    // it goes on to drop the input. A warning gets here too, but it leaves the error count as it
    // was and so returns at this point.
    if (run.error_count <= error_limit) return;
    // Inside the line reader the sources cannot be dropped yet: the fetch
    // that is reading the line drops them when it is done.
    if (run.stack.reading_line != 0) {
        // Only the request is recorded here, and control returns to the line reader with its
        // sources still in place. Dropping them now would pull them away from the fetch that is
        // still working on them.
        run.stack.drop_pending = true;
    } else {
        // Reads on to the end of the input, so the parser routines up the call chain find the end
        // token and unwind in their usual way. Should this skipping itself raise a message, the
        // count is already above the limit and the check at the top of the function ends the run,
        // so the calls cannot nest without end.
        skip_to_token(run, token_code::end_of_input);
    }
}
