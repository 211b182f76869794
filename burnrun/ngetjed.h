// burnrun/ngetjed.h: the JEDEC file reader.
//
// burnrun's model is built from a JEDEC fuse map. The reader takes the
// file in two calls: jedec_read_header reads the first field (the text
// up to the first '*') and finds the device named in it
// before the device is known; jedec_read reads every later field once the
// model's counts are set from the device (sim_setup_counts): the fuses into
// the model's fuse store, the NOTE PINS and NOTE NODES names into its
// signal and device pin names, and the V fields into the engine's stored
// vector table.
//
// It is tolerant where a field does not change the fuse map (an unknown
// field, a wrong checksum, vectors out of sequence: a warning that fails
// the run, reading goes on) and strict where it does (fuse addresses and
// states, the QF and QP counts: a fatal error, exit code 2). Every such
// message follows the line message "JEDEC File error at line %d.".
#pragma once

#include <istream>
#include <string>

struct sim_model;

/// The reader's state for one file; the reader runs once per process.
struct jedec_reader {
    std::istream* in = nullptr;
    int c = -1;          ///< current character; -1 at the end of the file
    int line = 1;        ///< counts '\n' from 1
    std::string header;  ///< the first field's text (at most 398 characters and a blank)
    std::string device_name;
    std::string note;  ///< the current word of an N field, or the conditions of a V field
    int sequence = 0;  ///< the number the next V field should carry, minus 1
    int store_vectors = 0;
    bool read_done = false;
};

/// Reads the first field and returns the device named after "JEDEC file
/// for: " (its letters and digits, however many; empty when the text names
/// none).
/// Sets the line number to 1.
std::string jedec_read_header(jedec_reader& r, std::istream& in);

/// Reads every further field up to the end of the file into `m`, whose
/// fuse count, device pin count and signal count must be set. With
/// `store_vectors` 1 the V fields fill m.table (and the QV limit is
/// checked); with 0 they are checked but not stored. Warnings 6100, 6108,
/// 6112, 6114, 6115, 6117-6119 set m.run_failed; Fatal Errors 6101-6107,
/// 6109-6111 and 6116 end the program (exit 2). A second call in one
/// process is an internal error.
void jedec_read(jedec_reader& r, sim_model& m, std::istream& in, int store_vectors);

/// Releases the fuse store, the stored vectors and the names; harmless when
/// nothing was read.
void jedec_release(sim_model& m);

/// 0 to 15 for '0'-'9', 'A'-'F', 'a'-'f'; -1 for any other character.
[[nodiscard]] int hex_digit_value(int c);
