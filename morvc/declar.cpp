// morvc/declar.cpp: the declaration records' names and releases.
#include "declar.h"

#include "run.h"

const char* register_type_name(int type) {
    // The position in the table is the register_type value itself, so 4 gives "REG_SR" and 9 gives
    // "COM". A new enum value needs its word at the same position.
    static constexpr const char* names[] = {"",        "REG_D", "REG_JK", "REG_T", "REG_SR",
                                            "REG_JKD", "REG_G", "REG_L",  "REG",   "COM"};
    if (type < 0 || type >= static_cast<int>(sizeof names / sizeof names[0])) return "";
    return names[type];
}

void release_partition_list(morvc_run& run, partition_list& partitions) {
    // Each output is finished before clear destroys the record that owns it.
    for (auto& p : partitions) output_finish(run, p->vectors);
    partitions.clear();
}

void release_signal_list(std::vector<signal_cell>& signals) { signals.clear(); }

void release_group_list(std::vector<group_cell>& groups) { groups.clear(); }
