/*
 * Hands the arguments to scramtool_main and returns its exit code.
 */
#include "scramtool.h"

int main(int argc, char** argv) { return scramtool_main(argc, argv); }
