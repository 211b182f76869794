// morv4/notbuilt.cpp: stand-ins for what is not built yet.
#include "notbuilt.h"

#include "menuerr.h"
#include "morv4.h"
#include "msg.h"

void open_key_queue() {
    const shell_state& s = shell();
    if (s.key_input || s.key_output) {
        fatal_end("Key playback (-ki) and recording (-ko) are not built yet.\n");
    }
}

void close_key_queue() {}

void not_built(const char* what) { show_message(msg_text, 0, "%s is not built yet.", what); }
