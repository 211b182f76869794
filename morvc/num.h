// morvc/num.h: the compiler's 32-bit constants.
//
// Numbers in MORV-HDL are unsigned 32-bit values. They are held as one
// 32-bit word here; word(0) and word(1) give the low and high 16-bit halves
// for the rules that look at them ("high 16 bits not 0"). num_operate applies
// an operator code of the tokenizer and reports overflow where it can occur;
// arithmetic wraps modulo 2^32.
#pragma once

#include <cstdint>

struct num32 {
    std::uint32_t value = 0;

    /// Word 0 is the low half, word 1 the high half.
    [[nodiscard]] constexpr std::uint16_t word(int i) const {
        return static_cast<std::uint16_t>(i == 0 ? value : value >> 16);
    }
};

/// The constant one (used by negation and as the default comparison value
/// of guards). It never changes, so it is a constant and not run state.
inline constexpr num32 num_one{1};

/// a = a op b for the operator codes 80 to 98 of the tokenizer (98 is the
/// unary minus). Returns the overflow flag: the carry or borrow out of bit 31
/// for + and -, a product wider than 32 bits for *, division by zero for /
/// and % (a is then unchanged), the last bit shifted out of bit 31 for <<;
/// 0 for every other operator. Comparisons give all bits set for true and 0
/// for false. Any other code is an internal error (the program ends, exit 2).
int num_operate(int op, num32& a, const num32& b);

void num_copy(num32& destination, const num32& source);
void num_zero(num32& a);
void num_all_ones(num32& a);
/// 1 when a is not 0.
[[nodiscard]] int num_is_nonzero(const num32& a);
/// 1 when the high 16 bits are not 0.
[[nodiscard]] int num_is_wide(const num32& a);
/// -1, 0 or 1, unsigned.
[[nodiscard]] int num_compare(const num32& a, const num32& b);
