// fuzz/tabrun_pla_fuzz.cpp: the PLA simulator's model and fuse array built
// from a PLA, and a run of the engine on it.
//
// The input is cut to 7 bits, with '/' and '\' made '_' so the PLAs it
// names stay in the working folder. NUL bytes part it: the PLA text,
// scrambled into the input file; the vector file (else a fixed one drives
// the names the fixtures use); the PLAs "aux.ttx" and "aux.tt0" that the
// first may name as its auxiliary and one-hot PLA. The model dump is
// printed too.
#include "tabrun_fuzz.h"

namespace {

constexpr std::string_view default_vectors =
    "S14;\n"
    "clk rst a b c e s0 -> q q0 q1 y p n st\n"
    "$\n"
    "C100001->XXXXXXX;\n"
    "C011000->XXXXXXX;\n"
    "0110111->LHLHZLH;\n"
    "K0111P0->XXXXXXX;\n"
    "U101010->XXXXXXX;\n"
    "D010101->XXXXXXX;\n"
    "$\n";

constexpr const char* merged_names[] = {"aux.ttx", "aux.tt0"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    std::string input = fuzz::local_names_only(data, size);
    for (char& c : input) c = static_cast<char>(c & 0x7f);
    std::vector<std::string_view> parts;
    std::string_view rest(input);
    for (std::size_t end; parts.size() < 3 && (end = rest.find('\0')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
        parts.push_back(rest.substr(0, end));
    }
    parts.push_back(rest);
    std::vector<fuzz::pla_file> merged;
    for (std::size_t k = 2; k < parts.size(); ++k)
        merged.push_back({merged_names[k - 2], parts[k]});
    fuzz::run_tabrun(parts[0], parts.size() > 1 ? parts[1] : default_vectors, {"--a"}, merged);
    return 0;
}
