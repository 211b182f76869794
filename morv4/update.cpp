// morv4/update.cpp: the dependency table and the make-like update.
#include "update.h"

#include <sys/stat.h>

#include "dmcparse.h"
#include "editwin.h"
#include "kitglue.h"
#include "menuerr.h"
#include "morv4.h"
#include "msg.h"
#include "msgtab.h"
#include "optfile.h"
#include "platform.h"
#include "toolcmd.h"

namespace {

using B = depend_base;

// The flow, row by row: predecessor, id, extension, whether a step makes
// the file, title, base. Lookup stops at the end row.
constexpr depend_entry table[] = {
    {45, 0, ".mrv", false, nullptr, B::source},     {45, 7, ".mrv", true, "Lomnet", B::module},
    {7, 6, ".tt1", true, "Morvc", B::module},       {0, 1, ".tt1", true, "Morvc", B::module},
    {0, 5, ".tt1", true, "Morvc", B::module},       {0, 2, ".lst", true, "Morvc", B::source},
    {0, 3, ".dmc", true, "Morvc", B::source},       {0, 4, ".tmv", true, "Morvc", B::module},
    {1, 8, ".tt2", true, "Tabtrim", B::module},     {1, 9, ".sm1", true, "Tabrun", B::module},
    {4, 11, ".sm1", true, "Tabrun", B::module},     {1, 10, ".eq1", true, "Tabspell", B::module},
    {8, 12, ".tt3", true, "Fit", B::module},        {8, 18, ".fit", true, "Fit", B::module},
    {8, 15, ".sel", true, "Chippick", B::module},   {15, 19, ".fit", true, "Fit List", B::module},
    {45, 16, ".sel", false, nullptr, B::module},    {16, 17, ".sel", true, "Chippick", B::module},
    {8, 13, ".sm2", true, "Tabrun", B::module},     {8, 14, ".eq2", true, "Tabspell", B::module},
    {8, 35, ".pds", true, "Translate", B::module},  {12, 24, ".jed", true, "Burnmap", B::fusemap},
    {12, 26, ".doc", true, "Burnmap", B::module},   {12, 22, ".sm3", true, "Tabrun", B::module},
    {12, 23, ".eq3", true, "Tabspell", B::module},  {24, 28, ".sim", true, "Burnrun", B::fusemap},
    {24, 30, ".fts", true, "Gatewalk", B::fusemap}, {24, 36, ".nop", true, "Burnmap", B::fusemap},
    {4, 27, ".jed", true, "Burnmap", B::fusemap},   {27, 32, ".sim", true, "Burnrun", B::fusemap},
    {45, 45, nullptr, false, nullptr, B::source},
};

// Replacements for the three actions the update performs. An empty function means the real one is
// used, so the state needs no setup before the first update.
struct update_state {
    depend_step_fn steps;
    depend_source_fn source_step, save_if_modified;
};

update_state& state() {
    // Built at the first call, so it is ready however early another unit installs its steps.
    static update_state s;
    return s;
}

// Runs a row's step, 0 being success. The flag passes through unchanged, since a step may act
// differently inside an update (0) than as the target asked for (1).
int run_step(int id, int run_flag) {
    const update_state& s = state();
    return s.steps ? s.steps(id, run_flag) : toolcmd_run_step(id, run_flag);
}

// Answers with an update code rather than 0 for success, so update_target can hand it on as it is.
int source_step() {
    const update_state& s = state();
    return s.source_step ? s.source_step() : editor_source_step();
}

// False when the text could not be saved (the editor said why).
bool save_if_modified() {
    // Text that needed no saving and text just saved both count as success; any other code means
    // the file on disk can't be relied on.
    const update_state& s = state();
    int r = s.save_if_modified ? s.save_if_modified() : editor_save_if_modified();
    return r == update_current || r == update_rebuilt;
}

const file_name_parts& base_of(const depend_entry& e) {
    switch (e.base) {
    case B::source: return design_source();
    case B::module: return current_module();
    case B::fusemap: return fusemap_base();
    }
    return design_source();
}

// Gives the modification time with its nanoseconds. When the file can't be examined, t keeps its
// old value and the answer is false.
bool file_time(const std::string& name, timespec& t) {
    struct stat st {};
    if (::stat(platform_native_path(name).c_str(), &st) != 0) return false;
    t = st.st_mtim;
    return true;
}

bool auto_update() { return item_checked(option("DAUpd").item) != 0; }

}  // namespace

// Finds the first row with this id. The end row is tested before its id is compared, so 45 itself
// is never found and, like an unknown id, raises the internal error.
const depend_entry& depend_lookup(int id) {
    for (const depend_entry& e : table) {
        if (e.extension == nullptr) break;
        if (e.id == id) return e;
    }
    show_message(msg_internal, 10, id);
    return table[0];  // not reached: the internal error ends the shell
}

std::string depend_file_name(int id) {
    const depend_entry& e = depend_lookup(id);
    std::string name;
    // Only this target honours the output directory. With "out" and the base chip, the name
    // becomes out/chip.jed.
    if (id == target_fuse_map) {
        name = option_value("MDirJ");
        if (!name.empty() && !platform_is_dir_sep(name.back())) name += '/';
    }
    // Names based on the source keep its directory, except the listing, which gets the bare name.
    // The base is parsed once more so that only its plain name part is used.
    const file_name_parts& base = base_of(e);
    if (e.base == B::source && id != target_listing) name += base.directory;
    file_name_parts bare;
    file_name_parts_set(bare, base.base);
    name += bare.base;
    name += e.extension;
    return name;
}

// Compares modification times: -1 when the target is older or either file is missing, 0 when they
// are equal, 1 when it is newer. Callers can't tell a missing file from an old one.
int ext_needs_update(const std::string& target, const std::string& predecessor) {
    timespec t{}, p{};
    bool have_target = file_time(target, t);
    bool have_predecessor = file_time(predecessor, p);
    if (!have_target || !have_predecessor) {
        if (shell_debug('A')) {
            show_message(msg_text, 0, "ext_needs_update: %s %s -> %d (file %s not exist)",
                         target.c_str(), predecessor.c_str(), 1,
                         (!have_target ? target : predecessor).c_str());
        }
        return -1;
    }
    // Seconds decide, and nanoseconds only break a tie: a target at 5 s + 100 ns against a
    // predecessor at 5 s + 300 ns gives -200, so -1.
    long long seconds = static_cast<long long>(t.tv_sec) - static_cast<long long>(p.tv_sec);
    long long nanos = static_cast<long long>(t.tv_nsec) - static_cast<long long>(p.tv_nsec);
    int sign = seconds != 0 ? (seconds < 0 ? -1 : 1) : nanos < 0 ? -1 : nanos > 0 ? 1 : 0;
    if (shell_debug('A')) {
        show_message(msg_text, 0, "st_atime1=%ld   st_atime2=%ld", static_cast<long>(t.tv_sec),
                     static_cast<long>(p.tv_sec));
        show_message(msg_text, 0, "ext_needs_update: %s %s -> %d (tdiff = %ld)", target.c_str(),
                     predecessor.c_str(), sign < 1 ? 1 : 0, static_cast<long>(seconds));
    }
    return sign;
}

// Equal times count as up to date, so a file made in the same clock tick as its predecessor is not
// built again.
bool target_needs_update(int id) {
    const depend_entry& e = depend_lookup(id);
    return ext_needs_update(depend_file_name(id), depend_file_name(e.predecessor)) < 0;
}

// Brings the row's file up to date by first walking back to the start of its chain. Returns
// update_current, update_rebuilt or the id of the step that failed.
int update_target(int id) {
    const depend_entry& e = depend_lookup(id);
    // Chains end here. The source runs its own step; the other rows without a predecessor are
    // taken as current, so an update does not run Lomnet.
    if (e.predecessor == depend_none) {
        if (id == target_source) return source_step();
        return update_current;
    }
    if (id == target_selector || id == target_selector_query) {
        // A Device List File of another design: its list is not rebuilt here.
        if (std::string list = option_value("FList"); !list.empty()) {
            file_name_parts p;
            file_name_parts_set(p, list);
            if (p.base != current_module().base) return update_current;
        }
    }
    // Dates are read before the predecessor is updated; a rebuild after that shows in r instead.
    // With the source at 7, .tt1 at 5 and .tt2 at 6, the .tt2 looks current, yet it is remade
    // because .tt1 was.
    bool needs = target_needs_update(id);
    int r = update_target(e.predecessor);
    // A failed step's id goes up unchanged and nothing after it runs, so run_target can name the
    // step that broke.
    if (r != update_current && r != update_rebuilt) return r;
    if (!needs && r == update_current) return update_current;
    if (!e.has_run) consistency_report("update", 629);
    show_message(msg_plain, 0, generic_message(gm_updating), e.title);
    return run_step(id, 0) == 0 ? update_rebuilt : id;
}

// Makes one target on request and reports on the status line. With automatic updating the
// predecessors are made first; without it, only unsaved source text is dealt with, and only for
// steps that read it directly.
bool run_target(int id, bool force) {
    const depend_entry& e = depend_lookup(id);
    int r = update_current;
    if (auto_update()) {
        r = update_target(e.predecessor);
    } else if (e.predecessor == target_source) {
        // Every step made from the source reads the saved text.
        if (!save_if_modified()) return false;
    }
    // Dates are read after the update, so a predecessor rebuilt just now makes the target
    // outdated. Force skips the comparison.
    if (!force && !target_needs_update(id)) return true;
    if (!e.has_run) consistency_report("update", 691);
    // Any other value of r is the id of the step that failed during the update, and the target is
    // then not run.
    if (r == update_current || r == update_rebuilt) {
        show_message(msg_plain, 0, generic_message(gm_running), e.title);
        if (run_step(id, 1) == 0) {
            show_message(msg_plain, 0, generic_message(gm_done), e.title);
            return true;
        }
        show_message(msg_plain, 0, generic_message(gm_error_during), e.title);
        return false;
    }
    // The source's own step (the save) has said why it failed.
    if (r != target_source)
        show_message(msg_plain, 0, generic_message(gm_error_during_update), depend_lookup(r).title);
    return false;
}

// Replaces all three actions at once; passing an empty function puts the real action back for that
// one.
void depend_set_steps(depend_step_fn steps, depend_source_fn source_step,
                      depend_source_fn save_if_modified) {
    update_state& s = state();
    s.steps = std::move(steps);
    s.source_step = std::move(source_step);
    s.save_if_modified = std::move(save_if_modified);
}
