/*
 * Hands the command line unchanged to morvc_main, whose result becomes the exit status.
 */
#include "parse.h"

int main(int argc, char** argv) { return morvc_main(argc, argv); }
