// morv4/notbuilt.h: stand-ins for what the shell's modules do not build
// yet.
//
// Each is called where the shell calls the real one and does the least
// that lets the shell start and end; what a user would reach says that it
// is not built yet. Each goes away when its module is built.
#pragma once

/// Says in a box that `what` is not built yet.
void not_built(const char* what);
