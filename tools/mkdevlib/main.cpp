/*
 * Hands the command line to mkdevlib_main() and returns its exit code.
 */
#include "mkdevlib.h"

int main(int argc, char** argv) { return mkdevlib_main(argc, argv); }
