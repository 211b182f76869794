// fuzz/mfile_fuzz.cpp: the shell's memory-file reader.
//
// The first byte sets the load: bits 0-2 the starting row count (1 to 8,
// so longer files make the loader grow it), bits 3-4 the tab width (0, 1,
// 4 or 8). The rest is the text file. The loaded rows are written back and
// read again, which must give the same rows (one CR ending a row is a line
// end then); a section of them is selected, edited and measured.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "kit.h"
#include "kitglue.h"
#include "mfile.h"

namespace {

constexpr int tab_widths[] = {0, 1, 4, 8};

std::vector<std::string> rows_of(const mfile& f) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < mfile_total_rows(f); ++i) rows.emplace_back(mfile_file_row(f, i));
    return rows;
}

std::string without_cr(std::string row) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    return row;
}

// The rows written with `tab_width` and read back with it.
std::vector<std::string> written_and_read(const mfile& f, int tab_width) {
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buf, &size);
    if (out == nullptr) std::abort();
    mfile_write(f, out, tab_width);
    std::fclose(out);
    fuzz::file in = fuzz::memory_stream(std::string_view(buf, size));
    std::free(buf);
    mfile_ptr again = mfile_create(mfile_total_rows(f) + 1, mfile_width(f));
    if (again == nullptr || mfile_read(*again, in.get(), tab_width) != kit_ok) std::abort();
    return rows_of(*again);
}

void edit_section(mfile& f, std::uint8_t key) {
    const std::size_t total = mfile_total_rows(f);
    const std::size_t first = total == 0 ? 0 : key % total;
    mfile_select(f, "section", first, total / 2 + 1);
    const std::size_t rows = mfile_rows(f);
    const std::string last = mfile_row(f, rows == 0 ? 0 : rows - 1);
    mfile_delete_row(f, 0);
    (void)mfile_insert_row(f, rows / 2, last);
    (void)mfile_set_row(f, rows + 3, "beyond the end");
    const mfile_section& s = mfile_current(f);
    for (std::size_t i = 0; i < s.count; ++i) {
        if (std::strlen(mfile_row(f, i)) > s.longest) std::abort();
    }
    if (*mfile_row(f, s.count) != '\0') std::abort();
    mfile_select_all(f);
    if (mfile_current(f).count != mfile_total_rows(f)) std::abort();
    mfile_clear(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    if (size == 0) return 0;
    const std::uint8_t key = data[0];
    const std::size_t rows = 1 + (key & 7);
    const int tab_width = tab_widths[(key >> 3) & 3];
    fuzz::run([&] {
        kit_glue_start();
        fuzz::clear_work_folder();
        fuzz::write_file("text",
                         std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
        mfile_ptr f = load_memory_file_sized("text", rows, 151);
        if (f == nullptr) return 1;
        // The loader's tab width is the kit's; the round trip uses the one
        // chosen, on rows read with it.
        mfile_ptr g = mfile_create(mfile_total_rows(*f) + 1, 151);
        if (g == nullptr || mfile_read_file(*g, "text", tab_width) != kit_ok) std::abort();
        const std::vector<std::string> before = rows_of(*g);
        const std::vector<std::string> after = written_and_read(*g, tab_width);
        if (after.size() != before.size()) std::abort();
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (without_cr(before[i]) != after[i]) std::abort();
        }
        edit_section(*f, key);
        return 0;
    });
    return 0;
}
