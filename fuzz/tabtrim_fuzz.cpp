// fuzz/tabtrim_fuzz.cpp: a whole run of the PLA optimiser, which runs the
// build's crelo1 as its child program.
//
// The first byte chooses the reduction strategy (or -blif). The rest is cut
// to 7 bits, with '/' and '\' made '_' so the PLA it names stays in the
// working folder, and a NUL byte parts it: the PLA text, scrambled into
// design.tt1, and the PLA "aux.ttx" that it may name as its auxiliary PLA.
// The result goes to design.tt2 (the BLIF of the input to design.bl1); a
// run that ends with exit code 0 must leave it.
#include <cstdlib>

#include "driver.h"
#include "tabtrim.h"

namespace {

constexpr const char* const strategies[][4] = {
    {"-reduce", "none", nullptr},
    {"-reduce", "bypin", "fixed", nullptr},
    {"-reduce", "bypin", "choose", nullptr},
    {"-reduce", "group", "fixed", nullptr},
    {"-reduce", "group", "choose", nullptr},
    {"-reduce", "group", "exact", nullptr},
    {"-reduce", "dt", nullptr},
    {"-blif", nullptr},
};

bool blif = false;

std::string missing_output() {
    const char* result = blif ? "design.bl1" : "design.tt2";
    return fuzz::made(result) ? std::string() : result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    static bool path_set = false;
    if (!path_set) {
        // crelo1 is looked up along PATH: the build's comes first.
        path_set = true;
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (std::string(SUITE_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
    }
    fuzz::clear_work_folder();
    const fuzz::run_input in = fuzz::run_input_of(data, size, 2);
    const unsigned choice = in.choice % std::size(strategies);
    const std::vector<std::string>& parts = in.parts;
    fuzz::write_scrambled("design.tt1", parts[0]);
    if (parts.size() > 1) fuzz::write_scrambled("aux.ttx", parts[1]);
    std::vector<std::string> words{"tabtrim", "design.tt1", "-o", "design.tt2"};
    for (const char* const* o = strategies[choice]; *o != nullptr; ++o) words.emplace_back(*o);
    blif = choice == 7;
    fuzz::run_main(tabtrim_main, std::move(words), missing_output);
    return 0;
}
