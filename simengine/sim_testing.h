// simengine/sim_testing.h: models built by hand and runs captured in memory,
// for the engine's tests.
//
// model_builder lays every signal's true and complement columns side by
// side (signal n owns columns 2n - 2 and 2n - 1) and gives every product
// term one fuse row over all columns, so a term is written as the literals
// it connects. run_vectors runs the engine on a vector file held in a
// string and returns the report, the console output and the failure flag.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "flags.h"
#include "msg.h"
#include "simmodel.h"
#include "siminit.h"
#include "simvec.h"

namespace sim_testing {

/// A literal of a product term: a signal and whether its true (1) or
/// complement (0) column is connected.
struct literal {
    int signal;
    int positive;
};

class model_builder {
public:
    static constexpr int max_terms = 64;

    /// A signal without a driver (an input pin).
    int input(const std::string& name) { return add_signal(name, 0); }
    /// A driven signal with an OR list (LIST, NORMAL) of `terms` filled later.
    int output(const std::string& name) {
        const int n = add_signal(name, 1);
        list(n, term_slot::or_sum, array_kind::list, out_kind::normal);
        reg(n, reg_kind::comb);
        return n;
    }

    /// A product term connecting `literals`; returns its index.
    int term(std::initializer_list<literal> literals) {
        freeze();
        const int t = static_cast<int>(m.terms.size());
        sim_term row;
        row.first_fuse = t * width_;
        row.width = width_;
        row.mark = 1;
        row.array = 1;
        for (int k = 0; k < width_; ++k) fuse_set(m.fuses, row.first_fuse + k, 0);
        for (const auto& l : literals) {
            fuse_set(m.fuses, row.first_fuse + 2 * (l.signal - 1) + (l.positive ? 0 : 1), 1);
        }
        for (int k = 0; k < width_; ++k) row.connected += fuse_get(m.fuses, row.first_fuse + k);
        m.terms.push_back(row);
        m.arrays[0].last_term = t;
        return t;
    }

    /// Creates (or replaces) term list `slot` of signal `n`.
    sim_sum& list(int n, term_slot slot, array_kind arr, out_kind out, std::vector<int> terms = {},
                  int num2 = 0) {
        auto s = std::make_unique<sim_sum>();
        s->arr = arr;
        s->out = out;
        s->num2 = num2;
        s->num1 = static_cast<int>(terms.size()) - num2;
        s->terms = std::move(terms);
        if (!s->terms.empty()) s->stPT1 = s->terms.front();
        auto& place = m.pin(n).slot(slot);
        place = std::move(s);
        return *place;
    }
    /// The OR list's terms (first group; `second` for the "$" group).
    sim_sum& sum(int n, std::vector<int> first, std::vector<int> second = {},
                 out_kind out = out_kind::normal) {
        const int num2 = static_cast<int>(second.size());
        first.insert(first.end(), second.begin(), second.end());
        return list(n, term_slot::or_sum, array_kind::list, out, std::move(first), num2);
    }
    /// A term list of array kind PIN on signal `pin`.
    sim_sum& pin_list(int n, term_slot slot, int pin, out_kind out = out_kind::normal) {
        sim_sum& s = list(n, slot, array_kind::pin, out);
        s.num1 = pin;
        return s;
    }
    sim_reg& reg(int n, reg_kind type) {
        auto& r = m.pin(n).reg;
        r = std::make_unique<sim_reg>();
        r->type = type;
        return *r;
    }

    /// The finished model: counts, names, the one array.
    sim_model& finish() {
        freeze();
        const int n = static_cast<int>(m.pins.size());
        m.signal_count = m.device_pin_count = m.compared_count = n;
        m.device_pin_names = m.signal_names;
        m.column_count = width_;
        if (m.part_name.empty()) m.part_name = "TEST";
        m.input_name = "test.jed";
        m.start_time = 946684800;
        return m;
    }

    sim_model m;

private:
    int add_signal(const std::string& name, int kind) {
        EXPECT_EQ(width_, 0) << "signals come before terms";
        if (m.signal_names.empty()) m.signal_names.emplace_back();
        m.signal_names.push_back(name);
        m.pins.emplace_back();
        m.pins.back().kind = kind;
        const int n = static_cast<int>(m.pins.size());
        m.inputs.push_back(sim_input{2 * (n - 1), 1, 2 * (n - 1) + 1, 1, 0});
        return n;
    }
    void freeze() {
        if (width_ != 0) return;
        width_ = 2 * static_cast<int>(m.pins.size());
        fuse_store_alloc(m.fuses, max_terms * width_);
        m.arrays.push_back(sim_array{1, 0, -1});
    }

    int width_ = 0;
};

/// A vector file of one section: `names` as in the S record ("a b -> y"),
/// then one vector per entry of `vectors` ("01->H").
inline std::string tmv_section(const std::string& names,
                               std::initializer_list<std::string> vectors) {
    std::istringstream words(names);
    std::string w;
    int count = 0;
    while (words >> w) count += w != "->";
    std::string text = "S" + std::to_string(count) + ";\n" + names + " \n$\n";
    for (const auto& v : vectors) text += v + ";\n";
    return text + "$\n";
}

/// What one run left behind.
struct run_result {
    std::string report;
    std::string console;
    int failed = 0;
};

inline std::string read_all(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
    return out;
}

/// Fixed time stamps, no flags, the console captured.
class engine_test : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SOURCE_DATE_EPOCH", "946684800", 1);
        flags_release();
        msg_reset_for_tests();
        msg_init(0);
        console_ = std::tmpfile();
        msg_state& s = msg_status();
        s.message_stream = s.plain_stream = s.char_stream = console_;
    }
    void TearDown() override {
        msg_reset_for_tests();
        flags_release();
        if (console_ != nullptr) std::fclose(console_);
    }

    /// Runs `m` on the vector file `tmv`.
    run_result run_vectors(sim_model& m, const std::string& tmv) {
        std::istringstream in(tmv);
        m.source = vec_source::file;
        if (m.vector_name.empty()) m.vector_name = "test.tmv";
        tmv_read(m, in, 1);
        return run(m);
    }
    /// Runs `m` on its stored vector table.
    run_result run_table(sim_model& m) {
        m.source = vec_source::table;
        return run(m);
    }
    std::string console_text() { return read_all(console_); }

private:
    run_result run(sim_model& m) {
        std::FILE* report = std::tmpfile();
        m.report = report;
        sim_run(m);
        run_result r;
        r.report = read_all(report);
        r.console = read_all(console_);
        r.failed = m.run_failed;
        std::fclose(report);
        m.report = nullptr;
        return r;
    }

    std::FILE* console_ = nullptr;
};

}  // namespace sim_testing
