// morv4/notbuilt.cpp: stand-ins for what is not built yet.
#include "notbuilt.h"

#include "menuerr.h"
#include "morv4.h"
#include "msg.h"

void not_built(const char* what) { show_message(msg_text, 0, "%s is not built yet.", what); }
