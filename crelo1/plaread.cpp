// crelo1/plaread.cpp: the minimiser's PLA record and its reader.
#include "plaread.h"

#include "cube.h"

minimiser_pla::~minimiser_pla() { minimiser_pla_free(*this); }

minimiser_pla_ptr new_minimiser_pla() { return std::make_unique<minimiser_pla>(); }

void minimiser_pla_free(minimiser_pla& pla) {
    sf_release(pla.F);
    sf_release(pla.D);
    sf_release(pla.R);
    pla.F = pla.D = pla.R = nullptr;
    set_free(pla.phase);
    set_free(pla.sof_mask);
    set_free(pla.sor_mask);
    pla.phase = pla.sof_mask = pla.sor_mask = nullptr;
    pla.node_names.clear();
    pla.pin_names.clear();
    pla.part_names.clear();
    pla.statebits.clear();
    pla.pin_count = pla.node_count = 0;
}

void alloc_part_names(minimiser_pla& pla) {
    if (pla.part_names.empty())
        pla.part_names.assign(static_cast<std::size_t>(cube_desc_state().size), std::string());
}
