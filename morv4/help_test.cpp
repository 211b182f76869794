/*
 * Exercises the help system, from its text helpers up to whole sessions of key presses. The first
 * three tests run tables of inputs through functions that need no help file. The others use a
 * fixture that writes three small help files and points both search variables at its work
 * directory. A test queues its keys before the call that reads them, then searches the screens
 * recorded while keys were asked for. The help texts are shared, so changing a section or the
 * order of its rows also changes the key sequences and entry numbers expected here.
 */
#include "help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "keys.h"
#include "kitkeys.h"
#include "kitmenu.h"
#include "shell_testing.h"
#include "test_workdir.h"

namespace {

// The pairs sit on both sides of the four-digit rule: "12345 more" keeps all five digits and drops
// the rest, while "004 short" has only three, so the whole topic with its blank stays the section
// name.
TEST(help_topic_section, four_digits_are_an_error_number_cut_at_the_first_non_digit) {
    const struct {
        const char* topic;
        const char* section;
        bool error;
    } cases[] = {
        {"0042 Bad pin", "*0042", true},        {"0042", "*0042", true},
        {"12345 more", "*12345", true},         {"004 short", "*004 short", false},
        {"Global Keys", "*Global Keys", false}, {".CLK", "*.CLK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        help_section s = help_topic_section(c.topic);
        EXPECT_EQ(s.name, c.section);
        EXPECT_EQ(s.error, c.error);
    }
}

// Columns count in the text as shown, not in the source: in "[[A]] and [[B c]]" the second link
// starts at 6, because the brackets of the first are already gone. The last three rows are
// brackets that form no link and must come through unchanged with nothing recorded.
TEST(help_strip_links, a_link_shows_its_topic_and_is_recorded) {
    const struct {
        const char* text;
        const char* shown;
        std::vector<help_link> links;
    } cases[] = {
        {"See [[Design Flow]].", "See Design Flow.", {{3, 4, 11, "Design Flow"}}},
        {"[[A]] and [[B c]]", "A and B c", {{3, 0, 1, "A"}, {3, 6, 3, "B c"}}},
        {"no link [[ here", "no link [[ here", {}},
        {"empty [[]] and [[x[y]]", "empty [[]] and [[x[y]]", {}},
        {"set [[a, b], c]", "set [[a, b], c]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<help_link> links;
        EXPECT_EQ(help_strip_links(c.text, 3, links), c.shown);
        EXPECT_EQ(links, c.links);
    }
}

// For "q.clk = c;" the run around column 1 is "q.clk", which is cut to start at its dot and raised
// to ".CLK". In "a ( b" the column is on a delimiter with a blank before it, so there is no word
// to fall back on.
TEST(help_word_at, takes_the_word_around_the_cursor_in_capitals_from_its_dot) {
    const struct {
        const char* line;
        std::size_t column;
        const char* word;
    } cases[] = {
        {"MODULE cnt", 0, "MODULE"},
        {"module cnt", 3, "MODULE"},
        {"module cnt", 6, "MODULE"},  // on the blank: the word before
        {"q.clk = c;", 1, ".CLK"},
        {"  [a, b]", 3, "A"},
        {"x = 'text';", 6, "TEXT"},
        {"end", 9, ""},  // far behind the text
        {"", 0, ""},
        {"a ( b", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.column));
        EXPECT_EQ(help_word_at(c.line, c.column), c.word);
    }
}

// A line starting with "*" opens a section. The tests rely on details here: "ESC" must turn into
// the key's label, the links stand on the second row of their page, and "--------" is entry 1 of
// the index, between two real topics.
const char* main_help = R"(the main help
*How To Get Help
Help on help; ESC leaves.
See [[Second]] or [[0042]].
*Second
The second page.
*Global Keys
The global keys.
*A Form
Help on the form.
*Index Help
How To Get Help
--------
Second
*Simulate Options,A
Help on simulating.
)";
const char* error_help = "errors\n*0042\nA bad pin.\n*Errors Help\n0042 Bad pin\n";
// The menu row ends in "p16l8", which is also the name of the section below it; that last word is
// what leads from the row to its page.
const char* device_help =
    "devices\n*Devices Help\nPAL16L8   eight outputs   p16l8\n*p16l8\nThe "
    "PAL16L8.\n";

// Holds what the file-based tests share: the work directory, the help files in it, and the
// environment values to put back afterwards.
class help_test : public shell_screen_test {
protected:
    void SetUp() override {
        shell_screen_test::SetUp();
        build_key_tables();
        // Both variables are saved before they are overwritten, since TearDown can only restore
        // what was recorded here.
        save("MORV4DEV");
        save("MORV4DATA");
        ::setenv("MORV4DEV", dir_.path().c_str(), 1);
        ::setenv("MORV4DATA", dir_.path().c_str(), 1);
        write("morvhelp.mnu", main_help);
        write("morverr.mnu", error_help);
        write("morvchip.mnu", device_help);
        help_open_window();
    }
    // Closing the help window also lets the loaded help files go, so the next test reads its own.
    // The allocator's failure mode is put back as well, or the handler set by the memory test
    // would stay in force for later tests.
    void TearDown() override {
        help_close_window();
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        mem_set_failure_mode(mem_fail_message_exit);
        mem_inject_failure_at(0);
        shell_screen_test::TearDown();
    }
    // An unset variable is kept as an empty optional, so that TearDown unsets it again instead of
    // leaving it set to an empty text.
    void save(const char* name) {
        const char* v = std::getenv(name);
        saved_.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
    }
    static void write(const char* name, const char* text) { std::ofstream(name) << text; }
    // Every screen seen while keys were asked for, joined.
    std::string seen() const {
        std::string out;
        for (const auto& s : keys_.screens) {
            // Each row ends in a newline, so a search cannot match text that runs from one row
            // into the next.
            for (const auto& r : s) out += r + "\n";
        }
        return out;
    }

    test_workdir dir_{"morv4-help"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(help_test, a_topic_shows_with_the_global_keys_and_the_key_labels_put_in) {
    keys_.keys = {key_esc};
    help_topic("How To Get Help");
    ASSERT_EQ(keys_.screens.size(), 1u);
    std::string page = keys_.last_screen();
    EXPECT_NE(page.find("Help on help; Esc leaves."), std::string::npos);
    EXPECT_NE(page.find("See Second or 0042."), std::string::npos);
    EXPECT_NE(page.find("The global keys."), std::string::npos);
    EXPECT_NE(page.find("─ Help ─"), std::string::npos);
    EXPECT_TRUE(help_loaded(help_file::main));
    // The page links to 0042, yet the error help is still not loaded: showing a link does not load
    // the file it leads to.
    EXPECT_FALSE(help_loaded(help_file::error));
    // An error number comes from the error help; a topic the file lacks
    // shows nothing.
    keys_.keys = {key_esc};
    help_topic("0042 Bad pin");
    EXPECT_NE(keys_.last_screen().find("A bad pin."), std::string::npos);
    EXPECT_TRUE(help_loaded(help_file::error));
    // Cleared so that an empty list afterwards proves that the missing topic asked for no key.
    keys_.screens.clear();
    help_topic("Nothing of that name");
    EXPECT_TRUE(keys_.screens.empty());
}

TEST_F(help_test, enter_follows_the_link_under_the_cursor_or_the_first_of_its_row) {
    // Down puts the cursor at the start of the link row, on "See", so Enter takes the first link,
    // "Second".
    keys_.keys = {key_down, key_enter, key_esc};
    help_topic("How To Get Help");
    EXPECT_NE(keys_.last_screen().find("The second page."), std::string::npos);
    // From the end of "See Second or 0042." two steps left land inside "0042", so the link under
    // the cursor wins over the first of the row. Its four digits lead to the error help.
    keys_.keys = {key_down, key_end, key_left, key_left, key_enter, key_esc};
    help_topic("How To Get Help");
    EXPECT_NE(keys_.last_screen().find("A bad pin."), std::string::npos);
    // F1 in a help page is help on help.
    keys_.keys = {key_f1, key_esc};
    help_topic("Second");
    EXPECT_NE(keys_.last_screen().find("Help on help"), std::string::npos);
}

TEST_F(help_test, show_help_passes_a_missing_keyword_to_the_enclosing_one) {
    keys_.keys = {key_esc};
    EXPECT_TRUE(show_help("*No such field", "*A Form"));
    EXPECT_NE(keys_.last_screen().find("Help on the form."), std::string::npos);
    // Unlike help_topic, show_help does not put the global keys below the section.
    EXPECT_EQ(keys_.last_screen().find("The global keys."), std::string::npos);
    keys_.keys = {key_esc};
    EXPECT_TRUE(show_help("", "A text of its own"));
    EXPECT_NE(keys_.last_screen().find("A text of its own"), std::string::npos);
    // An on-demand section is read for the page.
    keys_.keys = {key_esc};
    // The section's heading reads "*Simulate Options,A", but it is asked for without the part from
    // the comma on.
    EXPECT_TRUE(show_help("*Simulate Options"));
    EXPECT_NE(keys_.last_screen().find("Help on simulating."), std::string::npos);
    keys_.screens.clear();
    EXPECT_TRUE(show_help("*No such field", "*Nor this"));  // a beep
    EXPECT_TRUE(keys_.screens.empty());
}

TEST_F(help_test, without_the_help_file_nothing_is_shown_but_the_box) {
    // This works because the help file is read on first use: SetUp has written it but loaded
    // nothing yet. The blank queued next dismisses the error box.
    std::filesystem::remove("morvhelp.mnu");
    keys_.keys = {' '};
    EXPECT_FALSE(show_help("*A Form"));
    ASSERT_EQ(keys_.screens.size(), 1u);
    EXPECT_NE(keys_.last_screen().find("Can't find morvhelp.mnu"), std::string::npos);
}

TEST_F(help_test, a_help_menu_shows_its_topics_beeps_on_separators_and_returns_its_entry) {
    // Down and Enter try the separator, entry 1; Down and Enter then open "Second", entry 2. The
    // first Esc leaves that page and the second leaves the menu, which returns 2.
    keys_.keys = {key_down, key_enter, key_down, key_enter, key_esc, key_esc};
    EXPECT_EQ(help_menu("*Index Help", 0), 2);
    std::string all = seen();
    EXPECT_NE(all.find(" Index Help "), std::string::npos);
    EXPECT_NE(all.find("The second page."), std::string::npos);
    EXPECT_EQ(all.find("Help on help"), std::string::npos);  // the separator showed nothing
    EXPECT_NE(all.find("Choose a sub-topic and press enter."), std::string::npos);
    // It opens on the entry given; the device menu's topic is a row's last
    // word, from the device help.
    keys_.keys = {key_esc};
    EXPECT_EQ(help_menu("*Index Help", 2), 2);
    keys_.keys = {key_enter, key_esc, key_esc};
    keys_.screens.clear();
    EXPECT_EQ(help_menu("*Devices Help", 0), 0);
    EXPECT_NE(seen().find("The PAL16L8."), std::string::npos);
    keys_.keys = {' '};
    // A menu that cannot be opened hands back the entry it was given, here 5, so a remembered
    // position is not lost.
    EXPECT_EQ(help_menu("*Missing Help", 5), 5);
    EXPECT_NE(keys_.last_screen().find("Help menu \"*Missing Help\" not found."),
              std::string::npos);
}

TEST_F(help_test, failed_allocations_unload_the_error_then_the_device_then_the_main_help) {
    // All three are loaded first, so that each failed allocation below has exactly one more file
    // to take away.
    for (help_file f : {help_file::main, help_file::device, help_file::error}) {
        ASSERT_TRUE(help_load(f));
    }
    mem_set_failure_mode(mem_fail_ask_handler, help_out_of_memory);
    const struct {
        bool main, device, error;
    } after[] = {{true, true, false}, {true, false, false}, {false, false, false}};
    for (const auto& a : after) {
        // Makes the next allocation fail once; the handler then unloads a file and the retry
        // succeeds. It is armed anew in each round.
        mem_inject_failure_at(1);
        void* p = mem_alloc(64);
        EXPECT_NE(p, nullptr);  // retried once a help file went
        mem_release(p);
        EXPECT_EQ(help_loaded(help_file::main), a.main);
        EXPECT_EQ(help_loaded(help_file::device), a.device);
        EXPECT_EQ(help_loaded(help_file::error), a.error);
        EXPECT_EQ(kit_status_text(), "Unloading Help to gain more free memory.");
    }
    // Nothing left to give: the allocation gives none.
    mem_inject_failure_at(1);
    EXPECT_EQ(mem_alloc(64), nullptr);
}

}  // namespace
