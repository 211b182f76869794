// Tests of the driver: the don't-care merge, and every strategy run with
// the real crelo1 on the examples and a registered design, its result
// proved equivalent to its input by Berkeley ABC under the strategy's
// rules.
#include "tabtrim.h"

#include <map>
#include <set>

#include "msg.h"
#include "pla_testing.h"
#include "test_support.h"

using namespace tabtrim_testing;

namespace {

using lines = std::vector<std::string>;
using merge_test = pla_testing::pla_fixture;

std::string names_of(const std::vector<pla_signal>& list) {
    std::string r;
    for (const auto& s : list) r += (r.empty() ? "" : " ") + s.name + pla_ext_text(s.ext);
    return r;
}

TEST_F(merge_test, adds_the_second_pla_s_terms_as_dont_cares_of_every_output) {
    pla_handle a = read_plain(
        "#$ MODULE m\n#$ DEVICE P22V10\n#$ TITLE t\n#$ PINS 2 a:1 q.Q-:14\n#$ FLIPFLOPS 1 q:REG_D\n"
        "#$ STATEBITS 1 q\n#.phase 0\n.i 2\n.o 2\n.ilb a q.Q\n.ob y q.D-\n.phase 10\n.p 1\n1- "
        "11\n.e\n");
    pla_handle b =
        read_plain("#$ DEVICE other\n.i 3\n.o 1\n.ilb q.Q c q\n.ob x\n.p 2\n011 1\n1-0 1\n.e\n");
    pla_handle r = tabtrim_merge_pla(a.get(), b.get());
    EXPECT_EQ(names_of(*r->in_signals), "a q.Q c q");
    EXPECT_EQ(names_of(*r->out_signals), "y q.D");
    EXPECT_EQ((*r->out_signals)[1].polarity, pla_pol_minus);
    EXPECT_EQ(rows_of(*r), (lines{"1--- 11", "-011 22", "-1-0 22"}));
    EXPECT_EQ(r->type, pla_type_fd);
    EXPECT_EQ(r->phase, "10");
    EXPECT_EQ(r->device, "P22V10");
    EXPECT_EQ(r->title, "t\n");
    // Pins keep name, polarity and pin number only.
    EXPECT_EQ(r->pin_signals[1].name, "q");
    EXPECT_EQ(r->pin_signals[1].ext, pla_ext_none);
    EXPECT_EQ(r->pin_signals[1].pin, 14);
    EXPECT_EQ(r->flipflops, 0);
    EXPECT_TRUE(r->statebits.empty());
    EXPECT_FALSE(r->hash_phase);
    EXPECT_EQ((*r->in_signals)[1].usage, 2);
}

TEST_F(merge_test, a_dont_care_pla_without_names_gets_new_columns) {
    pla_handle a = read_plain(".i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n");
    pla_handle b = read_plain(".i 1\n.o 1\n.p 1\n0 1\n.e\n");
    pla_handle r = tabtrim_merge_pla(a.get(), b.get());
    EXPECT_EQ(names_of(*r->in_signals), "a in0");
    EXPECT_EQ(rows_of(*r), (lines{"1- 1", "-0 2"}));
    // A don't-care file without a cover adds nothing.
    pla_handle empty = read_plain("#$ MODULE m\n.e\n");
    EXPECT_EQ(rows_of(*tabtrim_merge_pla(a.get(), empty.get())), lines{"1 1"});
}

TEST(merge_death, of_none) {
    pla_handle a = pla_new(1, 1, 0, 0, 0);
    EXPECT_EXIT(
        (pla_testing::messages_to_stderr(), static_cast<void>(tabtrim_merge_pla(a.get(), nullptr))),
        ::testing::ExitedWithCode(2), "^Internal Error 2031: NULL inputs to merge_PLA\n$");
}

// ---- The real crelo1 ----------------------------------------------------------

bool have_abc() { return !platform_find_program("berkeley-abc", "").empty(); }

// A column's name as crelo1 writes it in BLIF.
std::string signal_text(const pla_signal& s) {
    return s.name + pla_ext_text(s.ext) + (s.xnum != 0 ? ".X" + std::to_string(s.xnum) : "");
}

std::vector<std::string> input_names(const pla& p) {
    std::vector<std::string> names;
    for (const auto& s : *p.in_signals) names.push_back(signal_text(s));
    return names;
}

// How output j of a result relates to output j of its input.
struct output_rule {
    bool complement = false;  ///< its polarity was chosen the other way
    std::string xor_with;     ///< a D flip-flop turned T (or T turned D): the register's .Q input
};

// Outputs named by their position, so that a result's outputs meet their
// input's whatever their extensions have become.
std::vector<std::string> position_names(int outputs) {
    std::vector<std::string> names;
    for (int j = 0; j < outputs; ++j) names.push_back("tt$out" + std::to_string(j));
    return names;
}

// The ON-set of every output of `p` as a BLIF model over `inputs`, output
// j named outputs[j] and changed by its rule.
std::string blif_of(const pla& p, const std::set<std::string>& inputs,
                    const std::vector<output_rule>& rules,
                    const std::vector<std::string>& outputs) {
    std::string text = ".model m\n.inputs";
    for (const auto& i : inputs) text += " " + i;
    text += "\n.outputs";
    for (const auto& o : outputs) text += " " + o;
    text += "\n";
    const std::vector<std::string> names = input_names(p);
    for (int j = 0; j < p.outputs; ++j) {
        const std::string sum = "tt$sum" + std::to_string(j);
        text += ".names";
        for (const auto& n : names) text += " " + n;
        text += " " + sum + "\n";
        for (int t = 0; t < p.terms; ++t) {
            if (p.out_plane[t][j] == '1') text += p.in_plane[t] + " 1\n";
        }
        const output_rule& r = rules[static_cast<std::size_t>(j)];
        const std::string& o = outputs[static_cast<std::size_t>(j)];
        if (!r.xor_with.empty())
            text += ".names " + sum + " " + r.xor_with + " " + o + "\n10 1\n01 1\n";
        else text += ".names " + sum + " " + o + (r.complement ? "\n0 1\n" : "\n1 1\n");
    }
    return text + ".end\n";
}

// Berkeley ABC's verdict on two BLIF files.
bool abc_equivalent(const std::string& dir, const std::string& a, const std::string& b,
                    std::string& log) {
    run_result r = run_program(platform_find_program("berkeley-abc", ""),
                               {"berkeley-abc", "-q", "cec " + a + " " + b}, dir);
    log = r.out;
    return r.code == 0 && r.out.find("Networks are equivalent") != std::string::npos;
}

// Whether result `out` of input `in` computes the same functions under
// the rules of its strategy: outputs whose polarity changed are
// complemented, outputs whose flip-flop changed between D and T are taken
// with their register's .Q (T = D xor Q). `log` tells why not.
bool equivalent(const std::string& dir, const pla& in, const pla& out, std::string& log) {
    if (in.outputs != out.outputs || !in.in_signals || !out.in_signals || !in.out_signals ||
        !out.out_signals) {
        log = "the PLAs differ in their outputs or lack names";
        return false;
    }
    std::vector<output_rule> rules(static_cast<std::size_t>(out.outputs));
    std::set<std::string> inputs;
    for (const auto& n : input_names(in)) inputs.insert(n);
    for (const auto& n : input_names(out)) inputs.insert(n);
    for (int j = 0; j < out.outputs; ++j) {
        const pla_signal& a = (*in.out_signals)[static_cast<std::size_t>(j)];
        const pla_signal& b = (*out.out_signals)[static_cast<std::size_t>(j)];
        auto& r = rules[static_cast<std::size_t>(j)];
        r.complement = (a.polarity == pla_pol_minus) != (b.polarity == pla_pol_minus);
        const bool d_t_swap = (a.ext == pla_ext_d && b.ext == pla_ext_t) ||
                              (a.ext == pla_ext_t && b.ext == pla_ext_d);
        if (a.name != b.name || (a.ext != b.ext && !d_t_swap)) {
            log =
                "output " + std::to_string(j) + " is " + signal_text(b) + ", was " + signal_text(a);
            return false;
        }
        if (d_t_swap) {
            r.xor_with = a.name + ".Q";
            inputs.insert(r.xor_with);
        }
    }
    const auto names = position_names(out.outputs);
    std::ofstream(dir + "/in.blif")
        << blif_of(in, inputs, std::vector<output_rule>(rules.size()), names);
    std::ofstream(dir + "/out.blif") << blif_of(out, inputs, rules, names);
    return abc_equivalent(dir, "in.blif", "out.blif", log);
}

TEST(equivalence_check, follows_the_strategy_s_rules_and_catches_a_change) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    // A folder of its own: other tests and test runs share the temporary folder.
    const fs::path scratch_dir =
        fs::path(::testing::TempDir()) / ("tabtrim_equiv_" + std::to_string(::getpid()));
    fs::create_directories(scratch_dir);
    const std::string dir = scratch_dir.string();
    msg_reset_for_tests();
    auto plain = [](const std::string& text) {
        pla_testing::temp_file f = pla_testing::scrambled(text);
        return pla_read(f.get(), "test.pla");
    };
    const struct {
        const char* what;
        const char* in;
        const char* out;
        bool same;
    } cases[] = {
        {"another cover of the same function",
         ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 2\n1- 1\n01 1\n.e\n",
         ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 2\n1- 1\n-1 1\n.e\n", true},
        {"a changed term", ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n",
         ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n1- 1\n.e\n", false},
        {"the other polarity holds the complement", ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n",
         ".i 2\n.o 1\n.ilb a b\n.ob y-\n.p 2\n0- 1\n-0 1\n.e\n", true},
        {"a T flip-flop toggles what D loads", ".i 2\n.o 1\n.ilb a q.Q\n.ob q.D\n.p 1\n1- 1\n.e\n",
         ".i 2\n.o 1\n.ilb a q.Q\n.ob q.T\n.p 2\n10 1\n01 1\n.e\n", true},
        {"T is not D", ".i 2\n.o 1\n.ilb a q.Q\n.ob q.D\n.p 1\n1- 1\n.e\n",
         ".i 2\n.o 1\n.ilb a q.Q\n.ob q.T\n.p 1\n1- 1\n.e\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        EXPECT_EQ(equivalent(dir, *plain(c.in), *plain(c.out), log), c.same) << log;
    }
    fs::remove_all(scratch_dir);
}

// The examples and a registered design, compiled into a folder of their
// own; the names of their .tt1 files.
std::vector<std::string> compile_designs(const std::string& dir) {
    std::vector<std::string> sources;
    for (const auto& e : fs::directory_iterator(fs::path(SUITE_SOURCE_DIR) / "examples")) {
        if (e.path().extension() == ".mrv") sources.push_back(e.path().string());
    }
    sources.push_back((fs::path(SUITE_SOURCE_DIR) / "tabtrim/tests/designs/counter.mrv").string());
    std::sort(sources.begin(), sources.end());
    for (const auto& src : sources) {
        run_result r = run_program(std::string(SUITE_BIN_DIR) + "/morvc", {"morvc", src}, dir);
        EXPECT_EQ(r.code, 0) << src << "\n" << r.out;
    }
    std::vector<std::string> plas;
    for (const auto& name : entries(dir)) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tt1") == 0) plas.push_back(name);
    }
    return plas;
}

constexpr const char* not_built = "not available in this version";

bool has_flip_flops(const pla& p) {
    for (const auto& o : *p.out_signals) {
        if (o.ext == pla_ext_d || o.ext == pla_ext_t) return true;
    }
    return false;
}

struct strategy {
    const char* name;
    lines args;
};

// Test names show the strategy by its name.
void PrintTo(const strategy& s, std::ostream* os) { *os << s.name; }

// The .tt1 files of the examples and the registered design, compiled once.
class real_crelo1 : public ::testing::TestWithParam<strategy> {
protected:
    static void SetUpTestSuite() {
        root_ = (fs::path(::testing::TempDir()) / ("tabtrim_real_" + std::to_string(::getpid())))
                    .string();
        fs::remove_all(root_);
        fs::create_directories(root_ + "/designs");
        fs::create_directories(root_ + "/tmp");
        plas_ = compile_designs(root_ + "/designs");
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    static std::string root_;
    static std::vector<std::string> plas_;
};
std::string real_crelo1::root_;
std::vector<std::string> real_crelo1::plas_;

TEST_P(real_crelo1, keeps_the_function) {
    if (!have_abc()) GTEST_SKIP() << "berkeley-abc is not installed";
    const strategy& s = GetParam();
    ASSERT_GE(plas_.size(), 4u);
    for (const auto& pla_name : plas_) {
        SCOPED_TRACE(pla_name);
        const std::string dir = root_ + "/" + s.name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(root_ + "/designs/" + pla_name, dir + "/" + pla_name);
        lines argv{"tabtrim", pla_name, "-silent"};
        argv.insert(argv.end(), s.args.begin(), s.args.end());
        run_result r = run_program(std::string(SUITE_BIN_DIR) + "/tabtrim", argv, dir,
                                   {"TMPDIR=" + root_ + "/tmp"});
        EXPECT_EQ(entries(root_ + "/tmp"), lines{});
        if (r.code != 0 && r.out.find(not_built) != std::string::npos) {
            EXPECT_EQ(entries(dir), lines{pla_name});  // a failed run leaves nothing
            GTEST_SKIP() << "crelo1 answers \"" << not_built << "\" for " << s.name << ": "
                         << r.out;
        }
        pla_handle in = read_pla(dir + "/" + pla_name);
        ASSERT_TRUE(in);
        if (s.args.back() == std::string("dt") && !has_flip_flops(*in)) {
            EXPECT_EQ(r.code, 2);  // Fatal Error 2027, not shown under -silent
            EXPECT_EQ(entries(dir), lines{pla_name});
            continue;
        }
        ASSERT_EQ(r.code, 0) << r.out;
        const std::string base = pla_name.substr(0, pla_name.size() - 4);
        std::string log;
        if (s.args[0] == std::string("-blif")) {
            // crelo1's BLIF names the outputs by their signals.
            const auto names = input_names(*in);
            std::vector<std::string> outputs;
            for (const auto& o : *in->out_signals) outputs.push_back(signal_text(o));
            std::ofstream(dir + "/in.blif")
                << blif_of(*in, {names.begin(), names.end()},
                           std::vector<output_rule>(outputs.size()), outputs);
            // ABC tells BLIF by the file's extension.
            fs::copy_file(dir + "/" + base + ".bl1", dir + "/out.blif");
            EXPECT_TRUE(abc_equivalent(dir, "in.blif", "out.blif", log)) << log;
        } else {
            pla_handle out = read_pla(dir + "/" + base + ".tt2");
            ASSERT_TRUE(out) << r.out;
            EXPECT_TRUE(equivalent(dir, *in, *out, log)) << log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    strategies, real_crelo1,
    ::testing::Values(strategy{"none", {"-reduce", "none"}},
                      strategy{"group_fixed", {"-reduce", "group", "fixed"}},
                      strategy{"group_fixed_exact", {"-reduce", "group", "fixed", "exact"}},
                      strategy{"group_choose", {"-reduce", "group", "choose"}},
                      strategy{"group_choose_exact", {"-reduce", "group", "choose", "exact"}},
                      strategy{"bypin_fixed", {"-reduce", "bypin", "fixed"}},
                      strategy{"bypin_fixed_exact", {"-reduce", "bypin", "fixed", "exact"}},
                      strategy{"bypin_choose", {"-reduce", "bypin", "choose"}},
                      strategy{"bypin_choose_exact", {"-reduce", "bypin", "choose", "exact"}},
                      strategy{"dt", {"-reduce", "dt"}}, strategy{"blif", {"-blif"}}),
    [](const ::testing::TestParamInfo<strategy>& info) { return std::string(info.param.name); });

}  // namespace
