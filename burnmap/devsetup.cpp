// burnmap/devsetup.cpp: builds the device model from the device record.
//
// The build runs once per run, in the order of build_model below: arrays,
// signals with their sub-records, inputs, outputs, feedback.
#include "devsetup.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "mem.h"
#include "msg.h"

namespace {

constexpr const char* module_name = "devsetup";
#define DEV_CHECK(cond) SUITE_CHECK(cond, module_name)

// Array type letters of the record, in code order 0..8.
constexpr int artyp_of_code[] = {artyp_ARCH0, artyp_PROM, artyp_PAL,   artyp_FPLA, artyp_WEIRD,
                                 artyp_ARCH1, artyp_SIGN, artyp_TURBO, artyp_MISER};

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool any_of(std::string_view s, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
        if (s == n) return true;
    }
    return false;
}

void set_family_switches(family_switches& f, std::string_view t, std::uint32_t attributes) {
    f.fam_e0310 = t == "E0310";
    f.fam_e0320 = t == "E0320";
    f.fam_e224 = any_of(t, {"E224", "E224C"});
    f.fam_e1800 = t == "E1800";
    f.fam_e0900 = any_of(t, {"E0900", "E0900C"});
    f.fam_e0600 = any_of(t, {"E0600", "E0600C"});
    f.fam_5ac324 = any_of(t, {"E5AC324", "E5AC324X"});
    f.fam_5ac312 = any_of(t, {"E5AC312", "E5AC312X"});
    f.fam_f9800 = any_of(t, {"F9800", "F9808"});
    f.fam_p2500 = starts_with(t, "P2500");
    f.fam_p5000 = starts_with(t, "P5000") || starts_with(t, "P5100");
    f.fam_peel = f.fam_p5000 || starts_with(t, "P2500") || starts_with(t, "P750");
    f.fam_p16sv8 = any_of(t, {"P16SV8", "P18V8Z", "P20SV8"});
    f.fam_p330 = any_of(t, {"P330", "P331"});
    f.fam_p332 = t == "P332";
    f.fam_p333 = t == "P333";
    f.fam_attr40000 = (attributes & device_registered_enable_pin) != 0;
    f.fam_p22ip6 = t == "P22IP6";
    f.fam_p22vp10 = any_of(t, {"P22VP10", "P22VP10C"});
    f.fam_p20xv = starts_with(t, "P20XV");
    f.pof_allowed = (attributes & device_pof_allowed) != 0;
    f.fam_fmapl = any_of(t, {"FMAPL128", "FMAPL144"});
    f.fam_p29m = starts_with(t, "P29M") || starts_with(t, "MACH215");
    f.fam_mach = starts_with(t, "MACH");
    f.fam_p3081 = starts_with(t, "P3081");
}

int pinty_of_kind(int kind) {
    switch (kind) {
    case pin_I:
    case pin_A: return pinty_INPUT;
    case pin_O:
    case pin_J:
    case pin_H: return pinty_OUTPUT;
    case pin_P:
    case pin_F:
    case pin_D:
    case pin_L:
    case pin_R:
    case pin_M:
    case pin_Q:
    case pin_T: return pinty_INOUT;
    case pin_C:
    case pin_K:
    case pin_B: return pinty_CLOCK;
    case pin_G: return pinty_GND;
    case pin_V: return pinty_PWR;
    case pin_E: return pinty_ENAPIN;
    case pin_X: return pinty_NC;
    case pin_S: return pinty_SMUX;
    default: break;
    }
    DEV_CHECK(!"pin kind");
    return pinty_NC;
}

// Register type bits of a type letter code.
int regtyp_bits_of(int code, const family_switches& f) {
    switch (code) {
    case type_R: return regtyp_RS;
    case type_J: return regtyp_JK;
    case type_T: return regtyp_T;
    case type_M: return regtyp_JK | regtyp_D;
    case type_L: return regtyp_LAT;
    case type_G: return regtyp_G;
    case type_X:
    case type_A:
    case type_D: return f.fam_p5000 ? regtyp_D | regtyp_G : regtyp_D;
    case type_B: return regtyp_D | regtyp_LAT;
    case type_H: return regtyp_LAT;
    case type_C: return regtyp_C;
    case type_V: return regtyp_V;
    default: break;
    }
    DEV_CHECK(!"register type code");
    return 0;
}

// A device entry the model cannot be built from: Device File Error 45
// naming the device, the entry's line and the pin, exit code 1.
[[gnu::format(printf, 3, 4)]] [[noreturn]] void entry_fault(const device_desc& d, int index,
                                                            const char* format, ...) {
    char text[200];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const device_pin& p = d.pins[static_cast<std::size_t>(index)];
    devfile_report_entry({devfile_entry_unusable, index + 1, index >= d.pin_count, p.line, text});
}

const device_pin& pin_record(const device_desc& d, int index) {
    DEV_CHECK(index >= 0 && static_cast<std::size_t>(index) < d.pins.size());
    return d.pins[static_cast<std::size_t>(index)];
}

// The reference of `number` when it names a fuse (above 0), else -1.
int fuse_if_present(device_model& m, std::int32_t number) {
    return number > 0 ? fuse_find_or_add(m, number) : -1;
}

void adopt_if_node(device_model& m, const device_desc& d, int n, int claimant_index) {
    if (m.is_node(n)) adopt_node(m, d, n, claimant_index);
}

// ---- Product terms -----------------------------------------------------------

PT* build_pt(device_model& m, const device_desc& d, int i) {
    const device_pin& dp = pin_record(d, i);
    PT& pt = m.pt_pool.emplace_back();
    const bool prom_first = !m.arrays.empty() && m.arrays[0].artyp == artyp_PROM;
    // A negative first term fuse means the output has no terms of its own.
    if (!prom_first && dp.output.first_term_fuse >= 0)
        pt.ARRidx = fuse_array_index(m, dp.output.first_term_fuse);
    if (m.fam.fam_p5000) pt.ARRidx2 = fuse_array_index(m, dp.output.second_term_fuse);
    pt.groups = 1;
    DEV_CHECK(dp.output.term_code >= term_NORM && dp.output.term_code <= term_STEER);
    pt.trmtyp = dp.output.term_code;
    if (pt.trmtyp == term_ALLOC) pt.groups = 2;
    const bool raw = pt.trmtyp == term_STEER;
    pt.stfuse[0] = pt.orig_stfuse[0] =
        dp.output.first_term_fuse >= 0 ? fuse_find_or_add(m, dp.output.first_term_fuse) : -1;
    if (!raw) pt.stfuse[1] = pt.orig_stfuse[1] = fuse_if_present(m, dp.output.second_term_fuse);
    pt.pterm0 = pt.orig_pterm0 = dp.output.term_count;
    pt.pterm1 = pt.orig_pterm1 = dp.output.term_count2;
    if (m.fam.fam_p22ip6) pt.pterm1 = 54;
    if (!raw) {
        const std::int32_t alt[4] = {dp.output.alt_fuse[0], dp.output.alt_fuse[1],
                                     dp.output.alt_fuse[2], dp.output.alt_fuse[3]};
        for (int k = 0; k < 4; ++k) pt.altfuse[k] = fuse_if_present(m, alt[k]);
    }
    pt.altpin0 = dp.output.alt_pin[0];
    pt.altpin1 = dp.output.alt_pin[1];
    const int own = i + 1;
    const int inc = m.arrays.empty() ? 0 : m.arrays[static_cast<std::size_t>(pt.ARRidx)].inc;

    switch (pt.trmtyp) {
    case term_PIN:
        if (m.is_node(own)) adopt_node(m, d, own, dp.output.alt_pin[0] - 1);
        break;
    case term_REGION:
    case term_TWO_RUNS: {
        const int first_term_node = node_with_first_term(m, d, i);
        for (int n : {static_cast<int>(dp.output.alt_pin[0]),
                      static_cast<int>(dp.output.alt_pin[1]), first_term_node}) {
            if (n > 0) adopt_if_node(m, d, n, i);
        }
        if (pt.trmtyp == term_TWO_RUNS) pt.trmtyp = term_NORM;
        pt.split = 1;
        pt.split_fuse[0] = pt.stfuse[1];
        pt.split_pterm[0] = pt.pterm1;
        pt.altpin2 = pt.altpin1;
        pt.altpin1 = pt.altpin0;
        pt.altpin0 = first_term_node;
        break;
    }
    case term_XOR: {
        PT& x = m.pt_pool.emplace_back();
        x.groups = 1;
        x.ARRidx = pt.ARRidx;
        x.trmtyp = term_XOR;
        DEV_CHECK(pt.stfuse[0] >= 0);
        const std::int32_t first = m.fuses[static_cast<std::size_t>(pt.stfuse[0])].num;
        x.stfuse[0] = x.orig_stfuse[0] = fuse_find_or_add(m, first + pt.pterm0 * inc);
        x.pterm0 = x.orig_pterm0 = pt.pterm1;
        pt.xorpt = &x;
        break;
    }
    case term_PXOR:
        DEV_CHECK(pt.altfuse[0] >= 0);
        pt.altfuse[1] = fuse_find_or_add(m, dp.output.alt_fuse[0] + 1);
        if (pt.altpin0 > 0) {
            pt.stfuse[1] =
                fuse_find_or_add(m, pin_record(d, pt.altpin0 - 1).output.first_term_fuse);
        } else {
            pt.stfuse[1] = fuse_find_or_add(m, dp.output.first_term_fuse + pt.pterm0 * inc);
        }
        break;
    case term_JOIN:
        if (m.fam.fam_p2500) {
            pt.altfuse[1] = fuse_find_or_add(m, dp.output.alt_fuse[0] + 1);
            pt.altfuse[2] = fuse_find_or_add(m, dp.output.alt_fuse[0] + 2);
            pt.altpin1 = pt.altpin0;
            pt.altpin0 = node_with_feedback(m, d, i);
        }
        break;
    case term_ELECT:
        pt.altpin1 = dp.output.alt_pin[1] == 1 ? 1 : 0;
        pt.groups = pt.altfuse[0] >= 0 ? 2 : 1;
        break;
    case term_STEER:
        // The steering fuses choose among the four receivers that follow.
        if (dp.output.term_count2 < 0 || dp.output.term_count2 > 2) {
            entry_fault(d, i, "its cluster is steered by %d fuses; burnmap steers by two",
                        dp.output.term_count2);
        }
        pt.split = dp.output.term_count2;
        pt.altfuse[0] = dp.output.alt_fuse[0];
        pt.altfuse[1] = dp.output.alt_fuse[1];
        pt.ARRidx2 = dp.output.alt_pin[0];
        pt.altpin0 = dp.output.alt_pin[1];
        pt.altpin1 = static_cast<std::int16_t>(dp.output.second_term_fuse);
        pt.altpin2 = static_cast<std::int16_t>(dp.output.alt_fuse[2]);
        pt.altpin3 = static_cast<std::int16_t>(dp.output.alt_fuse[3]);
        pt.orig_pterm0 = 0;
        break;
    default: break;
    }
    pt.ORFB = nullptr;
    return &pt;
}

// ---- Registers ---------------------------------------------------------------

int bypass_kind(int reg_class_code, int type_code, const family_switches& f) {
    switch (reg_class_code) {
    case reg_Y:
    case reg_D:
        if (type_code == type_X) return RCvx;
        if (type_code == type_A) return RCra;
        if (type_code == type_B) return RCtypeB;
        return RCnone;
    case reg_P:
    case reg_E:
    case reg_A: return RCfuse;
    case reg_B: return f.fam_5ac324 || f.fam_5ac312 ? RC5ac : RCnone;
    case reg_M: return RCselect;
    case reg_I: return RCselmode;
    default: break;
    }
    DEV_CHECK(!"register class");
    return RCnone;
}

REG* build_reg(device_model& m, const device_desc& d, int i) {
    const device_pin& dp = pin_record(d, i);
    const device_register& r = dp.output.reg;
    if (r.reg_class == reg_N) return nullptr;
    const int own = i + 1;
    REG& reg = m.reg_pool.emplace_back();
    reg.PRGbypass = bypass_kind(r.reg_class, r.type_code, m.fam);
    if (reg.PRGbypass == RCfuse || r.reg_class == reg_D) {
        DEV_CHECK(r.bypass_fuse > 0);
        reg.regcomfus[0] = fuse_find_or_add(m, r.bypass_fuse);
        reg.regcomfus[1] = -1;
        if (reg.PRGbypass == RCfuse && (m.fam.fam_e0320 || m.fam.fam_p16sv8 || m.fam.fam_e224)) {
            reg.regcomfus[1] = fuse_find_or_add(m, r.bypass_fuse + 1);
        }
        reg.regcomPAT[0] = r.bypass_sense == 1 ? 1 : 2;
    }
    reg.regtyp = regtyp_bits_of(r.type_code, m.fam);
    reg.regtypfus[0] = reg.regtypfus[1] = -1;
    reg.selflag = 0;
    if (reg.PRGbypass == RCselect || reg.PRGbypass == RCselmode) {
        const int n = static_cast<int>(r.bypass_fuse);
        if (n > 2) {
            entry_fault(d, i, "its register chooses its type by %d select fuses; burnmap maps two",
                        n);
        }
        reg.PRGregtyp = PRGselect;
        reg.nselect = n;
        const int choices = 1 << n;
        DEV_CHECK(r.select_types.size() >= static_cast<std::size_t>(choices));
        DEV_CHECK(r.select_fuses.size() >= static_cast<std::size_t>(n));
        auto bits = [&](int k) {
            return k < choices ? regtyp_bits_of(r.select_types[static_cast<std::size_t>(k)], m.fam)
                               : 0;
        };
        for (int k = 0; k < choices; ++k) reg.regtyp |= bits(k);
        for (int j = 0; j < n; ++j)
            reg.regtypfus[j] = fuse_find_or_add(m, r.select_fuses[static_cast<std::size_t>(j)]);
        reg.regtypPAT[0] = bits(1) | bits(3);
        reg.regtypPAT[1] = bits(2) | bits(3);
        if (reg.PRGbypass == RCselmode) {
            reg.selflag = 1;
            reg.modefuse = fuse_find_or_add(m, r.type_fuse);
            reg.modePAT = r.type_code2 == 2 ? 1 : 2;
            reg.modenode = r.mode_node;
        }
    } else if (r.type_fuse > 0) {
        reg.regtypfus[0] = fuse_find_or_add(m, r.type_fuse);
        reg.regtypPAT[0] = regtyp_bits_of(r.type_code2, m.fam);
        reg.regtyp |= reg.regtypPAT[0];
        reg.PRGregtyp = r.type_code == type_M ? PRG159 : PRGfuse;
    } else {
        reg.PRGregtyp = PRGnone;
    }
    if (m.fam.fam_p29m && !m.fam.fam_mach) {
        reg.selflag = 1;
        reg.modefuse = fuse_find_or_add(m, r.type_fuse + 1);
        reg.modePAT = 1;
    }
    reg.in1 = r.input1_node > 0 ? r.input1_node : own;
    reg.in2 = r.input2_node;
    reg.clk = r.clock_node;
    adopt_if_node(m, d, reg.clk, i);

    // The register feedback: an inverted source carries /Q on its true
    // column, so its input record is turned round to make posoff the Q.
    int source = 0;
    bool inverted = false;
    if (r.inverted_feedback_node > 0) {
        source = r.inverted_feedback_node;
        inverted = true;
    } else if (r.feedback_node > 0) {
        source = r.feedback_node;
    } else if (dp.kind == pin_F) {
        source = own;
    }
    if (source > 0) {
        SIG* s = m.sig(source);
        DEV_CHECK(s != nullptr);
        reg.QFB = s->in;
        if (inverted && reg.QFB != nullptr) std::swap(reg.QFB->posoff, reg.QFB->negoff);
        if (source != own) adopt_if_node(m, d, source, i);
    }
    if (r.mode_node >= 1) {
        reg.MODE = &m.mode_pool.emplace_back(REG_mode{r.mode_node, -1, 0});
        adopt_if_node(m, d, r.mode_node, i);
    }
    if (r.preset_node >= 1) {
        reg.PRE = &m.link_pool.emplace_back(REG_link{r.preset_node, r.preset_sync});
        adopt_if_node(m, d, r.preset_node, i);
    }
    if (r.reset_node >= 1) {
        reg.RE = &m.link_pool.emplace_back(REG_link{r.reset_node, r.reset_sync});
        adopt_if_node(m, d, r.reset_node, i);
    }
    if (r.load_flag != 0) {
        reg.LOAD = &m.link_pool.emplace_back(REG_link{r.load_node, r.load_sync});
        adopt_if_node(m, d, r.load_node, i);
    }
    return &reg;
}

// ---- Enables and polarity ------------------------------------------------------

PT* build_term_enable(device_model& m, std::int32_t fuse) {
    PT& pt = m.pt_pool.emplace_back();
    pt.ARRidx = fuse_array_index(m, fuse);
    pt.trmtyp = term_NORM;
    pt.groups = 1;
    pt.pterm0 = pt.orig_pterm0 = 1;
    pt.stfuse[0] = pt.orig_stfuse[0] = fuse_find_or_add(m, fuse);
    return &pt;
}

ENA* build_ena(device_model& m, const device_desc& d, int i) {
    const device_enable& c = pin_record(d, i).output.enable;
    if (c.enable_class == enable_N) return nullptr;
    ENA& ena = m.ena_pool.emplace_back();
    ena.enafuse = -1;
    const bool term_kind = c.kind == source_terms || c.kind == source_or_plane;
    if (c.enable_class == enable_Y && term_kind) {
        ena.enatyp = c.kind == source_terms ? ena_PAL : ena_FPLA;
        ena.enaPT = build_term_enable(m, c.fuse);
    } else if (c.enable_class == enable_Y && c.kind == source_fuse) {
        ena.enatyp = ena_FUSE;
        ena.enafuse = fuse_find_or_add(m, c.fuse);
    } else if (c.enable_class == enable_E) {
        ena.enatyp = ena_PIN;
        ena.enaNum = static_cast<int>(c.pin);
    } else if (c.enable_class == enable_A && term_kind) {
        ena.enatyp = c.kind == source_terms ? ena_PINTerm : ena_PINOff;
        ena.enaPT = build_term_enable(m, c.fuse);
        ena.enaNum = static_cast<int>(c.pin);
    } else {
        DEV_CHECK(!"enable class");
    }
    ena.enainv = c.inverted == 1 ? 1 : 0;
    adopt_if_node(m, d, static_cast<int>(c.pin), i);
    return &ena;
}

INV* build_inv(device_model& m, const device_desc& d, int i, SIG& s) {
    const device_polarity& o = pin_record(d, i).output.polarity;
    INV& inv = m.inv_pool.emplace_back();
    switch (o.polarity_class) {
    case polarity_N: inv.poltyp = pol_NORM; break;
    case polarity_Y:
        inv.poltyp = pol_INV;
        s.sigATT |= sigatt_inverted;
        break;
    case polarity_P:
        inv.poltyp = o.flag != 0 ? 25 : 57;
        inv.inv_bfr_fuse = fuse_if_present(m, o.fuse);
        s.sigATT |= sigatt_inverted;
        break;
    case polarity_B:
        inv.poltyp = o.flag != 0 ? 56 : 24;
        if (m.fam.fam_e0320 || m.fam.fam_e224) inv.inv_aft_fuse = fuse_find_or_add(m, o.fuse + 1);
        inv.inv_bfr_fuse = fuse_if_present(m, o.fuse);
        break;
    case polarity_A:
        inv.poltyp = o.flag != 0 ? pol_PNORM : pol_PINV;
        inv.inv_aft_fuse = fuse_if_present(m, o.fuse);
        break;
    case polarity_E:
        inv.poltyp = pol_EP;
        inv.inv_aft_fuse = fuse_find_or_add(m, o.fuse);
        break;
    default: DEV_CHECK(!"polarity class");
    }
    return &inv;
}

// ---- Feedback -------------------------------------------------------------------

void build_fb(device_model& m, const device_desc& d, int i, SIG& s) {
    const device_pin& dp = pin_record(d, i);
    std::int32_t f0 = dp.feedback_fuse[0], f1 = dp.feedback_fuse[1], f2 = dp.feedback_fuse[2];
    constexpr std::int32_t none = 0;
    auto present = [](std::int32_t f) { return f > 0; };
    PT* pt = s.out != nullptr ? s.out->pt : nullptr;
    REG* reg = s.out != nullptr ? s.out->reg : nullptr;
    FB fb;
    switch (dp.kind) {
    case pin_O:
    case pin_H:  // an output node owned by a pin: as an output pin
        if (reg == nullptr) return;
        fb.fbtyp = reg->QFB != nullptr && reg->QFB->posoff == -1 && reg->QFB->negoff == -1
                       ? fb_0_0_Q
                       : fb_0_1_Q;
        break;
    case pin_D: fb.fbtyp = fb_0_2_PQ; break;
    case pin_P:
    case pin_T: fb.fbtyp = fb_0_1_P; break;
    case pin_R: fb.fbtyp = fb_0_1_PQ; break;
    case pin_L:
    case pin_M:
        fb.fbtyp = fb_1_1_PQ;
        f0 = f1;
        f1 = f2 = none;
        fb.PAT[0] = dp.feedback_sense() != 0 ? 2 : 1;
        if (dp.kind == pin_M) s.sigATT |= sigatt_m_feedback;
        break;
    case pin_Q:
    case pin_J: {
        fb.fbtyp = dp.kind == pin_Q ? fb_1_2_OPQ : fb_J;
        f0 = f1;
        f1 = f2 = none;
        fb.PAT[0] = dp.feedback_sense() != 0 ? 2 : 4;
        DEV_CHECK(pt != nullptr);
        if (dp.kind == pin_J) {
            pt->ORFB = reg != nullptr ? reg->QFB : nullptr;
        } else {
            const int n = dp.output.reg.inverted_feedback_node > 0
                              ? dp.output.reg.inverted_feedback_node
                              : dp.output.reg.feedback_node;
            const SIG* src = m.sig(n);
            pt->ORFB = src != nullptr ? src->in : nullptr;
        }
        break;
    }
    case pin_F:
        if (present(f0) && present(f1) && present(f2) && f0 != f1 && f1 != f2) {
            fb.fbtyp = fb_3_1_OPQ;
            fb.PAT[0] = 3, fb.PAT[1] = 5, fb.PAT[2] = 6;
        } else if (f0 == f1) {
            DEV_CHECK(present(f1) && present(f2));
            fb.fbtyp = fb_2_1_OPQ;
            f1 = f2;
            f2 = none;
            fb.PAT[0] = 5, fb.PAT[1] = 1;
        } else if (f0 == -f1) {
            DEV_CHECK(present(f2));
            fb.fbtyp = fb_2_1_OPQ;
            f0 = f1 = f2;
            f2 = none;
            fb.PAT[0] = 1;
            s.sigATT |= sigatt_fb_shared_b;
        } else if (f1 == -f2) {
            fb.fbtyp = fb_1_1_PQ;
            if (present(f1)) {
                f0 = f1;
                fb.PAT[0] = 1;
            } else if (present(f2)) {
                f0 = f2;
                fb.PAT[0] = 2;
            }
            f1 = f2 = none;
        } else if (f2 == -1) {
            fb.fbtyp = fb_1_1_PQ;
            fb.PAT[0] = 2;
        } else if (f1 == f2) {
            fb.fbtyp = fb_2_1_OPQ;
            f2 = none;
            fb.PAT[0] = 3, fb.PAT[1] = 2, fb.PAT[2] = 1;
            s.sigATT |= sigatt_fb_shared_a;
        } else {
            fb.fbtyp = fb_none;
        }
        DEV_CHECK(pt != nullptr);
        pt->ORFB = s.in;
        break;
    default: DEV_CHECK(!"feedback kind");
    }
    const std::int32_t fk[3] = {f0, f1, f2};
    for (int k = 0; k < 3; ++k) fb.fbfuse[k] = fuse_if_present(m, fk[k]);
    s.fb = &m.fb_pool.emplace_back(fb);
}

void build_mux(device_model& m, const device_desc& d, int i, SIG& s) {
    const device_pin& dp = pin_record(d, i);
    MUX& mux = m.mux_pool.emplace_back();
    mux.SELdf = dp.select_default;
    mux.num_fuses = dp.feedback_fuse[1] == 0 ? 1 : 2;
    mux.fuse1 = fuse_find_or_add(m, dp.feedback_fuse[0]);
    mux.fuse2 = fuse_if_present(m, dp.feedback_fuse[1]);
    mux.node1 = dp.mux_node[0];
    mux.node2 = dp.mux_node[1];
    mux.node3 = dp.mux_node[2];
    mux.node4 = dp.mux_node[3];
    for (int n : {mux.node1, mux.node2, mux.node3, mux.node4}) adopt_if_node(m, d, n, i);
    s.mux = &mux;
}

// ---- The build's steps ------------------------------------------------------------

// Names, device-wide values and the family switches.
void set_device_values(device_model& m, const device_desc& d) {
    m.short_name = d.short_name;
    m.type_name = d.title;
    m.pin_count = d.pin_count;
    m.signal_count = d.pin_count + d.node_count;
    m.array_count = d.array_count;
    m.total_fuses = d.fuse_count;
    m.device_kind = static_cast<unsigned char>(d.kind);
    m.package = (d.attributes & device_plcc) != 0 ? 2 : 1;
    set_family_switches(m.fam, m.type_name, d.attributes);
    DEV_CHECK(d.pins.size() >= static_cast<std::size_t>(m.signal_count) && m.signal_count >= 0);
}

void build_arrays(device_model& m, const device_desc& d) {
    m.sub_blocks = m.fam.fam_fmapl ? 8 : 1;
    for (const device_array& a : d.arrays) {
        PARR p;
        p.stfuse = a.first_fuse;
        p.endfuse = a.last_fuse;
        p.numPT = a.rows;
        p.andinc = a.and_step;
        p.inc = a.columns;
        DEV_CHECK(a.code >= array_S && a.code <= array_M);
        p.artyp = artyp_of_code[a.code];
        p.blkterms = m.fam.fam_fmapl ? 16 : p.numPT;
        m.arrays.push_back(p);
    }
    if (m.fam.fam_p5000 && m.arrays.size() > 4) m.fifth_array_step = m.arrays[4].andinc;
}

// One SIG per pin and node with the sub-records its pin type has.
void build_signals(device_model& m, const device_desc& d) {
    m.signals.assign(static_cast<std::size_t>(m.signal_count), SIG{});
    for (int i = 0; i < m.signal_count; ++i) {
        const device_pin& dp = pin_record(d, i);
        SIG& s = m.signals[static_cast<std::size_t>(i)];
        s.nodty = dp.level;
        s.pinty = pinty_of_kind(dp.kind);
        s.parent = i < m.pin_count ? i + 1 : 0;
        if (dp.kind == pin_H) s.parent = dp.owner_pin;
        s.extra = dp.extra;
        switch (s.pinty) {
        case pinty_INPUT:
            s.in = &m.in_pool.emplace_back();
            if (dp.kind == pin_A) s.in->next = &m.in_pool.emplace_back();
            break;
        case pinty_OUTPUT: s.out = &m.out_pool.emplace_back(); break;
        case pinty_INOUT:
            s.in = &m.in_pool.emplace_back();
            s.out = &m.out_pool.emplace_back();
            break;
        case pinty_CLOCK:
            if (dp.kind == pin_B) s.in = &m.in_pool.emplace_back();
            break;
        case pinty_SMUX: build_mux(m, d, i, s); break;
        default: break;
        }
        // An input register of an input or clock pin: the output that takes
        // the pin's register shares it through this record.
        const bool input_side =
            s.pinty == pinty_INPUT || (s.pinty == pinty_CLOCK && s.in != nullptr);
        if (input_side && dp.input.reg.reg_class != reg_N) s.out = &m.out_pool.emplace_back();
    }
}

// The input columns; an A record's second input stands in its output part.
void set_inputs(device_model& m, const device_desc& d) {
    for (int i = 0; i < m.signal_count; ++i) {
        SIG& s = m.signals[static_cast<std::size_t>(i)];
        if (s.in == nullptr) continue;
        const device_pin& dp = pin_record(d, i);
        s.in->posoff = dp.input.positive_column;
        s.in->negoff = dp.input.negative_column;
        s.in->thirdoff = dp.input.third_column;
        s.in->regnum = dp.input.reg.reg_class == reg_R ? dp.input.reg.type_code : 0;
        s.in->signum = i + 1;
        if (s.in->next != nullptr) {
            s.in->next->posoff = dp.output.term_code;
            s.in->next->negoff = dp.output.term_count;
            s.in->next->thirdoff = dp.output.term_count2;
            s.in->next->signum = i + 1;
        }
    }
}

// The product terms, register, enable and polarity of every output.
void build_outputs(device_model& m, const device_desc& d) {
    for (int i = 0; i < m.signal_count; ++i) {
        SIG& s = m.signals[static_cast<std::size_t>(i)];
        if (s.out == nullptr || s.pinty == pinty_INPUT || s.pinty == pinty_CLOCK) continue;
        s.out->pt = build_pt(m, d, i);
        s.out->reg = build_reg(m, d, i);
        s.out->ena = build_ena(m, d, i);
        s.out->inv = build_inv(m, d, i, s);
        if (s.out->pt->trmtyp == term_PIN) {
            // The register's input comes from an input pin, whose own
            // register record this output takes over.
            DEV_CHECK(s.out->reg != nullptr);
            SIG* source = m.sig(s.out->pt->altpin0);
            if (source != nullptr && (source->pinty == pinty_INPUT ||
                                      (source->pinty == pinty_CLOCK && source->in != nullptr))) {
                DEV_CHECK(source->out != nullptr);
                source->out->reg = s.out->reg;
                s.out->reg->in1 = i + 1;
            }
        }
    }
}

// What each feedback type allows, by type.
// clang-format off
constexpr fbtyp_traits fbtyp_table[] = {
    //  name       O   Q   P  two    one    feeds
    {"none",      -1, -1, -1, false, false, true},   // fb_none
    {"1-1-PQ",    -1,  1,  1, false, true,  true},   // fb_1_1_PQ
    {"0-1-P",     -1,  0,  0, false, false, true},   // fb_0_1_P
    {"0-1-PQ",    -1,  0,  0, false, true,  true},   // fb_0_1_PQ
    {"0-2-PQ",    -1,  0,  0, true,  false, true},   // fb_0_2_PQ
    {"3-1-OPQ",    3,  3,  3, false, true,  true},   // fb_3_1_OPQ
    {"2-1-OPQ",    2,  2,  2, false, true,  true},   // fb_2_1_OPQ
    {"1-2-OPQ",    1,  1,  0, true,  false, true},   // fb_1_2_OPQ
    {"2-2-Q",     -1, -1, -1, false, true,  true},   // fb_2_2_Q
    {"0-1-Q",     -1,  0,  0, false, true,  true},   // fb_0_1_Q
    {"0-0-Q",     -1,  0,  0, false, false, false},  // fb_0_0_Q
    {"",           1,  1, -1, false, false, true},   // fb_J
    {"",           1, -1,  1, false, true,  true},   // fb_OP
};
// clang-format on
constexpr fbtyp_traits fbtyp_unknown = {"", -1, -1, -1, false, false, true};

}  // namespace

// ---- Fuse list and arrays ------------------------------------------------------------

const fbtyp_traits& fbtyp_info(int fbtyp) {
    constexpr int count = static_cast<int>(std::size(fbtyp_table));
    return fbtyp >= 0 && fbtyp < count ? fbtyp_table[fbtyp] : fbtyp_unknown;
}

void fuse_list_create(device_model& m) {
    m.fuses.clear();
    m.fuses.reserve(300);
}

int fuse_find_or_add(device_model& m, std::int32_t number) {
    for (std::size_t k = 0; k < m.fuses.size(); ++k) {
        if (m.fuses[k].num == number) return static_cast<int>(k);
    }
    m.fuses.push_back(fuse_record{number, fuse_UNPROGRAMMED});
    return static_cast<int>(m.fuses.size() - 1);
}

int fuse_array_index(const device_model& m, std::int32_t f) {
    if (m.device_kind == device_FPLA && !m.arrays.empty()) {
        const PARR& a = m.arrays[0];
        if (f >= a.andinc && f < a.inc) {
            if (a.inc == 0) msg_report(msg_internal, 5068, "fuseinc of array %d is zero\n", 0);
            return 0;
        }
    }
    for (int k = static_cast<int>(m.arrays.size()) - 1; k >= 0; --k) {
        const PARR& a = m.arrays[static_cast<std::size_t>(k)];
        if (a.stfuse > f || f > a.endfuse) continue;
        if (a.inc == 0) msg_report(msg_internal, 5068, "fuseinc of array %d is zero\n", k);
        if ((f - a.stfuse) % a.inc != 0) {
            msg_report(msg_internal, 5066, "startfuse '%d' is not start of term\n",
                       static_cast<int>(f));
        }
        return k;
    }
    msg_report(msg_internal, 5067, "startfuse is not in any array\n");
    return 0;
}

// ---- Nodes ---------------------------------------------------------------------------

void adopt_node(device_model& m, const device_desc& d, int s, int claimant_index) {
    if (claimant_index < 0) return;
    SIG* sig = m.sig(s);
    DEV_CHECK(sig != nullptr);
    if (sig->parent == 0) sig->parent = claimant_index + 1;
    sig->extra = pin_record(d, claimant_index).extra;
}

int node_with_feedback(const device_model& m, const device_desc& d, int index) {
    const int wanted = pin_record(d, index).output.reg.feedback_node;
    for (int n = m.pin_count; n < m.signal_count; ++n) {
        if (pin_record(d, n).output.reg.feedback_node == wanted) return n + 1;
    }
    return m.signal_count;
}

int node_with_first_term(const device_model& m, const device_desc& d, int index) {
    const std::int32_t wanted = pin_record(d, index).output.first_term_fuse;
    for (int n = m.pin_count; n < m.signal_count; ++n) {
        if (pin_record(d, n).output.first_term_fuse == wanted) return n + 1;
    }
    return m.signal_count;
}

// ---- The build -----------------------------------------------------------------------

void build_model(device_model& m, const device_desc& d) {
    free_model(m);
    set_device_values(m, d);
    build_arrays(m, d);
    fuse_list_create(m);
    build_signals(m, d);
    set_inputs(m, d);
    build_outputs(m, d);
    for (int i = 0; i < m.signal_count; ++i) {
        SIG& s = m.signals[static_cast<std::size_t>(i)];
        if (s.pinty == pinty_OUTPUT || s.pinty == pinty_INOUT) build_fb(m, d, i, s);
    }
    if (m.fam.fam_mach) m.blocks = d.blocks;
}

void free_model(device_model& m) { m = device_model{}; }
