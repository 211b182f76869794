/*
 * Hands the command line to flagdump_main() and returns its flags_error.
 */
#include "flagdump.h"

int main(int argc, char** argv) { return flagdump_main(argc, argv); }
