// burnmap/debugfus.cpp: the model dump (debugfus.h).
#include "debugfus.h"

#include <array>
#include <cstdarg>
#include <string_view>

#include "devsetup.h"
#include "run.h"
#include "steps.h"

namespace {

// The blanks of a continuation line: under the first field of a record.
constexpr const char* indent17 = "                 ";
constexpr const char* indent10 = "          ";

[[gnu::format(printf, 2, 3)]] void put(std::string& out, const char* format, ...) {
    std::va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&out[at], static_cast<std::size_t>(n) + 1, format, again);
        out.resize(at + static_cast<std::size_t>(n));
    }
    va_end(again);
}

// The name of `value` in a table that starts at `first`; the number when
// the value has no name there.
template <std::size_t N>
std::string name_of(const std::array<std::string_view, N>& names, int value, int first = 0) {
    const int k = value - first;
    if (k >= 0 && k < static_cast<int>(N) && !names[static_cast<std::size_t>(k)].empty()) {
        return std::string(names[static_cast<std::size_t>(k)]);
    }
    return std::to_string(value);
}

constexpr std::array<std::string_view, 3> nodty_names{"NODEpin", "NODEpri", "NODEsec"};
constexpr std::array<std::string_view, 9> pinty_names{"NC",    "PWR",  "GND",   "INPUT", "OUTPUT",
                                                      "INOUT", "SMUX", "CLOCK", "ENAPIN"};
constexpr std::array<std::string_view, 3> state_names{"BLOWN", "INTACT", "UNPROGRAMMED"};
constexpr std::array<std::string_view, 9> artyp_names{"PROM",  "PAL",   "FPLA",  "WEIRD", "ARCH0",
                                                      "ARCH1", "TURBO", "MISER", "SIGN"};
constexpr std::array<std::string_view, 12> trmtyp_names{"NORM",  "XOR",     "ORPIN", "SHARE",
                                                        "PXOR",  "EPSHARE", "JOIN",  "ALLOC",
                                                        "ELECT", "REGCOM",  "PIN",   "POR"};
constexpr std::array<std::string_view, 5> regcom_names{"RCnone", "RCfuse", "RCvx", "RCra", "RC5ac"};
constexpr std::array<std::string_view, 4> prgregtyp_names{"PRGnone", "PRGfuse", "PRG159",
                                                          "PRG7024"};
constexpr std::array<std::string_view, 6> enatyp_names{"PAL", "FUSE",    "FPLA",
                                                       "PIN", "PINTerm", "PINOff"};
std::string poltyp_name(int p) {
    if ((p & 0x1) != 0 && (p & 0x18) != 0) return "PNMBR,INV";
    switch (p) {
    case pol_NORM: return "NORM";
    case pol_INV: return "INV";
    case pol_PINV: return "PINV";
    case pol_PNORM: return "PNORM";
    case pol_PNMBR: return "PNMBR";
    case pol_EP: return "EP";
    case pol_TERM: return "TERM";
    default: return std::to_string(p);
    }
}

std::string regtyp_text(int bits) {
    static constexpr struct {
        int bit;
        const char* text;
    } kinds[] = {{0x8, "D "}, {0x4, "T "}, {0x2, "JK "}, {0x1, "RS "}, {0x10, "LAT "}};
    std::string text;
    for (const auto& k : kinds) {
        if ((bits & k.bit) != 0) text += k.text;
    }
    return text;
}

// A fuse reference: its number and state, with the pattern when one is
// given (not negative); nothing for none.
void fuse_line(std::string& out, const device_model& m, int ref, int pattern = -1) {
    if (ref >= 0 && ref < static_cast<int>(m.fuses.size())) {
        const fuse_record& f = m.fuses[static_cast<std::size_t>(ref)];
        const std::string state = name_of(state_names, f.state);
        if (pattern >= 0) {
            put(out, "(num=%ld, state=%s, PAT=%o)", static_cast<long>(f.num), state.c_str(),
                static_cast<unsigned>(pattern));
        } else {
            put(out, "(num=%ld, state=%s)", static_cast<long>(f.num), state.c_str());
        }
    }
    out += '\n';
}

void input_line(std::string& out, const IN& in) {
    put(out, "posoff=%2d, negoff=%2d\n", in.posoff, in.negoff);
}

void dump_pt(std::string& out, const device_model& m, const PT& pt) {
    put(out, "%16s ARRidx=%d, trmtyp=%s, pterm0=%d, pterm1=%d\n", "PT->", pt.ARRidx,
        name_of(trmtyp_names, pt.trmtyp).c_str(), pt.pterm0, pt.pterm1);
    put(out, "%saltpin0=%d, altpin1=%d\n", indent17, pt.altpin0, pt.altpin1);
    for (int k = 0; k < 4; ++k) {
        put(out, "%sstfuse%d= ", indent17, k);
        fuse_line(out, m, pt.stfuse[k]);
    }
    for (int k = 0; k < 4; ++k) {
        put(out, "%saltfuse%d= ", indent17, k);
        fuse_line(out, m, pt.altfuse[k]);
    }
    if (pt.ORFB != nullptr) {
        put(out, "%22s", "ORFB->");
        input_line(out, *pt.ORFB);
    }
}

void dump_link(std::string& out, const char* name, const REG_link& link) {
    put(out, "%s%s nod=%d, sync=%d\n", indent17, name, link.nod, link.sync);
}

void dump_reg(std::string& out, const device_model& m, const REG& reg) {
    put(out, "%16s PRGbypass=%s, PRGregtyp=%s, regtyp=%s\n", "REG->",
        name_of(regcom_names, reg.PRGbypass).c_str(),
        name_of(prgregtyp_names, reg.PRGregtyp).c_str(), regtyp_text(reg.regtyp).c_str());
    put(out, "%sin1=%d, in2=%d, clk=%d\n", indent17, reg.in1, reg.in2, reg.clk);
    for (int k = 0; k < 2; ++k) {
        put(out, "%sregtypfus%d= ", indent17, k);
        fuse_line(out, m, reg.regtypfus[k], reg.regtypPAT[k]);
    }
    for (int k = 0; k < 2; ++k) {
        put(out, "%sregcomfus%d= ", indent17, k);
        fuse_line(out, m, reg.regcomfus[k], reg.regcomPAT[k]);
    }
    if (reg.QFB != nullptr) {
        put(out, "%sQFB-> ", indent17);
        input_line(out, *reg.QFB);
    }
    if (reg.MODE != nullptr) {
        put(out, "%sMODE-> fcnode=%d  fcfuse= ", indent17, reg.MODE->fcnode);
        fuse_line(out, m, reg.MODE->fcfuse);
    }
    if (reg.PRE != nullptr) dump_link(out, "PRE->", *reg.PRE);
    if (reg.RE != nullptr) dump_link(out, "RE->", *reg.RE);
    if (reg.LOAD != nullptr) dump_link(out, "LOAD->", *reg.LOAD);
}

void dump_ena(std::string& out, const device_model& m, const ENA& ena) {
    put(out, "%16s enatyp=%s, enaNum=%d, enainv=%s,\n", "ENA->",
        name_of(enatyp_names, ena.enatyp, 1).c_str(), ena.enaNum, ena.enainv != 0 ? "INV" : "NORM");
    put(out, "%senafuse= ", indent17);
    fuse_line(out, m, ena.enafuse);
}

void dump_inv(std::string& out, const device_model& m, const INV& inv) {
    put(out, "%16s poltyp=%s\n", "INV->", poltyp_name(inv.poltyp).c_str());
    put(out, "%sinv_bfr_fuse= ", indent17);
    fuse_line(out, m, inv.inv_bfr_fuse);
    put(out, "%sinv_aft_fuse= ", indent17);
    fuse_line(out, m, inv.inv_aft_fuse);
}

void dump_fb(std::string& out, const device_model& m, const FB& fb) {
    const char* name = fbtyp_info(fb.fbtyp).name;
    put(out, "%16s fbtyp=%s\n", "FB->", *name != '\0' ? name : std::to_string(fb.fbtyp).c_str());
    for (int k = 0; k < 3; ++k) {
        put(out, "%sfbfuse%d= ", indent17, k);
        fuse_line(out, m, fb.fbfuse[k], fb.PAT[k]);
    }
}

void dump_mux(std::string& out, const device_model& m, const MUX& mux) {
    put(out, "%8s  SELdf=%d, num_fuses=%d\n", "MUX->", mux.SELdf, mux.num_fuses);
    put(out, "%16s", "fuse1=");
    fuse_line(out, m, mux.fuse1);
    put(out, "%16s", "fuse2=");
    fuse_line(out, m, mux.fuse2);
    put(out, "%snode1=%d, node2=%d, node3=%d, node4=%d\n", indent10, mux.node1, mux.node2,
        mux.node3, mux.node4);
}

}  // namespace

std::string model_dump_text(const device_model& m) {
    std::string out = "\nDEBUG INFO Arrays";
    for (std::size_t i = 0; i < m.arrays.size(); ++i) {
        const PARR& a = m.arrays[i];
        put(out, "\nPARR %d: ", static_cast<int>(i));
        put(out, "stfuse=%ld endfuse=%ld numPT=%d andinc=%d artyp=%s inc=%d\n",
            static_cast<long>(a.stfuse), static_cast<long>(a.endfuse), a.numPT, a.andinc,
            name_of(artyp_names, a.artyp, 1).c_str(), a.inc);
    }
    out += "\n\nDEBUG INFO Signals";
    for (int n = 1; n <= m.signal_count; ++n) {
        const SIG& s = *m.sig(n);
        put(out, "\nSIG %d: ", n);
        put(out, "sigATT=%o nodty=%s pinty=%s parent=%d\n", static_cast<unsigned>(s.sigATT),
            name_of(nodty_names, s.nodty).c_str(), name_of(pinty_names, s.pinty).c_str(), s.parent);
        if (s.in != nullptr) {
            put(out, "%11s", "IN->    ");
            input_line(out, *s.in);
        }
        if (s.out != nullptr) {
            put(out, "%8s\n", "OUT->");
            if (s.out->pt != nullptr) dump_pt(out, m, *s.out->pt);
            if (s.out->reg != nullptr) dump_reg(out, m, *s.out->reg);
            if (s.out->ena != nullptr) dump_ena(out, m, *s.out->ena);
            if (s.out->inv != nullptr) dump_inv(out, m, *s.out->inv);
        }
        if (s.pinty == pinty_SMUX) {
            if (s.mux != nullptr) dump_mux(out, m, *s.mux);
        } else if (s.fb != nullptr) {
            dump_fb(out, m, *s.fb);
        }
    }
    return out;
}

void model_dump_to(const device_model& m, std::FILE* out) {
    const std::string text = model_dump_text(m);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

void model_dump(burnmap_run& run) { model_dump_to(run.model, stdout); }
