// tabspell/spell_testing.h: the fixture of the tabspell unit tests: PLAs
// from plain text, a run in one language, and the messages it showed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pla_testing.h"
#include "spellrun.h"
#include "tabspell.h"

class spell_fixture : public pla_testing::pla_fixture {
protected:
    /// A PLA from plain text; "#$", ".i", ".o", ".type" and the other dot
    /// lines as in a PLA file.
    pla_handle make(const std::string& plain) { return read_plain(plain); }

    /// A run of `lang` with the output order built for `p`.
    spell_run run_for(spell_lang lang, const pla& p) {
        spell_run run;
        run.lang = lang;
        build_output_order(run, p);
        return run;
    }

    /// The text every section of `lang` writes for `plain`; `ok` tells
    /// whether the run completed.
    std::string sections(spell_lang lang, const std::string& plain, bool* ok = nullptr,
                         const std::string& device = "") {
        pla_handle p = make(plain);
        spell_run run = run_for(lang, *p);
        run.device = device;
        bool done = tabspell_write_sections(run, *p);
        if (ok != nullptr) *ok = done;
        return run.eqn;
    }
};
