// crelo1/rsort.h: the minimiser's in-place record sort.
//
// A quicksort with median-of-three selection that leaves partitions below
// four records to a final straight-insertion pass. It is not stable, but the
// order it leaves equal records in is fixed by its steps, and the
// minimiser's tie-breaks (which of two equal cubes survives, which comes
// first) follow from it; an array whose records all compare equal is left
// untouched.
//
// The partition pass works on a range [first, end): the median of the
// first, middle and last record (from six records on) is moved to the
// middle, then records are exchanged around the middle record, which moves
// with the exchanges, until the left part holds no record that compares
// above it and the right part none below it. The smaller part is sorted by
// recursion (when it holds at least four records), so the depth stays
// logarithmic, and the larger one by the next round of the loop. The
// insertion pass needs no lower bound: the smallest of the first four
// records is put in front first, and no record of a later partition
// compares below it.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

/// Compares two records by address: negative, 0 or positive.
using record_compare = int (*)(const void*, const void*);

/// Sorts n records of `size` bytes at `base` in place. The compare function
/// must not start another sort.
void record_sort(void* base, std::size_t n, std::size_t size, record_compare compare);

namespace rsort_detail {

inline constexpr std::size_t insertion_limit = 4;  // records
inline constexpr std::size_t median_limit = 6;     // records

/// The algorithm over an array of T; cmp(const T*, const T*) -> int.
template <class T, class Compare>
class sorter {
public:
    explicit sorter(Compare& cmp) : cmp_(cmp) {}

    void sort(T* first, std::size_t n) {
        if (n <= 1) return;
        T* end = first + n;
        T* searched_end = end;
        if (n >= insertion_limit) {
            partition_pass(first, end);
            searched_end = first + insertion_limit;
        }
        T* winner = first;
        for (T* p = first + 1; p < searched_end; ++p)
            if (cmp_(winner, p) > 0) winner = p;
        if (winner != first) exchange(winner, first);
        // The bound test never fires for a consistent compare function; it
        // only keeps an inconsistent one inside the array.
        for (T* m = first + 1; m < end; ++m) {
            T* h = m;
            while (h > first && cmp_(h - 1, m) > 0) --h;
            if (h != m) {
                T moved = *m;
                for (T* p = m; p > h; --p) *p = *(p - 1);
                *h = moved;
            }
        }
    }

private:
    static void exchange(T* a, T* b) {
        T t = *a;
        *a = *b;
        *b = t;
    }

    void partition_pass(T* first, T* end) {
        for (;;) {
            const std::size_t records = static_cast<std::size_t>(end - first);
            T* mid = first + records / 2;
            if (records >= median_limit) {
                T* last = end - 1;
                T* j = cmp_(first, mid) > 0 ? first : mid;
                if (cmp_(j, last) > 0) {
                    j = j == first ? mid : first;
                    if (cmp_(j, last) < 0) j = last;
                }
                if (j != mid) exchange(j, mid);
            }
            T* i = first;
            T* j = end - 1;
            for (;;) {
                while (i < mid && cmp_(i, mid) <= 0) ++i;
                bool exchanged = false;
                while (j > mid) {
                    if (cmp_(mid, j) <= 0) {
                        --j;
                        continue;
                    }
                    exchange(i, j);
                    if (i == mid) {
                        mid = j;
                    } else {
                        --j;
                    }
                    ++i;
                    exchanged = true;
                    break;
                }
                if (exchanged) continue;
                if (i == mid) break;
                exchange(i, mid);
                mid = i;
                --j;
            }
            const std::size_t left = static_cast<std::size_t>(mid - first);
            const std::size_t right = static_cast<std::size_t>(end - (mid + 1));
            if (left <= right) {
                if (left >= insertion_limit) partition_pass(first, mid);
                first = mid + 1;
                if (right < insertion_limit) return;
            } else {
                if (right >= insertion_limit) partition_pass(mid + 1, end);
                end = mid;
                if (left < insertion_limit) return;
            }
        }
    }

    Compare& cmp_;
};

}  // namespace rsort_detail

/// record_sort over an array of T with a compare object taking two T
/// addresses (the same algorithm and result, inlined for small records).
template <class T, class Compare>
void record_sort_typed(T* base, std::size_t n, Compare compare) {
    rsort_detail::sorter<T, Compare>(compare).sort(base, n);
}
