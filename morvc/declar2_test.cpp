/*
 * Runs short declaration texts through the compiler's declaration parser and compares the message
 * numbers and resulting symbols with expected strings. The fixture turns a source text into a
 * fresh module record, primes the first token and calls the parser. Small helpers then flatten
 * symbols, signal lists and attribute words into text, so that a table row can state a whole
 * outcome. Cases within one test share the run object and must restart it before they compile
 * again. Most tests are tables or pairs of good and bad statements; the last one feeds
 * pseudo-random statements to child processes.
 */
#include "declar2.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "devfile.h"
#include "error.h"
#include "sections.h"
#include "symbol.h"
#include "test_fixture.h"

#if defined(SUITE_SANITIZE)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The attribute word as its source words ("-" for none).
std::string describe_word(std::uint16_t w) {
    // The words come out in a fixed order whatever order the source used: level, polarity,
    // register type, XOR, feedback. A pin declared 'neg,xor' reads back as "NEG XOR", and expected
    // strings in the tables must follow this order.
    std::string out;
    auto add = [&out](const char* word) {
        // An unset field yields an empty word, which is dropped here so that no double blank
        // reaches the result.
        if (*word == '\0') return;
        if (!out.empty()) out += ' ';
        out += word;
    };
    add(attr_level(w) == level_pos ? "POS" : attr_level(w) == level_neg ? "NEG" : "");
    add(attr_polarity(w) == polarity_invert   ? "INVERT"
        : attr_polarity(w) == polarity_buffer ? "BUFFER"
                                              : "");
    add(register_type_name(attr_register_type(w)));
    add(attr_xor(w) != 0 ? "XOR" : "");
    // The feedback field is the index into this array, so it must stay within 0 to 3 and the words
    // must keep the order of its values.
    static const char* const feeds[] = {"", "FEED_OR", "FEED_PIN", "FEED_REG"};
    add(feeds[attr_feedback(w)]);
    return out.empty() ? "-" : out;
}

// Fixture for the declaration tests. A test calls compile() once, or again() before each further
// compile(), and then looks at the run through the helpers below. They report a missing name as
// text instead of failing on a null pointer.
class declar_test : public front_test {
protected:
    /// Reads `text` as the declarations of module "mod_long_name".
    void compile(const std::string& text) {
        // Set only when the test has not chosen a directory itself; the LIBRARY test relies on
        // this to read an include file from its own temporary directory.
        if (run.stack.lib_path == std::nullopt) run.stack.lib_path = SUITE_DATA_DIR;
        // A new record per call keeps signals, partitions and groups of an earlier case out of
        // this one. The name is mixed case and longer than eight characters on purpose of the
        // later check that the JEDEC base name becomes "mod_long".
        run.driver.module = std::make_unique<module_record>();
        run.driver.module->name = "Mod_Long_Name";
        start(text);
        // The parser works on a current token, so the first one has to be read before it is
        // entered.
        next_token(run);
        parse_declarations(run);
    }
    /// Another case in the same test.
    void again() { restart(); }
    module_record& module() { return *run.driver.module; }

    /// The message lines without their echo and caret.
    std::string message_lines() {
        std::string text = screen_text();
        std::string out;
        // The pattern takes one line that starts with a severity word and a four-digit number. The
        // echoed source line and the caret line do not match and fall away; a message whose text
        // runs over several lines would keep its first line here.
        static const std::regex line(
            R"((Warning|Syntax Error|Logical Error|Fatal Error) \d{4}: [^\n]*\n)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
             it != std::sregex_iterator(); ++it) {
            out += it->str();
        }
        return out;
    }

    symbol* find(const std::string& name) { return symbol_lookup(run, name); }

    /// A name's state: "<number> <attribute words>" for a signal, else what it is.
    std::string state(const std::string& name) {
        // Reduces a symbol to a short string for the tables. The kind of the symbol is looked at
        // first, and for a label the kind of its value node decides, since signals, states,
        // constants and the state register are all labels that differ in that node.
        symbol* s = find(name);
        if (s == nullptr) return "none";
        switch (s->kind) {
        // An undeclared symbol with a nonzero number reads as "reported", one with number 0 as
        // "undeclared". The tables use the difference to check whether a failed statement left its
        // mark on the name.
        case symbol_kind::undeclared: return s->number != 0 ? "reported" : "undeclared";
        case symbol_kind::label:
            if (s->value == nullptr) return "label without value";
            if (s->value->kind == node_kind::signal) {
                std::string out =
                    std::to_string(s->number) + " " +
                    (s->attributes ? describe_word(s->attributes->attribute_word) : "no record");
                // The exclamation mark goes in front of the number, so !x declared without a
                // number reads "!0 -".
                return s->negated != 0 ? "!" + out : out;
            }
            if (s->value->kind == node_kind::state) return "state " + std::to_string(s->number);
            if (s->value->kind == node_kind::state_register) {
                return "register " +
                       (s->attributes ? describe_word(s->attributes->attribute_word) : "");
            }
            // The result itself begins with an equals sign. In a table row "name=state" a constant
            // d of value 1 is therefore written "d== 1".
            if (s->value->kind == node_kind::number)
                return "= " + std::to_string(s->value->number.value);
            if (s->value->kind == node_kind::undefined) return "undefined label";
            return "label kind " + std::to_string(static_cast<int>(s->value->kind));
        // Prints the enumerator's number: a device reads as "kind 2". Renumbering symbol_kind
        // changes the strings the tables expect.
        default: return "kind " + std::to_string(static_cast<int>(s->kind));
        }
    }
    /// The module's signal list: "name:pin" in order.
    std::string signal_list() {
        std::string out;
        // The list is walked as stored, so a signal declared twice shows up twice and the order of
        // declaration can be checked.
        for (const signal_cell& c : module().signals) {
            if (!out.empty()) out += ' ';
            out += c.sym->name + ":" + std::to_string(c.pin);
        }
        return out;
    }
};

// ---- Signals against the built-in set-up and a device of the library -----------

TEST_F(declar_test, signal_declarations) {
    const char* tdecl = "d DEVICE 'tdecl';\n";
    const struct {
        // Placed in front of the text under test, so one row can run against the library device
        // and the next against the built-in set-up, where pin numbers up to 280 are accepted and
        // 281 is refused.
        const char* device;  // a DEVICE statement first, or none
        const char* text;
        // The expected message numbers in the order they are raised, separated by blanks; an empty
        // string demands that nothing is reported.
        const char* messages;
        // Some numbers here are derived. Pin 65537 is reported with 1064 and kept as 1, its low
        // sixteen bits (65537 - 65536). A set is numbered from its right end, so [x, y, z] PIN 1,
        // 2, 3 gives z=1 and x=3, while the plain list x, y, z gives x=1 and z=3.
        const char* states;  // "name=state" joined with "; "
    } cases[] = {
        // No device: the built-in set-up, numbered signals get no defaults.
        {"", "a, b PIN;", "", "a=0 -; b=0 -"},
        {"", "a, b PIN 1;", "1030", "a=1 -; b=undeclared"},
        {"", "a, b, c PIN = 'reg';", "", "a=0 REG; b=0 REG; c=0 REG"},
        {"", "a, b PIN 1 = 'reg', 2 = 'com';", "", "a=1 REG; b=2 COM"},
        {"", "a, b PIN 1, 2 ISTYPE 'neg,xor';", "", "a=1 NEG XOR; b=2 NEG XOR"},
        {"", "a PIN 280; b NODE 280;", "1070", "a=280 -; b=280 -"},
        {"", "a PIN 281;", "1065", "a=0 -"},
        {"", "a NODE 281;", "1066", "a=0 -"},
        {"", "a PIN 65537;", "1064", "a=1 -"},
        {"", "a PIN 1; b PIN 1;", "1070", "a=1 -; b=1 -"},
        {"", "a PIN 1; a PIN 2;", "1039", "a=2 -"},
        {"", "a PIN = 'com,buffer';", "", "a=0 BUFFER COM"},
        {"", "a PIN = 'buffer,com';", "", "a=0 COM"},
        {"", "[x, y, z] PIN 1, 2, 3;", "", "x=3 -; y=2 -; z=1 -"},
        {"", "x, y, z PIN 1, 2, 3;", "", "x=1 -; y=2 -; z=3 -"},
        {"", "!x NODE; y NODE;", "", "x=!0 -; y=0 -"},
        {"", "a PIN 1 = 'regxxxxxxlong';", "1084 1084", "a=1 -"},
        {"", "a PIN = 'pos,neg, feed_or feed_pin,feed_reg';", "1013 1014 1015", "a=0 NEG FEED_REG"},
        {"", "a PIN = 'reg,,com';", "", "a=0 REG"},
        {"", "a PIN = 'com'; a ISTYPE 'reg';", "1085", "a=0 REG"},
        {"", "a PIN; x ISTYPE 'reg'; a ISTYPE 'neg';", "1105", "a=0 NEG; x=undeclared"},
        {"", "a, b PIN = 'reg', = 'com';", "1026", "a=0 REG; b=reported"},
        {"", "a, b PIN 1 = 'reg', 2;", "", "a=1 REG; b=2 -"},
        {"", "a PIN = 5;", "1001 1026", "a=0 -"},
        {"", "a PIN foo;", "1038", "a=undefined label"},
        {"", "a PIN IN p 1;", "1132 1123", "a=1 -"},
        {"", "p PARTITION; a PIN IN p 1;", "1132", "a=1 -"},
        {"", "[a, 5] PIN;", "1020", "a=0 -"},
        {"", "a, b PIN; [a & b] NODE;", "1094", "a=0 -; b=0 -"},
        {"", "!x PIN; [x] NODE;", "1094", "x=!0 -"},
        {"", "a b PIN;", "1029", "a=reported; b=undeclared"},
        {"", "a PIN 1, 2;", "1026", "a=1 -"},
        // The device: defaults from its pin records.
        {tdecl, "c PIN 1; i PIN 2; r PIN 3; g PIN 4; v PIN 5; o PIN 6;", "",
         "c=1 BUFFER COM; i=2 BUFFER COM; r=3 BUFFER REG_D; g=4 BUFFER COM; v=5 BUFFER COM; "
         "o=6 BUFFER COM XOR"},
        {tdecl, "q PIN 7; e PIN 8; j PIN 9; t PIN 10; l PIN 12; n NODE 13; s PIN 14;", "",
         "q=7 NEG INVERT REG_D; e=8 BUFFER COM; j=9 BUFFER REG_JK; t=10 NEG INVERT REG_T; "
         "l=12 BUFFER REG_G; n=13 BUFFER REG; s=14 NEG INVERT REG_SR"},
        {tdecl, "s NODE 14;", "1066", "s=0 -"},
        {tdecl, "s PIN 15;", "1065", "s=0 -"},
        {tdecl, "a PIN ISTYPE 'reg';", "", "a=0 REG"},
        // Attribute conflicts on numbered signals.
        {tdecl, "q PIN 7 = 'buffer';", "1133", "q=7 NEG INVERT REG_D"},
        {tdecl, "o PIN 6 = 'invert';", "1134", "o=6 BUFFER COM XOR"},
        {tdecl, "q PIN; q ISTYPE 'buffer,invert';", "", "q=0 INVERT"},
        {tdecl, "c PIN 1 ISTYPE 'xor';", "1085", "c=1 BUFFER COM"},
        {tdecl, "i PIN 2 = 'xor';", "1085", "i=2 BUFFER COM"},
        {tdecl, "g PIN 4 ISTYPE 'reg_d, xor';", "1085 1085", "g=4 BUFFER REG_D"},
        {tdecl, "k PIN 11 ISTYPE 'xor';", "1085", "k=11 BUFFER COM"},
        {tdecl, "e PIN 8 ISTYPE 'xor';", "", "e=8 BUFFER COM XOR"},
        {tdecl, "e PIN 8 ISTYPE 'reg_t';", "1085", "e=8 BUFFER REG_T"},
        {tdecl, "u PIN ISTYPE 'xor';", "", "u=0 XOR"},
        // DEVICE rules.
        {"", "a PIN 1; d DEVICE 'tdecl';", "1121", "a=1 -; d=undeclared"},
        {tdecl, "e DEVICE 'tdecl';", "1120", "d=kind 2; e=undeclared"},
        {"", "d, e DEVICE 'tdecl'; a PIN 7;", "1120", "d=kind 2; a=7 NEG INVERT REG_D"},
        {"", "!d DEVICE 'tdecl';", "1098", "d=kind 2"},
        {"", "d DEVICE 'NOPAL'; a PIN 1;", "", "a=1 BUFFER COM"},
        {"", "d DEVICE; a PIN 1;", "", "a=1 BUFFER COM"},
        {"", "a PIN; d = 1; d DEVICE 'tdecl';", "1047", "d== 1"},
        {"", "a PIN; a DEVICE;", "1121", "a=0 -"},
    };
    // Attribute words act one after the other, so their order matters in the rows above:
    // 'com,buffer' keeps both, while 'buffer,com' ends as COM alone.
    for (const auto& c : cases) {
        // The closing EQUATIONS keyword is where the declaration section has to stop; the last
        // check of the loop confirms that the parser left it as the current token.
        std::string text = std::string(c.device) + c.text + "\nEQUATIONS";
        SCOPED_TRACE(text);
        again();
        compile(text);
        EXPECT_EQ(messages(), c.messages);
        std::string states;
        std::string list = c.states;
        // Rebuilds the expected list from the actual state of the names it mentions, so a mismatch
        // prints both lists in full. For "a=0 -; b=0 -" the first separator is at 5, the item is
        // "a=0 -", and the next search starts at 7.
        for (std::size_t start = 0; start < list.size();) {
            std::size_t end = list.find("; ", start);
            // The last item has no separator after it. Its end becomes the list's size, and the
            // step of two past it then ends the loop.
            if (end == std::string::npos) end = list.size();
            std::string item = list.substr(start, end - start);
            // The first equals sign splits the item, which leaves a second one in "d== 1" as part
            // of the state.
            std::size_t eq = item.find('=');
            if (!states.empty()) states += "; ";
            states += item.substr(0, eq) + "=" + state(item.substr(0, eq));
            start = end + 2;
        }
        EXPECT_EQ(states, c.states);
        EXPECT_TRUE(is_keyword(run, keyword_id::equations));
    }
}

TEST_F(declar_test, messages_name_the_pin_and_the_signal) {
    // Pin 40000 is above 32767: held as a signed sixteen-bit value it would print as -25536, so
    // this text also checks that the number reaches the message unchanged.
    compile(
        "d DEVICE 'tdecl';\na PIN 3;\nb PIN 3;\nc PIN 40000;\nn NODE 14;\nq PIN 7 = 'buffer';\n"
        "g PIN 4 = 'xor';\nEQUATIONS");
    EXPECT_EQ(message_lines(),
              "Warning 1070: Pin number 3 is already declared as 'a'.\n"
              "Syntax Error 1065: Pin number 40000 is not defined for this device.\n"
              "Syntax Error 1066: Node number 14 is not defined for this device.\n"
              "Syntax Error 1133: Signal 'q' is already defined as type 'INVERT'.\n"
              "Warning 1085: 'XOR' attribute not allowed in signal 'g'.\n");
    // Checks the layout that message_lines() strips off: the echoed line with its number, then the
    // caret line, then the message itself.
    EXPECT_NE(screen_text().find("0003 |b PIN 3;\n              ^\nWarning 1070"),
              std::string::npos);
}

TEST_F(declar_test, module_record_of_signals) {
    compile("a, b PIN 1, 2; c PIN; d PIN 0; e PIN 300; a PIN 3;\nEQUATIONS");
    // A rejected number leaves the signal out of the list; a redeclared
    // signal is listed twice.
    EXPECT_EQ(signal_list(), "a:1 b:2 c:0 d:0 a:3");
    // The flag is 0 here, where pins carry real numbers. In the second text below it is 1,
    // although a node has number 5, because the one pin there is given number 0.
    EXPECT_EQ(module().device_assigned, 0);
    // Pin 300 lies beyond the 280 entries of the built-in table, so e is refused and gets no
    // serial number either.
    EXPECT_EQ(find("e")->serial, 0);
    EXPECT_EQ(find("c")->device, module().device);
    EXPECT_EQ(find("c")->attributes->declaration_kind, declared_pin);
    const pin_table& table = *module().device->pins;
    // Pin 1 still points at a after a has moved to pin 3. The table therefore refers to the same
    // symbol from two entries, and the symbol has to stay usable for both.
    EXPECT_EQ(table.entry(1)->declared, find("a"));
    EXPECT_EQ(table.entry(3)->declared, find("a"));

    again();
    compile("a PIN 0; n NODE 5;\nEQUATIONS");
    EXPECT_EQ(module().device_assigned, 1);
    EXPECT_EQ(find("n")->attributes->declaration_kind, declared_node);
    // Serials in declaration order: the device first.
    EXPECT_EQ(find("__nopal__")->serial, 1);
    EXPECT_EQ(find("a")->serial, 2);
    EXPECT_EQ(find("n")->serial, 3);
}

TEST_F(declar_test, device_and_pin_table) {
    compile("Dev_Name_Long DEVICE 'tdecl';\nEQUATIONS");
    module_record& m = module();
    ASSERT_NE(m.device, nullptr);
    EXPECT_EQ(m.device->kind, symbol_kind::device);
    EXPECT_EQ(m.device_name, "tdecl");
    // The base name comes from the device label, cut to eight characters and put in lower case:
    // Dev_Name_Long gives "dev_name". Without a DEVICE statement the module name is used the same
    // way, as the second part shows.
    EXPECT_EQ(m.jedec_base, "dev_name");
    const pin_table& t = *m.device->pins;
    EXPECT_EQ(t.device_name, "tdecl");
    EXPECT_EQ(t.pin_count, 12);
    EXPECT_EQ(t.second_count, 2);
    EXPECT_EQ(t.third_count, 1);
    // The entries are the sum of the first two counts, 12 + 2 = 14. The assertion stops the test
    // before the entries are looked up by number.
    ASSERT_EQ(t.entries.size(), 14u);
    EXPECT_EQ(t.entry(4)->kind_code, pin_G);
    EXPECT_EQ(t.entry(5)->kind_code, pin_V);
    // Pin 7: clocked by pin 1, its enable linked to pin 8 inverted.
    EXPECT_EQ(t.entry(7)->paired_pin, 1);
    EXPECT_EQ(t.entry(7)->linked_number, -8);
    EXPECT_EQ(t.entry(8)->linked_number, 7);
    EXPECT_EQ(t.entry(8)->paired_pin, 0);
    EXPECT_EQ(t.entry(9)->paired_pin, 1);
    EXPECT_EQ(t.entry(6)->xor_code, 1);
    EXPECT_EQ(t.entry(3)->register_code, 1);
    EXPECT_EQ(t.entry(3)->register_type_code, 11);

    again();
    compile("a PIN;\nEQUATIONS");
    EXPECT_EQ(module().device->name, "__nopal__");
    // The built-in set-up has a device symbol but no device name, whereas naming 'NOPAL' in a
    // DEVICE statement below does record one.
    EXPECT_EQ(module().device_name, std::nullopt);
    EXPECT_EQ(module().jedec_base, "mod_long");
    EXPECT_EQ(module().device->pins->entries.size(), 280u);
    EXPECT_EQ(module().device->pins->entry(1)->kind_code, 3);

    again();
    compile("d DEVICE 'NOPAL';\nEQUATIONS");
    EXPECT_EQ(module().device_name, "NOPAL");
    // Polarity code 0 is what gives a signal on this device its BUFFER default, in contrast to the
    // built-in set-up, whose numbered signals get no defaults.
    EXPECT_EQ(module().device->pins->entry(1)->polarity_code, 0);
}

TEST(declar2, pin_defaults) {
    // The rows show how the codes combine. Polarity 0 and 3 give BUFFER, 1 gives NEG, 2 gives NEG
    // INVERT, and 4 and 5 give no polarity word. Type code 11 yields REG_D together with register
    // code 1 but nothing with register code 2, and xor code 1 sets XOR where 4 does not.
    const struct {
        pin_entry entry;
        const char* word;
    } cases[] = {
        {{.polarity_code = 0}, "BUFFER COM"},
        {{.polarity_code = 3, .register_code = 1}, "BUFFER REG"},
        {{.polarity_code = 1}, "NEG COM"},
        {{.polarity_code = 2, .register_code = 1, .register_type_code = 11}, "NEG INVERT REG_D"},
        {{.polarity_code = 4, .register_code = 2, .register_type_code = 11, .xor_code = 4}, "-"},
        {{.polarity_code = 4, .register_code = 2, .register_type_code = 6}, "REG_G"},
        {{.polarity_code = 5, .register_code = 0, .register_type_code = 1}, "REG_SR"},
        {{.polarity_code = 5, .register_type_code = 2}, "REG_JK"},
        {{.polarity_code = 5, .register_type_code = 3}, "REG_T"},
        {{.polarity_code = 5, .register_type_code = 4}, "REG_D"},
        {{.polarity_code = 5, .register_code = 3, .xor_code = 1}, "XOR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(describe_word(declar2_pin_defaults(c.entry)), c.word);
    }
    // Walks the kinds 0 to 23 and expects XOR to be refused for 1 and for 4 to 10, so both edges
    // of the range, 3 and 11, are covered from outside.
    for (int kind = 0; kind <= 23; ++kind) {
        const bool forbids = kind == 1 || (kind >= 4 && kind <= 10);
        EXPECT_EQ(declar2_kind_forbids_xor(kind), forbids) << kind;
    }
}

TEST_F(declar_test, attribute_words) {
    // Commas and blanks both separate words, and a later word replaces an earlier one of the same
    // sort: "pos neg" ends as NEG. An empty item ends the list, so "reg,,com" keeps REG without a
    // message.
    const struct {
        const char* text;
        const char* word;
        const char* messages;
    } cases[] = {
        {"buffer", "BUFFER", ""},
        {"invert,buffer", "BUFFER", ""},  // unnumbered: no conflict
        {"com", "COM", ""},
        {"  reg_d ,  xor\t", "REG_D XOR", ""},
        {"reg_jk reg_jkd", "REG_JKD", ""},
        {"REG_L", "REG_L", ""},
        {"reg_rs", "REG_SR", ""},
        {"reg_sr,reg_g", "REG_G", ""},
        {"reg_t", "REG_T", ""},
        {"pos", "POS", ""},
        {"pos neg", "NEG", ""},
        {"com reg", "REG", "1085"},
        {"Reg_D", "REG_D", ""},
        {"bogus,reg", "REG", "1084"},
        {"feed_or", "FEED_OR", "1013"},
        {"", "-", ""},
        {",", "-", ""},
        {"reg,,com", "REG", ""},
        {"reg_jkdxyz", "-", "1084 1084"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        again();
        // Declares s anew for each row, so the attribute word starts empty and no row builds on
        // the words of the one before.
        compile("s PIN;\nEQUATIONS");
        std::string text = c.text;
        apply_attributes(run, *find("s"), text);
        EXPECT_EQ(describe_word(find("s")->attributes->attribute_word), c.word);
        EXPECT_EQ(messages(), c.messages);
    }
}

// A signal declared again keeps an attribute record of its own whatever the
// new declaration does, so the signal list and the pin table never name a
// symbol whose record was released.
TEST_F(declar_test, redeclared_signals_keep_a_record) {
    // Each text first puts a on pin 1 as a registered signal and then declares the name again in
    // another way, in part with statements that fail halfway.
    const struct {
        const char* text;
        const char* messages;
        const char* state;
    } cases[] = {
        {"a PIN 1 = 'reg'; a PIN foo;", "1039 1038", "undefined label"},
        {"a PIN 1 = 'reg'; a = 5;", "1039", "= 5"},
        {"a PIN 1 = 'reg'; a STATE 3;", "1039", "state 3"},
        {"a PIN 1 = 'reg'; a STATE x;", "1039 1038", "undefined label"},
        {"a PIN 1 = 'reg'; a STATE_REGISTER;", "1039", "register -"},
        {"a PIN 1 = 'reg'; a MACRO x;", "1039 1068", "kind 3"},
        {"a PIN 1 = 'reg'; a GROUP b;", "1039 1105", "reported"},
        {"a PIN 1 = 'reg'; a, b PIN 300, 2;", "1039 1065", "0 -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        again();
        compile(std::string(c.text) + "\nEQUATIONS");
        EXPECT_EQ(messages(), c.messages);
        // The state also shows that the new record starts empty: after the refused pin 300 it
        // reads "0 -", with no trace of the earlier REG.
        EXPECT_EQ(state("a"), c.state);
        for (const signal_cell& cell : module().signals) {
            // An assertion rather than an expectation, because the next line reads through the
            // pointer.
            ASSERT_NE(cell.sym->attributes, nullptr) << cell.sym->name;
            EXPECT_EQ(cell.sym->attributes->equation_mark, 0);
        }
        // The first declaration entered a on pin 1 and the later one does not clear that entry, so
        // it is the place where a released record would still be reached.
        const pin_entry* entry = module().device->pins->entry(1);
        ASSERT_NE(entry->declared, nullptr);
        EXPECT_NE(entry->declared->attributes, nullptr);
    }
}

// ---- The section loop ----------------------------------------------------------

TEST_F(declar_test, section_loop) {
    // A statement that cannot begin a name list is passed over to its ';',
    // with 1020 (issue 40: it used to vanish in silence).
    compile("DECLARATIONS ;; a PIN;;\n b NODE; 5 x; c PIN; END");
    EXPECT_EQ(messages(), "1020");
    // END closes the section just as EQUATIONS does, and stays the current token for the caller.
    EXPECT_TRUE(is_keyword(run, keyword_id::end));
    EXPECT_EQ(signal_list(), "a:0 b:0 c:0");

    again();
    compile("a PIN;");
    // A text that stops without a closing keyword leaves the loop at the end of input, and the
    // declaration parser itself reports nothing about it.
    EXPECT_EQ(run.tok.code, token_code::end_of_input);
    EXPECT_EQ(messages(), "");

    again();
    compile("x y; x PIN; EQUATIONS");
    // The names of a dropped statement are not reported as undefined later.
    EXPECT_EQ(messages(), "1029");
    EXPECT_EQ(state("x"), "0 -");
    EXPECT_EQ(state("y"), "undeclared");

    again();
    // Unlike the two bare names above, an operator in the list leaves x marked as reported when
    // the statement is dropped.
    compile("x + y PIN; EQUATIONS");
    EXPECT_EQ(messages(), "1029");
    EXPECT_EQ(state("x"), "reported");

    again();
    // Message 1094 does not drop the statement: both names around the operator are still declared
    // as pins.
    compile("x, * y PIN; EQUATIONS");
    EXPECT_EQ(messages(), "1094");
    EXPECT_EQ(signal_list(), "x:0 y:0");
}

TEST_F(declar_test, derived_names_in_lists) {
    // A dotted name is a symbol with its own attribute record, so the ISTYPE on q.OE must not show
    // up in q.
    compile("q PIN 1; q.OE ISTYPE 'invert'; EQUATIONS");
    EXPECT_EQ(messages(), "");
    symbol* oe = find("q.OE");
    ASSERT_NE(oe, nullptr);
    EXPECT_EQ(describe_word(oe->attributes->attribute_word), "INVERT");
    EXPECT_EQ(state("q"), "1 -");
}

// ---- Constants, states, the state register -------------------------------------

TEST_F(declar_test, constants) {
    // States are those of a and b, joined by a blank. A name with no value in a list is reported
    // with 1030 and stays undeclared, while a surplus value draws the same message and leaves the
    // first name its value.
    const struct {
        const char* text;
        const char* messages;
        const char* states;
    } cases[] = {
        {"a, b = 5, 7;", "", "= 5 = 7"},
        {"a, b = 5;", "1030", "= 5 undeclared"},
        {"a = 5, 7;", "1030", "= 5 none"},
        {"a = b;", "1031", "undefined label reported"},
        {"a = a + 1;", "1129", "undefined label none"},
        {"!a = 1;", "1098", "= 1 none"},
        {"b PIN; a = 2 * 3; b = a + 1;", "1039", "= 6 = 7"},
        {"a = 1; a = 2;", "1047", "= 1 none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        again();
        compile(std::string(c.text) + "\nEQUATIONS");
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(state("a") + " " + state("b"), c.states);
        // Rows with a failing expression must leave as little behind as good ones: the context is
        // back at its default and the guard holds no name that a later expression could trip over.
        EXPECT_EQ(run.expr_context, ctx_default);
        EXPECT_TRUE(run.recursion_guard.empty());
    }
    // An undefined constant still names itself: using it as a pin is a
    // redefinition, not a silent drop.
    again();
    compile("a = b; a PIN 1;\nEQUATIONS");
    EXPECT_EQ(messages(), "1031 1039");
}

TEST_F(declar_test, states_and_state_register) {
    // The numbers are kept in sixteen bits. State 70000 raises 1064 and is stored as 70000 - 65536
    // = 4464.
    compile(
        "s0, s1, s2 STATE 0, 1, 2; t0, t1 STATE; u STATE 70000;\n"
        "sreg STATE_REGISTER ISTYPE 'reg_d'; other STATE_REGISTER;\nEQUATIONS");
    EXPECT_EQ(messages(), "1064 1106");
    EXPECT_EQ(state("s0") + ", " + state("s1") + ", " + state("s2"), "state 0, state 1, state 2");
    // States without numbers are not counted up; both stay 0.
    EXPECT_EQ(state("t0") + ", " + state("t1"), "state 0, state 0");
    EXPECT_EQ(state("u"), "state 4464");
    EXPECT_EQ(find("s1")->attributes->declaration_kind, declared_node);
    EXPECT_NE(find("s1")->serial, 0);
    EXPECT_EQ(state("sreg"), "register REG_D");
    // The second STATE_REGISTER statement is refused with 1106, and the module goes on pointing at
    // the first one.
    EXPECT_EQ(module().state_register, find("sreg"));
    EXPECT_EQ(find("sreg")->attributes->declaration_kind, declared_state_register);

    again();
    compile("a, b STATE_REGISTER; s STATE q;\nEQUATIONS");
    EXPECT_EQ(messages(), "1106 1038");
    // With two names in one statement neither becomes the register, so the pointer stays null
    // instead of taking the first name.
    EXPECT_EQ(module().state_register, nullptr);
    EXPECT_EQ(state("s"), "undefined label");
}

TEST_F(declar_test, explicit_state_register_outputs_are_fatal) {
    // A fatal message ends the process with code 2, so the statement has to run in a death test.
    // The message stream is turned to stderr because that is the output the pattern is matched
    // against.
    EXPECT_EXIT(
        {
            msg_status().message_stream = stderr;
            compile("sreg STATE_REGISTER x;\nEQUATIONS");
        },
        testing::ExitedWithCode(2),
        "Fatal Error 1136: Explicit state register outputs not supported.");
}

// ---- Macros, properties, instances ------------------------------------------------

TEST_F(declar_test, macros) {
    // The call m(zz, 3) replaces ?x and ?y and so declares pin zz with number 3. Macro n has no
    // parameters and takes effect when named alone.
    compile("m MACRO (x, y) { ?x PIN ?y }; m(zz, 3); n MACRO {k NODE}; n;\nEQUATIONS");
    EXPECT_EQ(messages(), "");
    symbol* m = find("m");
    ASSERT_EQ(m->kind, symbol_kind::macro);
    EXPECT_EQ(m->dummies, (strlist{"x", "y"}));
    // The body is stored as written between the braces, blanks and question marks included; the
    // replacement happens at the call.
    EXPECT_EQ(m->macro_body, " ?x PIN ?y ");
    EXPECT_EQ(state("zz"), "3 -");
    EXPECT_EQ(state("k"), "0 -");
    EXPECT_TRUE(find("n")->dummies.empty());

    again();
    // Each faulty definition is left at its own statement, which is why d at the end is still
    // declared.
    compile("m MACRO x; a, b MACRO {x}; c MACRO (p q) {x}; d PIN;\nEQUATIONS");
    EXPECT_EQ(messages(), "1068 1067 1037 1068");
    EXPECT_EQ(find("m")->macro_body, std::nullopt);
    EXPECT_EQ(state("a"), "reported");
    EXPECT_EQ(state("d"), "0 -");
}

TEST_F(declar_test, properties_and_instances) {
    compile(
        "p PROPERTY 'one two'; p PROPERTY 'three'; q PROPERTY 'x';\n"
        "u1 MODULE sub (a, b -> c); u2 MODULE other ([a, b]);\nEQUATIONS");
    EXPECT_EQ(messages(), "");
    // Property lines are collected in order of appearance, one per line, and a label may be used
    // for more than one property.
    EXPECT_EQ(module().property, "p one two\np three\nq x\n");
    EXPECT_EQ(find("p")->kind, symbol_kind::property);
    EXPECT_EQ(find("u1")->kind, symbol_kind::instance);

    again();
    compile(
        "s PIN; s PROPERTY 'x'; p, q PROPERTY 'y'; r PROPERTY 5; !t PROPERTY 'z';\n"
        "s MODULE sub (a); u MODULE 5; v MODULE w a); x, y MODULE z (a);\nEQUATIONS");
    EXPECT_EQ(messages(), "1089 1067 1001 1098 1026 1118 1117 1054 1067");
    // None of the refused PROPERTY statements may leave text behind, not even an empty string.
    EXPECT_EQ(module().property, std::nullopt);
}

// ---- LIBRARY ----------------------------------------------------------------------

TEST_F(declar_test, library_items_are_read_in_place) {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char dir_template[] = "/tmp/morvc-declar-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    std::ofstream(dir + "/defs.inc") << "x, y PIN;\n";
    run.stack.lib_path = dir;
    run.driver.catalogue.name = dir + "/design.dmc";
    // Opened before the compile so that the LIBRARY statement can record its include line, and
    // closed again before the file is read back, so that buffered text has reached it.
    output_open(run, run.driver.catalogue);
    compile("LIBRARY 'defs';;\nz PIN; LIBRARY 5; w PIN;\nEQUATIONS");
    output_close(run, run.driver.catalogue);
    EXPECT_EQ(messages(), "1001");
    // x and y come from the included file and stand before z, which shows that the item was read
    // at the place of its statement. LIBRARY 5 fails, yet w after it is declared.
    EXPECT_EQ(signal_list(), "x:0 y:0 z:0 w:0");
    std::ifstream catalogue(dir + "/design.dmc");
    std::string text((std::istreambuf_iterator<char>(catalogue)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "#$ INCLUDEFILE defs\n");
    // rmdir removes an empty directory, so both files have to go first.
    std::remove((dir + "/defs.inc").c_str());
    std::remove((dir + "/design.dmc").c_str());
    ::rmdir(dir.c_str());
}

// ---- Partitions, placement, groups --------------------------------------------------

TEST_F(declar_test, partitions_and_placement) {
    compile(
        "a, b, c PIN 1, 2, 3;\n"
        "p1, Partition_Two PARTITION 'tdecl'; p3 PARTITION; a PARTITION;\n"
        "a, b PLACE IN p1 3, 4; c PLACE_INPUT IN p1; a, b PLACE IN p3 5;\nEQUATIONS");
    EXPECT_EQ(messages(), "1089 1040");
    const partition_list& parts = module().partitions;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->sym, find("p1"));
    // The module's list owns the partition record, and the symbol holds a plain pointer to the
    // same object.
    EXPECT_EQ(find("p1")->partition, parts[0].get());
    EXPECT_EQ(parts[0]->vectors.name, "p1.tmv");
    // The vector file takes the partition name in lower case, cut to eight characters:
    // Partition_Two becomes "partitio".
    EXPECT_EQ(parts[1]->vectors.name, "partitio.tmv");
    EXPECT_EQ(parts[1]->device_name, "tdecl");
    EXPECT_EQ(parts[2]->device_name, std::nullopt);
    ASSERT_EQ(parts[0]->place.size(), 2u);
    EXPECT_EQ(parts[0]->place[0].sym, find("a"));
    EXPECT_EQ(parts[0]->place[0].pin, 3);
    EXPECT_EQ(parts[0]->place[1].pin, 4);
    ASSERT_EQ(parts[0]->place_input.size(), 1u);
    EXPECT_EQ(parts[0]->place_input[0].sym, find("c"));
    ASSERT_EQ(parts[2]->place.size(), 2u);
    EXPECT_EQ(parts[2]->place[0].pin, 5);
    // Two signals are placed but one number is given; the second signal is still entered, with pin
    // 0.
    EXPECT_EQ(parts[2]->place[1].pin, 0);
    for (const signal_cell& cell : module().signals) EXPECT_EQ(cell.placed, 1) << cell.sym->name;

    again();
    compile("a PIN; p PARTITION IN q; a PLACE 3; x PLACE IN p; a PLACE IN p 3 4;\nEQUATIONS");
    EXPECT_EQ(messages(), "1132 1123 1125 1105 1127 1026");
}

TEST_F(declar_test, groups) {
    compile("a, b PIN; g GROUP a, b; h GROUP [a, b];\nEQUATIONS");
    EXPECT_EQ(messages(), "");
    ASSERT_EQ(module().groups.size(), 2u);
    EXPECT_EQ(module().groups[0].group, find("g"));
    EXPECT_EQ(find("g")->kind, symbol_kind::group);
    EXPECT_EQ(find("g")->members, (name_list{find("a"), find("b")}));
    // As with pin numbers, a set is taken from its right end, so [a, b] gives the members b, a
    // where the plain list gives a, b.
    EXPECT_EQ(find("h")->members, (name_list{find("b"), find("a")}));

    again();
    compile(
        "a PIN; p PARTITION; g GROUP a, b; h, i GROUP a; p GROUP a; j GROUP IN p a;\nEQUATIONS");
    EXPECT_EQ(messages(), "1105 1119 1039 1132");
    EXPECT_EQ(find("g")->kind, symbol_kind::undeclared);
    ASSERT_EQ(module().groups.size(), 1u);
    // The four messages belong to g, to the pair h and i, to p, and to j in turn. Just j is
    // entered as a group, and because of the misplaced IN it has no members.
    EXPECT_EQ(module().groups[0].group, find("j"));
    EXPECT_TRUE(find("j")->members.empty());
}

// ---- Random statements --------------------------------------------------------

// Random declaration texts: each ends cleanly. Every text runs in a child
// process, since passing the error limit ends the program (exit code 1),
// which is a correct end too; an internal error (exit code 2), a signal or
// a sanitizer report is not. The only device names used are the library's,
// so no fatal message can end a run.
TEST_F(declar_test, random_statements_end_cleanly) {
    // Entries listed twice, such as the semicolon and PIN, come up more often, which raises the
    // share of texts that get as far as a complete declaration.
    static const char* const pieces[] = {
        "a",           "b",      "c",     "q",        "d",      "p",         "g",       "a.OE",
        "0",           "1",      "7",     "14",       "300",    "70000",     "'tdecl'", "'NOPAL'",
        ",",           ";",      ";",     "=",        "(",      ")",         "->",      "[",
        "]",           "!",      "+",     "{x}",      "..",     "DEVICE",    "PIN",     "PIN",
        "NODE",        "ISTYPE", "MACRO", "PROPERTY", "MODULE", "PARTITION", "GROUP",   "PLACE",
        "PLACE_INPUT", "STATE",  "IN",
    };
    constexpr int piece_count = static_cast<int>(sizeof pieces / sizeof pieces[0]);
    // A fixed seed makes the 300 texts the same in each run, so a failing text can be repeated.
    unsigned seed = 4242;
    auto next = [&seed]() {
        // Unsigned arithmetic may wrap here. The result is taken from bits 16 to 30, which gives
        // values from 0 to 32767.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Gives 2 to 15 pieces, since the remainder runs from 0 to 13.
        for (int n = 2 + static_cast<int>(next() % 14); n > 0; --n) {
            text += pieces[next() % piece_count];
            text += ' ';
        }
        // Output still buffered at the fork would be copied into the child and could be written
        // twice.
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if defined(SUITE_SANITIZE)
            // Gives a sanitizer report the exit code 77, which is above the limit of 1 that the
            // parent accepts.
            __sanitizer_set_death_callback([] { _exit(77); });
#endif
            // The extra semicolons close a statement the random pieces left open, so that
            // EQUATIONS can be met at the start of a new one.
            compile(text + "; ;\nEQUATIONS");
            // Every signal the statements left in the module keeps its record.
            for (const signal_cell& cell : module().signals) {
                if (cell.sym->attributes == nullptr) _exit(5);
            }
            // Called by hand because _exit leaves without returning to the test framework. The
            // child must not return, or it would carry on with the parent's loop and the remaining
            // tests.
            TearDown();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code, so this has to hold before the code is
        // compared.
        ASSERT_TRUE(WIFEXITED(status)) << text;
        EXPECT_LE(WEXITSTATUS(status), 1) << text;
    }
}

}  // namespace
