// morv4/dialogs.cpp: the dialog tables.
#include "dialogs.h"

namespace {

// The tables carry no count, so the entry with the null name must stay last in each of them.
constexpr dialog_entry file_dialogs[] = {
    {"*File Open", file_open_form, 1}, {"*File Merge", file_merge_form, 8},
    {"*Save As", save_as_form, 3},     {"*Print", print_form, 4},
    {"*Exit", exit_form, 6},           {nullptr, nullptr, 0},
};
constexpr dialog_entry edit_dialogs[] = {
    {"*Search Editor", search_editor_form, 11},
    {"*Select Editor", select_editor_form, 15},
    {nullptr, nullptr, 0},
};
constexpr dialog_entry view_dialogs[] = {{"*Your Choice", your_choice_form, 29},
                                         {nullptr, nullptr, 0}};
constexpr dialog_entry compile_dialogs[] = {
    {"*Compile Options", compile_options_form, 33},
    {"*Simulate Options", simulate_options_form, 36},
    {nullptr, nullptr, 0},
};
// The Simulate Options entry has shared_form where a builder would stand, and the same item code,
// 36, as the entry in compile_dialogs that names the builder.
constexpr dialog_entry optimize_dialogs[] = {
    {"*Optimize Options", optimize_options_form, 40},
    {"*Simulate Options", shared_form, 36},
    {nullptr, nullptr, 0},
};
constexpr dialog_entry chipsage_dialogs[] = {
    {"*Select Options", select_options_form, 44},
    {"*Fit Options", fit_options_form, 47},
    {"*Simulate Options", shared_form, 36},
    {nullptr, nullptr, 0},
};
constexpr dialog_entry pinfold_dialogs[] = {
    {"*Burnmap Options", burnmap_options_form, 53},
    {"*Simulate Options", shared_form, 36},
    {"*Fault Options", fault_options_form, 56},
    {nullptr, nullptr, 0},
};
constexpr dialog_entry xfer_dialogs[] = {{"*Xlate Options", xlate_options_form, 63},
                                         {nullptr, nullptr, 0}};

// The position in this array is the menu id, so the order must not change: id 3 gives
// compile_dialogs and id 7 gives xfer_dialogs.
constexpr const dialog_entry* tables[dialog_menu_count] = {
    file_dialogs,     edit_dialogs,     view_dialogs,    compile_dialogs,
    optimize_dialogs, chipsage_dialogs, pinfold_dialogs, xfer_dialogs,
};

}  // namespace

// The range is checked before indexing, so -1 and 8 both give nullptr and a caller must be ready
// for that.
const dialog_entry* dialog_table(int menu_id) {
    return menu_id >= 0 && menu_id < dialog_menu_count ? tables[menu_id] : nullptr;
}
