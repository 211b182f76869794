// crelo1/options.cpp: the option words of one minimiser run.
#include "options.h"

#include "set.h"

minimiser_options& crelo1_options() {
    static minimiser_options options;
    return options;
}

void reset_module_state() {
    minimiser_options& o = crelo1_options();
    o.scanner = option_scanner{};
    o.opo_level = 0;
    o.reduce_toggle = 1;
    sf_release_pool();
}

void reset_options() {
    reset_module_state();
    minimiser_options& o = crelo1_options();
    // The file name belongs to the input and is no option, so it is moved out before the fresh
    // record overwrites everything and put back afterwards.
    std::string name = std::move(o.file_name);
    o = minimiser_options{};
    o.file_name = std::move(name);
}
