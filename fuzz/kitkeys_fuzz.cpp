// fuzz/kitkeys_fuzz.cpp: the shell's decoder of terminal input.
//
// Bit 0 of the first byte says whether input bytes from 128 up are UTF-8.
// The rest is what the terminal sends; a byte 0xFF is a pause longer than
// the gap between the bytes of one key, and
// 0xFF 0xFF is the byte 0xFF itself. Every key must be a character (0 to
// 255) or an extended key's negated scan code, and each key must use up
// input: the decoder ends.
#include <cstdlib>

#include "driver.h"
#include "kitkeys.h"

namespace {

// Terminal input with pauses, as the decoder reads it.
class terminal {
public:
    terminal(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // A pause lasts until a read that waits as long as it takes.
    int read(int timeout_ms) {
        if (pause_next()) {
            if (timeout_ms >= 0) return -1;
            ++at_;
        }
        if (at_ == size_) return -1;
        if (data_[at_] == 0xFF) ++at_;  // the byte 0xFF, written twice
        return data_[at_++];
    }

private:
    bool pause_next() const {
        return at_ < size_ && data_[at_] == 0xFF && (at_ + 1 == size_ || data_[at_ + 1] != 0xFF);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr int lowest_key = -163;  // Alt-Delete

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kit_key_decoder decoder((data[0] & 1) != 0);
    terminal input(data + 1, size - 1);
    const kit_byte_reader read = [&](int timeout_ms) { return input.read(timeout_ms); };
    const std::size_t most_keys = 2 * size + 2;
    for (std::size_t keys = 0;; ++keys) {
        if (keys > most_keys) std::abort();
        const int key = decoder.next(read);
        if (key == -1) break;
        if (key < lowest_key || key > 255) std::abort();
        if (const int letter = kit_alt_key_letter(key);
            letter != 0 && kit_alt_letter_key(letter) != key) {
            std::abort();
        }
    }
    return 0;
}
