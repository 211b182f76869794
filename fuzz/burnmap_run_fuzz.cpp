// fuzz/burnmap_run_fuzz.cpp: a whole run of the fuse-map assembler, from
// a PLA to the load file and the report.
//
// The first byte chooses the device (its low nibble, from the installed
// library) and the load-file format and report (its high nibble). The rest
// is cut to 7 bits, with '/' and '\' made '_' so the files the PLA names
// stay in the working folder, and NUL bytes part it: the PLA text,
// scrambled into design.tt3; the vector file design.tmv (given with
// -ivector when the part is there); and design.fus, which the PLA may name
// in its FUSEFILE record. A run that ends with exit code 0 must leave the
// report and a load file.
#include "driver.h"
#include "fusemap.h"

namespace {

constexpr const char* devices[] = {
    "P16L8", "P16R4",   "P16R8", "P20L8", "P22V10", "G22V10", "P16V8",  "P20V8",
    "P16R6", "N82S123", "TPROM", "TFPLA", "TPOF16", "P20R4",  "P20V8C", "P16V8AS",
};

// Options after the files: the load-file format and the report.
constexpr const char* const option_sets[][3] = {
    {nullptr},
    {"-format", "full", nullptr},
    {"-format", "hex", nullptr},
    {"-format", "82", nullptr},
    {"-format", "83", nullptr},
    {"-format", "87", nullptr},
    {"-format", "88", nullptr},
    {"-format", "pof", nullptr},
    {"-document", "long", nullptr},
    {"-checksum", "none", nullptr},
    {"-checksum", "dummy", nullptr},
    {"-config", "ptintact", nullptr},
    {"-X", "1", nullptr},
    {"-ues", "A5", nullptr},
    {"-document", "plcc", nullptr},
    {"-format", "brief", nullptr},
};

std::string missing_output() {
    if (!fuzz::made("design.doc")) return "design.doc";
    for (const char* load :
         {"design.jed", "design.p82", "design.p83", "design.p87", "design.p88", "design.pof"}) {
        if (fuzz::made(load)) return {};
    }
    return "design.jed";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    fuzz::clear_work_folder();
    const fuzz::run_input in = fuzz::run_input_of(data, size, 3);
    const unsigned choice = in.choice;
    const std::vector<std::string>& parts = in.parts;
    fuzz::write_scrambled("design.tt3", parts[0]);
    std::vector<std::string> words{"burnmap", "design.tt3", "-device", devices[choice & 15],
                                   "-o",      "design",     "-report", "design.doc"};
    if (parts.size() > 1) {
        fuzz::write_file("design.tmv", parts[1]);
        words.insert(words.end(), {"-ivector", "design.tmv"});
    }
    if (parts.size() > 2) fuzz::write_file("design.fus", parts[2]);
    for (const char* const* o = option_sets[choice >> 4]; *o != nullptr; ++o)
        words.emplace_back(*o);
    fuzz::run_main(burnmap_main, std::move(words), missing_output);
    return 0;
}
