// burnmap/devsetup.h: the device model.
//
// burnmap never works on the device library's records directly. Once a
// device has been read (support/devfile.h), build_model turns it into the
// model every later step reads and changes: a table of programmable arrays
// (PARR), a table of signals (SIG, one per pin and per buried node, pins
// first) with their input, output, product-term, register, enable,
// polarity, feedback and select-mux records, the list of architecture fuses
// the records refer to, and the device-family switches.
//
// Signal numbers are 1-based positions in the SIG table; 0 or a negative
// number means none. A fuse reference is an index into the fuse list, -1
// for none. The numeric values of the enumerations are part of the model:
// the model dump prints them by name and the mapping compares them.
//
// An invalid code in a device record is an internal consistency failure
// (the internal-error report naming devsetup, exit code 2).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "devfile.h"

// ---- Enumerations ------------------------------------------------------------

/// Node level (`nodty`).
enum nodty_value : int { NODEpin = 0, NODEpri = 1, NODEsec = 2 };

/// Pin type (`pinty`).
enum pinty_value : int {
    pinty_NC = 0,
    pinty_PWR = 1,
    pinty_GND = 2,
    pinty_INPUT = 3,
    pinty_OUTPUT = 4,
    pinty_INOUT = 5,
    pinty_SMUX = 6,
    pinty_CLOCK = 7,
    pinty_ENAPIN = 8,
};

/// Fuse states. BLOWN is a 1 bit in the fuse array (JEDEC '1'), INTACT a 0.
enum fuse_state : std::uint8_t { fuse_BLOWN = 0, fuse_INTACT = 1, fuse_UNPROGRAMMED = 2 };

/// Array type (`artyp`).
enum artyp_value : int {
    artyp_PROM = 1,
    artyp_PAL = 2,
    artyp_FPLA = 3,
    artyp_WEIRD = 4,
    artyp_ARCH0 = 5,
    artyp_ARCH1 = 6,
    artyp_TURBO = 7,
    artyp_MISER = 8,
    artyp_SIGN = 9,
};

// Term types (`trmtyp`) are the record's term codes taken as they are
// (device_term_code, support/devfile.h); the build turns 13 into NORM.

/// Register/combinatorial control (`regcom`); the dump names 0 to 4.
enum regcom_value : int {
    RCnone = 0,
    RCfuse = 1,
    RCvx = 2,
    RCra = 3,
    RC5ac = 4,
    RCtypeB = 5,    ///< type B registers (D or latch)
    RCselect = 6,   ///< class M: the select fuses choose combinatorial
    RCselmode = 7,  ///< class I: as RCselect, with a mode fuse
};

/// How the register type is programmed (`PRGregtyp`); 4: select fuses.
enum prgregtyp_value : int { PRGnone = 0, PRGfuse = 1, PRG159 = 2, PRG7024 = 3, PRGselect = 4 };

/// Register type bits (`regtyp`); a register kind of the mapping is a set
/// of them (0 combinatorial). The last three have no name in the dump.
enum regtyp_bits : int {
    regtyp_RS = 0x1,
    regtyp_JK = 0x2,
    regtyp_T = 0x4,
    regtyp_D = 0x8,
    regtyp_LAT = 0x10,
    regtyp_G = 0x20,  ///< type G; with D (P5000 D types): D with a load node
    regtyp_C = 0x40,  ///< type C: the select fuses make the cell combinatorial
    regtyp_V = 0x80,  ///< type V
};

/// Enable type (`enatyp`).
enum enatyp_value : int {
    ena_PAL = 1,
    ena_FUSE = 2,
    ena_FPLA = 3,
    ena_PIN = 4,
    ena_PINTerm = 5,
    ena_PINOff = 6,
};

/// Polarity type bits and values (`poltyp`).
enum poltyp_value : int {
    pol_NORM = 0,
    pol_INV = 1,
    pol_PINV = 3,
    pol_PNORM = 7,
    pol_PNMBR = 0x18,
    pol_EP = 0x40,
    pol_TERM = 0x80,
};

/// Feedback types (`fbtyp`). A name "f-p-COLS" says how many select fuses
/// the type has, how many paths may be in use at once and which feedback
/// columns it may feed: O the OR sum, P the pin, Q the register. What each
/// type allows is in fbtyp_info.
enum fbtyp_value : int {
    fb_none = 0,     ///< F layouts that fit no rule
    fb_1_1_PQ = 1,   ///< L and M records, F layouts (d) and (e)
    fb_0_1_P = 2,    ///< P and T records
    fb_0_1_PQ = 3,   ///< R records: the register fuse chooses
    fb_0_2_PQ = 4,   ///< D records
    fb_3_1_OPQ = 5,  ///< F layout (a)
    fb_2_1_OPQ = 6,  ///< F layouts (b), (c) and (f)
    fb_1_2_OPQ = 7,  ///< Q records
    fb_2_2_Q = 8,    ///< no record makes it
    fb_0_1_Q = 9,    ///< O and H records with a register
    fb_0_0_Q = 10,   ///< O records whose register feedback has no columns
    fb_J = 11,       ///< J records
    fb_OP = 12,      ///< an F layout (c) cell the register configuration made combinatorial
};

/// What a feedback type allows. For each feedback column: the select fuses
/// a path through it programs, -1 when the type refuses the column.
struct fbtyp_traits {
    const char* name;  ///< as the model dump prints it; empty: printed as the number
    int or_fuses;      ///< the OR-sum column (O)
    int reg_fuses;     ///< the register column (Q: .Q, .FB and the like)
    int pin_fuses;     ///< the pin column (P)
    bool two_paths;    ///< two columns may be fed at once
    bool one_path;     ///< a second column is mapped onto the one path, with a warning
    bool feeds_back;   ///< false: no column gets an input
};

/// The traits of feedback type `fbtyp`; types outside the enumeration
/// refuse every column.
[[nodiscard]] const fbtyp_traits& fbtyp_info(int fbtyp);

/// `sigATT` bits: the model sets the inverter and feedback layout bits, the
/// choice steps and the mapping the others.
enum sigatt_bits : int {
    sigatt_inverted = 0x1,             ///< the output is inverted (negative polarity)
    sigatt_registered = 0x2,           ///< the mapping made the pin registered
    sigatt_m_feedback = 0x4,           ///< an M-record feedback
    sigatt_fb_shared_a = 0x8,          ///< F record layout (f): f1 = f2
    sigatt_fb_shared_b = 0x10,         ///< F record layout (c): f0 = -f1
    sigatt_output_seen = 0x40,         ///< examined or used as an output
    sigatt_xor_inverted = 0x80,        ///< an XOR cell programmed inverted
    sigatt_input_used = 0x100,         ///< used through its input
    sigatt_pin_feedback = 0x200,       ///< its pin feedback path is in use
    sigatt_register_feedback = 0x400,  ///< its register feedback path is in use
    sigatt_or_feedback = 0x800,        ///< its OR-sum feedback path is in use
};

// ---- Records -----------------------------------------------------------------

/// One programmable array.
struct PARR {
    std::int32_t stfuse = 0;   ///< first fuse
    std::int32_t endfuse = 0;  ///< last fuse, inclusive
    int numPT = 0;             ///< product terms (rows)
    int andinc = 0;            ///< AND-input step (fuses of the AND part of an FPLA row)
    int artyp = 0;             ///< artyp_value
    int inc = 0;               ///< fuses per product term
    int blkused[8] = {};       ///< rows taken per sub-block (FPLA programming counts them)
    int blkterms = 0;          ///< rows per sub-block: 16 on FMAPL devices, else numPT
};

/// One record of the fuse list.
struct fuse_record {
    std::int32_t num = 0;
    std::uint8_t state = fuse_UNPROGRAMMED;
};

/// Input columns of a signal in the AND arrays.
struct IN {
    int posoff = -1;     ///< column of the true input
    int negoff = -1;     ///< column of the complement
    int thirdoff = -1;   ///< third column, -1 when absent
    int regnum = 0;      ///< number of an R-class input register, else 0
    int signum = 0;      ///< the signal's own number
    IN* next = nullptr;  ///< second input record (A records)
};

/// The product-term group of an output.
struct PT {
    int ARRidx = 0;   ///< array of the first term
    int ARRidx2 = 0;  ///< array of the second term fuse (P5000/P5100), else 0
    int trmtyp = term_NORM;
    int groups = 1;  ///< 2 for ALLOC terms and ELECT terms with an alternative fuse
    int split = 0;   ///< 1 for term types 12 and 13; type 14: its steering fuses (0 to 2)
    int stfuse[4] = {-1, -1, -1, -1};  ///< fuse references of the groups' first fuses
    int orig_stfuse[4] = {-1, -1, -1, -1};
    int split_fuse[4] = {};
    int altfuse[4] = {-1, -1, -1, -1};  ///< term-group switches; type 14: steering fuse numbers
    int pterm0 = 0, pterm1 = 0, pterm2 = 0, pterm3 = 0;
    int orig_pterm0 = 0, orig_pterm1 = 0, orig_pterm2 = 0, orig_pterm3 = 0;
    int split_pterm[4] = {};
    /// Related signal numbers; type 14: the receiver of each steering code.
    int altpin0 = 0, altpin1 = 0, altpin2 = 0, altpin3 = 0;
    IN* ORFB = nullptr;   ///< input that feeds this output's OR sum back
    PT* xorpt = nullptr;  ///< second group of an XOR output
};

/// A control input of a register: its signal and whether it acts on the
/// clock (sync 0) or at once (sync 1).
struct REG_link {
    int nod = 0;
    int sync = 0;
};

/// The mode (FC) control of a register.
struct REG_mode {
    int fcnode = 0;
    int fcfuse = -1;
    int spare = 0;
};

/// The register of an output. PRGbypass says how the register is bypassed
/// (combinatorial use), PRGregtyp how its type is chosen, regtyp which types
/// it offers. QFB is the input that carries the register's feedback: its
/// posoff is the register's Q, negoff its complement.
struct REG {
    int PRGbypass = RCnone;
    int PRGregtyp = PRGnone;
    int selflag = 0;
    int nselect = 0;
    int regtyp = 0;
    int in1 = 0, in2 = 0, clk = 0;
    int regtypfus[2] = {-1, -1};
    int regtypPAT[2] = {};
    int regcomfus[2] = {-1, -1};
    int regcomPAT[2] = {};
    int modefuse = -1;
    int modePAT = 0;
    int modenode = 0;
    IN* QFB = nullptr;
    REG_mode* MODE = nullptr;
    REG_link* PRE = nullptr;
    REG_link* RE = nullptr;
    REG_link* LOAD = nullptr;
};

/// The output enable.
struct ENA {
    int enatyp = 0;
    int enainv = 0;       ///< 1 for an inverted enable
    int enafuse = -1;     ///< FUSE enables
    int enaNum = 0;       ///< enable pin or node
    PT* enaPT = nullptr;  ///< term enables
};

/// The output polarity.
struct INV {
    int poltyp = pol_NORM;
    int inv_aft_fuse = -1;
    int inv_bfr_fuse = -1;
};

/// Feedback of an output or bidirectional signal.
struct FB {
    int fbtyp = fb_none;
    int fbfuse[3] = {-1, -1, -1};
    int PAT[3] = {};
};

/// Select multiplexer of an SMUX signal.
struct MUX {
    int SELdf = 0;
    int num_fuses = 1;
    int fuse1 = -1, fuse2 = -1;
    int node1 = 0, node2 = 0, node3 = 0, node4 = 0;
};

/// The output part of a signal.
struct OUT {
    PT* pt = nullptr;
    REG* reg = nullptr;
    ENA* ena = nullptr;
    INV* inv = nullptr;
};

/// One pin or buried node.
struct SIG {
    int sigATT = 0;
    int nodty = NODEpin;
    int pinty = pinty_NC;
    int parent = 0;  ///< own number for a pin; first claimant of a node; owner of an H node
    IN* in = nullptr;
    OUT* out = nullptr;
    int extra = 0;
    int mapped_column = 0;  ///< the PLA output column the mapping placed here
    int use_count = 0;
    FB* fb = nullptr;    ///< not SMUX
    MUX* mux = nullptr;  ///< SMUX signals
};

/// Device-family switches, set from the type name and the attribute bits.
struct family_switches {
    bool fam_e0310 = false, fam_e0320 = false, fam_e224 = false, fam_e1800 = false;
    bool fam_e0900 = false, fam_e0600 = false, fam_5ac324 = false, fam_5ac312 = false;
    bool fam_f9800 = false, fam_p2500 = false, fam_p5000 = false, fam_peel = false;
    bool fam_p16sv8 = false, fam_p330 = false, fam_p332 = false, fam_p333 = false;
    bool fam_attr40000 = false, fam_p22ip6 = false, fam_p22vp10 = false, fam_p20xv = false;
    bool pof_allowed = false, fam_fmapl = false, fam_p29m = false, fam_mach = false;
    bool fam_p3081 = false;
};

/// The whole model of one run. Every record is owned by the model (the
/// pools below) and lives until free_model; the pointers in SIG and its
/// records never own.
struct device_model {
    int pin_count = 0;
    int signal_count = 0;
    int array_count = 0;
    std::int32_t total_fuses = 0;
    int device_kind = 0;  ///< device_kind_letter: 70 FPLA, 80 PAL, 82 PROM
    int package = 1;      ///< 1 DIP, 2 PLCC
    int sub_blocks = 1;
    int fifth_array_step = 0;  ///< P5000/P5100: andinc of the fifth array
    std::string type_name;
    std::string short_name;
    family_switches fam;

    std::vector<PARR> arrays;
    std::vector<SIG> signals;  ///< signal n is signals[n - 1]
    std::vector<fuse_record> fuses;
    std::vector<device_block> blocks;  ///< MACH devices only

    std::deque<IN> in_pool;
    std::deque<OUT> out_pool;
    std::deque<PT> pt_pool;
    std::deque<REG> reg_pool;
    std::deque<REG_mode> mode_pool;
    std::deque<REG_link> link_pool;
    std::deque<ENA> ena_pool;
    std::deque<INV> inv_pool;
    std::deque<FB> fb_pool;
    std::deque<MUX> mux_pool;

    /// Signal n (1-based); none outside 1..signal_count.
    [[nodiscard]] SIG* sig(int n) {
        return n >= 1 && n <= signal_count ? &signals[static_cast<std::size_t>(n - 1)] : nullptr;
    }
    [[nodiscard]] const SIG* sig(int n) const {
        return n >= 1 && n <= signal_count ? &signals[static_cast<std::size_t>(n - 1)] : nullptr;
    }
    /// True for a buried node: pin count < n <= signal count.
    [[nodiscard]] bool is_node(int n) const { return n > pin_count && n <= signal_count; }
};

// ---- Interfaces --------------------------------------------------------------

/// Builds the whole model from the device record `d`. A device record with
/// an invalid code ends the run (internal consistency failure, exit 2).
void build_model(device_model& m, const device_desc& d);

/// Releases every record, the tables and the fuse list.
void free_model(device_model& m);

/// Empties the fuse list (the model build calls it).
void fuse_list_create(device_model& m);

/// The reference of fuse `number`: the record that holds it, or a new
/// UNPROGRAMMED record appended for it.
int fuse_find_or_add(device_model& m, std::int32_t number);

/// The array that holds fuse `f` at the start of a product term. Internal
/// Errors 5066, 5067, 5068 end the run when no array holds f as a row start.
int fuse_array_index(const device_model& m, std::int32_t f);

/// Node adoption: signal `s`'s parent becomes claimant + 1 unless it already
/// has one; its extra word becomes the claimant's device extra word.
void adopt_node(device_model& m, const device_desc& d, int s, int claimant_index);

/// The first node whose device record names the same register feedback node
/// as signal `index` (0-based); the signal count when there is none.
int node_with_feedback(const device_model& m, const device_desc& d, int index);

/// The first node whose device record has the same first term fuse as
/// signal `index` (0-based); the signal count when there is none.
int node_with_first_term(const device_model& m, const device_desc& d, int index);
