/*
 * Exercises the counted calls, the sized blocks, the failure modes and the injected failures
 * through the public interface. The mode, the counts and the injection countdown belong to the
 * whole process, so the fixture sets mode 0 around each test, and several tests compare a count
 * with the value read at their start. Cases that end the process run as death tests in a child, so
 * the mode, hook and counts changed there do not reach the parent. The parent judges them by exit
 * code, 1 for out of memory and 2 for an internal error, and by what standard error shows.
 */
#include "mem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>
#include <unistd.h>

namespace {

// The handler type takes no arguments, so a test steers the handler and observes it through these
// two globals.
int handler_result = 0;
int handler_calls = 0;
int counting_handler() {
    ++handler_calls;
    return handler_result;
}

class mem_test : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the count only on the first call or after mem_stop, so counts otherwise carry
        // over from one test to the next.
        mem_start();
        mem_set_failure_mode(mem_fail_message_exit);
    }
    void TearDown() override { mem_set_failure_mode(mem_fail_message_exit); }
};

TEST_F(mem_test, zero_sizes_and_none_touch_nothing) {
    std::int64_t live = mem_live_blocks();
    // Mode 0 would end the process on a failed allocation, so a null result shows that size 0 does
    // not reach the failure policy.
    EXPECT_EQ(mem_alloc(0), nullptr);
    EXPECT_EQ(mem_alloc_zeroed(0), nullptr);
    mem_release(nullptr);
    EXPECT_EQ(mem_dup_string(nullptr), nullptr);
    EXPECT_EQ(mem_live_blocks(), live);
}

TEST_F(mem_test, resize_counts_like_alloc_and_release) {
    std::int64_t live = mem_live_blocks();
    void* b = mem_resize(nullptr, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(mem_live_blocks(), live + 1);
    b = mem_resize(b, 1000);
    EXPECT_EQ(mem_live_blocks(), live + 1);
    // This null is the result of a release, so b must not be released again.
    EXPECT_EQ(mem_resize(b, 0), nullptr);
    EXPECT_EQ(mem_live_blocks(), live);
}

TEST_F(mem_test, dup_of_empty_text_is_a_one_byte_string) {
    char* s = mem_dup_string("");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[0], '\0');
    mem_release(s);
}

TEST_F(mem_test, sized_blocks_are_zeroed_and_counted_apart) {
    std::int64_t live = mem_live_blocks();
    std::int64_t sized = mem_sized_blocks();
    auto* a = static_cast<unsigned char*>(mem_alloc_sized(1));
    auto* b = static_cast<unsigned char*>(mem_alloc_sized(7));
    // The sizes round up to max(6, 2) = 6 and max(6, 8) = 8, and each loop reads the whole rounded
    // block.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0);
    EXPECT_EQ(mem_live_blocks(), live);
    EXPECT_EQ(mem_sized_blocks(), sized + 2);
    mem_release_sized(a, 1);
    mem_release_sized(b, 7);
    EXPECT_EQ(mem_sized_blocks(), sized);
}

TEST_F(mem_test, live_count_does_not_wrap_at_16_bits) {
    std::vector<void*> blocks;
    // 70000 is above 65535; a 16-bit counter starting at 0 would show 70000 - 65536 = 4464.
    for (int i = 0; i < 70000; ++i) blocks.push_back(mem_alloc(1));
    EXPECT_GE(mem_live_blocks(), 70000);
    for (void* b : blocks) mem_release(b);
}

TEST_F(mem_test, second_release_of_the_only_block_is_an_internal_error) {
    // The child forces the count to 0, raises it to 1 and brings it back to 0. The last block
    // comes from malloc and was never counted, so its release finds no live block.
    EXPECT_EXIT(
        {
            mem_stop();
            mem_start();  // live count back to 0
            void* b = mem_alloc(4);
            mem_release(b);
            mem_release(std::malloc(4));
        },
        ::testing::ExitedWithCode(2), "^Internal error: line [0-9]+ in file 'mem'\n$");
}

TEST_F(mem_test, mode_3_applies_the_handlers_answer_and_stays_3) {
    mem_set_failure_mode(mem_fail_ask_handler, counting_handler);
    handler_calls = 0;
    handler_result = mem_fail_give_up;
    EXPECT_EQ(mem_on_failure(), 0);
    handler_result = mem_fail_retry;
    EXPECT_EQ(mem_on_failure(), 1);
    // A stored answer of 2 would have replaced mode 3, and the second call would not have reached
    // the handler.
    EXPECT_EQ(handler_calls, 2);
}

TEST_F(mem_test, mode_2_gives_up_on_an_impossible_allocation) {
    mem_set_failure_mode(mem_fail_give_up);
    std::int64_t live = mem_live_blocks();
    EXPECT_EQ(mem_alloc(static_cast<std::size_t>(-1) / 2), nullptr);
    EXPECT_EQ(mem_live_blocks(), live);
}

TEST_F(mem_test, running_out_prints_the_message_and_exits_1) {
    EXPECT_EXIT((void)mem_alloc(static_cast<std::size_t>(-1) / 2), ::testing::ExitedWithCode(1),
                "");
}

TEST_F(mem_test, operator_new_follows_the_policy) {
#ifdef SUITE_NEW_NOT_COUNTED
    GTEST_SKIP() << "operator new is the sanitizer's own here";
#endif
    // The death-test child sends its standard output to standard error,
    // where the test sees the text (a sanitizer may warn before it).
    std::size_t huge = static_cast<std::size_t>(-1) / 4;
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            auto* p = new char[huge];
            p[0] = 1;
        },
        ::testing::ExitedWithCode(1), "Fatal error: out of memory\n$");
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            static void* p = ::operator new(huge);
            static_cast<char*>(p)[0] = 1;
        },
        ::testing::ExitedWithCode(1), "Fatal error: out of memory\n$");
}

TEST_F(mem_test, injected_failure_hits_the_nth_allocation_only) {
    mem_set_failure_mode(mem_fail_give_up);
    // Index i holds allocation i + 1, so the third allocation is blocks[2]; blocks[3] succeeds
    // because the injection fires once.
    mem_inject_failure_at(3);
    void* blocks[4];
    for (void*& b : blocks) b = mem_alloc(8);
    // Switched off before the checks, so that no allocation made by the test framework is counted
    // against it.
    mem_inject_failure_at(0);
    EXPECT_NE(blocks[1], nullptr);
    EXPECT_EQ(blocks[2], nullptr);
    EXPECT_NE(blocks[3], nullptr);
    for (void* b : blocks) mem_release(b);

#ifdef SUITE_NEW_NOT_COUNTED
    return;  // operator new is the sanitizer's own here, and not counted
#endif
    // operator new counts too, and the failure mode decides: here a retry.
    handler_calls = 0;
    handler_result = mem_fail_retry;
    mem_set_failure_mode(mem_fail_ask_handler, counting_handler);
    // The second make_unique fails once, the handler answers retry, and the repeated attempt
    // succeeds, hence one handler call.
    mem_inject_failure_at(2);
    auto first = std::make_unique<long>(1);
    auto second = std::make_unique<long>(2);
    mem_inject_failure_at(0);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(*second, 2);

    EXPECT_EXIT(
        {
            mem_set_failure_mode(mem_fail_message_exit);
            mem_inject_failure_at(1);
            static long* kept = new long(3);  // kept: the allocation is not elided
            *kept = 4;
        },
        ::testing::ExitedWithCode(1), "mem: allocation 1 failed on purpose");
}

void note_end() { std::fputs("screen given back\n", stderr); }

TEST_F(mem_test, operator_new_ends_with_the_message_where_the_policy_gives_up) {
    // Mode 2, and mode 3 whose handler answers 2: C-style calls get none,
    // `new` ends the program with the text (stdout joined to stderr here so
    // the death test sees it), after the end hook.
#ifdef SUITE_SANITIZE
    GTEST_SKIP() << "AddressSanitizer's operator new ends the program itself";
#endif
    // A handler is kept in mode 3 only, so the same setup call serves both modes.
    for (int mode : {int(mem_fail_give_up), int(mem_fail_ask_handler)}) {
        SCOPED_TRACE(mode);
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                handler_result = mem_fail_give_up;
                mem_set_failure_mode(mode, counting_handler);
                mem_set_end_hook(note_end);
                std::size_t huge = static_cast<std::size_t>(-1) / 4;
                auto* p = new char[huge];
                p[0] = 1;
            },
            ::testing::ExitedWithCode(1), "^screen given back\nFatal error: out of memory\n$");
    }
}

TEST_F(mem_test, mode_3_without_handler_is_an_internal_error) {
    EXPECT_EXIT(
        {
            mem_set_failure_mode(mem_fail_ask_handler, nullptr);
            mem_on_failure();
        },
        ::testing::ExitedWithCode(2), "Internal error: line [0-9]+ in file 'mem'");
}

}  // namespace
