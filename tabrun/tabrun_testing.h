// tabrun/tabrun_testing.h: models built from PLAs written as plain text, and
// their runs through the engine, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fold.h"
#include "pla.h"
#include "pla_testing.h"
#include "plafuse.h"
#include "plainit.h"
#include "sim_testing.h"

namespace tabrun_testing {

/// A PLA file's text: "#$ PINS" records, the signal lines and the terms.
inline std::string pla_text(const std::string& pins, const std::string& ilb, const std::string& ob,
                            const std::string& terms, const std::string& records = "") {
    auto count = [](const std::string& names) {
        int n = 0;
        bool in_word = false;
        for (char c : names) {
            if (c != ' ' && !in_word) ++n;
            in_word = c != ' ';
        }
        return n;
    };
    std::string text = records;
    if (!pins.empty()) text += "#$ PINS " + std::to_string(count(pins)) + " " + pins + "\n";
    text += ".i " + std::to_string(count(ilb)) + "\n.o " + std::to_string(count(ob)) + "\n";
    text += ".ilb " + ilb + "\n.ob " + ob + "\n" + terms + ".e\n";
    return text;
}

class tabrun_test : public sim_testing::engine_test {
protected:
    /// Reads a PLA given as plain text.
    pla_handle read(const std::string& plain) {
        pla_testing::temp_file f = pla_testing::scrambled(plain);
        return pla_read(f.get(), "test.pla");
    }
    /// Builds the model of `plain` into `model` as the driver does (fold,
    /// counts, fuses, model), with power-up letter `power_up`.
    sim_model& build(const std::string& plain, char power_up = 0, char debug = ' ') {
        pla_handle p = read(plain);
        return build(*p, power_up, debug);
    }
    /// As above, from a record, into a fresh model; `fold` false leaves the
    /// feedback columns as they are.
    sim_model& build(pla& pla_record, char power_up = 0, char debug = ' ', bool fold = true) {
        pla& p = pla_record;
        model = sim_model{};
        pla_state_machine sm;
        pla_find_states(p, sm);
        if (fold) pla_merge_feedback(p);
        model.options.power_up = power_up;
        pla_set_counts(model, p);
        pla_build_fuses(model, p);
        pla_build_model(model, p, sm, debug);
        return model;
    }
    /// Builds `plain` and runs it on the vector file `tmv`.
    sim_testing::run_result simulate(const std::string& plain, const std::string& tmv,
                                     char power_up = 0) {
        build(plain, power_up);
        model.part_name = "PLA";
        model.input_name = "test.tt1";
        model.start_time = 946684800;
        return run_vectors(model, tmv);
    }
    /// For EXPECT_EXIT: builds `plain` with messages on standard error.
    void build_to_stderr(const std::string& plain) {
        pla_testing::messages_to_stderr();
        build(plain);
    }

    sim_model model;
};

}  // namespace tabrun_testing
