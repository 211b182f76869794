// tabrun/tabrun.h: the PLA simulator's driver.
//
// tabrun simulates one PLA file (normally <m>.tt1, .tt2 or .tt3) against
// the design's test vectors. It reads the PLA with the auxiliary and
// one-hot PLAs it names, folds its feedback columns, lays it out as a fuse
// array and a simulation model (plafuse.h, plainit.h) and runs the
// simulation engine, which writes the report <m>.sm1 to <m>.sm3.
//
// Exit codes: 0 when every vector passed; 1 when a vector failed, a
// register conflict or a convergence failure was reported, and after the
// usage text; 2 after a fatal or internal error, which leaves no report.
#pragma once

#include <optional>
#include <string>

struct pla;

/// The files of a run.
struct tabrun_files {
    std::string input;    ///< the PLA file
    char digit = '1';     ///< the report's extension digit
    std::string report;   ///< the simulation report
    std::string vectors;  ///< the test-vector file
};

/// The main routine: returns the exit code (a fatal error ends the program
/// with exit code 2 inside the message module).
int tabrun_main(int argc, char** argv);

/// Names the input (".tt1" added to a name without extension), the report
/// digit and the report: `output` (-o, with ".sm<digit>" added when it has
/// no extension), else <input base>.sm<digit> in the current directory.
void tabrun_name_files(tabrun_files& files, const std::string& input,
                       const std::optional<std::string>& output);

/// The vector file: `ivector` (-ivector), else the PLA's VECTORFILE when
/// not empty, else <input base>.tmv in the current directory; ".tmv" is
/// added to a name without extension.
[[nodiscard]] std::string tabrun_vector_name(const std::optional<std::string>& ivector,
                                             const pla& p, const std::string& input);
