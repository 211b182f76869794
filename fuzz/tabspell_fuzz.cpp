// fuzz/tabspell_fuzz.cpp: a whole run of the equation writer, from a PLA to
// its equations in one of the languages.
//
// The first byte chooses the language (none, or a -language keyword). The
// rest is cut to 7 bits, with '/' and '\' made '_' so the PLAs it names
// stay in the working folder, and NUL bytes part it: the PLA text,
// scrambled into design.tt1, and the PLAs "aux.ttx" and "aux.tt0" that it
// may name as its auxiliary and one-hot PLA. The equations go to
// design.txt (and snap's pin declarations to design.pin); a run that ends
// with exit code 0 must leave them.
#include "driver.h"
#include "tabspell.h"

namespace {

constexpr const char* languages[] = {nullptr,  "morv", "act",  "vrx",
                                     "miseqn", "pds",  "plus", "snap"};
constexpr const char* merged_names[] = {"aux.ttx", "aux.tt0"};

bool snap = false;

std::string missing_output() {
    if (!fuzz::made("design.txt")) return "design.txt";
    if (snap && !fuzz::made("design.pin")) return "design.pin";
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    fuzz::clear_work_folder();
    const fuzz::run_input in = fuzz::run_input_of(data, size, 3);
    const unsigned choice = in.choice % std::size(languages);
    const std::vector<std::string>& parts = in.parts;
    fuzz::write_scrambled("design.tt1", parts[0]);
    for (std::size_t k = 1; k < parts.size(); ++k)
        fuzz::write_scrambled(merged_names[k - 1], parts[k]);
    std::vector<std::string> words{"tabspell", "design.tt1", "-o", "design.txt"};
    if (languages[choice] != nullptr) words.insert(words.end(), {"-language", languages[choice]});
    snap = choice == 7;
    fuzz::run_main(tabspell_main, std::move(words), missing_output);
    return 0;
}
