// burnmap/array.h: the fuse array and the programming of the arrays.
//
// After the mapping has chosen the product-term group of every output
// column (the term targets), the array input of every input column (the
// input sources) and the states of the architecture fuses (the fuse list),
// this module builds the device's fuse array: the initial states of the
// special arrays and the signature (fuse_array_build), the fuse list's
// decisions (fuse_list_apply) and the PLA's terms in the rows of PAL and
// FPLA arrays or, for a PROM, in its word table (arrays_program). Those
// three are the driver's steps (steps.h). The load-file writers read the
// array; the fuse-set reader writes into it through fuse_bits::set, which
// refuses a number that is not a fuse of the device.
//
// A record of the fuse list that is the first fuse of a product-term row
// stands for the whole row: its state is written into every fuse of the
// row (into the shared always-true or always-false row on an FPLA).
#pragma once

#include <cstdint>
#include <vector>

struct burnmap_run;

/// The fuse array: fuse n is bit n % 8 of byte n / 8 (least significant
/// bit first). A set bit is BLOWN (JEDEC '1'), a clear bit INTACT ('0').
struct fuse_bits {
    std::vector<std::uint8_t> bytes;
    std::int32_t count = 0;  ///< fuses of the device

    [[nodiscard]] bool holds(std::int32_t n) const { return n >= 0 && n < count; }
    /// Fuse n is BLOWN; false outside the array.
    [[nodiscard]] bool blown(std::int32_t n) const {
        return holds(n) && (bytes[static_cast<std::size_t>(n / 8)] >> (n % 8) & 1) != 0;
    }
    /// Sets fuse n BLOWN or INTACT; returns false, and writes nothing, when
    /// n is not a fuse of the device.
    bool set(std::int32_t n, bool blow) {
        if (!holds(n)) return false;
        std::uint8_t& b = bytes[static_cast<std::size_t>(n / 8)];
        const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
        b = blow ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
        return true;
    }
};

/// The word table of a PROM: for every data bit a vector over the
/// addresses, address a at bit a % 32 of word a / 32. Every bit starts 1.
struct prom_table {
    int width = 0;  ///< data bits per word
    int words = 0;  ///< addresses
    std::vector<std::vector<std::uint32_t>> bits;

    [[nodiscard]] bool get(int bit, int address) const {
        return (bits[static_cast<std::size_t>(bit)][static_cast<std::size_t>(address / 32)] >>
                    (address % 32) &
                1u) != 0;
    }
    void put(int bit, int address, bool value) {
        std::uint32_t& w =
            bits[static_cast<std::size_t>(bit)][static_cast<std::size_t>(address / 32)];
        const std::uint32_t mask = 1u << (address % 32);
        w = value ? (w | mask) : (w & ~mask);
    }
};

/// Copies the PROM word table into the fuse array for a JEDEC file: fuse n
/// is data bit width - 1 - n % width of address n / width, INTACT for a 1.
void prom_to_fuses(burnmap_run& run);

/// Writes the state of fuse-list record `record` (when it is not
/// UNPROGRAMMED and array `array` is a PAL array) into count rows from the
/// record's fuse.
void fuse_record_write(burnmap_run& run, int record, int array, int count);

/// Releases the fuse array.
void fuse_array_release(burnmap_run& run);
/// Releases the PROM word table.
void prom_table_release(burnmap_run& run);
