/*
 * Hands the command line to tabrun_main and returns its exit code.
 */
#include "tabrun.h"

int main(int argc, char** argv) { return tabrun_main(argc, argv); }
