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
//
// A cut or foreign file never reads as complete: a file that is empty, or
// whose first field holds control bytes or never ends, is not a JEDEC file;
// a field that the end of the file (or ETX) cuts is fatal, and so is a file
// that begins with STX and ends without ETX. The transmission checksum
// after ETX (the sum of every byte from STX to ETX) is compared unless it
// is absent or 0000 (not computed); a mismatch fails the run. A file
// without STX (written with -checksum none) has no end mark to check.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

struct sim_model;

/// The reader's state for one file; the reader runs once per process.
struct jedec_reader {
    std::string name;  ///< the file's name in messages (set by the caller)
    std::istream* in = nullptr;
    int c = -1;          ///< current character; -1 at the end of the file
    int line = 1;        ///< counts '\n' from 1
    std::string header;  ///< the first field's text (at most 398 characters and a blank)
    std::string device_name;
    std::string note;  ///< the current word of an N field, or the conditions of a V field
    int sequence = 0;  ///< the number the next V field should carry, minus 1
    int store_vectors = 0;
    bool read_done = false;
    bool framed = false;         ///< the first field held STX
    bool summing = true;         ///< bytes still count in the transmission sum
    std::uint16_t sum = 0;       ///< every byte from STX (or the start) up to ETX
    long declared_vectors = -1;  ///< the QV value; -1 without a QV field
    int vector_fields = 0;       ///< V fields read
};

/// Reads the first field and returns the device named after "JEDEC file
/// for: " (its letters and digits, however many; empty when the text names
/// none). Sets the line number to 1. A file that is empty, or whose first
/// field holds a control byte or is not ended by '*', is Fatal Error 6121
/// (not a JEDEC file).
std::string jedec_read_header(jedec_reader& r, std::istream& in);

/// Reads every further field up to ETX (or the end of a file without STX)
/// into `m`, whose fuse count, device pin count and signal count must be
/// set. With `store_vectors` 1 the V fields fill m.table (and the QV limit
/// is checked); with 0 they are checked but not stored. Warnings 6100,
/// 6108, 6112, 6114, 6115, 6117-6119 and 6124-6126 set m.run_failed; Fatal
/// Errors 6101-6107, 6109-6111, 6116, 6122, 6123 and 6127 end the program
/// (exit 2). A second call in one process is an internal error.
void jedec_read(jedec_reader& r, sim_model& m, std::istream& in, int store_vectors);

/// Releases the fuse store, the stored vectors and the names; harmless when
/// nothing was read.
void jedec_release(sim_model& m);

/// 0 to 15 for '0'-'9', 'A'-'F', 'a'-'f'; -1 for any other character.
[[nodiscard]] int hex_digit_value(int c);
