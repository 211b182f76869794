/*
 * Checks the reader of the menu definition file, first on small files written to /tmp and then on
 * the data files that come with the suite. The small cases cover the replacement of key words and
 * the fatal version check. The large test builds the whole menu tree, gathers the help keyword of
 * each menu, item, form and field, and looks up each one that starts with "*" as a section of the
 * help file. Menus, forms and message tables live in state shared by the whole process, so a test
 * that loads them has to free them again.
 */
#include "menufile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "dialogs.h"
#include "help.h"
#include "kit_testing.h"
#include "kitform.h"
#include "kitglue.h"
#include "mem.h"
#include "menucmd.h"
#include "menuerr.h"
#include "menuread.h"
#include "msgtab.h"

namespace {

std::string shipped(const char* name) { return std::string(SUITE_DATA_DIR) + "/" + name; }

class menufile_test : public ::testing::Test {
protected:
    void SetUp() override {
        mem_start();
        kit_start();
        kit_clear_screen();
        kit_status_open(24, 0, 63);
        ASSERT_TRUE(reserve_take());
        keys_.install();
    }
    void TearDown() override {
        free_message_tables();
        for (const auto& p : temp_) std::remove(p.c_str());
    }
    // Process id and list length make the name unique between processes and within a test. The
    // stream is a temporary that closes at the end of its statement, so the file is complete
    // before the path is returned.
    std::string write(const std::string& text) {
        std::string path =
            "/tmp/menufile-" + std::to_string(::getpid()) + "-" + std::to_string(temp_.size());
        std::ofstream(path, std::ios::binary) << text;
        temp_.push_back(path);
        return path;
    }
    scripted_keys keys_;
    std::vector<std::string> temp_;
};

TEST_F(menufile_test, the_key_labels_replace_their_macro_words) {
    // Only whole words are replaced, and the underscore counts as a word character, so the ESC in
    // "_AltLetter_ESC" stays while the ESC standing alone becomes "Esc". The text for OSSHELL ends
    // in a blank, hence the two blanks before "or".
    mfile_ptr f =
        read_menu_file(write("*Version\n4\n*Keys\nOSSHELL or OS, F10 and F1: _AltLetter_ESC\n"
                             "_OK_ or ESC\n"));
    ASSERT_TRUE(mf_kwdset(*f, "*Keys"));
    EXPECT_STREQ(mfile_row(*f, 0), "DOS Shell  or DOS, F10 and F1: _AltLetter_ESC");
    EXPECT_STREQ(mfile_row(*f, 1), "(F5) or Esc");
}

TEST_F(menufile_test, a_missing_or_wrong_version_is_fatal) {
    // The three texts have no version section, another number, and the right number with a
    // trailing blank: the comparison is exact.
    for (const char* text : {"*Welcome\nHi\n", "*Version\n5\n", "*Version\n4 \n"}) {
        SCOPED_TRACE(text);
        std::string path = write(text);
        // The reader ends the process, so it runs in a child. A death test matches stderr only,
        // hence the dup2() that sends stdout there too.
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                (void)read_menu_file(path);
            },
            ::testing::ExitedWithCode(1),
            "^Fatal Error 0017: Incorrect version of morvmenu.mnu.  Should be \"4\".\nUsed file "
            "\"" +
                path + "\" as menu definition file.\n$");
    }
}

// The section names a help keyword needs in `help`: missing ones.
std::set<std::string> missing_sections(mfile& help, const std::set<std::string>& keywords) {
    std::set<std::string> missing;
    for (const auto& k : keywords) {
        // Each lookup moves the selected section of `help`, so a caller must select its section
        // again afterwards. Keywords without a leading "*" are passed over.
        if (k.starts_with("*") && !mf_kwdset(help, k.c_str())) missing.insert(k);
    }
    return missing;
}

// The topics a help menu section lists, as section names: each row, or
// its last word (device help), or its number (error help).
std::set<std::string> topics(mfile& file, const char* menu, char kind) {
    std::set<std::string> out;
    EXPECT_TRUE(mf_kwdset(file, menu)) << menu;
    for (std::size_t i = 0; i < mfile_rows(file); ++i) {
        std::string row = mfile_row(file, i);
        if (row.starts_with("--") || row.starts_with("==")) continue;
        // A row without a blank is kept whole, because npos + 1 is 0.
        if (kind == 'd') row = row.substr(row.find_last_of(' ') + 1);
        // Keeps the leading digits: a row "12 Some text" gives the topic "*12".
        if (kind == 'e') row = row.substr(0, row.find_first_not_of("0123456789"));
        out.insert("*" + row);
    }
    EXPECT_FALSE(out.empty()) << menu;
    return out;
}

TEST_F(menufile_test, the_shipped_files_pass_the_readers_and_every_help_keyword_has_its_section) {
    mfile_ptr menus = read_menu_file(shipped("morvmenu.mnu"));
    load_message_tables(*menus);
    EXPECT_TRUE(keys_.screens.empty());  // no box: every message section is whole
    // The shipped message sections must repeat the built-in texts word for word, so a change to
    // one needs the same change to the other.
    for (int n = 0; n < generic_message_count; ++n)
        EXPECT_STREQ(generic_message(n), builtin_generic_message(n));
    for (int n = 0; n < error_message_count; ++n)
        EXPECT_STREQ(error_message(n), builtin_error_message(n));
    load_menu_length(*menus);
    EXPECT_EQ(menu_length(), 1);

    build_menus(*menus);
    std::set<std::string> keywords;
    for (menu_row* bar = top_menu_rows(); bar->code != menu_table_end; ++bar) {
        ASSERT_NE(bar->menu, nullptr) << bar->code;
        keywords.insert(bar->menu->help);
        // The header moves every menu one row down.
        EXPECT_EQ(kit_window_screen_row(*bar->menu->window), 2) << bar->menu->help;
        // The table ends at menu_table_end, so `n` counts the rows that can be bound. An item more
        // in the file would become a user item and make the two counts differ.
        menu_row* rows = menu_rows(bar->code);
        std::size_t n = 0;
        for (menu_row* r = rows; r->code != menu_table_end; ++r) ++n;
        EXPECT_EQ(bar->menu->items.size(), n) << bar->menu->help;  // no user items
        for (const auto& item : bar->menu->items) keywords.insert(item->help);
    }
    ASSERT_NE(menu_bar(), nullptr);
    EXPECT_EQ(kit_window_screen_row(*menu_bar()->window), 1);
    keywords.insert(menu_bar()->help);
    for (const auto& item : menu_bar()->items) keywords.insert(item->help);
    EXPECT_TRUE(keywords.contains("*Top Menu"));
    // All sixteen dialogs hang on their items.
    std::set<const kit_form*> forms;
    // Follows each dialog entry by its code to the menu rows that open it. Toggles are left out,
    // since menuread() gives them a check slot and no form.
    for (int id = 0; id < dialog_menu_count; ++id) {
        for (const dialog_entry* e = dialog_table(id); e->name != nullptr; ++e) {
            for (int menu = 0; menu < pulldown_count; ++menu) {
                for (menu_row* r = menu_rows(menu); r->code != menu_table_end; ++r) {
                    if (r->code != e->code || r->action == kit_item_toggle) continue;
                    ASSERT_NE(r->form, nullptr) << e->name;
                    forms.insert(r->form);
                }
            }
        }
    }
    // These three codes open one form, the one at row 6 of pull-down 3. The set holds addresses,
    // so a shared form counts once towards the sixteen.
    for (int code : {42, 49, 54}) {
        for (int menu = 0; menu < pulldown_count; ++menu) {
            for (menu_row* r = menu_rows(menu); r->code != menu_table_end; ++r) {
                if (r->code == code) {
                    EXPECT_EQ(r->form, menu_rows(3)[6].form);
                }
            }
        }
    }
    EXPECT_EQ(forms.size(), 16u);
    for (const kit_form* f : forms) {
        keywords.insert(f->help);
        for (const auto& field : f->fields) keywords.insert(field->help);
    }
    EXPECT_GT(keywords.size(), 60u);

    mfile_ptr help = load_keyword_file(shipped("morvhelp.mnu"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(missing_sections(*help, keywords), std::set<std::string>{});
    std::set<std::string> help_topics = {"*How To Get Help", "*About", "*Global Keys"};
    for (const char* menu : {"*Index Help", "*Keyboard Help", "*Design Process Help", "*Menus Help",
                             "*Program Options Help", "*Language Help"}) {
        help_topics.insert(menu);
        // The topics come back as copies, so the later lookups may move the selected section
        // freely.
        for (const auto& t : topics(*help, menu, 'h')) help_topics.insert(t);
    }
    EXPECT_EQ(missing_sections(*help, help_topics), std::set<std::string>{});
    mfile_ptr errors = load_keyword_file(shipped("morverr.mnu"));
    // The argument is evaluated first: the topics are collected before missing_sections() starts
    // to move the selection in the same file.
    EXPECT_EQ(missing_sections(*errors, topics(*errors, "*Errors Help", 'e')),
              std::set<std::string>{});
    mfile_ptr devices = load_keyword_file(shipped("morvchip.mnu"));
    EXPECT_EQ(missing_sections(*devices, topics(*devices, "*Devices Help", 'd')),
              std::set<std::string>{});
    // Every link of every page names a topic, and the editor's word help
    // has its page for no word.
    std::set<std::string> links = {"*No keyword found"}, error_links;
    for (const char* name : {"morvhelp.mnu", "morverr.mnu", "morvchip.mnu"}) {
        std::ifstream in(shipped(name));
        std::vector<help_link> found;
        for (std::string line; std::getline(in, line);) (void)help_strip_links(line, 0, found);
        // Links of all three files are pooled and then divided by where their topic lives. A link
        // on a device page is therefore looked up in the help or the error file, not in its own.
        for (const auto& l : found) {
            help_section section = help_topic_section(l.topic);
            (section.error ? error_links : links).insert(section.name);
        }
    }
    EXPECT_GT(links.size(), 10u);
    EXPECT_EQ(missing_sections(*help, links), std::set<std::string>{});
    EXPECT_EQ(missing_sections(*errors, error_links), std::set<std::string>{});
    // The fixture does not free the tree, so the test does it. The addresses in `forms` are dead
    // from here on.
    free_menus();
}

}  // namespace
