// fuzz/burnmap_fuses_fuzz.cpp: the fuse-set reader of the fuse-map
// assembler on a design's fuse file, in a whole run.
//
// The first byte chooses one of four small designs: a PAL16L8, a GAL22V10
// (whose signature fuses the file may set), a GAL16V8 (whose mode's fuse
// library is read first) and a PROM (where fuse numbers stand for word
// bits). Its PLA names design.fus in its FUSEFILE record; the rest of the
// input is that file. A run that ends with exit code 0 must leave the load
// file and the report.
#include "driver.h"
#include "fusemap.h"

namespace {

struct design {
    const char* pla;
    const char* load;  ///< the load file of the run
};

constexpr design designs[] = {
    {"#$ DEVICE P16L8\n#$ FUSEFILE design.fus\n#$ PINS 3 a+:2 b+:3 y:19\n"
     ".i 2\n.o 1\n.type f\n.ilb a b\n.ob y-\n.phase 1\n.p 2\n-0 1\n0- 1\n.e\n",
     "design.jed"},
    {"#$ DEVICE G22V10\n#$ FUSEFILE design.fus\n#$ PINS 3 a+:2 b+:3 y:23\n"
     ".i 2\n.o 1\n.type f\n.ilb a b\n.ob y\n.phase 1\n.p 1\n11 1\n.e\n",
     "design.jed"},
    {"#$ DEVICE P16V8\n#$ FUSEFILE design.fus\n#$ PINS 3 a+:2 b+:3 y:19\n"
     ".i 2\n.o 1\n.type f\n.ilb a b\n.ob y\n.phase 1\n.p 1\n11 1\n.e\n",
     "design.jed"},
    {"#$ DEVICE N82S123\n#$ FUSEFILE design.fus\n"
     "#$ PINS 6 a0+:10 a1+:11 a2+:12 a3+:13 a4+:14 d0:1\n"
     ".i 2\n.o 1\n.type f\n.ilb a0 a1\n.ob d0\n.phase 1\n.p 1\n11 1\n.e\n",
     "design.p83"},
};

const design* chosen = nullptr;

std::string missing_output() {
    if (!fuzz::made("design.doc")) return "design.doc";
    return fuzz::made(chosen->load) ? std::string() : chosen->load;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    fuzz::clear_work_folder();
    chosen = &designs[size > 0 ? data[0] % std::size(designs) : 0];
    fuzz::write_scrambled("design.tt3", chosen->pla);
    fuzz::write_file("design.fus",
                     size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                              : std::string_view());
    fuzz::run_main(burnmap_main, {"burnmap", "design.tt3", "-o", "design"}, missing_output);
    return 0;
}
