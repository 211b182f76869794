// burnrun/test_support.h: helpers of burnrun's unit tests: device records
// from description text, JEDEC text read into a model, messages captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "devfile.h"
#include "device_text.h"
#include "devsetup.h"
#include "msg.h"
#include "ngetjed.h"
#include "simmodel.h"

namespace burnrun_testing {

/// Messages of the code under test, captured from every output stream.
class captured_messages {
public:
    captured_messages() {
        msg_reset_for_tests();
        file_ = std::tmpfile();
        msg_status().message_stream = msg_status().plain_stream = msg_status().char_stream = file_;
    }
    ~captured_messages() {
        msg_reset_for_tests();
        std::fclose(file_);
    }
    captured_messages(const captured_messages&) = delete;
    captured_messages& operator=(const captured_messages&) = delete;

    [[nodiscard]] std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        for (int c; (c = std::fgetc(file_)) != EOF;) s += static_cast<char>(c);
        return s;
    }

private:
    std::FILE* file_;
};

/// The content of a file.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using ::read_device_text;

/// A shipped device description, by its file name without ".dev".
inline device_desc read_device(const std::string& name) {
    return read_device_text(
        slurp(std::string(SUITE_SOURCE_DIR) + "/data/devices/" + name + ".dev"));
}

/// Reads JEDEC `text` (its first field included) into `m` for device `d`.
inline void read_jedec(sim_model& m, const device_desc& d, const std::string& text,
                       int store_vectors = 1) {
    std::istringstream in(text);
    jedec_reader r;
    jedec_read_header(r, in);
    sim_setup_counts(m, d);
    jedec_read(r, m, in, store_vectors);
}

/// A model of `d` built from the fuse fields `fields` (after an empty
/// first field).
inline void build_model(sim_model& m, const device_desc& d, const std::string& fields) {
    read_jedec(m, d, "*" + fields);
    build_sim_model(m, d);
}

}  // namespace burnrun_testing
