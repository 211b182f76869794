// morv4/notbuilt.h: stand-ins for what the shell's modules do not build
// yet.
//
// Each is called where the shell calls the real one and does the least
// that lets the shell start and end; what a user would reach says that it
// is not built yet. Each goes away when its module is built.
#pragma once

/// The environment options file, read at start and written at the end:
/// the options keep their defaults.
void read_environment_options();
void write_environment_options();
/// Says in a box that `what` is not built yet.
void not_built(const char* what);
