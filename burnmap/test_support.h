// burnmap/test_support.h: helpers of burnmap's unit tests: device
// descriptions read from their sources, runs set up from plain PLA text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "devfile.h"
#include "devsetup.h"
#include "eqnutil.h"
#include "pla_testing.h"
#include "run.h"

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
        device = read_device(device_name);
        run.p = read_plain(plain_pla);
        ASSERT_TRUE(run.p);
        build_signal_list(*run.p, run.lists);
        build_feedback_list(*run.p, run.lists);
        build_model(run.model, device);
        build_pin_list(run.lists, run.model.signal_count);
        build_node_list(run.lists, run.model.signal_count);
    }

    [[nodiscard]] fuse_state fuse(std::int32_t number) const {
        for (const fuse_record& f : run.model.fuses) {
            if (f.num == number) return static_cast<fuse_state>(f.state);
        }
        return fuse_UNPROGRAMMED;
    }
};

}  // namespace burnmap_testing
