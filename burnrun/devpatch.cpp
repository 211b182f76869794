// burnrun/devpatch.cpp: the fixed sequence of device patches. Each entry
// names its condition and its patch; the patches that change nothing pass,
// an entry without a patch is not built yet.
#include "devpatch.h"

#include <string_view>

#include "devfile.h"
#include "devsetup.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"

namespace {

constexpr const char* module_name = "devpatch";

// Attribute 0x40000: a registered output's enable term is the first term
// of its sum, and the device's /OE pin (active low) enables it. A
// registered output read back on its own columns is read from its
// register, as the pin shows it while enabled, whatever the enable: the
// cell feeds back /Q, not the pin (fbq, or fbqn behind an inverting
// driver, on the signal itself; its pin level is not fed back).
void join_enable_terms(sim_build& b) {
    sim_model& m = b.m;
    int enable = 0;
    for (int n = 1; n <= m.device_pin_count && enable == 0; ++n) {
        if (b.record(n).kind == pin_E) enable = n;
    }
    if (enable == 0) enable = m.device_pin_count / 2 + 1;
    for (int n = 1; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        if (p.kind == 0 || p.bypass != 0) continue;
        sim_sum* oe = p.list(term_slot::oe);
        sim_sum* sum = p.list(term_slot::or_sum);
        SUITE_CHECK(oe != nullptr && sum != nullptr, module_name);
        if (oe->arr == array_kind::list && oe->terms.empty()) continue;  // nothing to join
        const int first = oe->arr == array_kind::list ? oe->terms.front() : oe->stPT1;
        if (sum->arr == array_kind::list) {
            sum->terms.insert(sum->terms.begin(), first);
        } else {
            --sum->stPT1;
        }
        ++sum->num1;
        oe->terms.clear();
        oe->arr = array_kind::pin;
        oe->num1 = enable;
        oe->num2 = 0;
        oe->stPT1 = 0;
        oe->out = out_kind::invert;
        if (p.fbp == n && p.fbq <= 0 && p.fbqn <= 0) {
            (p.polarity == out_kind::invert ? p.fbqn : p.fbq) = n;
            p.fbp = -1;
        }
    }
}

// How an entry's condition reads the device.
enum class match { string1, attribute, title, prefix };

struct patch {
    match how;
    std::string_view text;  ///< string 1, a title or a title prefix
    std::uint32_t bit;      ///< the attribute bit of match::attribute
    bool changes_nothing;
    void (*apply)(sim_build&) = nullptr;  ///< none: not built yet
};

// In the order they run.
constexpr patch patches[] = {
    {match::string1, "DSPgal", 0, false},
    {match::attribute, "", device_registered_enable_pin, false, join_enable_terms},
    {match::title, "P16V8S", 0, false},
    {match::title, "P20V8S", 0, false},
    {match::prefix, "P20XV", 0, false},
    {match::prefix, "P16V8H", 0, false},
    {match::title, "P22IP6", 0, true},
    {match::title, "P448", 0, false},
    {match::title, "P464", 0, false},
    {match::title, "P448C", 0, false},
    {match::title, "P464C", 0, false},
    {match::title, "P448Z", 0, false},
    {match::title, "P464Z", 0, false},
    {match::title, "P18N8", 0, false},
    {match::title, "P16SV8", 0, false},
    {match::title, "P20SV8", 0, false},
    {match::title, "P18V8Z", 0, false},
    {match::prefix, "P29M16", 0, false},
    {match::prefix, "P29MA16", 0, false},
    {match::attribute, "", device_wired_low, false},
    {match::title, "P5000", 0, false},
    {match::title, "P5100", 0, false},
    {match::prefix, "P2500", 0, false},
    {match::prefix, "F6001", 0, false},
    {match::prefix, "F6002", 0, false},
    {match::title, "F9800", 0, false},
    {match::prefix, "F9804", 0, false},
    {match::prefix, "F9808", 0, false},
    {match::title, "P22VP10", 0, false},
    {match::title, "F20S28", 0, false},
    {match::title, "F30K12", 0, false},
    {match::title, "F30S16", 0, false},
    {match::title, "F7024", 0, true},
    {match::prefix, "E5AC312", 0, false},
    {match::prefix, "E5AC324", 0, false},
    {match::title, "P333", 0, false},
};

bool applies(const patch& p, const device_desc& d) {
    switch (p.how) {
    case match::string1: return d.strings[0] && *d.strings[0] == p.text;
    case match::attribute: return (d.attributes & p.bit) != 0;
    case match::title: return d.title == p.text;
    case match::prefix: return d.title.compare(0, p.text.size(), p.text) == 0;
    }
    return false;
}

}  // namespace

void sim_device_patches(sim_build& b) {
    for (const patch& p : patches) {
        if (!applies(p, b.d) || p.changes_nothing) continue;
        if (p.apply != nullptr) {
            p.apply(b);
            continue;
        }
        msg_report(msg_text, 0, "\nThe model patch of device '%s' is not built yet.\n",
                   b.d.title.c_str());
        msg_close();
        platform_exit(2);
    }
}
