/*
 * Passes the command line to tabtrim_main and returns its result as exit code.
 */
#include "tabtrim.h"

int main(int argc, char** argv) { return tabtrim_main(argc, argv); }
