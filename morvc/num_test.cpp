/*
 * Checks the constant arithmetic through a table of operator cases and a few separate tests. Each
 * table row passes through num_operate, which overwrites its first operand, so both the returned
 * flag and the changed value are compared. The rows concentrate on the edges: wrapping at 32 bits,
 * carries between the 16-bit halves, zero divisors and shift counts around 32. The separate tests
 * cover unsigned ordering after negation, the exit on an unknown operator code, and the small
 * helpers.
 */
#include "num.h"

#include <gtest/gtest.h>

#include "token.h"

namespace {

constexpr std::uint32_t max = 0xFFFFFFFFu;

TEST(num_operate, results_and_flags) {
    const struct {
        int op;
        std::uint32_t a, b, result;
        // Expected return value, kept apart from result because 1 << 32 and 1 << 33 both give 0
        // but differ in the flag.
        int flag;
    } cases[] = {
        {op_plus, max, 1, 0, 1},
        {op_plus, 2, 3, 5, 0},
        {op_plus, 0xFFFF, 1, 0x10000, 0},  // carry between the halves
        {op_minus, 0, 1, max, 1},
        {op_minus, 0x10000, 1, 0xFFFF, 0},
        {op_times, 65536, 65536, 0, 1},
        {op_times, 65535, 65537, max, 0},
        {op_times, 0, max, 0, 0},
        {op_times, 0x80000000u, 2, 0, 1},
        {op_divide, 7, 0, 7, 1},
        {op_divide, 7, 2, 3, 0},
        {op_divide, max, 0x10000, 0xFFFF, 0},
        {op_modulo, 7, 2, 1, 0},
        {op_modulo, 7, 0, 7, 1},
        {op_shift_left, 1, 32, 0, 1},
        {op_shift_left, 1, 33, 0, 0},
        {op_shift_left, 1, 0x10000, 0, 0},
        {op_shift_left, 0x40000000u, 1, 0x80000000u, 0},
        {op_shift_left, 0x80000001u, 1, 2, 1},
        {op_shift_left, 5, 0, 5, 0},
        {op_shift_right, 0x80000000u, 31, 1, 0},
        {op_shift_right, max, 32, 0, 0},
        {op_shift_right, max, 0x10000, 0, 0},
        {op_less, 3, 5, max, 0},
        {op_less, 5, 3, 0, 0},
        {op_less_equal, 5, 5, max, 0},
        {op_greater, 0x10000, 0xFFFF, max, 0},
        {op_greater_equal, 4, 5, 0, 0},
        {op_equal, 9, 9, max, 0},
        {op_not_equal, 9, 9, 0, 0},
        {op_or, 0xF0, 0x0F, 0xFF, 0},
        {op_and, 0xF0, 0x3C, 0x30, 0},
        {op_xor, 0xF0, 0x3C, 0xCC, 0},
        {op_xnor, 0xF0, 0x3C, ~0xCCu, 0},
        {op_not, 0, 12345, max, 0},
        {op_negate, 1, 0, max, 0},
        {op_negate, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // All rows share the same two checks, so the trace is what identifies a failing row.
        SCOPED_TRACE(testing::Message() << "op " << c.op << " a " << c.a << " b " << c.b);
        num32 a{c.a};
        EXPECT_EQ(num_operate(c.op, a, num32{c.b}), c.flag);
        // Also checked when the flag is 1: 7 / 0 must leave 7 in a.
        EXPECT_EQ(a.value, c.result);
    }
}

TEST(num_operate, negation_of_one_compares_above_five) {
    num32 a{1};
    num_operate(op_negate, a, num32{});
    // Negated 1 is 0xFFFFFFFF, the largest value in an unsigned comparison; a signed one would put
    // it below 5.
    EXPECT_EQ(num_compare(a, num32{5}), 1);
}

TEST(num_operate, unknown_operator_is_an_internal_error) {
    num32 a{1};
    // Code 79 lies just below the operator range. The call ends the process, so it runs in a child
    // whose exit code and error text are matched.
    EXPECT_EXIT(num_operate(79, a, num32{1}), testing::ExitedWithCode(2), "Internal error: line");
}

TEST(num, helpers) {
    num32 a{0x12345678};
    EXPECT_EQ(a.word(0), 0x5678);
    EXPECT_EQ(a.word(1), 0x1234);
    EXPECT_EQ(num_is_wide(a), 1);
    // 0xFFFF is the largest value that still fits the low half.
    EXPECT_EQ(num_is_wide(num32{0xFFFF}), 0);
    num32 b;
    num_copy(b, a);
    EXPECT_EQ(num_compare(a, b), 0);
    num_zero(b);
    EXPECT_EQ(num_is_nonzero(b), 0);
    EXPECT_EQ(num_compare(b, a), -1);
    num_all_ones(b);
    EXPECT_EQ(b.value, max);
    EXPECT_EQ(num_one.value, 1u);
}

}  // namespace
