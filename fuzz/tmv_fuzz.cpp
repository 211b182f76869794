// fuzz/tmv_fuzz.cpp: the test-vector file reader, through the PLA simulator
// on a fixed PLA: a registered counter, a gated output and a one-hot state
// machine, so vectors can drive clocks, enables and state names. Its names
// are those the corpus's vector files use (the simulator refuses a vector
// for a name it does not have).
//
// The input is the vector file. One starting with '-' has the simulator's
// options in its first line (the trace, -break, -signal, -X, -Z, -initial);
// '/' and '\' are made '_' there, so every file named stays in the working
// folder.
#include "tabrun_fuzz.h"

namespace {

constexpr std::string_view design =
    "#$ TITLE vectors of a counter, a gated output and a state machine\n"
    "#$ PINS 13 clk:1 rst:2 a:3 b:4 e:5 en:6 q:7 q1+:14 q0+:15 y:16 s0:17 s1:18 st:19\n"
    ".i 11\n"
    ".o 10\n"
    ".ilb clk rst a b e q1 q0 s0 s1 en q\n"
    ".ob clk.C s0.STATE s1.STATE q1.C q0.C q0.REG q1.REG y y.OE st\n"
    ".p 9\n"
    "1---------- 1~~11~~~~~\n"
    "-0----0---- ~~~~~1~~~~\n"
    "-0---10---- ~~~~~~1~~~\n"
    "-0---01---- ~~~~~~1~~~\n"
    "--11------- ~~~~~~~1~~\n"
    "----1----1- ~~~~~~~~1~\n"
    "--------1-- ~1~~~~~~~~\n"
    "-------1--- ~~1~~~~~~~\n"
    "--0-1-----1 ~~~~~~~~~1\n"
    ".e\n";

constexpr std::size_t max_options = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> options;
    if (!input.empty() && input.front() == '-') {
        const std::size_t end = std::min(input.find('\n'), input.size());
        const std::string line = fuzz::local_names_only(data, end);
        options = fuzz::words_of(line, max_options);
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    fuzz::run_tabrun(design, input, options);
    return 0;
}
