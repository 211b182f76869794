/*
 * Checks burnmap from the outside and from within. The fixture fills a temporary directory with
 * scrambled PLA files, devices built from text by mkdevlib, and a shell script that plays the
 * outside program. The command-line test forks the built burnmap there for one table row after
 * another and compares exit code, printed text and the files left behind. The option tests instead
 * call parse_options in the test process and inspect the filled run. Since a fatal error ends the
 * process, refused command lines are tried only through the fork, and the in-process tests use
 * lines that parse.
 */
#include "fusemap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypt.h"
#include "devfile.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as written. A file that cannot be opened yields an empty string, so
// a missing log shows up as a text that is not found.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The stream is closed on return, so a program started next sees
// the whole text.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A PLA file as the suite stores it: scrambled after a header.
void write_pla(const fs::path& path, const std::string& plain) {
    // The header has to go out before the first character, and the text goes through crypt_putc
    // one byte at a time. The cast to unsigned char keeps bytes above 127 from arriving as
    // negative numbers.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    crypt_write_header(f, 0);
    for (char c : plain) crypt_putc(static_cast<unsigned char>(c), f);
    std::fclose(f);
}

// The code stays -1 for a child that did not exit by itself, for instance one ended by a signal,
// so it cannot match an expected 0, 1 or 2.
struct program_result {
    int code = -1;
    std::string out;  ///< standard output and standard error
};

// Runs a program of the build in `dir` with an argument vector.
program_result run_in(const fs::path& dir, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // Parent and child both use this full path, so the child's change of directory does not matter
    // to it.
    const fs::path out_path = dir / ".out";
    const std::string exe = std::string(SUITE_BIN_DIR) + "/" + program;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 126 and 127 tell a failed chdir or execv apart from the codes 0, 1 and 2 that burnmap
        // itself returns. The child leaves with _exit, so the test process's exit handlers and
        // buffered output are not run twice.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        // Both streams are duplicates of one descriptor and share its file offset, so output and
        // error text follow each other instead of overwriting.
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);
        ::unsetenv("MORV4DEV");
        // The work directory goes in front of the search path so that burnmap, when it starts the
        // outside program by its plain name, finds the script placed there.
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (dir.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        // Set after the fixed variables, so a case can override them; FAKE_EXIT reaches the script
        // this way.
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        // The vector holds bare pointers into `exe` and `args`, which live until execv replaces
        // the process. The closing null pointer is how execv finds the end.
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    // Waiting first makes sure the output file is complete before it is read.
    int status = 0;
    ::waitpid(pid, &status, 0);
    program_result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out_path);
    fs::remove(out_path);
    return r;
}

// A small 16L8 PLA with the given records before the cover.
std::string pla_16l8(const std::string& records) {
    // Each record passed in must bring its own line end, because the PINS record follows directly.
    // The cover is a single term that drives the active-low pin 19 from pin 2.
    return records + "#$ PINS 2 a:2 o-:19\n.i 1\n.o 1\n.type f\n.ilb a\n.ob o-\n.p 1\n1 1\n.e\n";
}

// Two registers, q0 and q1, clocked by clk and enabled while oe is 0, beside o19, which has no
// register and is enabled by a. The PLA names its own device and load file, so it runs with no
// options at all.
const char* const counter_16r4 =
    "#$ MODULE cnt\n#$ DEVICE P16R4\n#$ JEDECFILE chip\n"
    "#$ PINS 7 clk+:1 a+:2 b+:3 oe+:11 q0-:14 q1-:15 o19:19\n"
    ".i 6\n.o 8\n.type f\n.ilb clk a b oe q0 q1\n"
    ".ob q0.REG- q1.REG- o19- o19.OE q0.C q1.C q0.OE q1.OE\n"
    ".p 9\n-0---- 10000000\n----1- 10000000\n----00 01000000\n----11 01000000\n"
    "--0--0 00100000\n-0---0 00100000\n-1---- 00010000\n1----- 00001100\n---0-- 00000011\n.e\n";

// A device handed to the outside program named by its string 1.
std::string handoff_device(const std::string& program) {
    // The title stays 'THAND' whatever program is named, so a device file built under another name
    // still carries it.
    return "\" $Header: thand.dev,v 1.0 $\"\n\"%%A2\"\n'THAND'\nPAL 64 1 0 63 8 8 P 513 2 0 0\n"
           "I 0 1 N O T 8 N N 2 N N\n'" +
           program + "'\n";
}

// The outside program of the tests: writes a line into the log it is
// given and ends with $FAKE_EXIT.
const char* const fake_program =
    "#!/bin/sh\n"
    "while [ $# -gt 0 ]; do\n"
    "  if [ \"$1\" = \"-errlog\" ]; then echo \"child wrote $2\" > \"$2\"; shift; fi\n"
    "  shift\n"
    "done\n"
    "exit ${FAKE_EXIT:-0}\n";

// Each test gets a directory of its own, built before it and deleted after it; the cases inside
// one test share it.
class burnmap_program : public ::testing::Test {
protected:
    fs::path work;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/burnmapXXXXXX";
        work = ::mkdtemp(tmpl);
        write_pla(work / "cnt.tt1", counter_16r4);
        // No DEVICE record: the run fails unless -device supplies the name.
        write_pla(work / "nodev.tt1", pla_16l8("#$ JEDECFILE x\n"));
        write_pla(work / "nojed.tt1", pla_16l8("#$ DEVICE P16L8\n"));
        // This name and the absolute one below try to lead the load file out of the output
        // directory, which must be refused because the name comes from the PLA and not from the
        // user.
        write_pla(work / "up.tt1", pla_16l8("#$ DEVICE P16L8\n#$ JEDECFILE ../up\n"));
        write_pla(work / "abs.tt1", pla_16l8("#$ DEVICE P16L8\n#$ JEDECFILE /tmp/abs\n"));
        write_pla(work / "nodevice.tt1", pla_16l8("#$ DEVICE NODEV\n#$ JEDECFILE x\n"));
        // The PAL16R8 has 20 pins, so output pin 25 here and input pin 40 in the next file do not
        // exist on their devices.
        write_pla(work / "badout.tt1",
                  "#$ DEVICE P16R8\n#$ JEDECFILE x\n#$ PINS 2 a:2 q-:25\n"
                  ".i 1\n.o 1\n.type f\n.ilb a\n.ob q.REG-\n.p 1\n1 1\n.e\n");
        write_pla(work / "badin.tt1",
                  "#$ DEVICE P16L8\n#$ JEDECFILE x\n#$ PINS 2 x:40 o-:19\n"
                  ".i 1\n.o 1\n.type f\n.ilb x\n.ob o-\n.p 1\n1 1\n.e\n");
        // There is no JEDECFILE record here either, yet the run must succeed: the missing load
        // file name that stops nojed.tt1 does not matter for a device that is handed off.
        write_pla(work / "hand.tt1", pla_16l8("#$ DEVICE THAND\n"));
        write_pla(work / "badhand.tt1", pla_16l8("#$ DEVICE TBADHAND\n"));
        // An input without a complement column: !a is refused when the
        // arrays are programmed.
        write_pla(work / "nocomp.tt1",
                  "#$ DEVICE TNOCOMP\n#$ JEDECFILE nc\n#$ PINS 2 a:1 o:3\n"
                  ".i 1\n.o 1\n.type f\n.ilb a\n.ob o\n.p 1\n0 1\n.e\n");
        write_text(
            work / "tnocomp.txt",
            "\" $Header: tnocomp.dev,v 1.0 $\"\n\"%%A2\"\n'TNOCOMP'\nPAL 8 1 0 7 4 2 P 0 3 0 0\n"
            "I 0 -1 N\nG\nO T 0 N N 4 N N\n");
        // mkdevlib turns the text into the .dev file that burnmap opens from the same directory. A
        // failed assertion in SetUp keeps the test body from running on an incomplete directory.
        ASSERT_EQ(run_in(work, "mkdevlib", {"-s", "tnocomp.txt", "tnocomp.dev"}).code, 0);
        // The mixed case is deliberate input: the expected command line says fakeprog, so the name
        // must be lower-cased before the start, and the script below carries the lower-case name.
        write_text(work / "thand.txt", handoff_device("FakeProg"));
        write_text(work / "tbadhand.txt", handoff_device("sub/fakeprog"));
        ASSERT_EQ(run_in(work, "mkdevlib", {"-s", "thand.txt", "thand.dev"}).code, 0);
        ASSERT_EQ(run_in(work, "mkdevlib", {"-s", "tbadhand.txt", "tbadhand.dev"}).code, 0);
        write_text(work / "fakeprog", fake_program);
        // The script needs execute permission, or the hand-off would fail to start it.
        fs::permissions(work / "fakeprog", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(work); }
};

// Runs the table in one shared directory. A row describes one command line and its visible result;
// the rows cover usage errors, fatal errors, counted errors, good runs and hand-offs.
TEST_F(burnmap_program, command_lines) {
    const struct {
        std::vector<std::string> args;
        // 0 for a good run, 1 when errors were counted, 2 after usage text or a fatal error. For a
        // hand-off, the script's 1 is passed on as 1, while its 3 becomes a fatal error and so 2.
        int code;
        std::vector<std::string> shown;  ///< texts the output holds
        // Texts whose absence shows how far the run got: without "Device:" it stopped before
        // announcing the device, without "Choosing" before the polarity step.
        std::vector<std::string> not_shown;
        std::vector<std::pair<std::string, std::string>> env = {};
        std::string log = {};  ///< a file the run leaves, and a text it holds
        std::string log_text = {};
        // Names listed here must exist after the run, and the other names of the check below must
        // not. With -device P16R8, cnt.tt1 leaves cnt.doc but no chip.jed, because errors were
        // counted.
        std::vector<std::string> leaves = {};  ///< the load file and report of a run that ends well
    } cases[] = {
        {{},
         2,
         {"BURNMAP  Fuse-Map Assembler", "  Usage: BURNMAP [-i] in_file[.tt3] {options}",
          "  -x         0 | 1 \n"},
         {"Input file"}},
        {{"-help"}, 2, {"  Usage: BURNMAP"}, {}},
        {{"cnt.tt1", "-format", "xyz"},
         2,
         {"Command Line Error 5115: Illegal use of flag(s)", "  Usage:"},
         {}},
        {{"missing"}, 2, {"Fatal Error 5047: Can't open file missing.tt3"}, {}},
        {{"nodev.tt1"}, 2, {"Fatal Error 5045: Device file not specified"}, {}},
        {{"nodev.tt1", "-device", "P16L8"},
         0,
         {"Device: 'P16L8'",
          "2 of 64 terms used; 0 vectors loaded\nProgrammer load file: 'x.jed'\n"},
         {},
         {},
         {},
         {},
         {"x.jed", "nodev.doc"}},
        {{"cnt.tt1", "-device", "p16r4"},
         0,
         {"Input file: 'cnt.tt1'\nDevice: 'P16R4'\n"},
         {"Overwriting"},
         {},
         {},
         {},
         {"chip.jed", "cnt.doc"}},
        // Errors counted by the mapping: the report stays, the load file not.
        {{"cnt.tt1", "-device", "P16R8"},
         1,
         {"Overwriting P16R4 with P16R8\n", "Device: 'P16R8'", "Report file: 'cnt.doc'"},
         {"Programmer load file:"},
         {},
         {},
         {},
         {"cnt.doc"}},
        {{"nodevice.tt1"}, 2, {"Fatal Error 0034: Can't open .dev file 'nodev.dev'"}, {"Device:"}},
        {{"nojed.tt1"},
         2,
         {"Command Line Error 5088: Programmer load file not specified", "  Usage:"},
         {"Device:"}},
        {{"up.tt1"},
         2,
         {"Fatal Error 5072: Load file name '../up' of the PLA's JEDECFILE record points outside"},
         {}},
        {{"abs.tt1", "-o", "out/"}, 2, {"Fatal Error 5072: Load file name '/tmp/abs'"}, {}},
        // Errors counted while the arrays are programmed: the load file was
        // written but is not kept.
        {{"nocomp.tt1"},
         1,
         {"Logical Error 5064: Input a has no 'complement' array connection\n"},
         {},
         {},
         {},
         {},
         {"nocomp.doc"}},
        {{"cnt.tt1", "-report", "cnt.tt1"},
         2,
         {"Fatal Error 5075: Output file 'cnt.tt1' is the input file 'cnt.tt1'"},
         {}},
        {{"badout.tt1"}, 2, {"Fatal Error 5097: Pin 25 is an illegal pin assignment for 'q'"}, {}},
        {{"badin.tt1"},
         2,
         {"Fatal Error 5046: Invalid pin number assigned to signal x"},
         {"Choosing"}},
        {{"cnt.tt1", "-errlog", "run.err"},
         0,
         {"Choosing best polarities...\nMapping equations...\n",
          "Programmer load file: 'chip.jed'\n"},
         {"Error"},
         {},
         "run.err",
         "",
         {"chip.jed", "cnt.doc"}},
        // The hand-off: the child's log name, its exit code, its name.
        {{"hand.tt1", "-errlog", "run.err"},
         0,
         {"Device: 'THAND'", "fakeprog hand.tt1 -errlog adhoc.err \n", "BURNMAP complete."},
         {},
         {},
         "run.err",
         "child wrote adhoc.err"},
        {{"hand.tt1", "-errlog", "adhoc.err"},
         0,
         {"fakeprog hand.tt1 -errlog temp.err \n"},
         {},
         {},
         "adhoc.err",
         "child wrote temp.err"},
        {{"hand.tt1", "-errlog", "./adhoc.err"},
         0,
         {"fakeprog hand.tt1 -errlog temp.err \n"},
         {},
         {},
         "adhoc.err",
         "child wrote temp.err"},
        {{"hand.tt1"}, 1, {"fakeprog hand.tt1 \n", "BURNMAP complete."}, {}, {{"FAKE_EXIT", "1"}}},
        {{"hand.tt1"},
         2,
         {"Fatal Error 0205: Program 'fakeprog' returned error code 3."},
         {"complete"},
         {{"FAKE_EXIT", "3"}}},
        {{"badhand.tt1"},
         2,
         {"Fatal Error 5050: Outside program name 'sub/fakeprog' of device 'TBADHAND' is not a "
          "plain program name"},
         {}},
    };
    for (const auto& c : cases) {
        // The command line labels each failure, since the checks are shared by the whole table.
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const program_result r = run_in(work, "burnmap", c.args, c.env);
        EXPECT_EQ(r.code, c.code) << r.out;
        for (const std::string& text : c.shown)
            EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
        for (const std::string& text : c.not_shown)
            EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n" << r.out;
        // In the hand-off rows the text comes from the script and must have been carried into
        // burnmap's own log. For "-errlog ./adhoc.err" the script is given temp.err, so the
        // spelling with "./" must be recognised as the same file, and adhoc.err ends up holding
        // "child wrote temp.err".
        if (!c.log.empty()) {
            EXPECT_NE(read_file(work / c.log).find(c.log_text), std::string::npos)
                << read_file(work / c.log);
            // Several rows use the same log name, so it is removed to keep one row's text from
            // satisfying the next.
            fs::remove(work / c.log);
        }
        // Only a run that gets to its end leaves a load file or a report.
        for (const char* name :
             {"chip.jed", "cnt.doc", "x.jed", "nodev.doc", "hand.doc", "nc.jed", "nocomp.doc"}) {
            // Checked in both directions, so an unexpected leftover fails as well. No row lists
            // hand.doc: a hand-off must not leave a report of burnmap's own.
            const bool left = std::find(c.leaves.begin(), c.leaves.end(), name) != c.leaves.end();
            EXPECT_EQ(fs::exists(work / name), left) << name;
            fs::remove(work / name);
        }
        // Names given to the script as its log; a leftover could otherwise be taken for the log of
        // a later row. Removing a file that does not exist is no error.
        fs::remove(work / "adhoc.err");
        fs::remove(work / "temp.err");
    }
}

// ---- Options and file names, in the program's own process ----------------------------

class burnmap_options_test : public burnmap_program {
protected:
    // The working directory belongs to the whole process, so it has to be put back for the tests
    // that follow.
    fs::path old_cwd;
    void SetUp() override {
        // The base goes first because it creates the directory entered below; TearDown reverses
        // the order and leaves the directory before deleting it.
        burnmap_program::SetUp();
        old_cwd = fs::current_path();
        fs::current_path(work);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        burnmap_program::TearDown();
    }
    // Parses a command line (the program name first) into `run`.
    void parse(burnmap_run& run, std::vector<std::string> args) {
        // The name is inserted before any pointer is taken, because inserting moves the strings
        // and would leave earlier pointers dangling.
        args.insert(args.begin(), "burnmap");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        parse_options(run, static_cast<int>(argv.size()), argv.data(), nullptr);
        // parse_options leaves the device open; releasing it lets the next parse in this process
        // start afresh. The checks afterwards read only values kept in the run.
        device_release();
    }
};

// The load name comes from the PLA's JEDECFILE record unless -o gives one, and a missing extension
// follows the format: "-o name -format 88" makes name.p88, while name.bin stays. With "-o out/"
// only the directory changes. The report follows the input file, so sub/cnt gives sub/cnt.doc but
// chip.jed.
TEST_F(burnmap_options_test, load_and_report_names) {
    fs::create_directory(work / "out");
    fs::create_directory(work / "sub");
    write_pla(work / "sub" / "cnt.tt3", counter_16r4);
    const struct {
        std::vector<std::string> args;
        std::string load, report;
    } cases[] = {
        {{"cnt.tt1"}, "chip.jed", "cnt.doc"},
        {{"cnt.tt1", "-o", "out/"}, "out/chip.jed", "cnt.doc"},
        {{"cnt.tt1", "-o", "name", "-format", "88"}, "name.p88", "cnt.doc"},
        {{"cnt.tt1", "-o", "name.bin", "-report", "rep"}, "name.bin", "rep.doc"},
        {{"sub/cnt"}, "chip.jed", "sub/cnt.doc"},
        {{"cnt.tt1", "-format", "POF"}, "chip.pof", "cnt.doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.load);
        // A new run for each row keeps options from carrying over, and its destruction drops the
        // outputs that were opened but not committed.
        burnmap_run run;
        parse(run, c.args);
        EXPECT_EQ(run.files.load_name, c.load);
        EXPECT_EQ(run.files.report_name, c.report);
        EXPECT_TRUE(run.files.load.is_open());
    }
    // out/chip.jed was opened by the second row but never committed, so neither it nor a partial
    // file may remain.
    EXPECT_TRUE(fs::is_empty(work / "out"));
}

TEST_F(burnmap_options_test, option_values) {
    {
        burnmap_run run;
        parse(run, {"cnt.tt1"});
        const burnmap_options& o = run.options;
        EXPECT_EQ(o.format_code, 92);
        EXPECT_EQ(o.checksum_mode, 2);
        // With flags of 0 or 1, a sum of 3 means that the three are on by default; the sum of 0
        // below means that the others are off.
        EXPECT_EQ(o.powerup_blown + o.turbo + o.miser, 3);
        EXPECT_EQ(o.lock + o.dont_care_fuses + o.long_document + o.plcc_document + o.model_dump, 0);
        // The PAL16R4 has eight outputs of eight terms each: 8 * 8 = 64.
        EXPECT_EQ(run.total_terms, 64);
    }
    {
        burnmap_run run;
        // One flag may take several values in a row: -config takes four here and -document two.
        // The values turn the defaults around, so powerup_blown, turbo and miser go from 1 to 0
        // and lock from 0 to 1, while crlf moves the checksum mode from 2 to 3.
        parse(run, {"cnt.tt1", "-X",        "h",    "-config", "ptintact",  "noturbo", "nomiser",
                    "lock",    "-document", "long", "plcc",    "-checksum", "crlf",    "-ues",
                    "SIGN",    "--a",       "-lib", "libdir",  "-fmp",      "fit.fmp"});
        const burnmap_options& o = run.options;
        EXPECT_EQ(o.dont_care_fuses, 1);
        EXPECT_EQ(o.powerup_blown + o.turbo + o.miser, 0);
        EXPECT_EQ(o.lock, 1);
        EXPECT_EQ(o.long_document + o.plcc_document, 2);
        EXPECT_EQ(o.checksum_mode, 3);
        EXPECT_EQ(o.signature, "SIGN");
        EXPECT_EQ(o.model_dump, 1);
        EXPECT_EQ(o.lib_path, "libdir");
        EXPECT_EQ(o.fitter_map, "fit.fmp");
    }
    // The values that mean 0, with the letter accepted in either case.
    for (const char* value : {"0", "l", "L"}) {
        burnmap_run run;
        parse(run, {"cnt.tt1", "-X", value});
        EXPECT_EQ(run.options.dont_care_fuses, 0) << value;
    }
    // A PROM of 8-bit words defaults to format 83.
    write_pla(work / "prom.tt1", pla_16l8("#$ DEVICE TPROM\n#$ JEDECFILE rom\n"));
    burnmap_run run;
    parse(run, {"prom.tt1"});
    EXPECT_EQ(run.options.format_code, 83);
    EXPECT_EQ(run.files.load_name, "rom.p83");
    EXPECT_EQ(run.total_terms, 32);
    // The cover has a single term, yet the 32 words of the PROM count as used.
    EXPECT_EQ(run.terms_used, 32);
}

TEST(burnmap_names, plain_program_names) {
    // '-', '.' and '+' are allowed inside a name or at its end; only a leading '-' or '.' is
    // refused.
    for (const char* name : {"fakeprog", "fit-2", "a.b", "x_y+"})
        EXPECT_TRUE(is_plain_program_name(name)) << name;
    // A leading '-' could be read as an option and a slash would choose a directory; the remaining
    // names hold a blank, a backslash or characters with a meaning to a shell.
    for (const char* name :
         {"", "-x", ".hidden", "dir/prog", "a\\b", "a b", "a;b", "$(x)", "a|b"}) {
        EXPECT_FALSE(is_plain_program_name(name)) << name;
    }
    // Only the last component counts: the dot in "dir.d" is not an extension of "name", so .jed is
    // added.
    EXPECT_EQ(with_default_extension("dir.d/name", ".jed"), "dir.d/name.jed");
    EXPECT_EQ(with_default_extension("name.x", ".jed"), "name.x");
}

}  // namespace
