// fuzz/morvc_fuzz.cpp: the compiler from design text to PLA files.
//
// The input is the design file: it is compiled in the working folder with
// every output named on the command line (so the design's FLAG statements
// cannot move one) and -blif, so each module's netlist is written as well;
// the folder is emptied before each run.
#include "driver.h"
#include "flags.h"
#include "parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    fuzz::clear_work_folder();
    fuzz::write_file("design.mrv", std::string_view(reinterpret_cast<const char*>(data), size));
    static const char* const args[] = {"morvc",      "-i",       "design.mrv", "-o",
                                       "design.dmc", "-ovector", "design.tmv", "-oprt",
                                       "design.prt", "-blif",    nullptr};
    fuzz::run([&] {
        fuzz::reset_messages();
        flags_release();
        return morvc_main(static_cast<int>(std::size(args)) - 1, const_cast<char**>(args));
    });
    fuzz::close_new_descriptors();
    return 0;
}
