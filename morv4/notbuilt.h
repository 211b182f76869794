// morv4/notbuilt.h: stand-ins for what the shell's modules do not build
// yet.
//
// Each is called where the shell calls the real one and does the least
// that lets the shell start and end; what a user would reach says that it
// is not built yet. Each goes away when its module is built.
#pragma once

/// Key playback and recording (-ki, -ko): given, they end the shell with
/// a message that they are not built yet.
void open_key_queue();
void close_key_queue();
/// Says in a box that `what` is not built yet.
void not_built(const char* what);
