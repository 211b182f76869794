// simengine/simmodel.cpp: the fuse store and the sizing of the model's tables.
#include "simmodel.h"

#include "mem.h"

namespace {

constexpr const char* module_name = "simmodel";

// The bound is the allocated bytes, not fuse_count.
void check_fuse(const fuse_store& store, std::int32_t n) {
    SUITE_CHECK(n >= 0 && static_cast<std::size_t>(n / 8) < store.bytes.size(), module_name);
}

}  // namespace

// Leaves spare room after the last fuse: 16 fuses get 4 bytes. The zero bytes make each fuse read
// as 1.
void fuse_store_alloc(fuse_store& store, std::int32_t fuse_count) {
    store.fuse_count = fuse_count;
    store.bytes.assign(static_cast<std::size_t>(fuse_count / 8 + 2), 0);
}

// Bits are stored inverted, so a set bit reads as 0; fuse_set must keep to the same rule.
int fuse_get(const fuse_store& store, std::int32_t n) {
    check_fuse(store, n);
    return (store.bytes[static_cast<std::size_t>(n / 8)] >> (n % 8) & 1) ? 0 : 1;
}

void fuse_set(fuse_store& store, std::int32_t n, int value) {
    check_fuse(store, n);
    auto& byte = store.bytes[static_cast<std::size_t>(n / 8)];
    const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
    // Any value other than 1 is stored as 0.
    if (value == 1) {
        byte = static_cast<std::uint8_t>(byte & ~bit);
    } else {
        byte = static_cast<std::uint8_t>(byte | bit);
    }
}

void sim_model_size(sim_model& m, int signals, int device_pins) {
    m.signal_count = signals;
    m.device_pin_count = device_pins;
    m.signal_names.assign(static_cast<std::size_t>(signals + 1), std::string());
    m.device_pin_names.assign(static_cast<std::size_t>(device_pins + 1), std::string());
    m.inputs.assign(static_cast<std::size_t>(signals), sim_input{});
    // Clearing first drops the old pins; resize alone would keep them.
    m.pins.clear();
    m.pins.resize(static_cast<std::size_t>(signals));
}
