// burnmap/jedec.h: the JEDEC load file.
//
// jedec_write writes the whole fuse-map file of a PAL, FPLA or PROM device
// (formats 91 full, 92 brief, 93 hex): the header note, the QP/QF/QV and
// F fields, the G and X fields, the pin and node tables as NOTE records,
// the fuse rows as L or K fields, the test vectors, the fuse checksum and,
// framed by STX and ETX, the transmission checksum. burnrun reads what is
// written here.
//
// The test vectors come from the vector file (.tmv): its blocks' D texts
// become N fields, every vector line a V field of one character per pin
// (vectors_count and vectors_write, steps.h).
//
// Every character goes through one jedec_output, which keeps the
// transmission sum. Line ends are written CR LF, as a DOS text file has
// them, since the sum counts every byte of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct burnmap_run;

/// The most test vectors a JEDEC file takes: its V field numbers and its QV
/// count are 16-bit numbers, and burnrun reads no more (sim_vector_limit).
constexpr int jedec_vector_limit = 65535;

/// Checksum modes (-checksum); the numbers are the option values.
enum jedec_checksum : int {
    checksum_none = 0,
    checksum_dummy = 1,
    checksum_full = 2,
    checksum_crlf = 3
};

/// The character output of a JEDEC file and its transmission sum.
class jedec_output {
public:
    jedec_output(std::FILE* file, int checksum_mode) : file_(file), mode_(checksum_mode) {}

    /// Writes one character ('\n': the line end) and counts it; Fatal Error
    /// 5084 when the file takes no more.
    void put(char c);
    void put(std::string_view text);
    /// The transmission sum so far: a 16-bit word that wraps.
    [[nodiscard]] std::uint16_t sum() const { return sum_; }

private:
    void write(char c);

    std::FILE* file_;
    int mode_;
    std::uint16_t sum_ = 0;
};

/// A plain JEDEC number: decimal without leading zeros. Internal Error 5085
/// for a negative one.
[[nodiscard]] std::string jedec_number(std::int32_t n);

/// A fuse or vector number: decimal, zero-padded to 4 digits below 9999,
/// to 5 below 99999, else to 6. Internal Error 5085 for a negative one.
[[nodiscard]] std::string jedec_fuse_number(std::int32_t n);

/// The fuse checksum: the 16-bit sum of the fuse array's bytes, eight
/// fuses each, the lowest-numbered fuse in bit 0.
[[nodiscard]] std::uint16_t jedec_fuse_checksum(const burnmap_run& run);

/// Writes the whole JEDEC file of the run's fuse array in `format`
/// (load_jedec_full, _brief or _hex, outfuse.h) with `vector_count` test
/// vectors. Fatal errors end the run.
void jedec_write(burnmap_run& run, std::FILE* file, int format, int vector_count);

/// The rows of the open vector file's vectors, as vectors_write makes
/// them (one test character per device pin), for a POF file.
[[nodiscard]] std::vector<std::string> vector_rows(burnmap_run& run);
