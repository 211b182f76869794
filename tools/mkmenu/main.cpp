/*
 * Hands the command line to mkmenu_main() and returns its exit code.
 */
#include "mkmenu.h"

int main(int argc, char** argv) { return mkmenu_main(argc, argv); }
