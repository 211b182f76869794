// Tests of the driver's command-line scanner, tables and output naming.
#include "crelo1.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "abc_test.h"
#include "options.h"

namespace {

// These tests pin the naming of output files, the option scanner, the lookup tables and the
// clean-up after a signal. The first three call the functions directly; the scanner test goes
// through a helper that resets the program-wide scanner and drains it into a list that can be
// compared whole. The last one forks the real program and holds it waiting on a pipe, so the order
// of its pipe, poll, kill and wait steps matters.
TEST(outfile_name, derives_the_next_name) {
    // The rows expect the last character to go up by one, so 9 becomes a colon, the next character
    // code. BLIF keeps the digit and writes bl in lower case, the mixed-case x.Tt1 falls back to
    // .out, and a dot in a folder name starts no extension.
    const struct {
        const char* input;
        int type;
        int key;
        const char* output;
    } cases[] = {
        {"x.tt1", output_f, 3, "x.tt2"},
        {"x.TT2", output_f, 3, "x.TT3"},
        {"x.tt9", output_f, 3, "x.tt:"},
        {"x.tt1", output_blif, 6, "x.bl1"},
        {"x.TT1", output_blif, 6, "x.bl1"},
        {"a.TT1", output_kiss, 2, "a.TT2"},
        {"x.tt1", output_f | output_d, 4, "x.dcs"},
        {"design", output_f, 2, "design.out"},
        {"design", output_f, 4, "design.dcs"},
        {"dir.v\\design", output_f, 2, "dir.v\\design.out"},
        {"dir.v/design", output_f, 2, "dir.v/design.out"},
        {"dir/a.pla", output_f, 2, "dir/a.out"},
        {"x.Tt1", output_f, 2, "x.out"},
        {"-Decho", output_f, 2, "Rfile.out"},
        {"-", output_f, 4, "Rfile.dcs"},
        {"fr", output_f | output_r, 2, "fr.out"},
        {".tt1", output_f, 2, ".tt2"},
        {".x", output_f, 2, ".x.out"},
        {"tt1", output_f, 2, "tt1.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outfile_name(c.input, c.type, c.key), c.output);
    }
}

// Each entry is the letter alone or letter=value; next_index counts from the program name at 0.
struct scan_result {
    std::vector<std::string> letters;
    int next_index;
};

scan_result scan(std::vector<std::string> words, const char* letters = "D:S:de:k:o:r:s:tv:x") {
    words.insert(words.begin(), "crelo1");
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so the insert above has to come first: it may
    // move them.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The scanner keeps its position between calls, so without this reset a second scan would
    // start where the last one stopped.
    crelo1_options().scanner = option_scanner{};
    scan_result r;
    for (int c; (c = next_option(static_cast<int>(words.size()), argv.data(), letters)) != -1;) {
        std::string entry(1, static_cast<char>(c));
        if (const char* value = crelo1_options().scanner.value) {
            entry += '=';
            entry += value;
        }
        r.letters.push_back(entry);
    }
    r.next_index = crelo1_options().scanner.next_index;
    return r;
}

TEST(next_option, follows_the_getopt_rules) {
    using v = std::vector<std::string>;
    EXPECT_EQ(scan({"-td", "x.tt1"}).letters, (v{"t", "d"}));
    // The cluster -td is one word at index 1, which leaves index 2 for the first operand.
    EXPECT_EQ(scan({"-td", "x.tt1"}).next_index, 2);
    EXPECT_EQ(scan({"-Decho", "-o", "fr", "x"}).letters, (v{"D=echo", "o=fr"}));
    EXPECT_EQ(scan({"-tofr", "x"}).letters, (v{"t", "o=fr"}));
    EXPECT_EQ(scan({"-silent", "x"}).letters, (v{"s=ilent"}));
    EXPECT_EQ(scan({"--", "-t"}).letters, v{});
    EXPECT_EQ(scan({"--", "-t"}).next_index, 2);
    // A lone dash is an operand and is not consumed, whereas the double dash above is skipped and
    // gives 2.
    EXPECT_EQ(scan({"-", "-t"}).next_index, 1);
    EXPECT_EQ(scan({"x", "-t"}).letters, v{});
    EXPECT_EQ(scan({}).next_index, 1);
    EXPECT_EQ(scan({"-q"}).letters, (v{"?"}));
    // The colon in the letter list only marks a value, so as an option it is unknown.
    EXPECT_EQ(scan({"-t:"}).letters, (v{"t", "?"}));
    EXPECT_EQ(scan({"-o"}).letters, (v{"?"}));
}

TEST(crelo1_tables, subcommands_and_output_types) {
    ASSERT_NE(find_subcommand("PLAverify"), nullptr);
    EXPECT_EQ(find_subcommand("PLAverify")->plas, 2);
    EXPECT_EQ(find_subcommand("split")->key, 11);
    EXPECT_EQ(find_subcommand("pla"), nullptr);  // case counts
    EXPECT_EQ(find_output_type("fdr"), 7);
    EXPECT_EQ(find_output_type("kiss"), 16);
    EXPECT_EQ(find_output_type("x"), 0);
}

// The names in a folder.
std::vector<std::string> folder_names(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

// A run ended by a signal while its output is open (crelo1 waits for its
// input on a pipe) leaves neither the output nor its temporary file.
TEST(crelo1_run, a_signal_leaves_no_output_behind) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        abc_test::temp_dir dir;
        int fds[2];
        // The parent keeps the write end open until the child has been reaped; closing it sooner
        // would give the child end of input and let it finish normally.
        ASSERT_EQ(::pipe(fds), 0);
        const std::string program = abc_test::program("crelo1");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
            ::execl(program.c_str(), program.c_str(), "-silent", "-Decho", "-", nullptr);
            ::_exit(127);
        }
        ::close(fds[0]);
        bool open = false;
        // Waits at most 500 times 10 ms, about 5 seconds, for the first file to appear.
        for (int i = 0; i < 500 && !open; ++i) {
            open = !folder_names(dir.path()).empty();
            if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(open) << "no output was opened";
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(fds[1]);
        // The child must die of the signal itself, not exit with a code after cleaning up.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{});
    }
}

}  // namespace
