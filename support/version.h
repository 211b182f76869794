// support/version.h: the suite's release name and maker notice, which every
// program's banner and every file header it writes carries.
#pragma once

inline constexpr const char* suite_version = "VY-MORV 4.30";
inline constexpr const char* suite_maker_notice = "Copyright (c) Trelvik Corp.";
