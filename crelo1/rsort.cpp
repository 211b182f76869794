// crelo1/rsort.cpp: the minimiser's in-place record sort over records of any
// size.
#include "rsort.h"

void record_sort(void* base, std::size_t n, std::size_t size, record_compare compare) {
    if (n <= 1 || size == 0) return;
    if (size == sizeof(void*)) {
        auto cmp = [compare](void* const* a, void* const* b) { return compare(a, b); };
        record_sort_typed(static_cast<void**>(base), n, cmp);
        return;
    }
    // Records of another size: sort an index permutation with the same
    // algorithm, then move the records into place. The comparisons, and so
    // the order of equal records, are those of sorting the records directly.
    auto* bytes = static_cast<unsigned char*>(base);
    std::vector<unsigned char*> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = bytes + i * size;
    auto cmp = [compare](unsigned char* const* a, unsigned char* const* b) {
        return compare(*a, *b);
    };
    record_sort_typed(order.data(), n, cmp);
    std::vector<unsigned char> sorted(n * size);
    for (std::size_t i = 0; i < n; ++i) std::memcpy(sorted.data() + i * size, order[i], size);
    std::memcpy(base, sorted.data(), n * size);
}
