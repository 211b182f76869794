// crelo1/rsort.cpp: the minimiser's in-place record sort.
//
// The partition pass works on a range [first, end): the median of the
// first, middle and last record (from six records on) is moved to the
// middle, then records are exchanged around the middle record, which moves
// with the exchanges, until the left part holds no record that compares
// above it and the right part none below it. The smaller part is sorted by
// recursion (when it holds at least four records), the larger one by the
// next round of the loop. The insertion pass runs without a lower bound:
// the smallest of the first four records is put in front first, and no
// record of a later partition compares below it.
#include "rsort.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t insertion_limit = 4;  // records
constexpr std::size_t median_limit = 6;     // records

struct sorter {
    std::size_t size;
    record_compare compare;
    std::vector<unsigned char> temp;

    int cmp(const unsigned char* a, const unsigned char* b) const { return compare(a, b); }

    void swap(unsigned char* a, unsigned char* b) {
        if (a == b) return;
        std::memcpy(temp.data(), a, size);
        std::memcpy(a, b, size);
        std::memcpy(b, temp.data(), size);
    }

    void partition_pass(unsigned char* first, unsigned char* end) {
        for (;;) {
            std::size_t records = static_cast<std::size_t>(end - first) / size;
            unsigned char* mid = first + size * (records / 2);
            if (records >= median_limit) {
                unsigned char* last = end - size;
                unsigned char* j = cmp(first, mid) > 0 ? first : mid;
                if (cmp(j, last) > 0) {
                    j = j == first ? mid : first;
                    if (cmp(j, last) < 0) j = last;
                }
                if (j != mid) swap(j, mid);
            }
            unsigned char* i = first;
            unsigned char* j = end - size;
            for (;;) {
                while (i < mid && cmp(i, mid) <= 0) i += size;
                bool exchanged = false;
                while (j > mid) {
                    if (cmp(mid, j) <= 0) {
                        j -= size;
                        continue;
                    }
                    swap(i, j);
                    if (i == mid) {
                        mid = j;
                    } else {
                        j -= size;
                    }
                    i += size;
                    exchanged = true;
                    break;
                }
                if (exchanged) continue;
                if (i == mid) break;
                swap(i, mid);
                mid = i;
                j -= size;
            }
            std::size_t left = static_cast<std::size_t>(mid - first) / size;
            std::size_t right = static_cast<std::size_t>(end - (mid + size)) / size;
            if (left <= right) {
                if (left >= insertion_limit) partition_pass(first, mid);
                first = mid + size;
                if (right < insertion_limit) return;
            } else {
                if (right >= insertion_limit) partition_pass(mid + size, end);
                end = mid;
                if (left < insertion_limit) return;
            }
        }
    }
};

}  // namespace

void record_sort(void* base, std::size_t n, std::size_t size, record_compare compare) {
    if (n <= 1 || size == 0) return;
    sorter s{size, compare, std::vector<unsigned char>(size)};
    auto* first = static_cast<unsigned char*>(base);
    unsigned char* end = first + n * size;
    unsigned char* searched_end = end;
    if (n >= insertion_limit) {
        s.partition_pass(first, end);
        searched_end = first + insertion_limit * size;
    }
    // Sentinel: a smallest record of the searched ones goes to the front.
    unsigned char* winner = first;
    for (unsigned char* p = first + size; p < searched_end; p += size)
        if (s.cmp(winner, p) > 0) winner = p;
    if (winner != first) s.swap(winner, first);
    // Straight insertion. The bound test never fires for a consistent
    // compare function; it only keeps an inconsistent one inside the array.
    for (unsigned char* m = first + size; m < end; m += size) {
        unsigned char* h = m;
        while (h > first && s.cmp(h - size, m) > 0) h -= size;
        if (h != m) {
            std::memcpy(s.temp.data(), m, size);
            std::memmove(h + size, h, static_cast<std::size_t>(m - h));
            std::memcpy(h, s.temp.data(), size);
        }
    }
}
