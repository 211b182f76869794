// fuzz/tabrun_fuzz.h: one run of the PLA simulator in the working folder,
// for the targets that reach the simulation engine through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "flags.h"
#include "tabrun.h"

namespace fuzz {

/// A further PLA file of a run: its name and text.
struct pla_file {
    std::string name;
    std::string_view plain;
};

/// Simulates the PLA `plain` (scrambled into design.tt1) on the vector
/// file `vectors` (design.tmv), with `options` after the file names; the
/// report is design.sm1. `more` are scrambled beside it (the PLAs it may
/// merge). The working folder is emptied first. A run that ends with exit
/// code 0 must leave the report.
inline void run_tabrun(std::string_view plain, std::string_view vectors,
                       const std::vector<std::string>& options,
                       const std::vector<pla_file>& more = {}) {
    clear_work_folder();
    write_scrambled("design.tt1", plain);
    for (const pla_file& f : more) write_scrambled(f.name, f.plain);
    write_file("design.tmv", vectors);
    std::vector<std::string> words{"tabrun",     "design.tt1", "-ivector",
                                   "design.tmv", "-o",         "design.sm1"};
    words.insert(words.end(), options.begin(), options.end());
    run_main(tabrun_main, std::move(words),
             [] { return made("design.sm1") ? std::string() : std::string("design.sm1"); });
}

}  // namespace fuzz
