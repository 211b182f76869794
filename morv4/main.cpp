/*
 * Hands the command line to morv4_main; main then returns 0.
 */
#include "morv4.h"

int main(int argc, char** argv) { morv4_main(argc, argv); }
