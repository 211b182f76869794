// tools/flagdump/flagdump.h: the flag table's test driver.
#pragma once

/// Parses the command line like every flag-parsing tool, prints one line per
/// flag that was given, left bare or holds a value, and returns flags_error
/// (0 or 1) as the exit code.
int flagdump_main(int argc, char** argv);
