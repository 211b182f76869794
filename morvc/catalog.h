// morvc/catalog.h: the module catalogue, the batch file and the partition
// file.
//
// The catalogue (.dmc) names the design, its listing and included texts,
// and per module its options, device and generated files; the design
// shell reads it to find a module's outputs. With -batch the batch file
// gets one line per module that runs the batch program on it; with -oprt
// each module writes a partition file for the partitioner. The module's
// end step, write_module_files (sections.h), writes the module's records
// and starts the generation of its other files.
//
// A module's option text is copied into the catalogue and the batch file:
// a text holding a line end (which would start a record or command of its
// own), or with -batch one of the batch file's command separators & | < >,
// is refused with Logical Error 1145.
#pragma once

struct morvc_run;

/// The partition file of the module being compiled.
void write_partition_file(morvc_run& run);
