// support/pla.h: the PLA record and the PLA files of the suite.
//
// A `pla` is the in-memory form of one PLA file: the sizes, the "#$" records
// that carry a design's context from tool to tool, the signals with their
// dot extensions, polarities, pin numbers and register types, and the two
// planes of the sum-of-products cover. A PLA file is standard PLA text (".i",
// ".o", ".p", ".type", ".ilb", ".ob", ".phase", term lines) with "#$" records
// and a "#.phase" line, always stored through the scrambler (crypt.h) after
// a 7-byte header.
//
// Failures are numbered messages (msg.h): a fatal or internal message ends
// the program with exit code 2, so a function that returns has succeeded.
// Every storage of a record is owned by it; nothing is shared between two
// records (merge_PLA copies).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Dot-extension codes of signal names. The numbers are shared with the
/// compiler's files and must not change.
enum pla_ext : int {
    pla_ext_none = 0,
    pla_ext_oe = 1,
    pla_ext_re = 2,
    pla_ext_pr = 3,
    pla_ext_ar = 4,
    pla_ext_ap = 5,
    pla_ext_sr = 6,
    pla_ext_sp = 7,
    pla_ext_c = 8,
    pla_ext_s = 9,
    pla_ext_r = 10,
    pla_ext_j = 11,
    pla_ext_k = 12,
    pla_ext_d = 13,
    pla_ext_t = 14,
    pla_ext_q = 15,
    pla_ext_fc = 16,
    pla_ext_ld = 17,
    pla_ext_ce = 18,
    pla_ext_le = 19,
    pla_ext_lh = 20,
    pla_ext_pin = 21,
    pla_ext_fb = 22,
    pla_ext_reg = 23,
    pla_ext_cp = 24,
    pla_ext_x1 = 25,
    pla_ext_x2 = 26,
    pla_ext_state = 27,
    pla_ext_async = 28,
    pla_ext_sync = 29,
    pla_ext_blif = 30,
    pla_ext_count = 31,
};

/// The written text of an extension code (".OE", ...); "" for 0 and for a
/// code outside the table.
[[nodiscard]] const char* pla_ext_text(int code);

/// Register types; the numbers are those the tools pass around.
enum pla_regtype : int {
    pla_reg_none = 0,
    pla_reg_com = 1,
    pla_reg_d = 2,
    pla_reg_t = 3,
    pla_reg_sr = 4,
    pla_reg_jk = 5,
    pla_reg_g = 6,
};

/// The register-type word ("", "COM", "REG_D", ...); "" outside the table.
[[nodiscard]] const char* pla_regtype_word(int type);

/// Signal polarity marks: '-' (read by the optimiser as INVERT) and '+'
/// (BUFFER).
enum pla_polarity : int { pla_pol_none = 0, pla_pol_minus = 1, pla_pol_plus = 2 };

/// The cover types of ".type".
enum pla_cover_type : int { pla_type_f = 0, pla_type_fd = 1, pla_type_fr = 2, pla_type_fdr = 3 };

/// Longest signal name kept, and longest state-bit name.
constexpr std::size_t pla_name_max = 35;
constexpr std::size_t pla_statebit_name_max = 40;

/// One signal of a list (".ilb", ".ob", "#$ PINS", "#$ NODES",
/// "#$ FLIPFLOPS").
struct pla_signal {
    std::string name = " ";  ///< at most pla_name_max characters, case kept
    int ext = pla_ext_none;  ///< dot-extension code
    int xnum = 0;            ///< 1 for ".X1", 2 for ".X2", else 0
    int polarity = pla_pol_none;
    int pin = 0;  ///< pin number, 0 for none
    /// Inputs: terms in which the input is '0' or '1'. Outputs: terms in
    /// which the output is '1'.
    int usage = 0;
    /// Outputs: terms in which the output is '0' (kept by types fr and fdr
    /// only). No meaning for inputs.
    int usage_zero = 0;
    int regtype = pla_reg_none;
};

/// One "#$ STATEBITS" group: the names of a state register's bits.
struct pla_statebits {
    std::vector<std::string> names;  ///< each at most pla_statebit_name_max characters
};

/// A PLA. The counts are the lengths of the lists: a signal list that
/// exists holds exactly its count of records. The planes hold `rows`
/// strings each once prepared (empty before); rows from `terms` on hold
/// only '-' (input plane) and '~' (output plane).
struct pla {
    int inputs = 0;     ///< input columns (".i")
    int outputs = 0;    ///< output columns (".o")
    int pins = 0;       ///< signals of "#$ PINS"
    int nodes = 0;      ///< signals of "#$ NODES"
    int flipflops = 0;  ///< signals of "#$ FLIPFLOPS"
    int terms = 0;      ///< term rows in use
    int rows = 0;       ///< term rows allocated (".p" or the default); terms <= rows
    int type = pla_type_f;

    std::optional<std::string> tool;  ///< "#$ TOOL" line, ending in a newline
    std::optional<std::string> date;  ///< "#$ DATE" line, ending in a newline
    // One-word records.
    std::optional<std::string> device, jedecfile, fusefile, vectorfile, auxpla, onehotpla, module,
        state;

    std::vector<std::string> in_plane;   ///< '0', '1', '-' per input column
    std::vector<std::string> out_plane;  ///< '1', '0', '-', '~' per output column
    std::optional<std::string> phase;    ///< ".phase": '1' keep, '0' complement
    /// "#.phase": the phase the covers stand in ('0': the output's
    /// complement), as the minimiser writes it.
    std::optional<std::string> hash_phase;
    /// "#$ TITLE" and "#$ PROPERTY" lines, each ended by a newline.
    std::optional<std::string> title, property;

    std::optional<std::vector<pla_signal>> in_signals;   ///< ".ilb"
    std::optional<std::vector<pla_signal>> out_signals;  ///< ".ob"
    std::vector<pla_signal> pin_signals;                 ///< "#$ PINS"
    std::vector<pla_signal> node_signals;                ///< "#$ NODES"
    std::optional<std::vector<pla_signal>> ff_signals;   ///< "#$ FLIPFLOPS"
    std::vector<pla_statebits> statebits;                ///< "#$ STATEBITS", file order
};

/// Releases a record with everything it owns; none is accepted.
void pla_free(pla* p);

struct pla_free_fn {
    void operator()(pla* p) const { pla_free(p); }
};
/// Owns a record; releases it when it goes out of scope.
using pla_handle = std::unique_ptr<pla, pla_free_fn>;

/// A new record of type f with the given counts (terms and rows both
/// `terms`), every signal named " ", a phase of outputs '1's, and prepared
/// planes. Fatal Errors 79 and 80 of the planes end the program.
[[nodiscard]] pla_handle pla_new(int inputs, int outputs, int pins, int nodes, int terms);

/// Creates both planes: rows strings of inputs '-' and of outputs '~'. With
/// rows 0 the default 32000 / (inputs + outputs), at most 500, is taken.
/// Warning 78 when inputs and outputs are both 0; Fatal Error 79 without
/// inputs, Fatal Error 80 without outputs (both end the program).
void pla_prepare_planes(pla& p);

/// Reads a whole PLA file (header, records, dot lines, terms) from a stream
/// at its start up to its end line (".e" or ".end"), counting the usage of
/// every signal; `name` names the file in messages. Every read error is a
/// Fatal Error that ends the program, among them a file that cannot be
/// read (88), is empty (83), ends without its end line (84), holds fewer
/// or more terms than ".p" declares (85), a term cut short (86) or a byte
/// the scrambler cannot carry (87). The record may hold no cover; callers
/// check inputs and outputs.
[[nodiscard]] pla_handle pla_read(std::FILE* stream, std::string_view name);

/// Reads only the "#" lines of a PLA file: the "#$" records and their
/// counts, up to the end line, failing as pla_read does (no term is read,
/// so ".p" is not checked). inputs, outputs and terms stay 0 and no plane
/// is made.
[[nodiscard]] pla_handle pla_read_comments(std::FILE* stream, std::string_view name);

/// Fills `sig` from a signal token: [!]name[.ext][.X1|.X2][-][+][:pin|:REGTYPE].
/// Sets extension, X number, polarity and pin to 0 first; leaves the usage
/// counts, and the register type unless the token names one. Upper-cases
/// `token` after the name. Warning 70 for '!', Warning 71 for a name cut at
/// 35 characters, Fatal Error 72 for a pin number that cannot be read.
void pla_parse_signal(std::string& token, pla_signal& sig);

/// Writes the whole file: header, "#$" records, size lines, signals, phase,
/// terms and ".e". Before anything is written every text is checked: a
/// character the scrambler cannot carry gives Fatal Error 82 (the program
/// ends, and an output written through output_file is not left behind).
/// A record that would not read back as itself (a list whose length is not
/// its count, a name holding white space, a row or phase of another width)
/// is a consistency failure (exit 2). Stream errors are the caller's concern.
void pla_write(std::FILE* stream, pla& p);

/// Writes only the "#$" records (no header). Fills the DATE text when the
/// record has none. The texts are checked as pla_write does.
void pla_write_comments(std::FILE* stream, pla& p);
/// The same records in plain text, for the head of a text file that is not
/// scrambled.
void pla_write_plain_comments(std::FILE* stream, pla& p);

/// A new record with the signals and terms of both; the arguments stay as
/// they are. Internal Error 81 when either is none. Prints progress dots.
/// The columns of a PLA without ".ilb" (or ".ob") are merged under the
/// names pla_column_name gives them, so the result names every column.
[[nodiscard]] pla_handle merge_PLA(const pla* first, const pla* second);

/// The name of input (or output) column `column` of a PLA whose record has
/// no list of names: "in0", "in1", ... and "out0", ..., as crelo1 names
/// such columns in BLIF.
[[nodiscard]] std::string pla_column_name(bool output, int column);

/// Joins terms with equal input parts into the first of them.
void pla_join_terms(pla& p);
/// Deletes every term whose output part holds only '~'.
void pla_drop_empty_terms(pla& p);
/// Recounts the usage counts of every input and output (prints one dot).
void pla_count_literals(pla& p);
/// Applies the "#.phase" string to the output polarities: for every output
/// whose character is '0', polarity 0 or 2 becomes 1 and 1 becomes 0. A PLA
/// without ".ob" names its outputs as merge_PLA does first. The string is
/// then dropped: the polarities tell the phase.
void pla_apply_phase(pla& p);
