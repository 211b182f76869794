// morvc/catalog.cpp: catalogue records, batch line and partition file.
#include "catalog.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "error.h"
#include "flags.h"
#include "mem.h"
#include "msg.h"
#include "outfiles.h"
#include "parse.h"
#include "run.h"
#include "sections.h"
#include "strutil.h"

namespace {

// An absent text holds nothing, so a module without options is not refused.
bool holds_any(const std::optional<std::string>& text, std::string_view chars) {
    return text && text->find_first_of(chars) != std::string::npos;
}

// " name:pin", or " name" without a pin.
template <class Entry>
void write_entry(std::FILE* f, const Entry& e) {
    if (e.pin != 0) {
        std::fprintf(f, " %s:%d", e.sym->name.c_str(), e.pin);
    } else {
        std::fprintf(f, " %s", e.sym->name.c_str());
    }
}

// Serves both the module's signals and a partition's places, whose entry types differ. The number
// comes from count_unplaced_outputs and the names from the test in the loop, so both must pick the
// same entries. With x on pin 14 and w without a pin the line reads "OUTPUTS 2 x:14 w".
template <class Entry>
void write_outputs_line(std::FILE* f, const std::vector<Entry>& list) {
    std::fprintf(f, "        OUTPUTS %d", count_unplaced_outputs(list));
    for (const Entry& e : list) {
        if (e.placed == 0 && e.sym->attributes != nullptr &&
            e.sym->attributes->equation_mark == 1) {
            write_entry(f, e);
        }
    }
    std::fputs("\n", f);
}

// Unlike the outputs line this asks for no equation mark: an entry counts as soon as it is not
// placed.
void write_fixed_inputs_line(std::FILE* f, const std::vector<place_record>& list) {
    std::fprintf(f, "        FIXEDIN %d", count_unplaced(list));
    for (const place_record& e : list) {
        if (e.placed == 0) write_entry(f, e);
    }
    std::fputs("\n", f);
}

}  // namespace

void write_partition_file(morvc_run& run) {
    module_record& m = *run.driver.module;
    // A value given with the flag replaces the module's own file name; without one the name set
    // earlier stays.
    if (auto value = flag_value(flag_id::oprt)) {
        std::string name = *value;
        add_default_extension(run, name, ".prt");
        m.partition_file.name = name;
    }
    msg_report(msg_plain, 0, "Creating MORV-PRT file %s...\n", m.partition_file.name.c_str());
    std::FILE* f = output_open(run, m.partition_file);

    std::fprintf(f, "$DESIGN %s\n", m.name.c_str());
    if (m.vectors.written) std::fprintf(f, "$VECTORFILE %s\n", m.vectors.name.c_str());
    // Only the base of the PLA name is used: mod1.tt1 gives "mod1.tt2" in this record.
    const std::string pla_base = fname_parts(m.pla.name).value_or(fname_pieces{}).base;
    std::fprintf(f, "$PLAFILES 1 %s.tt2\n", pla_base.c_str());

    const bool unplaced = count_unplaced_outputs(m.signals) > 0;
    // Outputs outside the partitions form one more partition, UNPLACED: two partitions and a
    // left-over output give 3.
    const int count = count_partitions(m.partitions) + (unplaced ? 1 : 0);
    if (count > 0) {
        std::fprintf(f, "$PARTITIONS %d\n", count);
        if (unplaced) {
            // The partitioner reads this line as written: TV when the module
            // wrote no vector file of its own.
            std::fprintf(f, "    UNPLACED %s NEW EQSPLIT %s\n",
                         m.device_name ? m.device_name->c_str() : "NONE",
                         m.vectors.written ? "NOTV" : "TV");
            write_outputs_line(f, m.signals);
        }
        for (const auto& p : m.partitions) {
            // An empty device name is treated like a missing one and written as NONE.
            const bool has_device = p->device_name && !p->device_name->empty();
            std::fprintf(f, "    %s %s NEW EQSPLIT %s\n", p->sym->name.c_str(),
                         has_device ? p->device_name->c_str() : "NONE",
                         p->vectors.written ? "TV" : "NOTV");
            write_outputs_line(f, p->place);
            // The FIXEDIN line is left out when it would be empty, while OUTPUTS is written even
            // with 0.
            if (count_unplaced(p->place_input) > 0) write_fixed_inputs_line(f, p->place_input);
        }
    }
    if (!m.groups.empty()) {
        // The number covers groups without members too, although those get no line below.
        std::fprintf(f, "$GROUPS %d\n", static_cast<int>(m.groups.size()));
        for (const group_cell& g : m.groups) {
            const std::vector<symbol*>& members = g.group->members;
            if (members.empty()) continue;
            std::fprintf(f, "    %s USERFIXED %d", g.group->name.c_str(),
                         static_cast<int>(members.size()));
            for (const symbol* s : members) std::fprintf(f, " %s", s->name.c_str());
            std::fputs("\n", f);
        }
    }
    output_finish(run, m.partition_file);
}

// Writes the module's records in two parts. Name, flags, device and batch line come first, as they
// depend only on the source; the records of generated files follow write_module_outputs, because
// they go by the written marks. An error on the way ends the module's records after the first
// part.
void write_module_files(morvc_run& run, const std::string& base) {
    driver_state& d = run.driver;
    module_record& m = *d.module;
    std::FILE* catalogue = d.catalogue.stream();
    SUITE_CHECK(catalogue != nullptr, "catalog");

    const bool batch = d.batch.is_open();
    // A line end is refused in both modes, since it would break the catalogue's records; the
    // separators matter only to the batch file. So "-a & b" passes without -batch and is refused
    // with it.
    const bool line_end = holds_any(m.options, "\r\n");
    const bool refused = line_end || (batch && holds_any(m.options, "&|<>"));
    if (refused) compiler_message(run, 1145, {m.name});

    std::fprintf(catalogue, "#$ MODULE %.8s\n", base.c_str());
    // Options refused just for a separator are still recorded here: they do no harm within a
    // catalogue line.
    if (m.options && !line_end) std::fprintf(catalogue, "#$ FLAGS '%s'\n", m.options->c_str());
    if (m.device_name) {
        std::fprintf(catalogue, "#$ DEVICE '%s'%s\n", m.device_name->c_str(),
                     m.device_assigned != 0 ? " ASSIGNED" : "");
    }
    if (batch && !refused) {
        // The doubled percent signs leave %1 %2 %3 in the file, for the batch file's own
        // arguments. Base names are cut to 8 characters.
        std::fprintf(d.batch.stream(), "command /c morvbat2 %.8s %.8s %s %%1 %%2 %%3 \n",
                     base.c_str(), m.jedec_base ? m.jedec_base->c_str() : "",
                     m.options ? m.options->c_str() : "");
    }
    if (flag_is_set(flag_id::oprt)) write_partition_file(run);

    if (m.fuses.is_open()) {
        // An open fuse file that got no fuses is deleted, not finished.
        if (m.fuse_written != 0) {
            output_finish(run, m.fuses);
        } else {
            output_delete(m.fuses);
        }
    }

    // A module with errors gets none of its generated files, and the files
    // an earlier run made for it go: tabtrim would take them for its logic.
    if (run.error_count != 0) {
        remove_stale_module_outputs(run);
        return;
    }
    write_module_outputs(run);
    // Generating the files can report errors itself, so the count is tested again before they are
    // recorded.
    if (run.error_count != 0) {
        remove_stale_module_outputs(run);
        return;
    }
    if (run.driver.options.blif_output != 0 && m.netlist.written) {
        std::fprintf(catalogue, "#$ BLIFFILE %s\n", m.netlist.name.c_str());
    }
    if (m.pla.written) std::fprintf(catalogue, "#$ PLAFILE %s\n", m.pla.name.c_str());
    if (m.aux_pla.written) std::fprintf(catalogue, "#$ AUXPLAFILE %s\n", m.aux_pla.name.c_str());
    if (m.state_machine.written) {
        std::fprintf(catalogue, "#$ KISSFILE %s\n", m.state_machine.name.c_str());
    }
    // This record needs only the base name, not a written file.
    if (m.jedec_base) std::fprintf(catalogue, "#$ JEDECFILE %.8s\n", m.jedec_base->c_str());
}
