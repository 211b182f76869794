// fuzz/driver.h: what the fuzz targets share.
//
// Each target is one entry function, LLVMFuzzerTestOneInput, built twice:
// with libFuzzer (FUZZ=ON), where the fuzzing process must outlive every
// exit of the program's code, and into a replay program of the normal build
// (replay_main.cpp), which runs it on one input file so that the program's
// exits end the replay exactly as they end the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

/// Called by the replay program before the entry function.
void set_replay_mode();
[[nodiscard]] bool replaying();

/// Once per process (later calls do nothing): the build's installation
/// data, the memory policy, and a private working folder that is entered
/// and removed at exit.
void start();

/// Runs `body`. Under libFuzzer an ordinary exit of the program's code
/// (platform_exit) ends only the body, while the internal-error report's
/// immediate exit aborts, so it shows as a finding. In the replay program
/// the body's result is the exit code.
void run(const std::function<int()>& body);

/// As run, for a whole run of a program, with the oracle for a success
/// that wrote nothing: when the run ends with exit code 0 (returned, or by
/// an exit of the program's code), `missing` is asked for an output the run
/// should have made and did not (empty when all are there); one it names
/// is a finding: the target says so on standard error and aborts.
void run_program(const std::function<int()>& body, const std::function<std::string()>& missing);

/// A whole run of a program's main routine on the command-line words (the
/// first is the program's name), as run_program runs it: the flags and
/// messages a run before left are let go first, and the descriptors this
/// one leaves open are closed after.
void run_main(int (*main_fn)(int, char**), std::vector<std::string> words,
              const std::function<std::string()>& missing);

/// The input of a whole run: its first byte (a choice the target makes with
/// it) and the rest cut to 7 bits, with '/' and '\' made '_' so the names
/// in it stay in the working folder, parted at NUL bytes into at most
/// `limit` parts (the last takes the rest).
struct run_input {
    unsigned choice = 0;
    std::vector<std::string> parts;
};
[[nodiscard]] run_input run_input_of(const std::uint8_t* data, std::size_t size, std::size_t limit);

/// True when the working folder holds a file `name`.
[[nodiscard]] bool made(const std::string& name);

struct file_closer {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using file = std::unique_ptr<std::FILE, file_closer>;

/// A stream reading `bytes` (copied, so the caller's buffer may go).
[[nodiscard]] file memory_stream(std::string_view bytes);
/// A scrambled PLA file holding `plain`, with a fresh header, at its start.
/// `plain` must hold only characters the scrambler carries (seven_bit).
[[nodiscard]] file scrambled_stream(std::string_view plain);
/// A stream that takes whatever is written.
[[nodiscard]] file null_stream();

/// The input with every byte cut to 7 bits: the characters a descrambled
/// file can hold.
[[nodiscard]] std::string seven_bit(const std::uint8_t* data, std::size_t size);
/// The input with '/' and '\' made '_': names in it stay in the working
/// folder.
[[nodiscard]] std::string local_names_only(const std::uint8_t* data, std::size_t size);

/// Writes a file into the working folder.
void write_file(const std::string& name, std::string_view text);
/// Writes a scrambled PLA file holding `plain` (seven_bit characters only).
void write_scrambled(const std::string& name, std::string_view plain);
/// The command-line words of a line (split at blanks and tabs), at most
/// `limit` of them.
[[nodiscard]] std::vector<std::string> words_of(std::string_view line, std::size_t limit);
/// Empties the working folder.
void clear_work_folder();
/// Closes the error log a run left open and resets the message module.
void reset_messages();
/// Closes every file descriptor opened since start(): a run left by an
/// exit skips the closing of its files.
void close_new_descriptors();

}  // namespace fuzz
