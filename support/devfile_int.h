// support/devfile_int.h: what the files of the devfile module share.
#pragma once

#include "devfile.h"

/// The search result that device_search_result() shows, for the reader to
/// clear once it has closed the stream.
device_found& devfile_search_state();
