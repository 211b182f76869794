// burnmap/mach.h: MACH devices: the fitter map and the switch matrix.
//
// A MACH device is blocks of macrocells joined by a switch matrix. Each
// block's AND array sees only its block inputs: the switch-matrix outputs
// (PLBs) of the block's table, each of which chooses one of 2^n candidate
// pins or nodes by n select fuses (candidate k: select fuse i blown where
// bit i of k is 1). Which pin or node feeds which PLB, and which macrocell's
// product-term cluster is steered to which neighbour, an outside fitter
// decides and writes into the fitter map (<module>.fmp):
//
//   SM <count>                  the switch-matrix section, then per record
//   <block> <PLB> <input>       block and PLB from 0, the pin or node from 1
//   PT <count>                  the steering section, then per record
//   <source> <destination>      the pin or node whose cluster moves, and
//                               the pin or node that receives it
//
// Blanks and line ends between the fields are free; nothing after the PT
// section is read. The SM section programs the select fuses and records,
// per PLA input column, the PLB by which each block sees it (a route); a
// PLB the map leaves open takes the first candidate that no other PLB of
// its block has. The PT section programs the steering fuses and moves the
// clusters between the macrocells' group slots.
//
// Failures: a damaged map (a letter where a number belongs, a count below
// 0, a wrong section tag, the end of the file inside a record) is Fatal
// Error 5077 naming the map and its line; a block, PLB or input the block
// table does not offer is Fatal Error 5126; a steering record outside the
// signals, or onto a macrocell without terms or with all four group slots
// taken, Fatal Errors 5128 to 5130. Logical errors 5036, 5039, 5121, 5122
// and 5136 (a term reads an input that its block does not see) are counted
// and the run goes on. Fatal errors end the run (exit 2).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct burnmap_run;
struct IN;

/// How one block sees one PLA input column: through the switch-matrix
/// output node of one of its PLBs.
struct mach_route {
    int block = 0;  ///< the block, from 0
    int node = 0;   ///< the PLB's switch-matrix output node
    int kind = 0;   ///< 0 through the pin, 1 through a buried node
};

/// The MACH state of one run.
struct mach_state {
    std::vector<std::vector<mach_route>> routes;  ///< per PLA input column
    /// Per output signal record: 1 once its reset and preset were swapped
    /// (P29M and MACH215 devices).
    std::vector<int> swapped;
    /// The input columns (by block) already reported as reaching no PLB.
    std::vector<std::vector<bool>> unrouted;
};

/// Reads the whole fitter map from `map` (named `name` in messages): the
/// SM section with the default switch matrix after it, then the PT section.
void mach_read_map(burnmap_run& run, std::FILE* map, const std::string& name);

/// One steering record: the cluster of pin or node `source` moves to
/// `destination` (to itself: it stays and is marked steered).
void mach_steer(burnmap_run& run, int source, int destination);

/// The route by which input column `column` reaches block `block`, or none.
[[nodiscard]] const mach_route* mach_route_to(const burnmap_run& run, int column, int block);

/// A term of block `block` reads input column `column`, which the map
/// routes into no PLB of that block: Logical Error 5136, once per column
/// and block (the literal cannot be programmed, so no load file is kept).
void mach_unrouted(burnmap_run& run, int column, int block);

/// The array input of a route: the input record of its switch-matrix
/// output node.
[[nodiscard]] IN* mach_route_input(const burnmap_run& run, const mach_route& route);

/// The block of output column `column`: the block number of its pin.
[[nodiscard]] int mach_output_block(const burnmap_run& run, int column);

/// Releases the routes and the swap table.
void mach_release(burnmap_run& run);
