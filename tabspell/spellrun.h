// tabspell/spellrun.h: the state of one tabspell run, its languages, the
// text it collects for the equation and pin files, and the signal look-ups
// that every stage of the writer shares.
//
// The driver (tabspell.h) fills a spell_run and hands it to the stages: the
// output polarity selection (polarity.h), the headers and usage table
// (eqnhead.h) and the equation text (eqnwrite.h). The stages append to the
// run's text buffers; the driver writes them to the files at the end, also
// after a run that stops early, so a stopped run leaves what was written so
// far, as the DOS program's direct writes did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pla.h"

/// The languages, in the order of the language table; the index is what
/// the option table and the shell pass around.
enum class spell_lang : int {
    none = 0,    ///< neutral notation with the usage table (".eqn")
    morv = 1,    ///< MORV-HDL (".mrv")
    pds = 2,     ///< PDS (".pds")
    vrx = 3,     ///< PDS for VRX (".pds"), device "VRX"
    snap = 4,    ///< SNAP (".bee" and the pin file ".pin")
    miseqn = 5,  ///< miseqn (".eqn")
    act = 6,     ///< PDS for ACT (".pds"), device "GENERIC"
    plus = 7,    ///< PLUS (".pld"), device "FPGA" when none is known
};

/// The `-language` keyword of a language ("" for none).
[[nodiscard]] const char* spell_lang_keyword(spell_lang lang);
/// The default extension of the language's equation file.
[[nodiscard]] const char* spell_lang_extension(spell_lang lang);
/// The language of a keyword (case ignored); none when it names none.
[[nodiscard]] spell_lang spell_lang_find(std::string_view keyword);
/// pds, vrx, act and plus share the PDS conventions.
[[nodiscard]] bool spell_is_pds_like(spell_lang lang);

/// One run. The driver owns the PLA; the stages read and change it.
struct spell_run {
    spell_lang lang = spell_lang::none;
    std::string device;      ///< device name, empty when none is known
    std::vector<int> order;  ///< output indexes in the order they are written
    int column = 0;          ///< output column of the equation text, for wrapping
    std::string eqn;         ///< text of the equation file
    std::string pin;         ///< text of the pin file (snap)
};

/// Appends formatted text to the equation file's text.
[[gnu::format(printf, 2, 3)]] void spell_printf(spell_run& run, const char* format, ...);
/// Appends formatted text to the pin file's text.
[[gnu::format(printf, 2, 3)]] void spell_pin_printf(spell_run& run, const char* format, ...);

/// The name fix-up of the language, character by character: pds, vrx, act
/// and snap write '_' as 'X' and lower-case letters in upper case; plus only
/// raises the case; the other languages keep names as they are.
[[nodiscard]] std::string spell_fix_name(spell_lang lang, std::string_view name);

/// The PLA's output records; an internal error when the PLA has none.
[[nodiscard]] std::vector<pla_signal>& spell_outputs(pla& p);
[[nodiscard]] const std::vector<pla_signal>& spell_outputs(const pla& p);
/// The PLA's input records (an empty list when the PLA names none).
[[nodiscard]] const std::vector<pla_signal>& spell_inputs(const pla& p);

/// The polarity mark of the first "#$ PINS" record named like output j
/// (exact comparison), 0 when there is none.
[[nodiscard]] int pin_mark_of_output(const pla& p, int j);

/// For an output with .X number 1: the index of the output with .X number
/// 2, the same extension code and the same name; else -1.
[[nodiscard]] int xor_partner(const pla& p, int j);
/// For an output with .X number 2: the index of its first half (.X number
/// 1, same code and name); else -1.
[[nodiscard]] int xor_first_half(const pla& p, int j);
/// The part output j plays in an XOR pair: 1 first half, 2 second half, 0
/// for a plain output. A half whose partner is missing is plain, so it is
/// written and weighed as a whole equation.
[[nodiscard]] int xor_role(const pla& p, int j);

/// A turn of a polarity mark: 1 becomes 2, anything else 1.
[[nodiscard]] constexpr int polarity_turned(int mark) {
    return mark == pla_pol_minus ? pla_pol_plus : pla_pol_minus;
}
