// crelo1/mincov.h: the minimum cover of a covering table.
//
// A covering table is a set family whose rows are sets of column numbers;
// a solution is a set of columns that meets every row. While the option
// word exact_mode is set the search is exact (branch and bound with an
// independent-set bound, splitting independent sub-tables); otherwise it is
// greedy: dominance, essential columns and a weighted choice of column.
// Columns of a reduced table are translated back to the initial table's
// numbers through a column map.
#pragma once

#include <cstdint>
#include <vector>

#include "set.h"

/// Column map: reduced column -> column of the initial table.
using column_map = std::vector<std::int32_t>;

/// A new set of columns meeting every row of `table` (not changed);
/// `bound` receives a lower bound on the solution size (the size itself in
/// exact mode). A row without columns is a fatal error ("mincov/
/// minimum_cover: no set covering possible").
[[nodiscard]] set minimum_cover(const set_family* table, std::int32_t& bound);

/// The exact search: consumes table, select and map; improves best.
void absmin(set_family* table, set select, set best, column_map map, int level);
/// Removes dominated rows and columns and the rows of essential columns,
/// which are added to select (through the map). Consumes the table; the map
/// follows the remaining columns.
[[nodiscard]] set_family* mc_remove_dominance(set_family* table, set select, column_map& map);
/// A set of row numbers of rows that pairwise share no column (greedy).
[[nodiscard]] set mc_independent_set(const set_family* table, bool trace);
/// Splits off the rows not connected to the first row as a new table, or
/// returns none when every row is connected (or the table is empty).
[[nodiscard]] set_family* mc_partition(set_family* table);
/// The column inside `restriction` with the largest weight, every row
/// giving its columns 1024 / (columns - 1); the lowest on ties. No candidate
/// is a fatal error.
[[nodiscard]] std::int32_t abs_select_restricted(const set_family* table, const_set restriction);
/// abs_select_restricted over the columns of the rows listed in `rows`.
[[nodiscard]] std::int32_t select_branch_column(const set_family* table, const_set rows);
/// New table of the rows sharing no column with `columns`.
[[nodiscard]] set_family* rows_disjoint_from(const set_family* table, const_set columns);
/// New table of the rows not holding column k.
[[nodiscard]] set_family* rows_without_column(const set_family* table, std::int32_t k);
/// Clears column k in every row, in place; returns the table.
set_family* delete_column(set_family* table, std::int32_t k);

/// Node count and deepest level of the last exact search.
struct mincov_search_stats {
    std::int32_t nodes = 0;
    std::int32_t deepest = 0;
};
[[nodiscard]] mincov_search_stats mincov_last_search();
