// crelo1/crelo1.h: the minimiser's main routine, its command line and the
// naming of its output file.
//
// crelo1 reads one PLA file (two for the comparing subcommands), runs one
// subcommand on its covers and writes the result as PLA, BLIF or KISS text.
// The PLA optimiser driver starts it as a child program and relies on the
// output naming (".tt1" in, ".tt2" out; ".dcs" for the don't-care output)
// and on exit code 0 meaning success.
//
// Exit codes: 0 after a normal run, the usage text, "No don't cares in
// PLA." and "PLA's compared equal"; 1 after a command-line error, an input
// that cannot be opened, a fatal stop of a step, a failed comparison or
// split, or when memory runs out; 2 after the fatal messages 3000, 3003,
// 3006, 3007 and 3008; 255 after a failed internal assertion or a symbolic
// variable declared too small. A run that ends with a code other than 0
// leaves no output file behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct minimiser_pla;

/// Output types (-o): a bit set of f 1 (ON-set), d 2 (DC-set), r 4
/// (OFF-set), and the text forms 8 (BLIF) and 16 (KISS).
enum output_type_bits : int {
    output_f = 1,
    output_d = 2,
    output_r = 4,
    output_blif = 8,
    output_kiss = 16,
};

/// The value of an output-type name (f, r, d, fd, fr, dr, fdr, blif, kiss),
/// or 0 for an unknown name.
[[nodiscard]] int find_output_type(std::string_view name);

/// One row of the subcommand table.
struct subcommand_row {
    const char* name;
    int key;
    int plas;       ///< input PLAs
    int needs_off;  ///< the subcommand needs the OFF-set
    int needs_dc;   ///< the subcommand needs the DC-set
};

/// The row named `name` (exact compare), or none.
[[nodiscard]] const subcommand_row* find_subcommand(std::string_view name);

/// The main routine; ends the program (never returns).
[[noreturn]] int crelo1_main(int argc, char** argv);

/// The next option letter of the command line (getopt rules), '?' for an
/// unknown letter (reported on standard error) or -1 at the end of the
/// options. The value of a letter with ':' in `letters` is left in the
/// scanner of crelo1_options(); a missing value gives '?' as well.
int next_option(int argc, char** argv, const char* letters);

/// The output name for an input name: ".ttN" gives ".tt(N+1)" (".blN" for
/// BLIF), the don't-care subcommand (key 4) gives ".dcs", anything else
/// ".out"; a name beginning with '-' (input from standard input) is
/// "Rfile".
[[nodiscard]] std::string outfile_name(std::string_view name, int output_type, int key);

/// The usage text, as plain messages.
void print_usage();

/// The description of a PLA on standard output (names, sizes, costs).
void describe_pla(const minimiser_pla& pla);
