// tools/scramtool/scramtool.h: scrambling and descrambling files for tests.
//
//   scramtool -d <in> <out>   descramble a PLA file (its header is dropped)
//   scramtool -s <in> <out>   scramble plain text as a PLA file, with a new
//                             header from the clock (SOURCE_DATE_EPOCH)
//   scramtool -D <in> <out>   descramble text under the device-library key
//   scramtool -S <in> <out>   scramble text under the device-library key
//
// "-" names standard input or output. The output appears only when it is
// complete. Exit code 0, 1 when a file cannot be read or written (or a
// character cannot be scrambled), 2 after the usage text.
#pragma once

int scramtool_main(int argc, char** argv);
