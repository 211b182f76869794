// support/flagtab.h: the suite's one table of command-line flags.
//
// Every flag-parsing program (morvc, tabtrim, tabspell, burnmap, burnrun,
// tabrun) parses its whole command line against this whole table, so every
// name is accepted by every one of them; a program then asks the flag module
// (flags.h) for the flags it acts on by id and ignores the rest. A flag may
// be typed as any prefix of at least three letters of its name, so no two
// names may agree in their first three characters behind the leading sign
// (the flag module refuses such a table with Internal Error 167).
#pragma once

#include <span>

/// Flag ids. The values are the table's ids, which programs and stored
/// command lines rely on; they cannot change. Ids 47 and 61 have no flag.
/// Names follow the flag without its '-' ("-break" is `break_`, "-auto" is
/// `auto_`, "--trace" is `dash_trace`).
enum class flag_id : int {
    a = 0,
    adhoc = 1,
    algo = 2,
    analysis = 3,
    areamax = 4,
    args = 5,
    auto_ = 6,
    base = 7,
    batch = 8,
    blif = 9,
    bnodes = 10,
    break_ = 11,
    cadence = 12,
    checksum = 13,
    config = 14,
    cpy = 15,
    cutoff = 16,
    database = 17,
    dazix = 18,
    delaymax = 19,
    device = 20,
    dict = 21,
    document = 22,
    d = 23,
    dly = 24,
    dump = 25,
    eraseable = 26,
    errlog = 27,
    exit = 28,
    e = 29,
    fb = 30,
    first = 31,
    flib = 32,
    fmp = 33,
    format = 34,
    freshen = 35,
    generate = 36,
    help = 37,
    hold = 38,
    i = 39,
    installinfo = 40,
    idevice = 41,
    initial = 42,
    ivector = 43,
    jamload = 44,
    language = 45,
    lfile = 46,
    list = 48,
    log = 49,
    l = 50,
    lib = 51,
    loops = 52,
    manufacturer = 53,
    max = 54,
    menu = 55,
    min = 56,
    module = 57,
    names = 58,
    net = 59,
    nfanlimit = 60,
    o = 62,
    oeqn = 63,
    options = 64,
    ovector = 65,
    package = 66,
    part = 67,
    pins = 68,
    pnn = 69,
    power = 70,
    preassign = 71,
    price = 72,
    oprt = 73,
    ord = 74,
    reduce = 75,
    report = 76,
    reserve = 77,
    retain = 78,
    setup = 79,
    shell = 80,
    show = 81,
    signal = 82,
    silent = 83,
    sym = 84,
    sort = 85,
    spc = 86,
    speed = 87,
    strategy = 88,
    subject = 89,
    suppress = 90,
    syntax = 91,
    take = 92,
    tconst = 93,
    technology = 94,
    trace = 95,
    tvgen = 96,
    ues = 97,
    uf1 = 98,
    uf2 = 99,
    usage = 100,
    utilization = 101,
    vectors = 102,
    vhdl = 103,
    X = 104,
    xpg = 105,
    Z = 106,
    dash_a = 107,
    dash_b = 108,
    dash_c = 109,
    dash_s = 110,
    dash_trace = 111,
    dash_script = 112,
    end = 113,  ///< the id of the row that ends the table
};

/// Number of id slots (ids 0 to 113).
inline constexpr int flag_id_slots = 114;

/// What a flag takes behind its name. The values are the table's kinds.
enum class flag_kind : int {
    end = 0,          ///< the end row
    file_name = 1,    ///< exactly one argument, a valid 8.3 file name
    switch_flag = 2,  ///< no argument
    free_args = 3,    ///< any number of arguments, taken as typed
    keywords = 4,     ///< any number, each one of the row's keywords
    one_keyword = 5,  ///< exactly one of the row's keywords
};

/// One row of the flag table.
struct flag_def {
    flag_id id;
    const char* name;  ///< with its leading '-', as typed in full; none in the end row
    flag_kind kind;
    const char* keywords;  ///< kinds 4 and 5: the allowed arguments, blank-separated
};

/// The suite's table: 111 rows in no particular order, then the end row
/// (id 113, no name, kind 0).
[[nodiscard]] std::span<const flag_def> flag_table();
