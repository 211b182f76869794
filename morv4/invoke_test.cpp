/*
 * Checks how run-window commands become text, go through the response file and enter the journal.
 * The first cases compare returned text; the response_test cases work with real files in the
 * current directory and look at both the changed argument vector and the file's content.
 * command_of builds commands of an exact length, so cases can sit right at the threshold. Whether
 * a journal is open, and which files this run made, is kept behind invoke.h between calls, so the
 * order of calls within a test matters and an opened journal is closed again.
 */
#include "invoke.h"

#include <gtest/gtest.h>

#include "flow_testing.h"
#include "pathfile.h"

namespace {

TEST(command_text, quotes_the_words_a_response_file_would_split) {
    const struct {
        strlist argv;
        const char* text;
    } cases[] = {
        {{"morvc", "cnt.mrv", "-err", "err.err"}, "morvc cnt.mrv -err err.err"},
        {{"morvc", "my design.mrv"}, "morvc 'my design.mrv'"},
        {{"tabrun", "-signal", "a,b"}, "tabrun -signal 'a,b'"},
        {{"burnmap", "-ues", ""}, "burnmap -ues ''"},
        {{"morvc", "it's.mrv"}, "morvc 'it'\\''s.mrv'"},
        {{"morvc", "tab\there"}, "morvc 'tab\there'"},
    };
    for (const auto& c : cases) {
        // Names the failing command in the report, since the cases share one EXPECT_EQ.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(command_text(c.argv), c.text);
    }
}

// A command of `length` characters: the program, words of ten, and a last
// word that makes up the rest.
strlist command_of(std::size_t length) {
    // For length 79 the loop adds six words, taking the count from 5 to 71 (each word with its
    // blank is 11), and the last word gets the remaining 79 - 71 - 1 = 7 characters.
    strlist argv{"morvc"};
    std::size_t used = 5;
    while (used + 1 + 10 < length) {
        // The last digit comes from the vector's size, so the first word ends in 1 and
        // neighbouring words differ; a swapped or lost word then shows up in a comparison.
        argv.push_back(std::string(9, 'a') + static_cast<char>('0' + argv.size() % 10));
        used += 11;
    }
    argv.push_back(std::string(length - used - 1, 'z'));
    return argv;
}

TEST(response_lines, never_cut_a_word_and_stay_within_79_characters) {
    EXPECT_EQ(response_lines({"a", "b"}), (std::vector<std::string>{"a b"}));
    strlist words;
    // Ten words of 5 and ten of 6 characters with 19 blanks make 129 characters, so one line
    // cannot hold them.
    for (int i = 0; i < 20; ++i) words.push_back("word" + std::to_string(i));
    std::vector<std::string> lines = response_lines(words);
    std::string all;
    for (const auto& l : lines) {
        EXPECT_LE(l.size(), 79u);
        all += (all.empty() ? "" : " ") + l;
    }
    // Joining the lines with blanks must give back the plain command text, which shows that no
    // word was lost, cut or moved.
    EXPECT_EQ(all, command_text(words));
    // A word of 100 characters has a line of its own, whole.
    std::string long_word(100, 'w');
    EXPECT_EQ(response_lines({"-i", long_word, "-o", "x"}),
              (std::vector<std::string>{"-i", long_word, "-o x"}));
    // A line is filled up to exactly 79 characters.
    std::string w39(39, 'a');
    // 39 + 1 + 39 is exactly 79, so the "b" has to start a second line.
    EXPECT_EQ(response_lines({w39, w39, "b"}), (std::vector<std::string>{w39 + " " + w39, "b"}));
}

class response_test : public flow_test {};

TEST_F(response_test, a_command_of_79_characters_goes_through_the_response_file) {
    strlist short_one = command_of(78);
    ASSERT_EQ(command_text(short_one).size(), 78u);
    strlist argv = short_one;
    // At 78 characters, one below response_threshold, the vector stays as it was and no file
    // appears.
    EXPECT_FALSE(write_response_file(argv));
    EXPECT_EQ(argv, short_one);
    EXPECT_FALSE(file_exists(response_file_name));

    strlist long_one = command_of(79);
    ASSERT_EQ(command_text(long_one).size(), 79u);
    argv = long_one;
    EXPECT_TRUE(write_response_file(argv));
    EXPECT_EQ(argv, (strlist{"morvc", "@response.rsp"}));
    std::string expected;
    // The program name stays on the command line, so the expected lines start from the second
    // word.
    for (const auto& l : response_lines(strlist(long_one.begin() + 1, long_one.end())))
        expected += l + "\n";
    EXPECT_EQ(slurp(response_file_name), expected);
}

TEST_F(response_test, a_word_with_a_quote_keeps_the_command_on_the_command_line) {
    // 90 characters are long enough by themselves, so the refusal can come only from the quoted
    // word.
    strlist argv = command_of(90);
    argv.push_back("it's");
    strlist before = argv;
    EXPECT_FALSE(write_response_file(argv));
    EXPECT_EQ(argv, before);
}

TEST_F(response_test, the_journal_copies_the_response_files_this_run_wrote) {
    ASSERT_TRUE(journal_open("./session.log"));
    EXPECT_TRUE(journal_on());
    // Takes the name the counter would reach second, so the later copy has to go on to session.2.
    put("session.1", 0, 0, "a user's file\n");
    // A long command: its response file is copied to session.0.
    strlist first = command_of(100);
    strlist argv = first;
    ASSERT_TRUE(write_response_file(argv));
    journal_add(argv, true);
    EXPECT_EQ(argv, (strlist{"morvc", "@session.0"}));
    EXPECT_EQ(slurp("session.0"), slurp(response_file_name));
    // A short command holding an '@' is written as it is.
    strlist at{"morvc", "@home.mrv"};
    journal_add(at, false);
    EXPECT_EQ(at, (strlist{"morvc", "@home.mrv"}));
    // The next copy passes over the name that is taken.
    argv = command_of(120);
    ASSERT_TRUE(write_response_file(argv));
    journal_add(argv, true);
    EXPECT_EQ(argv, (strlist{"morvc", "@session.2"}));
    EXPECT_EQ(slurp("session.1"), "a user's file\n");
    journal_close();
    EXPECT_FALSE(journal_on());
    EXPECT_EQ(slurp("session.bat"),
              ": Start of MORV4 Session\n\nmorvc @session.0\nmorvc @home.mrv\nmorvc @session.2\n");
    // A second session appends.
    ASSERT_TRUE(journal_open("session"));
    strlist spaced{"morvc", "my design.mrv", "-err", "err.err"};
    journal_add(spaced, false);
    journal_close();
    // The first session wrote 76 characters: 26 for the heading and its empty line, then command
    // lines of 17, 16 and 17.
    EXPECT_EQ(slurp("session.bat").substr(76),
              ": Start of MORV4 Session\n\nmorvc 'my design.mrv' -err err.err\n");
}

TEST_F(response_test, a_journal_that_cannot_be_opened_stays_off) {
    EXPECT_FALSE(journal_open("no/such/dir/session"));
    EXPECT_FALSE(journal_on());
    strlist argv{"morvc", "x"};
    journal_add(argv, false);
    EXPECT_FALSE(file_exists("session.bat"));
}

TEST_F(response_test, only_the_files_this_run_made_are_removed) {
    put(error_log_name, 0, 0, "a user's log\n");
    put(response_file_name, 0, 0, "a user's responses\n");
    remove_temp_files();
    EXPECT_TRUE(file_exists(error_log_name));
    EXPECT_TRUE(file_exists(response_file_name));
    strlist argv = command_of(100);
    // From here response.rsp counts as made by this run, so the second removal takes it, while
    // err.err, which no command here wrote, stays.
    ASSERT_TRUE(write_response_file(argv));
    remove_temp_files();
    EXPECT_TRUE(file_exists(error_log_name));
    EXPECT_FALSE(file_exists(response_file_name));
}

TEST_F(response_test, another_run_mode_is_a_consistency_failure) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program; the
    // empty pattern accepts whatever is printed.
    EXPECT_EXIT(run_program(3, {"morvc"}), ::testing::ExitedWithCode(1), "");
}

}  // namespace
