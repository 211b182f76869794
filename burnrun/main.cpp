#include "burnrun.h"
#include "msg.h"

// A run whose messages could not all be written fails.
int main(int argc, char** argv) { return msg_checked_exit(burnrun_main(argc, argv)); }
