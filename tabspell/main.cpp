/*
 * Hands the command line to tabspell_main and returns its result.
 */
#include "tabspell.h"

int main(int argc, char** argv) { return tabspell_main(argc, argv); }
