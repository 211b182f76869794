// morv4/invoke.cpp: running programs.
#include "invoke.h"

#include <cstdio>

#include "pathfile.h"

bool journal_open(const std::string& name) {
    (void)name;
    return false;
}

void remove_temp_files() {
    for (const char* name : {error_log_name, response_file_name}) {
        if (file_exists(name)) std::remove(name);
    }
}
