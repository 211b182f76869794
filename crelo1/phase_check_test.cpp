// Outputs asked for in negative phase keep their function (issue 40): random
// PLAs whose ".phase" holds 0s, with and without names, through every
// crelo1 subcommand that writes a PLA and every tabtrim strategy, each
// result checked against the input by truth table, and by ABC's cec where
// it is installed. A result stands for its output's complement where its
// "#.phase" holds a 0 (crelo1) or where its polarity mark turned
// (tabtrim); the nodes of a split are inputs that take their own outputs'
// values. -Dverify finds each result equal to its input.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "abc_test.h"

namespace {

using abc_test::program;
using abc_test::run;

// A plain PLA text, as far as a truth table needs it.
struct pla_text {
    int inputs = 0;
    int outputs = 0;
    std::string type = "f";
    std::vector<std::string> in_names;
    std::vector<std::string> out_names;  // with their polarity marks
    // One character per output in the order of out_names; empty when the text has no such line,
    // which difference() takes as positive phase throughout.
    std::string hash_phase;
    std::vector<std::pair<std::string, std::string>> cubes;

    // Reads up to ".e" or the end of the text and passes over lines it has no use for, a ".phase"
    // request among them: that asks for a form of the result and leaves the function of the cubes
    // as it is. A ".type" line replaces default_type.
    explicit pla_text(const std::string& text, const char* default_type = "f") {
        type = default_type;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string key;
            if (!(words >> key)) continue;
            if (key == "#.phase") {
                words >> hash_phase;
            } else if (key == ".i") {
                words >> inputs;
            } else if (key == ".o") {
                words >> outputs;
            } else if (key == ".type") {
                words >> type;
            } else if (key == ".ilb" || key == ".ob") {
                auto& names = key == ".ilb" ? in_names : out_names;
                for (std::string w; words >> w;) names.push_back(w);
            } else if (key == ".e" || key == ".end") {
                break;
            } else if (key[0] != '.' && key[0] != '#') {
                std::string rest;
                words >> rest;
                cubes.emplace_back(key, rest);
            }
        }
        // Missing names are filled in last, when the counts are known. Two PLAs without names get
        // the same ones (".i 3" gives in0, in1, in2), so matching by name works for them too.
        for (int k = static_cast<int>(in_names.size()); k < inputs; ++k)
            in_names.push_back("in" + std::to_string(k));
        for (int k = static_cast<int>(out_names.size()); k < outputs; ++k)
            out_names.push_back("out" + std::to_string(k));
    }
    // The name without polarity mark, and whether it is marked '-'.
    static std::pair<std::string, bool> signal(const std::string& name) {
        const std::size_t end = name.find_first_of("-+:");
        const std::string base = name.substr(0, end);
        // A '-' counts only ahead of a colon; without a colon the second find gives npos, which is
        // larger than any position. "y0-" gives y0 and true, "y0:-" gives y0 and false.
        const bool minus = end != std::string::npos && name.find('-', end) != std::string::npos &&
                           name.find('-', end) < name.find(':', end);
        return {base, minus};
    }
    // Output k at the assignment (0 off, 1 on, 2 unspecified or don't care).
    [[nodiscard]] int value(int k, std::map<std::string, int> x) const {
        // An output that is also named as an input is a node of a split. Its value is put into x,
        // this call's own copy, so that raw() finds it. Nodes are filled in output order, so a
        // node that reads another one relies on that one being listed first.
        for (int j = 0; j < outputs; ++j) {
            const std::string node = signal(out_names[static_cast<std::size_t>(j)]).first;
            if (j != k && x.find(node) == x.end() &&
                std::find(in_names.begin(), in_names.end(), node) != in_names.end())
                x[node] = raw(j, x) == 1 ? 1 : 0;
        }
        return raw(k, x);
    }
    // Collects what the cubes holding at x say about output k, counting a character only if its
    // letter is in the type. Don't care wins over on, and on over off. Where no cube speaks, a
    // type with 'r' gives 2 and any other type gives 0.
    [[nodiscard]] int raw(int k, const std::map<std::string, int>& x) const {
        bool on = false, off = false, dc = false;
        for (const auto& [ins, outs] : cubes) {
            bool holds = true;
            for (int v = 0; v < inputs && holds; ++v) {
                const auto at = x.find(in_names[static_cast<std::size_t>(v)]);
                const int value = at == x.end() ? 0 : at->second;
                const char c = ins[static_cast<std::size_t>(v)];
                // Only '0' and '1' set a condition, so "1-" holds at 1,0 and at 1,1 but not at
                // 0,1.
                holds = !(c == '0' && value != 0) && !(c == '1' && value != 1);
            }
            if (!holds) continue;
            const char c = outs[static_cast<std::size_t>(k)];
            if ((c == '1' || c == '4') && type.find('f') != std::string::npos) on = true;
            if ((c == '0' || c == '3') && type.find('r') != std::string::npos) off = true;
            if ((c == '-' || c == '2') && type.find('d') != std::string::npos) dc = true;
        }
        if (dc) return 2;
        if (on) return 1;
        if (type.find('r') != std::string::npos) return off ? 0 : 2;
        return 0;
    }
};

// Where `got` differs from `want` (want's don't cares free), or "".
std::string difference(const pla_text& want, const pla_text& got, bool marks) {
    for (int k = 0; k < want.outputs; ++k) {
        const auto [name, want_minus] =
            pla_text::signal(want.out_names[static_cast<std::size_t>(k)]);
        // Outputs are paired by base name, since a result may hold further outputs such as split
        // nodes; from here on j indexes `got` and k indexes `want`.
        int j = 0;
        while (j < got.outputs &&
               pla_text::signal(got.out_names[static_cast<std::size_t>(j)]).first != name)
            ++j;
        if (j == got.outputs) return "output " + name + " missing";
        bool inverted =
            !got.hash_phase.empty() && got.hash_phase[static_cast<std::size_t>(j)] == '0';
        // A turned mark is one more complement, so it is combined by exclusive or: a 0 in
        // "#.phase" together with a turned mark cancels out.
        if (marks)
            inverted =
                inverted !=
                (want_minus != pla_text::signal(got.out_names[static_cast<std::size_t>(j)]).second);
        // Bit v of the point is the value of input v, so point 5 sets inputs 0 and 2. The values
        // are stored under want's names, and `got` may list its inputs in another order.
        for (unsigned point = 0; point < (1u << want.inputs); ++point) {
            std::map<std::string, int> x;
            for (int v = 0; v < want.inputs; ++v)
                x[want.in_names[static_cast<std::size_t>(v)]] = static_cast<int>((point >> v) & 1u);
            const int w = want.value(k, x);
            if (w == 2) continue;
            int g = got.value(j, x);
            // A 2 is left alone: w is 0 or 1 here, so a result that leaves a specified point open
            // counts as a difference.
            if (g != 2 && inverted) g = 1 - g;
            if (g != w) return name + " at point " + std::to_string(point);
        }
    }
    return "";
}

// A random PLA of 2 to 5 inputs and 1 to 4 outputs, at least one of them
// asked for in negative phase; without names every other time.
std::string random_pla(std::mt19937& rng, bool named) {
    // At most 5 inputs keep the truth tables to 32 points, few enough to try each one for every
    // output.
    const int n = 2 + static_cast<int>(rng() % 4);
    const int m = 1 + static_cast<int>(rng() % 4);
    std::ostringstream t;
    t << ".i " << n << "\n.o " << m << "\n";
    if (named) {
        t << ".ilb";
        for (int v = 0; v < n; ++v) t << " a" << v;
        t << "\n.ob";
        for (int k = 0; k < m; ++k) t << " y" << k << (rng() % 4 == 0 ? "-" : "");
        t << "\n";
    }
    std::string phase;
    for (int k = 0; k < m; ++k) phase += rng() % 2 != 0 ? '1' : '0';
    // Overwrites the first drawn digit, so that no PLA comes out with positive phases alone.
    phase[0] = '0';
    t << ".phase " << phase << "\n";
    const int cubes = 2 + static_cast<int>(rng() % 8);
    // The count has to match the cube lines written below, because crelo1's reader ends the run
    // when the two differ.
    t << ".p " << cubes << "\n";
    for (int c = 0; c < cubes; ++c) {
        // '-' stands twice in the string, so about half of the input positions are free and cubes
        // often overlap.
        for (int v = 0; v < n; ++v) t << "01--"[rng() % 4];
        t << ' ';
        for (int k = 0; k < m; ++k) t << (rng() % 2 != 0 ? '1' : '0');
        t << "\n";
    }
    t << ".e\n";
    return t.str();
}

// The truth table of `pla` with output k complemented where `inverted`,
// as a type-f PLA ABC can read (with the signal names when `named`).
std::string table_of(const pla_text& pla, const std::vector<bool>& inverted, bool named = false) {
    std::ostringstream t;
    t << ".i " << pla.inputs << "\n.o " << pla.outputs << "\n";
    if (named) {
        t << ".ilb";
        for (const std::string& n : pla.in_names) t << ' ' << n;
        t << "\n.ob";
        for (const std::string& n : pla.out_names) t << ' ' << pla_text::signal(n).first;
        t << "\n";
    }
    for (unsigned point = 0; point < (1u << pla.inputs); ++point) {
        std::map<std::string, int> x;
        std::string ins;
        for (int v = 0; v < pla.inputs; ++v) {
            ins += static_cast<char>('0' + ((point >> v) & 1u));
            x[pla.in_names[static_cast<std::size_t>(v)]] = static_cast<int>((point >> v) & 1u);
        }
        std::string outs;
        // A value of 2 counts as off before the complement is taken. `inverted` needs an entry for
        // each output of the PLA.
        for (int k = 0; k < pla.outputs; ++k)
            outs += (pla.value(k, x) == 1) != inverted[static_cast<std::size_t>(k)] ? '1' : '0';
        t << ins << ' ' << outs << "\n";
    }
    return t.str() + ".e\n";
}

// Gives the plain text of a result file, or "" when scramtool fails; an empty text parses to no
// outputs, so difference() then reports the first output as missing.
std::string descrambled(const abc_test::temp_dir& dir, const std::string& name) {
    if (run({program("scramtool"), "-d", name, "out.txt"}, dir.path()).code != 0) return "";
    return dir.read("out.txt");
}

TEST(negative_phase_outputs, keep_their_function_through_every_crelo1_subcommand) {
    const std::vector<std::vector<std::string>> subcommands = {
        {"-DPLA"},
        {"-DPLA", "-S1"},
        {"-Dopo"},
        {"-Dopo", "-S1"},
        {"-Dsof"},
        {"-Dsof", "-S1"},
        {"-Dsof", "-S2"},
        {"-Dsofr", "-ofr"},
        {"-Dsofr", "-S1", "-ofr"},
        {"-Decho", "-ofr"},
        {"-Dsplit", "3", "2"},
        {"-Dstats"},
    };
    abc_test::temp_dir dir;
    ASSERT_FALSE(dir.path().empty());
    const bool abc = abc_test::have_abc();
    // A fixed seed gives the same PLAs in each run, so a failure can be repeated; the trace
    // message below shows the PLA text.
    std::mt19937 rng(40);
    for (int round = 0; round < 3; ++round) {
        const std::string text = random_pla(rng, round % 2 == 0);
        const pla_text input(text, "fd");
        dir.write("a.pla", text);
        ASSERT_EQ(run({program("scramtool"), "-s", "a.pla", "a.tt1"}, dir.path()).code, 0);
        for (const auto& args : subcommands) {
            std::vector<std::string> argv{program("crelo1"), "-silent"};
            argv.insert(argv.end(), args.begin(), args.end());
            argv.emplace_back("a.tt1");
            SCOPED_TRACE(::testing::Message() << args[0] << " " << args.size() << "\n" << text);
            ASSERT_EQ(run(argv, dir.path()).code, 0);
            const std::string result = descrambled(dir, "a.tt2");
            const pla_text got(result);
            // Polarity marks are left out of this comparison: for crelo1 the "#.phase" line alone
            // tells which outputs stand complemented.
            EXPECT_EQ(difference(input, got, false), "") << result;
            // The comparisons compare functions, whatever phases the two
            // PLAs stand in.
            if (args[0] != "-Dsplit" && round == 0) {
                EXPECT_EQ(
                    run({program("crelo1"), "-silent", "-Dverify", "a.tt1", "a.tt2"}, dir.path())
                        .code,
                    0);
            }
            // ABC compares the cover as written with the function in the
            // phase the result stands in (not for splits: their nodes).
            if (!abc || round > 1 || args[0] == "-Dsplit" || got.cubes.empty()) continue;
            // Built from the result's phase but applied to the input's outputs by position, so
            // both PLAs must list them in the same order.
            std::vector<bool> inverted;
            for (int k = 0; k < got.outputs; ++k)
                inverted.push_back(!got.hash_phase.empty() &&
                                   got.hash_phase[static_cast<std::size_t>(k)] == '0');
            dir.write("t.pla", table_of(input, inverted));
            std::ostringstream on;
            on << ".i " << got.inputs << "\n.o " << got.outputs << "\n";
            for (const auto& [ins, outs] : got.cubes) {
                std::string o = outs;
                // Only the ON-set characters become 1. The 0, '-' and '~' entries of an fr or fd
                // result would otherwise reach ABC, which is to see the ON-set cover alone.
                for (char& c : o) c = c == '1' || c == '4' ? '1' : '0';
                on << ins << ' ' << o << "\n";
            }
            dir.write("b.pla", on.str() + ".e\n");
            std::string log;
            EXPECT_TRUE(abc_test::abc_equivalent(dir.path(), "t.pla", "b.pla", log)) << log;
        }
    }
}

// BLIF has no phase: an output in negative phase is written by its OFF-set
// rows (" 0").
TEST(negative_phase_outputs, keep_their_function_in_blif) {
    if (!abc_test::have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    abc_test::temp_dir dir;
    ASSERT_FALSE(dir.path().empty());
    std::mt19937 rng(42);
    for (int round = 0; round < 3; ++round) {
        // The record's count must equal the names that follow it. a0 is always an input of a named
        // PLA, and pla_text passes over the line because it starts with '#'.
        const std::string text = "#$ PINS 1 a0\n" + random_pla(rng, true);
        const pla_text input(text);
        dir.write("a.pla", text);
        ASSERT_EQ(run({program("scramtool"), "-s", "a.pla", "a.tt1"}, dir.path()).code, 0);
        SCOPED_TRACE(text);
        ASSERT_EQ(run({program("crelo1"), "-silent", "-Dsof", "-oblif", "a.tt1"}, dir.path()).code,
                  0);
        // Copied to a name ending in .blif, since ABC tells the format of a file by its extension.
        dir.write("a.blif", dir.read("a.bl1"));
        // No output is complemented here: the BLIF must give the function itself, even for outputs
        // asked for in negative phase. The names are written without their marks, so that both
        // files name the signals alike.
        dir.write(
            "t.pla",
            table_of(input, std::vector<bool>(static_cast<std::size_t>(input.outputs)), true));
        std::string log;
        EXPECT_TRUE(abc_test::abc_equivalent(dir.path(), "t.pla", "a.blif", log)) << log;
    }
}

TEST(negative_phase_outputs, keep_their_function_through_every_tabtrim_strategy) {
    const std::vector<std::vector<std::string>> strategies = {
        {"none"},
        {"group", "fixed"},
        {"group", "fixed", "exact"},
        {"group", "choose"},
        {"group", "choose", "exact"},
        {"bypin", "fixed"},
        {"bypin", "choose"},
        {"bypin", "choose", "exact"},
    };
    abc_test::temp_dir dir;
    ASSERT_FALSE(dir.path().empty());
    std::mt19937 rng(41);
    // Even rounds use named PLAs, odd rounds unnamed ones, and one scrambled input serves all
    // strategies of a round.
    for (int round = 0; round < 3; ++round) {
        const std::string text = random_pla(rng, round % 2 == 0);
        const pla_text input(text);
        dir.write("a.pla", text);
        ASSERT_EQ(run({program("scramtool"), "-s", "a.pla", "a.tt1"}, dir.path()).code, 0);
        for (const auto& reduce : strategies) {
            std::vector<std::string> argv{program("tabtrim"), "a", "-silent", "-reduce"};
            argv.insert(argv.end(), reduce.begin(), reduce.end());
            SCOPED_TRACE(::testing::Message() << reduce[0] << " " << reduce.size() << "\n" << text);
            ASSERT_EQ(run(argv, dir.path()).code, 0);
            const std::string result = descrambled(dir, "a.tt2");
            // Marks count here, so an output may come back complemented if its polarity mark
            // turned with it: y0 returned as "y0-" must hold the complement of the input's y0.
            EXPECT_EQ(difference(input, pla_text(result), true), "") << result;
        }
    }
}

}  // namespace
