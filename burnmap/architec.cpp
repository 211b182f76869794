// burnmap/architec.cpp: the architecture mapping's hardwired-pin checks.
#include "architec.h"

#include "eqnutil.h"
#include "msg.h"
#include "pla.h"
#include "run.h"
#include "steps.h"

namespace {

bool is_clock_equation(int ext) {
    return ext == pla_ext_c || ext == pla_ext_ce || ext == pla_ext_le || ext == pla_ext_lh || ext == pla_ext_cp;
}

}  // namespace

void check_hardwired_clocks(burnmap_run& run) {
    const pla& p = *run.p;
    if (!p.in_signals || !p.out_signals) return;
    const auto& ins = *p.in_signals;
    const auto& outs = *p.out_signals;
    for (int pin = 1; pin <= run.model.signal_count; ++pin) {
        const SIG& s = *run.model.sig(pin);
        if (s.pinty != pinty_CLOCK || s.in != nullptr || s.out != nullptr) continue;
        for (int i = 0; i < p.inputs; ++i) {
            const pla_signal& input = ins[static_cast<std::size_t>(i)];
            if (pin_of_name(p, input.name) != pin) continue;
            for (int t = 0; t < p.terms; ++t) {
                const char c = p.in_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
                if (c != '0' && c != '1') continue;
                const std::string& row = p.out_plane[static_cast<std::size_t>(t)];
                for (int o = 0; o < p.outputs; ++o) {
                    const pla_signal& output = outs[static_cast<std::size_t>(o)];
                    if (!output_is(row[static_cast<std::size_t>(o)], '1') || is_clock_equation(output.ext)) continue;
                    msg_report_to(run.report_stream(), msg_logical, 5134,
                                  "Hardwired clock signal: %s pin %d, can not be used as input to signal %s%s",
                                  input.name.c_str(), pin, output.name.c_str(), ext_text(output.ext));
                    report_line_end(run);
                    break;
                }
            }
        }
    }
}
