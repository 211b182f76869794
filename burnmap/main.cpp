/*
 * Hands the command line to burnmap_main, whose result becomes the exit status.
 */
#include "fusemap.h"

int main(int argc, char** argv) { return burnmap_main(argc, argv); }
