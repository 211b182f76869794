// morvc/num.cpp: operations on the compiler's 32-bit constants.
#include "num.h"

#include "mem.h"
#include "token.h"

namespace {

constexpr std::uint32_t all_ones = 0xFFFFFFFFu;

// All bits set lets a later ~ or bitwise operator treat a comparison result as a logical value:
// ~all_ones is 0.
std::uint32_t truth(bool b) { return b ? all_ones : 0; }

}  // namespace

int num_operate(int op, num32& a, const num32& b) {
    // Both operands are read before a is written, so the flags use the old values even when a and
    // b are the same object.
    const std::uint32_t x = a.value;
    const std::uint32_t y = b.value;
    switch (op) {
    case op_minus: a.value = x - y; return y > x ? 1 : 0;
    case op_not: a.value = ~x; return 0;
    // A wrapped sum is smaller than either operand: 0xFFFFFFFF + 1 gives 0, which is below x, so
    // the carry is 1.
    case op_plus: a.value = x + y; return a.value < x ? 1 : 0;
    case op_times: {
        // Widening x first keeps the high half: 65536 * 65536 is 2^32, so a becomes 0 and the flag
        // 1.
        std::uint64_t product = static_cast<std::uint64_t>(x) * y;
        a.value = static_cast<std::uint32_t>(product);
        return (product >> 32) != 0 ? 1 : 0;
    }
    case op_divide:
        if (y == 0) return 1;
        a.value = x / y;
        return 0;
    case op_modulo:
        if (y == 0) return 1;
        a.value = x % y;
        return 0;
    case op_or: a.value = x | y; return 0;
    case op_and: a.value = x & y; return 0;
    case op_xor: a.value = x ^ y; return 0;
    case op_shift_left:
        // Up to 32 places one bit at a time; the flag is the bit the last
        // step pushed out of bit 31. Farther shifts give 0 without a flag.
        if (y > 32) {
            a.value = 0;
            return 0;
        }
        // Leaves before the flag expression, where 32 - y would be an undefined shift by 32.
        if (y == 0) return 0;
        a.value = y == 32 ? 0 : x << y;
        // For 0x80000001 << 1 this reads bit 31, giving flag 1; for y == 32 it reads bit 0.
        return static_cast<int>((x >> (32 - y)) & 1u);
    case op_shift_right: a.value = y >= 32 ? 0 : x >> y; return 0;
    case op_less: a.value = truth(x < y); return 0;
    case op_less_equal: a.value = truth(x <= y); return 0;
    case op_greater: a.value = truth(x > y); return 0;
    case op_greater_equal: a.value = truth(x >= y); return 0;
    case op_equal: a.value = truth(x == y); return 0;
    case op_not_equal: a.value = truth(x != y); return 0;
    case op_xnor: a.value = ~(x ^ y); return 0;
    // Two's complement without using b: 1 becomes 0xFFFFFFFF, and 0 wraps back to 0.
    case op_negate: a.value = ~x + num_one.value; return 0;
    default: assert_fail("operator code", "num", __LINE__);
    }
}

void num_copy(num32& destination, const num32& source) { destination = source; }

void num_zero(num32& a) { a.value = 0; }

void num_all_ones(num32& a) { a.value = all_ones; }

int num_is_nonzero(const num32& a) { return a.value != 0 ? 1 : 0; }

int num_is_wide(const num32& a) { return a.word(1) != 0 ? 1 : 0; }

int num_compare(const num32& a, const num32& b) {
    if (a.value < b.value) return -1;
    return a.value > b.value ? 1 : 0;
}
