// burnmap/test_support.h: helpers of burnmap's unit tests: device
// descriptions read from their sources, runs set up from plain PLA text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <new>
#include <sstream>
#include <string>

#include "devfile.h"
#include "architec.h"
#include "devsetup.h"
#include "eqnutil.h"
#include "patch1.h"
#include "pla_testing.h"
#include "polarity.h"
#include "run.h"
#include "steps.h"

namespace burnmap_testing {

/// The readable source of a shipped device description.
inline std::string device_source(const std::string& name) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/data/devices/" + name + ".dev", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A device record read from description text.
inline device_desc read_device_text(const std::string& text) {
    device_desc d;
    std::size_t at = 0;
    auto fault = devfile_read([&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF; },
                              true, d);
    EXPECT_FALSE(fault) << "Device File Error " << (fault ? fault->code : 0) << " line "
                        << (fault ? fault->line : 0);
    return d;
}

inline device_desc read_device(const std::string& name) { return read_device_text(device_source(name)); }

/// A run on a plain PLA text and a shipped device, built up to the pin lists.
class run_fixture : public pla_testing::pla_fixture {
protected:
    burnmap_run run;
    device_desc device;

    void set_up(const std::string& device_name, const std::string& plain_pla) {
        set_up_text(device_source(device_name), plain_pla);
    }

    /// Starts again with a fresh run and fresh message counts, for tables of
    /// cases in one test.
    void restart() {
        run.~burnmap_run();
        ::new (&run) burnmap_run();
        msg_reset_for_tests();
        (void)shown();  // the messages go to a fresh screen again
    }

    /// A run on device description text instead of a shipped device.
    void set_up_text(const std::string& device_text, const std::string& plain_pla) {
        device = read_device_text(device_text);
        run.p = read_plain(plain_pla);
        ASSERT_TRUE(run.p);
        build_signal_list(*run.p, run.lists);
        build_feedback_list(*run.p, run.lists);
        build_model(run.model, device);
        build_pin_list(run.lists, run.model.signal_count);
        build_node_list(run.lists, run.model.signal_count);
    }

    /// The driver's steps after the pin lists: choice, fix-ups, mapping.
    void map_design() {
        check_hardwired_clocks(run);
        pin_check(run);
        choose_polarities(run);
        premapping_pass(run);
        model_fixup(run);
        map_equations(run);
        post_mapping_fixup(run);
    }

    /// Mapping, then the fuse array with every array programmed.
    void map_and_program() {
        map_design();
        fuse_array_build(run);
        fuse_list_apply(run);
        arrays_program(run);
    }

    /// Fuses first .. first + count - 1 of the fuse array, '1' for BLOWN.
    [[nodiscard]] std::string fuse_text(std::int32_t first, int count) const {
        std::string text;
        for (int k = 0; k < count; ++k) text += run.fuse_map.blown(first + k) ? '1' : '0';
        return text;
    }

    /// Compares the fuse array row by row, rows of `width` fuses from fuse
    /// 0, with `expected`: the texts given (keyed by their first fuse) and
    /// every other fuse intact.
    void expect_fuses(int width, const std::map<std::int32_t, std::string>& expected) const {
        const std::int32_t count = run.fuse_map.count;
        std::string want(static_cast<std::size_t>(count), '0');
        for (const auto& [first, text] : expected) want.replace(static_cast<std::size_t>(first), text.size(), text);
        const std::string got = fuse_text(0, count);
        for (std::int32_t first = 0; first < count; first += width) {
            const auto at = static_cast<std::size_t>(first);
            EXPECT_EQ(got.substr(at, static_cast<std::size_t>(width)), want.substr(at, static_cast<std::size_t>(width)))
                << "row at fuse " << first;
        }
    }

    [[nodiscard]] fuse_state fuse(std::int32_t number) const {
        for (const fuse_record& f : run.model.fuses) {
            if (f.num == number) return static_cast<fuse_state>(f.state);
        }
        return fuse_UNPROGRAMMED;
    }
};

/// A row of `width` blown fuses with the given columns intact (the literals
/// of a product term; none: the row is always true).
inline std::string row_with(int width, std::initializer_list<int> intact) {
    std::string row(static_cast<std::size_t>(width), '1');
    for (int c : intact) row[static_cast<std::size_t>(c)] = '0';
    return row;
}

}  // namespace burnmap_testing
