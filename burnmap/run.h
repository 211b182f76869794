// burnmap/run.h: the state of one burnmap run.
//
// burnmap_main creates one burnmap_run and passes it to every step; nothing
// of a run lives in module globals. The options are set once by
// parse_options; the PLA, the model, the signal lists and the phase string
// are built in the driver's order (fusemap.h) and read by the later steps.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "array.h"
#include "devsetup.h"
#include "eqnutil.h"
#include "fusedoc.h"
#include "mach.h"
#include "pla.h"
#include "platform.h"

/// The run options (parse_options).
struct burnmap_options {
    int format_code = 0;    ///< 0 until decided; 82 83 87 88, 91 full, 92 brief, 93 hex, 14 pof
    int checksum_mode = 2;  ///< 0 none, 1 dummy, 2 full, 3 crlf
    int long_document = 0;
    int plcc_document = 0;
    int powerup_blown = 1;  ///< -config ptintact clears it
    int turbo = 1;
    int miser = 1;
    int lock = 0;
    int dont_care_fuses = 0;                ///< -X 1 or H
    std::optional<std::string> signature;   ///< -ues
    int model_dump = 0;                     ///< --a
    std::optional<std::string> lib_path;    ///< -lib
    std::optional<std::string> fitter_map;  ///< -fmp
    int help_request = 0;
    int usage_request = 0;
};

/// The files of a run, each with its full name for messages. Outputs are
/// written beside their final name and appear only when committed.
struct burnmap_files {
    std::string input_name;
    std::string report_name;
    std::string load_name;
    std::string vector_name;
    std::string fuse_name;
    std::FILE* input = nullptr;
    std::FILE* vectors = nullptr;
    std::FILE* fuse_file = nullptr;
    output_file report;
    output_file load;
    std::optional<std::string> log_name;  ///< the -errlog value
};

/// What the equation mapping decides beyond the states in the fuse list,
/// and the equation it is working on. The tables are read by the array
/// programming.
struct mapping_state {
    std::vector<PT*>
        term_target;  ///< per PLA output column: the group that takes its terms, or none
    std::vector<IN*>
        input_source;  ///< per PLA input column: the array input that feeds it, or none
    int pin = 0;       ///< the pin or node of the output being mapped (1-based)
    int slot = -1;     ///< the equation slot being mapped
    int column = -1;   ///< its PLA output column, -1 while inputs are mapped
    std::string name;  ///< its signal name with the dot extension
    output_signal* record = nullptr;  ///< its output signal record
    std::vector<int> term_masks;      ///< FMAPL devices: per PLA term, its buried-node mask
};

/// One macrocell of a 5AC312/5AC324 ring.
struct ring_node {
    int first = 0, second = 0;  ///< neighbours (node indexes in the ring)
    int pin = 0;
    int column = -1;  ///< the output column placed here, -1 none
    bool a_free = true, b_free = true;
};

struct burnmap_run {
    burnmap_options options;
    burnmap_files files;
    std::vector<std::string> arguments;  ///< burnmap's own command line, for the hand-off

    pla_handle p;                        ///< the input PLA
    std::string device_name;             ///< the name the device was opened under
    std::optional<std::string> string1;  ///< the device's outside program or fuse library
    std::uint32_t device_attributes = 0;
    int device_kind = 0;
    int total_terms = 0;
    int terms_used = 0;
    int vectors_loaded = 0;
    int handoff_result = 0;  ///< the outside program's exit code

    device_model model;
    signal_lists lists;

    std::string phase;              ///< per PLA output column: '1' as written, '0' complemented
    int conflict = 0;               ///< polarity conflict flag of the choice in progress
    std::vector<int> term_classes;  ///< per PLA term: 1 regional, 0 local
    std::vector<std::vector<int>> output_term_classes;  ///< per output column, its terms' classes
    std::vector<ring_node> rings[2];  ///< 5AC312/5AC324: the macrocells of each half
    mach_state mach;                  ///< MACH devices: the routes and the swap table

    mapping_state map;
    fuse_bits fuse_map;       ///< the device's fuse array, built after the mapping
    int fpla_false_row = -1;  ///< FPLA rows shared by constant outputs, -1 until first use
    int fpla_true_row = -1;
    prom_table prom;   ///< PROM devices: the data word of every address
    report_state doc;  ///< the report's pages

    /// The documentation report's stream while it is open, else none.
    [[nodiscard]] std::FILE* report_stream() const { return files.report.stream(); }
};
