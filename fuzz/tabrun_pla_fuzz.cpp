// fuzz/tabrun_pla_fuzz.cpp: the PLA simulator's model and fuse array built
// from a PLA, and a run of the engine on it.
//
// The input is cut to 7 bits, with '/' and '\' made '_' so the PLAs it
// names stay in the working folder. NUL bytes part it: the PLA text,
// scrambled into the input file; the vector file (else one is made for the
// names of the PLA's .ilb and .ob lines, since the simulator refuses
// vectors for signals it does not have); the PLAs "aux.ttx" and "aux.tt0"
// that the first may name as its auxiliary and one-hot PLA. The model dump
// is printed too.
#include <algorithm>
#include <iterator>

#include "tabrun_fuzz.h"

namespace {

constexpr const char* merged_names[] = {"aux.ttx", "aux.tt0"};
constexpr std::size_t max_names = 64;

// The signal names of the PLA's `keyword` line (".ilb" or ".ob"), each cut
// where its extension, polarity or pin begins.
void names_of_line(std::string_view plain, std::string_view keyword,
                   std::vector<std::string>& names) {
    for (std::size_t at = 0; at < plain.size();) {
        std::size_t end = std::min(plain.find('\n', at), plain.size());
        std::string_view line = plain.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, keyword.size()) != keyword) continue;
        for (const std::string& word : fuzz::words_of(line.substr(keyword.size()), max_names)) {
            std::string name = word.substr(word[0] == '!' ? 1 : 0);
            name = name.substr(0, name.find_first_of(".:+-"));
            bool known = name.empty();
            for (const std::string& n : names) known = known || n == name;
            if (!known && names.size() < max_names) names.push_back(name);
        }
    }
}

// Vectors for the PLA's own names: inputs driven with every kind of
// letter, outputs mostly not compared and once compared.
std::string vectors_for(std::string_view plain) {
    std::vector<std::string> inputs, outputs;
    names_of_line(plain, ".ilb", inputs);
    names_of_line(plain, ".ob", outputs);
    std::vector<std::string> columns = inputs;
    std::size_t input_count = columns.size();
    for (const std::string& o : outputs) {
        bool is_input = false;
        for (const std::string& i : inputs) is_input = is_input || i == o;
        if (!is_input) columns.push_back(o);
    }
    if (columns.empty()) return "S0;\n$\n$\n";
    std::string text = "S" + std::to_string(columns.size()) + ";\n";
    for (std::size_t k = 0; k < columns.size(); ++k)
        text += (k == input_count ? "-> " : "") + columns[k] + " ";
    if (input_count == columns.size()) text += "->";
    text += "\n$\n";
    static constexpr std::string_view drive[] = {"C10", "C01", "011", "K1P", "U10", "D01"};
    static constexpr std::string_view expect[] = {"XXX", "XXX", "LHZ", "XXX", "XXX", "XXX"};
    for (std::size_t v = 0; v < std::size(drive); ++v) {
        for (std::size_t k = 0; k < input_count; ++k) text += drive[v][k % drive[v].size()];
        text += "->";
        for (std::size_t k = input_count; k < columns.size(); ++k)
            text += expect[v][k % expect[v].size()];
        text += ";\n";
    }
    return text + "$\n";
}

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
    const std::string vectors = parts.size() > 1 ? std::string(parts[1]) : vectors_for(parts[0]);
    fuzz::run_tabrun(parts[0], vectors, {"--a"}, merged);
    return 0;
}
