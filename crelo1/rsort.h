// crelo1/rsort.h: the minimiser's in-place record sort.
//
// A quicksort with median-of-three selection that leaves partitions below
// four records to a final straight-insertion pass. It is not stable, but the
// order it leaves equal records in is fixed by its steps, and the
// minimiser's tie-breaks (which of two equal cubes survives, which comes
// first) follow from it; an array whose records all compare equal is left
// untouched. Recursion goes into the smaller part, so the depth stays
// logarithmic.
#pragma once

#include <cstddef>

/// Compares two records by address: negative, 0 or positive.
using record_compare = int (*)(const void*, const void*);

/// Sorts n records of `size` bytes at `base` in place. The compare function
/// must not start another sort.
void record_sort(void* base, std::size_t n, std::size_t size, record_compare compare);
