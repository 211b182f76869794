// crelo1/set.cpp: bit sets and set families.
#include "set.h"

#include <cstring>

#include "mem.h"
#include "runstat.h"

namespace {

// Family records waiting to be reused.
struct family_pool {
    // Linked through the records' own next fields. A record gets here through sf_release, which
    // has already released its data.
    set_family* free_list = nullptr;
    ~family_pool() { sf_release_pool(); }
};

family_pool& pool() {
    static family_pool p;
    return p;
}

// Mask of the bits in use in the last data word of a set of n elements. With 64-bit words, n = 70
// uses 6 bits of the second word and gives 0x3F. A completely used word is handled apart because
// shifting by the full word width is undefined.
set_word last_word_mask(std::int32_t n) {
    int used = n - (set_data_words(n) - 1) * set_word_bits;
    if (used <= 0) return 0;
    return used == set_word_bits ? ~set_word{0} : (set_word{1} << used) - 1;
}

set_word* alloc_words(std::size_t words) {
    return static_cast<set_word*>(mem_alloc_zeroed(words * sizeof(set_word)));
}

// Growth clears the added words, so unused slots start out as zeros. The block may move, so set
// pointers obtained from A before the call must be fetched again afterwards.
void resize_data(set_family* A, std::int32_t capacity) {
    std::size_t old_words = static_cast<std::size_t>(A->capacity) * A->word_stride;
    std::size_t new_words = static_cast<std::size_t>(capacity) * A->word_stride;
    if (new_words == 0) {
        mem_release(A->data);
        A->data = nullptr;
    } else {
        A->data = static_cast<set_word*>(mem_resize(A->data, new_words * sizeof(set_word)));
        if (new_words > old_words)
            std::memset(A->data + old_words, 0, (new_words - old_words) * sizeof(set_word));
    }
    A->capacity = capacity;
}

// Copies a whole set into a family slot, which must be large enough.
void copy_into_slot(const set_family* A, set slot, const_set s) {
    // A set occupies its header word and its data words; the check asks for one further word in
    // the slot.
    SUITE_CHECK(set_word_count(s) + 2 <= A->word_stride, "set");
    set_assign(slot, s);
}

// The 16-bit word form of the table files: a header word with the flags
// and the number of 16-bit data words, then those words.
std::vector<unsigned> words16(const_set s) {
    // Each data word yields four 16-bit pieces, lowest first: piece 5 is bits 16 to 31 of s[2]. At
    // least one piece is written even for the smallest set, so n = 10 gives 1 piece and n = 40
    // gives 3.
    std::int32_t n = set_element_count(s);
    unsigned k16 = n <= 16 ? 1 : static_cast<unsigned>(((n - 1) >> 4) + 1);
    std::vector<unsigned> out;
    out.push_back(static_cast<unsigned>(s[0] & 0xFC00) | (k16 & 0x3FF));
    for (unsigned i = 0; i < k16; ++i) {
        unsigned w = (i >> 2) + 1;
        unsigned v = 0;
        if (static_cast<std::int32_t>(w) <= set_word_count(s))
            v = static_cast<unsigned>((s[w] >> ((i & 3) * 16)) & 0xFFFF);
        out.push_back(v);
    }
    return out;
}

}  // namespace

// The caller owns the result and gives it back with set_free.
set set_create(std::int32_t n) {
    set s = alloc_words(static_cast<std::size_t>(SET_WORDS(n)));
    return set_zero(s, n);
}

void set_free(set s) {
    if (s != nullptr) mem_release(s);
}

// The header keeps n in its upper half and the number of data words from bit 16 up; the flags lie
// below that. Since the header is overwritten, this also clears all flags. The memory at r must
// already be large enough for n elements.
set set_zero(set r, std::int32_t n) {
    SUITE_CHECK(n >= 0 && n <= set_max_elements, "set");
    std::int32_t k = set_data_words(n);
    r[0] = (static_cast<set_word>(n) << 32) | (static_cast<set_word>(k) << 16);
    for (std::int32_t i = k; i > 0; --i) r[i] = 0;
    return r;
}

// Bits past n stay 0 in the last word. set_is_full compares that word with the same mask, so a
// stray bit there would make a full set look incomplete.
set set_ones(set r, std::int32_t n) {
    set_zero(r, n);
    std::int32_t k = set_data_words(n);
    for (std::int32_t i = 1; i < k; ++i) r[i] = ~set_word{0};
    r[k] = last_word_mask(n);
    return r;
}

// The new set may be larger than a, but not smaller: the check stops a copy that would run past
// its end.
set set_clone(const_set a, std::int32_t n) {
    set s = set_create(n);
    SUITE_CHECK(set_word_count(a) <= set_word_count(s), "set");
    return set_assign(s, a);
}

// The last word is found from the set's own header but its mask from n, so n must be the size the
// set was created with.
bool set_is_full(const_set a, std::int32_t n) {
    std::int32_t k = set_word_count(a);
    if (a[k] != last_word_mask(n)) return false;
    for (std::int32_t i = k - 1; i > 0; --i)
        if (a[i] != ~set_word{0}) return false;
    return true;
}

// counts needs an entry for every element that a can hold; entries of absent elements are left as
// they are.
void set_add_counts(const_set a, std::int32_t* counts, std::int32_t weight) {
    set_for_each(a, [&](std::int32_t i) { counts[i] += weight; });
}

// ---- Families --------------------------------------------------------------

set_family* sf_create(std::int32_t num, std::int32_t n) {
    // A recycled record still holds values of its former family, so the fields are all assigned
    // below for both sources. The data block is newly allocated and zeroed, and the family starts
    // empty with room for num sets.
    family_pool& p = pool();
    set_family* A;
    if (p.free_list != nullptr) {
        A = p.free_list;
        p.free_list = A->next;
    } else {
        A = new set_family;
    }
    A->next = nullptr;
    A->sf_size = n;
    A->word_stride = SET_WORDS(n);
    A->capacity = num;
    A->count = 0;
    A->active_count = 0;
    std::size_t words = static_cast<std::size_t>(num) * A->word_stride;
    A->data = words == 0 ? nullptr : alloc_words(words);
    return A;
}

// The data goes back at once while the record waits in the pool for sf_create. A family must be
// released only once: a second call would link the record to itself.
void sf_release(set_family* A) {
    if (A == nullptr) return;
    mem_release(A->data);
    A->data = nullptr;
    A->capacity = 0;
    A->count = 0;
    family_pool& p = pool();
    A->next = p.free_list;
    p.free_list = A;
}

// Deletes only the waiting records; families still in use are not on the list.
void sf_release_pool() {
    family_pool& p = pool();
    while (p.free_list != nullptr) {
        set_family* A = p.free_list;
        p.free_list = A->next;
        delete A;
    }
}

// Capacity grows by half plus one, as in 0, 1, 2, 4, 7, 11; the added one lets an empty family
// grow at all. Because growing may move the data, s should not point into A itself.
set_family* sf_add(set_family* A, const_set s) {
    if (A->count >= A->capacity) resize_data(A, A->capacity + A->capacity / 2 + 1);
    copy_into_slot(A, sf_set(A, A->count), s);
    ++A->count;
    return A;
}

// The last set fills the gap, so the order changes, and a loop that removes while counting upwards
// must look at index i again. i must be below the count.
void sf_remove(set_family* A, std::int32_t i) {
    --A->count;
    if (i != A->count) set_assign(sf_set(A, i), sf_set(A, A->count));
}

// R keeps its block when that is large enough and has the same stride. Otherwise the capacity is
// set to 0 before resizing, so that resize_data counts no old words and clears the whole new
// block.
set_family* sf_assign(set_family* R, const set_family* A) {
    if (R->capacity < A->count || R->word_stride != A->word_stride) {
        mem_release(R->data);
        R->data = nullptr;
        R->capacity = 0;
        R->word_stride = A->word_stride;
        resize_data(R, A->count);
    }
    R->sf_size = A->sf_size;
    R->count = A->count;
    R->active_count = A->active_count;
    if (A->count > 0)
        std::memcpy(R->data, A->data,
                    static_cast<std::size_t>(A->count) * A->word_stride * sizeof(set_word));
    return R;
}

// The clone has room for exactly its own sets, so the first sf_add to it reallocates.
set_family* sf_clone(const set_family* A) { return sf_assign(sf_create(A->count, A->sf_size), A); }

// Equal element counts mean equal strides, which is what allows copying the sets as whole blocks,
// those of A first. Neither input is changed.
set_family* sf_join(const set_family* A, const set_family* B) {
    if (A->sf_size != B->sf_size) minimiser_fatal("sf_join: sf_size mismatch");
    set_family* R = sf_create(A->count + B->count, A->sf_size);
    std::size_t a_words = static_cast<std::size_t>(A->count) * A->word_stride;
    std::size_t b_words = static_cast<std::size_t>(B->count) * B->word_stride;
    if (a_words > 0) std::memcpy(R->data, A->data, a_words * sizeof(set_word));
    if (b_words > 0) std::memcpy(R->data + a_words, B->data, b_words * sizeof(set_word));
    R->count = A->count + B->count;
    R->active_count = A->active_count + B->active_count;
    return R;
}

// Consumes B: its sets are copied behind those of A and the family is released, so the caller must
// not use B again, and A and B must be different families. The capacity becomes exactly the new
// total, even if A had more room before.
set_family* sf_append(set_family* A, set_family* B) {
    if (A->sf_size != B->sf_size) minimiser_fatal("sf_append: sf_size mismatch");
    std::int32_t total = A->count + B->count;
    resize_data(A, total);
    std::size_t b_words = static_cast<std::size_t>(B->count) * B->word_stride;
    if (b_words > 0) std::memcpy(sf_set(A, A->count), B->data, b_words * sizeof(set_word));
    A->count = total;
    A->active_count += B->active_count;
    sf_release(B);
    return A;
}

// The loop stops before word 0, so headers and flags are not merged. An empty family gives the
// empty set, and the caller frees the result.
set sf_or_all(const set_family* A) {
    set r = set_create(A->sf_size);
    for (set p : sf_sets(A)) {
        for (std::int32_t i = set_word_count(r); i > 0; --i) r[i] |= p[i];
    }
    return r;
}

// Starting from all ones means that an empty family gives the full set.
set sf_intersection(const set_family* A) {
    set r = set_ones(set_create(A->sf_size), A->sf_size);
    for (set p : sf_sets(A)) {
        for (std::int32_t i = set_word_count(r); i > 0; --i) r[i] &= p[i];
    }
    return r;
}

set_family* sf_mark_active(set_family* A) {
    for (set p : sf_sets(A)) set_flag_on(p, ACTIVE);
    A->active_count = A->count;
    return A;
}

// Compacts in place and keeps the order. The write position never passes the read position, so no
// unread set is overwritten: with sets 0 and 2 active out of three, set 2 moves to slot 1.
set_family* sf_drop_inactive(set_family* A) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < A->count; ++i) {
        set p = sf_set(A, i);
        if (!set_has_flag(p, ACTIVE)) continue;
        if (kept != i) set_assign(sf_set(A, kept), p);
        ++kept;
    }
    A->count = kept;
    return A;
}

std::vector<std::int32_t> sf_element_counts(const set_family* A) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(A->sf_size), 0);
    for (set p : sf_sets(A)) set_add_counts(p, counts.data(), 1);
    return counts;
}

// Sets with few elements weigh more: 2 elements give 1024, 3 give 512 and 5 give 256. The weight
// uses the whole size of the set, though only elements also in r are counted. A set of one element
// would divide by zero, hence the check.
std::vector<std::int32_t> sf_weighted_counts(const set_family* A, const_set r) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(A->sf_size), 0);
    for (set p : sf_sets(A)) {
        std::int32_t card = set_cardinality(p);
        SUITE_CHECK(card >= 2, "set");
        std::int32_t w = 1024 / (card - 1);
        std::int32_t k = set_word_count(p);
        for (std::int32_t i = 1; i <= k; ++i) {
            // Clearing the lowest set bit each time visits only the elements present. With 64-bit
            // words, bit 5 of the second data word is element 69.
            for (set_word bits = p[i] & r[i]; bits != 0; bits &= bits - 1)
                counts[static_cast<std::size_t>((i - 1) * set_word_bits +
                                                std::countr_zero(bits))] += w;
        }
    }
    return counts;
}

// Transposes the family and releases A: set j of the result holds i when set i of A held j. {0,2}
// and {2} over three elements become {0}, {} and {0,1}.
set_family* sf_flip(set_family* A) {
    set_family* B = sf_create(A->sf_size, A->count);
    B->count = A->sf_size;
    // Fresh slots are all zero, headers included, so each one needs its size written before
    // elements can be inserted.
    for (std::int32_t j = 0; j < B->count; ++j) set_zero(sf_set(B, j), A->count);
    for (std::int32_t i = 0; i < A->count; ++i) {
        set_for_each(sf_set(A, i), [&](std::int32_t j) {
            if (j < B->count) set_insert(sf_set(B, j), i);
        });
    }
    sf_release(A);
    return B;
}

// Column j of the result is column permute[j] of A, so permute needs n entries, each a valid
// element of A's sets. A is released, and flags are not carried over.
set_family* sf_reorder_columns(set_family* A, const std::int32_t* permute, std::int32_t n) {
    set_family* B = sf_create(A->count, n);
    B->count = A->count;
    for (std::int32_t t = 0; t < A->count; ++t) {
        set p = sf_set(A, t);
        set q = set_zero(sf_set(B, t), n);
        for (std::int32_t j = 0; j < n; ++j)
            if (set_contains(p, permute[j])) set_insert(q, j);
    }
    sf_release(A);
    return B;
}

// ---- Text forms ------------------------------------------------------------

std::string set_text(const_set s) {
    // The length is tested after an element is added, so the text is cut between elements and
    // never inside a number. Returning from the callback does not end the iteration, so cut makes
    // the remaining calls do nothing.
    std::string out = "[";
    bool first = true;
    bool cut = false;
    set_for_each(s, [&](std::int32_t i) {
        if (cut) return;
        if (!first) out += ',';
        first = false;
        out += std::to_string(i);
        if (out.size() > 105) {
            out += "...";
            cut = true;
        }
    });
    out += ']';
    return out;
}

// Element 0 is the leftmost character.
std::string set_bits_text(const_set s, std::int32_t n) {
    std::string out(static_cast<std::size_t>(n), '0');
    for (std::int32_t i = 0; i < n; ++i)
        if (set_contains(s, i)) out[static_cast<std::size_t>(i)] = '1';
    return out;
}

void sf_show(const set_family* A) {
    for (std::int32_t i = 0; i < A->count; ++i)
        std::printf("A[%d] = %s\n", i, set_text(sf_set(A, i)).c_str());
}

void sf_show_bits(const set_family* A) {
    for (std::int32_t i = 0; i < A->count; ++i)
        std::printf("[%4d] %s\n", i, set_bits_text(sf_set(A, i), A->sf_size).c_str());
}

// A line holds eight values; the break is left out after the last value, so no empty continuation
// line appears.
void set_dump(std::FILE* stream, const_set s) {
    std::vector<unsigned> w = words16(s);
    for (std::size_t i = 0; i < w.size(); ++i) {
        std::fprintf(stream, "%x ", w[i]);
        if ((i + 1) % 8 == 0 && i + 1 < w.size()) std::fputs("\n\t", stream);
    }
    std::fputc('\n', stream);
}

void sf_dump(std::FILE* stream, const set_family* A) {
    std::fprintf(stream, "%d %d\n", A->count, A->sf_size);
    for (set p : sf_sets(A)) set_dump(stream, p);
    std::fflush(stream);
}

// Reads what sf_dump writes. An unusable first line gives an empty family instead of a fatal stop,
// with the size kept only if it is in range.
set_family* sf_load(std::FILE* stream) {
    int count = 0;
    int size = 0;
    if (std::fscanf(stream, "%d %d\n", &count, &size) != 2 || count < 0 || size < 0 ||
        size > set_max_elements)
        return sf_create(0, size < 0 || size > set_max_elements ? 0 : size);
    set_family* A = sf_create(count, size);
    A->count = count;
    for (int j = 0; j < count; ++j) {
        set p = set_zero(sf_set(A, j), size);
        unsigned header = 0;
        if (std::fscanf(stream, "%x", &header) != 1) break;
        p[0] |= header & 0xFC00;
        unsigned k16 = header & 0x3FF;
        for (unsigned i = 0; i < k16; ++i) {
            unsigned v = 0;
            if (std::fscanf(stream, "%x", &v) != 1) break;
            unsigned w = (i >> 2) + 1;
            // Pieces beyond the set's own words have been read but are dropped, which keeps the
            // stream in step with the next set.
            if (static_cast<std::int32_t>(w) <= set_word_count(p))
                p[w] |= static_cast<set_word>(v & 0xFFFF) << ((i & 3) * 16);
        }
        // Clears bits past the last element that the input may have set.
        p[set_word_count(p)] &= last_word_mask(size);
    }
    return A;
}

set_family* sf_load_bits(std::FILE* stream) {
    int m = 0;
    int n = 0;
    // The newline in the format skips any white space, so the next character read is the first
    // digit of the first row.
    if (std::fscanf(stream, "%d %d\n", &m, &n) != 2 || m < 0 || n < 0 || n > set_max_elements)
        minimiser_fatal("Error reading set family");
    set_family* A = sf_create(m, n);
    // One scratch set serves all rows because sf_add copies it into the family.
    set scratch = set_create(n);
    for (int j = 0; j < m; ++j) {
        set_zero(scratch, n);
        for (int i = 0; i < n; ++i) {
            int c = std::getc(stream);
            if (c == '1') {
                set_insert(scratch, i);
            } else if (c != '0') {
                minimiser_fatal("Error reading set family");
            }
        }
        if (std::getc(stream) != '\n') minimiser_fatal("Error reading set family (at end of line)");
        sf_add(A, scratch);
    }
    set_free(scratch);
    return A;
}
