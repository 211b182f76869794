#include "burnrun.h"

int main(int argc, char** argv) { return burnrun_main(argc, argv); }
