/*
 * Exercises the flag parser from the outside: a test hands it a command line, captures what
 * reaches standard output, and compares that text, the returned error mark and the state of chosen
 * flags with expected values. Flags and message settings outlive a call, so the fixture resets
 * both around each test and gives each test its own current folder for response files and logs.
 * Paths that end the program run in a child process, where the exit code and the redirected output
 * are checked instead. Many tests are tables of cases walked by a loop, with SCOPED_TRACE naming
 * the case that failed.
 */
#include "flags.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "msg.h"

namespace {

namespace fs = std::filesystem;

using args_t = std::vector<std::string>;

// Reads the bytes unchanged, so expected texts can be compared exactly. A file that cannot be
// opened gives an empty string, just like an empty file, so a test that must tell them apart asks
// fs::exists as well.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces a file of the same name. The stream is closed when the function returns, so the parser
// can read the complete text right after the call.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A flag as the tests compare it: its marks and its value.
std::string describe(flag_id id) {
    // The booleans print as 1 or 0, and the value part appears just when a list exists. After
    // "-blif -noblif" the result is "given=1 set=0 bare=0"; after "-device a b" it is "given=1
    // set=1 bare=0 value: 'a' 'b'".
    std::string d = "given=" + std::to_string(flag_given(id)) +
                    " set=" + std::to_string(flag_is_set(id)) +
                    " bare=" + std::to_string(flag_bare(id));
    if (const strlist* v = flag_values(id)) {
        d += " value:";
        for (const auto& s : *v) d += " '" + s + "'";
        // Both value queries must agree on each flag described. Calling front() relies on the rule
        // that a flag without arguments answers with a null list, not with an empty one.
        EXPECT_EQ(flag_value(id), v->front());
    } else {
        EXPECT_FALSE(flag_value(id).has_value());
    }
    return d;
}

// Carries its own newline because expected outputs are built by appending message lines straight
// behind it.
const char* const banner = "BANNER\n";

// Every test runs in a fresh folder with fresh message and flag state.
class flags_test : public ::testing::Test {
protected:
    // The folder to return to. It has to be read before SetUp changes the current folder.
    fs::path old_dir;
    fs::path dir;

    void SetUp() override {
        msg_reset_for_tests();
        flags_release();
        old_dir = fs::current_path();
        // mkdtemp writes the unique suffix over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/flagstestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        fs::current_path(dir);
    }
    void TearDown() override {
        flags_release();
        msg_close();
        msg_reset_for_tests();
        // Leave the test folder before deleting it: the next SetUp asks for the current path,
        // which fails once that folder is gone.
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }

    // The result points into the strings of `args`, so `args` must outlive it and stay unchanged.
    // Slot 0 holds a program name, which the parser skips: {"-batch", "x"} becomes three entries,
    // and argc is taken from the vector's size. No null pointer is put at the end.
    static std::vector<const char*> argv_of(const args_t& args) {
        std::vector<const char*> argv{"prog"};
        for (const auto& a : args) argv.push_back(a.c_str());
        return argv;
    }

    // Parses `args` and returns what reached the screen.
    std::string parse(const args_t& args, int* error = nullptr,
                      flags_old_style old = flags_old_style::refused) {
        auto argv = argv_of(args);
        ::testing::internal::CaptureStdout();
        int e = flags_parse(static_cast<int>(argv.size()), argv.data(), banner, old);
        std::string out = ::testing::internal::GetCapturedStdout();
        // Straight after a parse the return value and the query must agree. They can part later,
        // when a refused old-style text raises the query's answer to 1.
        EXPECT_EQ(e, flags_error());
        if (error != nullptr) *error = e;
        return out;
    }

    // Runs `body` in a child that must end with `code`; returns what the
    // child wrote to standard output.
    std::string run_to_exit(int code, const std::function<void()>& body) {
        // EXPECT_EXIT matches a pattern against standard error alone, so the child's descriptor 1
        // is pointed at a file in the test folder to catch standard output. If `body` returns, the
        // child exits with 100, which differs from the codes 1 and 2 the callers expect, so a
        // parse that wrongly carries on fails the test.
        fs::path out = dir / "child.out";
        EXPECT_EXIT(
            {
                int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(fd, 1);
                body();
                std::exit(100);
            },
            ::testing::ExitedWithCode(code), "");
        // The child has ended by now, so the file holds all it wrote.
        return read_file(out);
    }

    // The parse happens in the child, so the flags it sets are lost to the test. Afterwards just
    // the returned output and the files on disk can be checked.
    std::string parse_to_exit(int code, const args_t& args) {
        return run_to_exit(code, [&] {
            auto argv = argv_of(args);
            (void)flags_parse(static_cast<int>(argv.size()), argv.data(), banner);
        });
    }
};

// ---- The table -------------------------------------------------------------

TEST_F(flags_test, table_has_every_id_once_and_ends_with_113) {
    // The end row must come last, but the other rows may stand in any order because ids and names
    // are collected in sets.
    auto table = flag_table();
    ASSERT_FALSE(table.empty());
    const flag_def& end = table.back();
    EXPECT_EQ(static_cast<int>(end.id), 113);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.kind, flag_kind::end);
    std::set<int> ids;
    std::set<std::string> names;
    // The last row is left out because its name is null, and building a std::string from a null
    // pointer is undefined.
    for (const auto& row : table.first(table.size() - 1)) {
        int id = static_cast<int>(row.id);
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_NE(row.kind, flag_kind::end);
        bool has_keywords = row.kind == flag_kind::keywords || row.kind == flag_kind::one_keyword;
        // A keyword list must be present for the two keyword kinds and absent for the rest,
        // checked in both directions.
        EXPECT_EQ(row.keywords != nullptr, has_keywords) << row.name;
    }
    // Ids 0 to 112 are 113 numbers. With 47 and 61 absent, 111 distinct ids between those bounds
    // mean that each of the others has a row.
    EXPECT_EQ(ids.size(), 111u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 112);
    EXPECT_EQ(ids.count(47), 0u);
    EXPECT_EQ(ids.count(61), 0u);
}

TEST_F(flags_test, ids_programs_rely_on) {
    // Pins number, spelling and kind together, so renumbering the enumeration or changing the kind
    // of one of these flags shows up here.
    const struct {
        int id;
        const char* name;
        flag_kind kind;
    } rows[] = {
        {9, "-blif", flag_kind::switch_flag},  {13, "-checksum", flag_kind::one_keyword},
        {20, "-device", flag_kind::free_args}, {27, "-errlog", flag_kind::file_name},
        {39, "-i", flag_kind::file_name},      {55, "-menu", flag_kind::free_args},
        {75, "-reduce", flag_kind::keywords},  {83, "-silent", flag_kind::switch_flag},
        {104, "-X", flag_kind::one_keyword},   {106, "-Z", flag_kind::one_keyword},
        {107, "--a", flag_kind::switch_flag},  {112, "--script", flag_kind::file_name},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Without this mark an id that has no row would pass, since the checks inside the loop
        // would not run for it.
        bool found = false;
        for (const auto& row : flag_table()) {
            if (static_cast<int>(row.id) != r.id) continue;
            found = true;
            EXPECT_STREQ(row.name, r.name);
            EXPECT_EQ(row.kind, r.kind);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(flags_test, the_suite_table_has_no_clash) {
    // Starts at a value the parser does not return, so a result that was not stored cannot pass
    // for 0. The table is checked even for an empty command line, and a clash would end the
    // program before the comparison.
    int error = -1;
    EXPECT_EQ(parse({}, &error), banner);
    EXPECT_EQ(error, 0);
}

TEST_F(flags_test, names_sharing_three_characters_are_an_internal_error) {
    // The three characters are counted behind the first '-' and compared without regard to case.
    // "-oprt" and "-options" give "opr" and "opt", which differ, while "-OPRx" gives "OPR" and
    // clashes. Shorter names count as a whole: "i" differs from "ive", and "-s" from "-sc", but
    // "--tr" and "--trace" both give "-tr".
    const struct {
        const char* first;
        const char* second;
        bool clash;
    } cases[] = {
        {"-oprt", "-options", false}, {"-i", "-ivector", false}, {"--s", "--script", false},
        {"-oprt", "-OPRx", true},     {"-i", "-I", true},        {"--tr", "--trace", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        // Row order matters for the expected text: the message names the later row first and the
        // earlier one as its match. The "-in" row clashes with none of the names in the cases.
        const flag_def table[] = {
            {flag_id::i, "-in", flag_kind::file_name, nullptr},
            {flag_id::a, c.first, flag_kind::switch_flag, nullptr},
            {flag_id::base, c.second, flag_kind::switch_flag, nullptr},
            {flag_id::end, nullptr, flag_kind::end, nullptr},
        };
        if (c.clash) {
            // No flag is passed, so the exit comes from the table check alone. The banner is still
            // expected in front of the error.
            std::string out = run_to_exit(2, [&] {
                const char* argv[] = {"prog"};
                (void)flags_parse_table(table, 1, argv, banner);
            });
            EXPECT_EQ(out, std::string(banner) + "Internal Error 0167: " + c.second +
                               " has 3 character match with " + c.first + "\n");
        } else {
            // Each name is typed in full and must find its own row, even where one is the
            // beginning of the other, as with "-i" and "-ivector".
            const char* argv[] = {"prog", c.first, c.second};
            ::testing::internal::CaptureStdout();
            EXPECT_EQ(flags_parse_table(table, 3, argv, nullptr), 0);
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
            EXPECT_TRUE(flag_given(flag_id::a));
            EXPECT_TRUE(flag_given(flag_id::base));
        }
    }
}

TEST_F(flags_test, an_id_beyond_the_slots_is_an_internal_error) {
    // The id 114 lies one past the end row's 113, the highest id the suite's table uses.
    const flag_def table[] = {
        {static_cast<flag_id>(114), "-far", flag_kind::switch_flag, nullptr},
        {flag_id::end, nullptr, flag_kind::end, nullptr},
    };
    // This message is looked for on standard error, unlike the numbered errors, which the other
    // tests read from standard output. The pattern leaves the source line open so that edits to
    // the parser do not break the test.
    EXPECT_EXIT(
        {
            const char* argv[] = {"prog"};
            (void)flags_parse_table(table, 1, argv, nullptr);
        },
        ::testing::ExitedWithCode(2), "Internal error: line [0-9]+ in file 'flags'");
}

// ---- Finding names ------------------------------------------------------------

TEST_F(flags_test, prefixes_of_at_least_three_letters_find_their_flag) {
    // A name typed in full matches at any length, so "-i", "-d" and "--s" work. A shortened one
    // needs three characters behind the first '-', and a second '-' counts as one of them: "--tr"
    // is long enough, "--t" is not. "-iv" is refused although just one name begins that way, and
    // "-silentx" fails because it runs past the name.
    const struct {
        args_t args;
        std::optional<flag_id> found;  // none: Command Line Error 166
    } cases[] = {
        {{"-sil"}, flag_id::silent},
        {{"-SILENT"}, flag_id::silent},
        {{"-silen"}, flag_id::silent},
        {{"-si"}, std::nullopt},
        {{"-silentx"}, std::nullopt},
        {{"-i", "a.mrv"}, flag_id::i},
        {{"-I", "a.mrv"}, flag_id::i},
        {{"-iv"}, std::nullopt},
        {{"-ive", "v.tmv"}, flag_id::ivector},
        {{"-oprt", "p.prt"}, flag_id::oprt},
        {{"-opt", "cont"}, flag_id::options},
        {{"-op"}, std::nullopt},
        {{"-x", "h"}, flag_id::X},
        {{"-xp"}, std::nullopt},
        {{"-xpg"}, flag_id::xpg},
        {{"--tr"}, flag_id::dash_trace},
        {{"--t"}, std::nullopt},
        {{"--s"}, flag_id::dash_s},
        {{"--scr", "s.scr"}, flag_id::dash_script},
        {{"-"}, std::nullopt},
        {{"-DEVI", "P22V10"}, flag_id::device},
        {{"-d", "1"}, flag_id::d},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        int error = -1;
        std::string out = parse(c.args, &error);
        if (c.found) {
            // -silent suppresses even the banner, so a successful parse of that flag leaves the
            // screen empty.
            EXPECT_EQ(out, *c.found == flag_id::silent ? "" : banner);
            EXPECT_EQ(error, 0);
            // The cases supply file names and arguments where the flag needs them, because "-i" or
            // "-device" alone would be found and still hold no setting.
            EXPECT_TRUE(flag_is_set(*c.found));
        } else {
            EXPECT_EQ(out, std::string(banner) + "Command Line Error 0166: " + c.args[0] +
                               ": unrecognized flag\n");
            EXPECT_EQ(error, 1);
        }
    }
}

// ---- Command lines ------------------------------------------------------------

TEST_F(flags_test, command_lines_and_their_results) {
    const struct {
        args_t args;
        std::string messages;  // behind the banner
        // Not simply "a message appeared": warnings 151, 153, 157, 158 and 160 leave this at 0,
        // while Warning 165 and the Command Line Errors make it 1.
        int error;
        // Cases with an unknown or odd token look at -i to show that nothing slipped through as
        // the input file. In "-foo a.mrv" the word belongs to the unknown flag and is dropped with
        // it. "+silent x" appears twice, once to show that x is dropped without a message and once
        // for the cleared switch.
        flag_id id;
        // Kinds differ when no argument follows: "-reduce" alone is a setting (given=1 set=1
        // bare=1), while "-device" alone holds none (given=0 set=0 bare=1) and even undoes an
        // earlier "-device a". A clear keeps given=1, and its bare mark depends on what came
        // before: 1 for "-nosilent" alone, 0 for "-blif -noblif".
        std::string state;
    } cases[] = {
        // bare words are the input file
        {{"design.mrv"}, "", 0, flag_id::i, "given=1 set=1 bare=0 value: 'design.mrv'"},
        {{"a.mrv", "b.mrv"},
         "Warning 0157: -i was redefined to b.mrv\n",
         0,
         flag_id::i,
         "given=1 set=1 bare=0 value: 'b.mrv'"},
        // file names
        {{"-i"},
         "Command Line Error 0159: must specify file name with -i\n",
         1,
         flag_id::i,
         "given=0 set=0 bare=0"},
        {{"-o", "a.dmc", "b.dmc"},
         "Warning 0160: only one file name may follow -o (others ignored)\n",
         0,
         flag_id::o,
         "given=1 set=1 bare=0 value: 'a.dmc'"},
        {{"-i", "counter_4bit.mrv"},
         "",
         0,
         flag_id::i,
         "given=1 set=1 bare=0 value: 'counter_4bit.mrv'"},
        {{"-i", "bad\x01.mrv"},
         "Command Line Error 0161: illegal file name, \"bad\x01.mrv\", following -i\n",
         1,
         flag_id::i,
         "given=0 set=0 bare=0"},
        {{"-i", "some/long_directory/x.mrv"},
         "",
         0,
         flag_id::i,
         "given=1 set=1 bare=0 value: 'some/long_directory/x.mrv'"},
        // switches
        {{"-batch"}, "", 0, flag_id::batch, "given=1 set=1 bare=1"},
        {{"-batch", "x"},
         "Warning 0165: arguments with -batch ignored\n",
         1,
         flag_id::batch,
         "given=1 set=1 bare=1"},
        {{"-batch", "-bat"},
         "Warning 0158: -batch was multiply defined - last definition used\n",
         0,
         flag_id::batch,
         "given=1 set=1 bare=1"},
        // free arguments
        {{"-device"}, "", 0, flag_id::device, "given=0 set=0 bare=1"},
        {{"-device", "P22V10", "x y"},
         "",
         0,
         flag_id::device,
         "given=1 set=1 bare=0 value: 'P22V10' 'x y'"},
        {{"-device", "a", "-device", "b"},
         "Warning 0157: -device was redefined to b\n",
         0,
         flag_id::device,
         "given=1 set=1 bare=0 value: 'b'"},
        {{"-device", "a", "-device"}, "", 0, flag_id::device, "given=0 set=0 bare=1"},
        // keywords, compared without regard to case, kept as typed
        {{"-reduce"}, "", 0, flag_id::reduce, "given=1 set=1 bare=1"},
        {{"-reduce", "BYPIN", "Fixed"},
         "",
         0,
         flag_id::reduce,
         "given=1 set=1 bare=0 value: 'BYPIN' 'Fixed'"},
        {{"-reduce", "bypin", "foo", "fixed"},
         "Command Line Error 0162: \"foo\" is not allowable argument for -reduce\n",
         1,
         flag_id::reduce,
         "given=1 set=1 bare=0 value: 'bypin' 'fixed'"},
        {{"-reduce", "foo", "bar", "bypin"},
         "Command Line Error 0162: \"foo\" is not allowable argument for -reduce\n"
         "Command Line Error 0162: \"bar\" is not allowable argument for -reduce\n",
         1,
         flag_id::reduce,
         "given=1 set=1 bare=0 value: 'bypin'"},
        {{"-reduce", "foo"},
         "Command Line Error 0162: \"foo\" is not allowable argument for -reduce\n",
         1,
         flag_id::reduce,
         "given=0 set=0 bare=0"},
        {{"-reduce", "-reduce", "dt"},
         "Warning 0157: -reduce was redefined to dt\n",
         0,
         flag_id::reduce,
         "given=1 set=1 bare=0 value: 'dt'"},
        // one keyword
        {{"-format"}, "", 0, flag_id::format, "given=1 set=1 bare=1"},
        {{"-format", "HEX"}, "", 0, flag_id::format, "given=1 set=1 bare=0 value: 'HEX'"},
        {{"-format", "hex", "full"},
         "Command Line Error 0163: only one argument may follow -format (others ignored)\n",
         1,
         flag_id::format,
         "given=1 set=1 bare=0 value: 'hex'"},
        {{"-format", "bad"},
         "Command Line Error 0164: bad is not allowable argument for -format\n",
         1,
         flag_id::format,
         "given=0 set=0 bare=0"},
        {{"-initial", "h"}, "", 0, flag_id::initial, "given=1 set=1 bare=0 value: 'h'"},
        {{"-initial", "H"}, "", 0, flag_id::initial, "given=1 set=1 bare=0 value: 'H'"},
        {{"-Z", "z"},
         "Command Line Error 0164: z is not allowable argument for -Z\n",
         1,
         flag_id::Z,
         "given=0 set=0 bare=0"},
        // clearing
        {{"-nosilent"}, "", 0, flag_id::silent, "given=1 set=0 bare=1"},
        {{"+silent", "x"}, "", 0, flag_id::i, "given=0 set=0 bare=0"},
        {{"+silent", "x"}, "", 0, flag_id::silent, "given=1 set=0 bare=1"},
        {{"-blif", "-noblif"}, "", 0, flag_id::blif, "given=1 set=0 bare=0"},
        {{"-reduce", "dt", "+red"}, "", 0, flag_id::reduce, "given=1 set=0 bare=0"},
        {{"+noblif"},
         "Warning 0151: Can't never figure out the flag +noblif\n",
         0,
         flag_id::blif,
         "given=1 set=1 bare=1"},
        {{"-NOBLIF"}, "", 0, flag_id::blif, "given=1 set=0 bare=1"},
        {{"-nofoo"},
         "Command Line Error 0166: +foo: unrecognized flag\n",
         1,
         flag_id::i,
         "given=0 set=0 bare=0"},
        // odd tokens
        {{"'quoted"},
         "Warning 0153: quotes ignored in response file\n",
         0,
         flag_id::i,
         "given=0 set=0 bare=0"},
        {{"-foo", "a.mrv"},
         "Command Line Error 0166: -foo: unrecognized flag\n",
         1,
         flag_id::i,
         "given=0 set=0 bare=0"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        int error = -1;
        // There is no reset between cases, so this also relies on each parse dropping the flags of
        // the one before and showing the banner again. "-nofoo" is reported as "+foo" because the
        // "-no" form is turned into '+' before the name is looked up.
        EXPECT_EQ(parse(c.args, &error), banner + c.messages);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(describe(c.id), c.state);
    }
    // Warning 165 counts as a command-line error even where nothing is shown.
    int error = -1;
    // The counterpart of "-batch x": an empty screen does not mean an error-free parse, so callers
    // must look at the result.
    EXPECT_EQ(parse({"-silent", "x"}, &error), "");
    EXPECT_EQ(error, 1);
    EXPECT_EQ(describe(flag_id::silent), "given=1 set=1 bare=1");
}

TEST_F(flags_test, flags_never_given_answer_nothing) {
    (void)parse({"-batch"});
    EXPECT_EQ(describe(flag_id::reduce), "given=0 set=0 bare=0");
    // 47 and 61 lie inside the id range but have no row in the table. The queries must answer for
    // them as for a flag that was not given.
    EXPECT_FALSE(flag_given(static_cast<flag_id>(47)));  // no row
    EXPECT_EQ(flag_values(static_cast<flag_id>(61)), nullptr);
    // TearDown releases again after this, so a second release must do no harm.
    flags_release();
    EXPECT_FALSE(flag_given(flag_id::batch));
}

// ---- Response files -------------------------------------------------------------

TEST_F(flags_test, response_file_tokens) {
    // Longer than the 4096 characters a token keeps. The surplus is dropped rather than made into
    // another token, and reading goes on at the next separator.
    const std::string long_word(5000, 'w');
    const struct {
        std::string text;
        // Separators in a row yield no empty tokens, but a quoted nothing yields one. A single
        // quote opens a new token even in the middle of a word, so x'y z' gives two, while a
        // double quote is an ordinary character and does not protect a blank.
        strlist tokens;
    } cases[] = {
        {"one,'two three' ,four", {"one", "two three", "four"}},
        {"-i a.mrv\r\n-device\tP22V10\f\v-silent\n",
         {"-i", "a.mrv", "-device", "P22V10", "-silent"}},
        {"", {}},
        {" ,, \n", {}},
        {"''", {""}},
        {"'a, b'", {"a, b"}},
        {"x'y z'", {"x", "y z"}},
        {"'unended text", {"unended text"}},
        {"'a'b c", {"a", "c"}},  // the character behind a closing quote is dropped
        {"'a''b'", {"a", "b"}},  // unless it opens the next quoted token
        {"\"double quoted\"", {"\"double", "quoted\""}},
        {long_word + " next", {std::string(4096, 'w'), "next"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(flags_response_tokens(c.text), c.tokens);
    }
}

TEST_F(flags_test, response_files_add_their_tokens_in_place) {
    // With both files expanded in place the order is -format hex, -device P22V10 'my part',
    // design.mrv, -reduce bypin, -batch, -blif. The comma between blanks adds no argument.
    // design.mrv becomes the input file and not a third argument of -device, because it opens a
    // new file.
    write_file("resp.rsp", "-device P22V10 , 'my part'\n@inner.rsp -batch\n");
    write_file("inner.rsp", "design.mrv -reduce bypin\n");
    int error = -1;
    EXPECT_EQ(parse({"-format", "hex", "@resp.rsp", "-blif"}, &error), banner);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(describe(flag_id::format), "given=1 set=1 bare=0 value: 'hex'");
    EXPECT_EQ(describe(flag_id::device), "given=1 set=1 bare=0 value: 'P22V10' 'my part'");
    EXPECT_EQ(describe(flag_id::i), "given=1 set=1 bare=0 value: 'design.mrv'");
    EXPECT_EQ(describe(flag_id::reduce), "given=1 set=1 bare=0 value: 'bypin'");
    EXPECT_EQ(describe(flag_id::batch), "given=1 set=1 bare=1");
    EXPECT_EQ(describe(flag_id::blif), "given=1 set=1 bare=1");
}

TEST_F(flags_test, arguments_never_cross_a_response_file_boundary) {
    write_file("resp.rsp", "x.mrv\n");
    int error = -1;
    // The '@' word ends the arguments of -i, which therefore fails with 159. Inside the file x.mrv
    // is then a bare word and becomes the input, so -i ends up set although the parse reports an
    // error.
    EXPECT_EQ(parse({"-i", "@resp.rsp", "-batch"}, &error),
              std::string(banner) + "Command Line Error 0159: must specify file name with -i\n");
    EXPECT_EQ(error, 1);
    EXPECT_EQ(describe(flag_id::i), "given=1 set=1 bare=0 value: 'x.mrv'");

    // The same with -silent: nothing is shown, the result is the same.
    flags_release();
    // Both modules are reset by hand, as SetUp does, because this test parses more than once.
    msg_reset_for_tests();
    EXPECT_EQ(parse({"-i", "@resp.rsp", "-silent"}, &error), "");
    EXPECT_EQ(error, 1);
    EXPECT_EQ(describe(flag_id::i), "given=1 set=1 bare=0 value: 'x.mrv'");

    // A flag at the end of a response file takes nothing from behind it.
    flags_release();
    msg_reset_for_tests();
    // If arguments crossed the boundary, y.mrv would be taken by -device. Instead -device stays
    // bare and y.mrv is the input file.
    write_file("tail.rsp", "-device\n");
    EXPECT_EQ(parse({"@tail.rsp", "y.mrv"}, &error), banner);
    EXPECT_EQ(describe(flag_id::device), "given=0 set=0 bare=1");
    EXPECT_EQ(describe(flag_id::i), "given=1 set=1 bare=0 value: 'y.mrv'");
}

TEST_F(flags_test, a_missing_response_file_ends_with_exit_1) {
    // The program ends before it reaches -silent, so the output mode is still undecided. The
    // banner and the held warning must nevertheless appear, in order, ahead of the error.
    EXPECT_EQ(parse_to_exit(1, {"-batch", "x", "@nothere.rsp", "-silent"}),
              std::string(banner) +
                  "Warning 0165: arguments with -batch ignored\n"
                  "Command Line Error 0152: Couldn't open response file \"nothere.rsp\"\n");
    EXPECT_EQ(parse_to_exit(1, {"@"}),
              std::string(banner) + "Command Line Error 0152: Couldn't open response file \"\"\n");
}

TEST_F(flags_test, response_files_that_name_themselves_stop_at_depth_16) {
    write_file("self.rsp", "-batch @self.rsp\n");
    std::string expected = banner;
    // The file is read at levels 1 to 16 and refused at level 17. The first -batch is silent and
    // the other fifteen each warn.
    for (int k = 2; k <= 16; ++k) {  // -batch again in files 2 to 16
        expected += "Warning 0158: -batch was multiply defined - last definition used\n";
    }
    expected +=
        "Command Line Error 0154: Response file \"self.rsp\" nested more than 16 levels deep\n";
    EXPECT_EQ(parse_to_exit(1, {"@self.rsp"}), expected);

    // With two files taking turns, a.rsp falls on the odd levels, so it is the one refused at
    // level 17 and named in the message.
    write_file("a.rsp", "@b.rsp\n");
    write_file("b.rsp", "@a.rsp\n");
    EXPECT_EQ(
        parse_to_exit(1, {"@a.rsp"}),
        std::string(banner) +
            "Command Line Error 0154: Response file \"a.rsp\" nested more than 16 levels deep\n");

    // Sixteen nested files are fine.
    for (int k = 1; k <= 16; ++k) {
        // Builds a chain in which r1 to r15 each name the next file and r16 holds the input name,
        // exactly the deepest nesting allowed.
        write_file("r" + std::to_string(k) + ".rsp",
                   k < 16 ? "@r" + std::to_string(k + 1) + ".rsp\n" : "deep.mrv\n");
    }
    int error = -1;
    EXPECT_EQ(parse({"@r1.rsp"}, &error), banner);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(flag_value(flag_id::i), "deep.mrv");
}

// ---- Output options ---------------------------------------------------------------

TEST_F(flags_test, output_modes_and_the_log) {
    const std::string warning = "Warning 0165: arguments with -batch ignored\n";
    // Holds a banner and a warning from the parse, then a message reported after it. Seeing all
    // three in one output shows that held and later messages take the same way.
    const std::string all = std::string(banner) + warning + "after\n";
    const struct {
        args_t args;
        // Without -menu the mode is 1 for -silent plus 2 for an error log, so both together give
        // 3. A -menu value gives 5 for "Common", 6 for "mswindows" in any case, and 4 for the
        // other word tried here. Cleared flags count as absent.
        int mode;
        std::string screen;
        // Modes 4 and 5 create the log but leave it empty, and mode 6 ends it with "\nEOF". After
        // "+errlog" no file exists at all, so the log is opened after the whole command line has
        // been read.
        std::string log;  // after msg_close
        bool log_exists;
    } cases[] = {
        {{}, 0, all, "", false},
        {{"-silent"}, 1, "", "", false},
        {{"-errlog", "err.err"}, 2, all, all, true},
        {{"-silent", "-errlog", "err.err"}, 3, "", all, true},
        {{"+silent", "-errlog", "err.err"}, 2, all, all, true},
        {{"-errlog", "err.err", "+errlog"}, 0, all, "", false},
        {{"-errlog", "err.err", "-menu", "Common"}, 5, all, "", true},
        {{"-errlog", "err.err", "-menu", "other"}, 4, all, "", true},
        {{"-errlog", "err.err", "-menu", "MSWindows"}, 6, "", all + "\nEOF", true},
        {{"-menu", "mswindows"}, 6, "", "", false},
        {{"-errlog", "err.err", "-menu", "mswindows", "+menu"}, 2, all, all, true},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        msg_reset_for_tests();
        // Removes the log of the case before, which would otherwise satisfy the existence check.
        // It is no error when there is none.
        fs::remove("err.err");
        args_t args = {"-batch", "x"};  // a warning raised before the log is known
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto argv = argv_of(args);
        ::testing::internal::CaptureStdout();
        (void)flags_parse(static_cast<int>(argv.size()), argv.data(), banner);
        msg_report(msg_text, 0, "after\n");
        std::string screen = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(msg_status().mode, c.mode);
        msg_close();
        // A stream still open after msg_close is closed here so that buffered text reaches the
        // file before it is read back. The pointer is then cleared so that nothing uses or closes
        // the stream again.
        if (msg_status().log != nullptr) std::fclose(msg_status().log);
        msg_status().log = nullptr;
        EXPECT_EQ(screen, c.screen);
        EXPECT_EQ(fs::exists("err.err"), c.log_exists);
        if (c.log_exists) {
            EXPECT_EQ(read_file("err.err"), c.log);
        }
        flags_release();
    }
}

TEST_F(flags_test, a_second_errlog_wins) {
    EXPECT_EQ(parse({"-errlog", "a.err", "-errlog", "b.err"}),
              std::string(banner) + "Warning 0157: -errlog was redefined to b.err\n");
    msg_close();
    // The first name is replaced before any log is opened, so its file must not appear. The
    // warning about it was held and so lands in the second log.
    EXPECT_FALSE(fs::exists("a.err"));
    EXPECT_EQ(read_file("b.err"),
              std::string(banner) + "Warning 0157: -errlog was redefined to b.err\n");
}

TEST_F(flags_test, an_error_log_that_cannot_be_created_is_fatal) {
    // The folder does not exist, so the file cannot be created. The error has to reach standard
    // output, since there is no log to take it.
    EXPECT_EQ(
        parse_to_exit(2, {"-errlog", "nodir/x.err"}),
        std::string(banner) + "Fatal Error 0168: Couldn't open Error Log file \"nodir/x.err\"\n");
}

TEST_F(flags_test, the_error_log_never_truncates_the_input_file) {
    const std::string design = "MODULE m;\nEND m;\n";
    write_file("design.mrv", design);
    // A second name for the same file. Comparing the two names as text would miss both this link
    // and "./design.mrv".
    fs::create_symlink("design.mrv", "link.mrv");
    // The two flags come in either order, so the check has to follow the whole parse. In the last
    // case the final -i fails and leaves the flag unset, yet the name given earlier must still be
    // protected.
    const struct {
        args_t args;
        std::string log;
    } cases[] = {
        {{"design.mrv", "-errlog", "design.mrv"}, "design.mrv"},
        {{"-errlog", "design.mrv", "-i", "design.mrv"}, "design.mrv"},
        {{"-i", "design.mrv", "-errlog", "./design.mrv"}, "./design.mrv"},
        {{"-i", "design.mrv", "-errlog", "link.mrv"}, "link.mrv"},
        {{"-i", "design.mrv", "-errlog", "design.mrv", "-i"},
         "design.mrv"},  // -i left unset by 159
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        std::string out = parse_to_exit(2, c.args);
        // Searches for the message instead of comparing the whole output, because the last case
        // also prints Command Line Error 159 in front of it.
        EXPECT_NE(out.find("Fatal Error 0168: Couldn't open Error Log file \"" + c.log +
                           "\": it is the input file\n"),
                  std::string::npos)
            << out;
        // The child works on the same files, so a log opened over the design would show here as
        // lost text.
        EXPECT_EQ(read_file("design.mrv"), design);
    }
    // Another file is fine.
    (void)parse({"design.mrv", "-errlog", "design.err"});
    msg_close();
    EXPECT_TRUE(fs::exists("design.err"));
    EXPECT_EQ(read_file("design.mrv"), design);
}

TEST_F(flags_test, the_error_log_never_replaces_a_response_file) {
    // The file names itself as the error log, so opening the log would destroy the arguments just
    // read.
    const std::string response = "design.mrv -errlog args.rsp\n";
    write_file("args.rsp", response);
    std::string out = parse_to_exit(2, {"@args.rsp"});
    EXPECT_NE(out.find("Fatal Error 0168: Couldn't open Error Log file \"args.rsp\": it is the "
                       "response file \"args.rsp\"\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(read_file("args.rsp"), response);
    // The response files read stay known to the program.
    write_file("other.rsp", "design.mrv\n");
    (void)parse({"@other.rsp"});
    // args.rsp was read in the child process alone, so the list here holds just the file of the
    // parse above.
    EXPECT_EQ(flags_response_files(), strlist{"other.rsp"});
}

// ---- Old-style flags ---------------------------------------------------------------

TEST_F(flags_test, old_style_flags_translate_and_apply_after_the_command_line) {
    const struct {
        args_t command_line;
        std::vector<std::string> texts;    // handed to flags_translate_old in turn
        // The new-style text is returned even when applying it fails: "-I" gives "-i" and then
        // error 159, "-KN" gives "-blow" and then error 166. It may use short names, such as
        // "-check" for -checksum, and commas in the old text become blanks: "-Wa,b,c" gives
        // "-signal a b c".
        std::vector<std::string> results;  // "-" for none
        // What the translations print. The banner and the messages of the parse before them are
        // captured separately and not compared here.
        std::string messages;
        flag_id id;
        // A clear made by a FLAG text leaves given=0, while "+reduce" on the command line leaves
        // given=1 and so blocks a later FLAG setting.
        std::string state;
    } cases[] = {
        {{},
         {"-r3"},
         {"-reduce bypin fixed"},
         "",
         flag_id::reduce,
         "given=1 set=1 bare=0 value: 'bypin' 'fixed'"},
        {{},
         {"-D0"},
         {"-"},
         "Warning 0169: Old style flag -D0 is the default\n",
         flag_id::format,
         "given=0 set=0 bare=0"},
        {{},
         {"-reduce"},
         {"-"},
         "Warning 0170: Old style flag -reduce is not supported\n",
         flag_id::reduce,
         "given=0 set=0 bare=0"},
        {{},
         {"-NP22V10"},
         {"-device P22V10"},
         "",
         flag_id::device,
         "given=1 set=1 bare=0 value: 'P22V10'"},
        {{},
         {"-I"},
         {"-i"},
         "Command Line Error 0159: must specify file name with -i\n",
         flag_id::i,
         "given=0 set=0 bare=0"},
        {{},
         {"-Ifile.mrv"},
         {"-i file.mrv"},
         "",
         flag_id::i,
         "given=1 set=1 bare=0 value: 'file.mrv'"},
        {{},
         {"-Wa,b,c"},
         {"-signal a b c"},
         "",
         flag_id::signal,
         "given=1 set=1 bare=0 value: 'a' 'b' 'c'"},
        {{}, {"-ZH"}, {"-Z H"}, "", flag_id::Z, "given=1 set=1 bare=0 value: 'H'"},
        {{}, {"-C2"}, {"-check full"}, "", flag_id::checksum, "given=1 set=1 bare=0 value: 'full'"},
        {{}, {"-uh"}, {"-init h"}, "", flag_id::initial, "given=1 set=1 bare=0 value: 'h'"},
        {{},
         {"-T2"},
         {"-trace pins detail"},
         "",
         flag_id::trace,
         "given=1 set=1 bare=0 value: 'pins' 'detail'"},
        {{},
         {"-KN"},
         {"-blow"},
         "Command Line Error 0166: -blow: unrecognized flag\n",
         flag_id::i,
         "given=0 set=0 bare=0"},
        // the command line wins; among FLAG settings the first one does
        {{"-reduce", "group"},
         {"-R3"},
         {"-reduce bypin fixed"},
         "Warning 0155: Command line value of -reduce, will be used\n",
         flag_id::reduce,
         "given=1 set=1 bare=0 value: 'group'"},
        {{"+reduce"},
         {"-R3"},
         {"-reduce bypin fixed"},
         "Warning 0155: Command line value of -reduce, will be used\n",
         flag_id::reduce,
         "given=1 set=0 bare=1"},
        {{},
         {"-R3", "-R2"},
         {"-reduce bypin fixed", "-reduce group fixed"},
         "Warning 0156: Can't over-ride previous value for -reduce:bypin fixed\n",
         flag_id::reduce,
         "given=1 set=1 bare=0 value: 'bypin' 'fixed'"},
        // a FLAG clear undoes a FLAG setting, never a command-line one
        {{},
         {"-M", "-Nx +silent"},
         {"-silent", "-device x +silent"},
         "",
         flag_id::silent,
         "given=0 set=0 bare=1"},
        {{"-silent"},
         {"-Nx +silent"},
         {"-device x +silent"},
         "",
         flag_id::silent,
         "given=1 set=1 bare=1"},
        // a design's text never opens a response file
        {{},
         {"-Ifile.mrv,@resp.rsp"},
         {"-i file.mrv @resp.rsp"},
         "Warning 0172: Response file \"resp.rsp\" named in a FLAG statement is not read\n",
         flag_id::device,
         "given=0 set=0 bare=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts[0]);
        // Each case starts from nothing, so that neither a flag nor an output mode, such as that
        // of the case with -silent, carries over into the next.
        flags_release();
        msg_reset_for_tests();
        (void)parse(c.command_line, nullptr, flags_old_style::translated);
        ::testing::internal::CaptureStdout();
        for (std::size_t k = 0; k < c.texts.size(); ++k) {
            auto result = flags_translate_old(c.texts[k]);
            EXPECT_EQ(result.value_or("-"), c.results[k]);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.messages);
        EXPECT_EQ(describe(c.id), c.state);
    }
}

// Any mix of tokens parses without a fault; the marks stay consistent.
TEST_F(flags_test, random_command_lines_parse_cleanly) {
    // Pieces are glued together into tokens, for example "-", "no" and "red" into "-nored". None
    // of them contains '@', so no run can name a response file, which would end the test program
    // when it cannot be read.
    const char* const pieces[] = {"-",     "+",   "no", "NO", "i",   "red", "reduce",
                                  "bypin", "x",   "'",  ",",  "sil", "dev", "a.mrv",
                                  "form",  "hex", "-",  "--", "tr",  "",    "q"};
    // A fixed seed gives the same command lines in each run, so a failure can be repeated. The
    // arithmetic is unsigned, where overflow wraps and is well defined.
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // Uses bits 16 to 30, a number from 0 to 32767, because the low bits of such a generator
        // repeat after short periods.
        return (seed >> 16) & 0x7fff;
    };
    for (int run = 0; run < 300; ++run) {
        args_t args;
        // Gives 0 to 7 tokens, each made of 1 to 4 pieces, so empty command lines and empty tokens
        // can occur too.
        int count = static_cast<int>(next() % 8);
        for (int k = 0; k < count; ++k) {
            std::string token;
            int parts = 1 + static_cast<int>(next() % 4);
            for (int p = 0; p < parts; ++p) token += pieces[next() % std::size(pieces)];
            args.push_back(token);
        }
        flags_release();
        msg_reset_for_tests();
        (void)parse(args);
        for (const auto& row : flag_table()) {
            if (row.kind == flag_kind::end) continue;
            const strlist* v = flag_values(row.id);
            // Holding a setting implies being given. The reverse does not hold, since a cleared
            // flag is given but not set.
            EXPECT_TRUE(!flag_is_set(row.id) || flag_given(row.id)) << row.name;
            EXPECT_TRUE(row.kind != flag_kind::switch_flag || v == nullptr) << row.name;
            bool single = row.kind == flag_kind::file_name || row.kind == flag_kind::one_keyword;
            EXPECT_TRUE(!single || v == nullptr || v->size() == 1) << row.name;
            // For a set flag, bare means exactly that it has no value. Flags that are not set are
            // left out because a clear can leave the mark either way.
            EXPECT_TRUE(!flag_is_set(row.id) || flag_bare(row.id) == (v == nullptr)) << row.name;
        }
        // The response-file reader takes the same text.
        std::string text;
        for (const auto& a : args) text += a + (next() % 2 ? " " : ",");
        // Quotes and separators are removed and nothing is added, so no token can be longer than
        // the text it came from.
        for (const auto& token : flags_response_tokens(text)) EXPECT_LE(token.size(), text.size());
    }
}

TEST_F(flags_test, other_tools_refuse_old_style_flags) {
    // Leaves out the old-style argument, so the default applies and the translation table is not
    // available.
    int error = -1;
    (void)parse({"-batch"}, &error);
    EXPECT_EQ(error, 0);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(flags_translate_old("-R3").has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning 0171: Can't understand -R3: old style flags not supported\n");
    // The parse itself returned 0, so it is the refused text that raises the mark. Nothing of it
    // is applied, which the check of -reduce confirms.
    EXPECT_EQ(flags_error(), 1);
    EXPECT_FALSE(flag_given(flag_id::reduce));
}

}  // namespace
