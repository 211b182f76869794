// tests/device_text.h: a device record read from description text, the
// reader's fault (with its line and column) reported as a test failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "devfile.h"

inline device_desc read_device_text(const std::string& text) {
    device_desc d;
    std::size_t at = 0;
    auto fault = devfile_read(
        [&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF; }, true, d);
    EXPECT_FALSE(fault) << "Device File Error " << (fault ? fault->code : 0) << " line "
                        << (fault ? fault->line : 0) << " column " << (fault ? fault->column : 0);
    return d;
}
