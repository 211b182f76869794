/*
 * Hands the command line to crelo1_main and returns its exit status.
 */
#include "crelo1.h"

int main(int argc, char** argv) { return crelo1_main(argc, argv); }
