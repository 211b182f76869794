// morv4/notbuilt.h: stand-ins for the steps of start-up, the main loop and
// shut-down whose modules are not built yet.
//
// Each is called where the shell calls the real one and does the least
// that lets the shell start and end; what a user would reach says that it
// is not built yet, and the shell then ends with exit code 1. Each goes
// away when its module is built.
#pragma once

/// Reading the menu definition file: the built-in message texts stay.
void load_menu_definitions();
/// The key tables of the screens.
void build_key_tables();
/// The header, the dialog forms and the menu tree; freeing them.
void build_menus();
void free_menus();
/// The shell globals that hang on the menus (the Defaults check boxes).
void init_shell_globals();
/// The environment options file, read at start and written at the end.
void read_environment_options();
void write_environment_options();
/// Key playback and recording (-ki, -ko): given, they end the shell with
/// a message that they are not built yet.
void open_key_queue();
void close_key_queue();
/// The welcome box.
void close_welcome();
/// The header line and the menu bar.
void draw_header_and_menu_bar();
/// The menu driver on the top menu: says that the menus are not built yet
/// and ends the shell with exit code 1.
void run_top_menu(int position);
