// tabtrim/test_support.h: what the driver's tests share: running a built
// program with an argument vector (never through a shell), scrambled PLA
// fixtures, and a scratch folder in which tabtrim runs beside a stand-in
// crelo1 that records its arguments.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "crypt.h"
#include "pla.h"

extern char** environ;

namespace tabtrim_testing {

namespace fs = std::filesystem;

struct run_result {
    int code = -1;    ///< exit code, -1 when a signal ended the program
    int signal = 0;   ///< the signal that ended it
    std::string out;  ///< standard output and standard error together
};

/// Runs `program` with `argv` in `dir`; `env` entries ("NAME=value")
/// replace or add to this process's environment. `started`, when given,
/// runs with the child's process number while it runs.
template <typename Started>
run_result run_program(const std::string& program, const std::vector<std::string>& argv,
                       const std::string& dir, const std::vector<std::string>& env,
                       Started started) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& o : env)
            replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    const std::string capture = dir + "/.captured-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    run_result r;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.out = "cannot start " + program;
        return r;
    }
    started(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    std::ifstream in(capture, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    r.out = text.str();
    fs::remove(capture);
    return r;
}

inline run_result run_program(const std::string& program, const std::vector<std::string>& argv,
                              const std::string& dir, const std::vector<std::string>& env = {}) {
    return run_program(program, argv, dir, env, [](pid_t) {});
}

/// Writes `plain` as a scrambled PLA file (fresh header) at `path`.
inline void write_scrambled(const std::string& path, const std::string& plain) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    crypt_write_header(f, 0);
    for (char c : plain) crypt_putc(static_cast<unsigned char>(c), f);
    std::fclose(f);
}

/// Reads the PLA file at `path` (none when it cannot be opened).
inline pla_handle read_pla(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return nullptr;
    pla_handle p = pla_read(f, path);
    std::fclose(f);
    return p;
}

/// The terms of a PLA, one "inputs outputs" line each.
inline std::vector<std::string> rows_of(const pla& p) {
    std::vector<std::string> r;
    for (int t = 0; t < p.terms; ++t) r.push_back(p.in_plane[t] + " " + p.out_plane[t]);
    return r;
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The names of the entries of a folder, sorted.
inline std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The stand-in: records its arguments (one line, without the program name)
// in $CRELO1_LOG, ends with $CRELO1_EXIT when set, sleeps $CRELO1_SLEEP
// seconds when set, and otherwise writes a copy of its input under the
// name crelo1 would give its output.
constexpr const char* standin_script = R"sh(#!/bin/sh
printf '%s\n' "$*" >> "$CRELO1_LOG"
[ -n "$CRELO1_SLEEP" ] && sleep "$CRELO1_SLEEP"
[ -n "$CRELO1_EXIT" ] && exit "$CRELO1_EXIT"
for a; do last=$a; done
kind=pla
for a; do
    case $a in
    -oblif) kind=blif ;;
    -Ddcs) kind=dcs ;;
    esac
done
case $kind in
dcs) out="${last%.*}.dcs" ;;
blif) n=${last#"${last%?}"}; out="${last%.tt?}.bl$n" ;;
*) n=${last#"${last%?}"}; out="${last%?}$((n + 1))" ;;
esac
cp "$last" "$out"
)sh";

/// A scratch folder: bin/ with a copy of the built tabtrim and, unless told
/// otherwise, the stand-in crelo1 beside it; work/ where tabtrim runs;
/// tmp/ its TMPDIR; log, the stand-in's record.
class scratch {
public:
    explicit scratch(const std::string& name, bool standin_beside = true) {
        root_ =
            fs::path(::testing::TempDir()) / ("tabtrim_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* d : {"bin", "work", "tmp", "path"}) fs::create_directories(root_ / d);
        fs::copy_file(fs::path(SUITE_BIN_DIR) / "tabtrim", root_ / "bin" / "tabtrim");
        write_standin(standin_beside ? "bin" : "path");
    }
    ~scratch() { fs::remove_all(root_); }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    [[nodiscard]] std::string path(const std::string& rel) const { return (root_ / rel).string(); }
    [[nodiscard]] std::string work(const std::string& name) const { return path("work/" + name); }

    /// Runs the copied tabtrim in work/ with `args`.
    run_result tabtrim(const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}) const {
        return tabtrim_with(args, env, [](pid_t) {});
    }
    template <typename Started>
    run_result tabtrim_with(const std::vector<std::string>& args, std::vector<std::string> env,
                            Started started) const {
        std::vector<std::string> argv{"tabtrim"};
        argv.insert(argv.end(), args.begin(), args.end());
        env.insert(env.begin(),
                   {"TMPDIR=" + path("tmp"), "CRELO1_LOG=" + path("log"),
                    "MORV4DATA=" + std::string(SUITE_DATA_DIR), "SOURCE_DATE_EPOCH=946684800",
                    "PATH=" + path("path") + ":/usr/bin:/bin"});
        return run_program(path("bin/tabtrim"), argv, path("work"), env, started);
    }

    /// The stand-in's record so far, one run per line; cleared.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream in(read_text(path("log")));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(path("log"));
        return lines;
    }

private:
    void write_standin(const std::string& dir) const {
        const fs::path p = root_ / dir / "crelo1";
        std::ofstream(p) << standin_script;
        fs::permissions(p, fs::perms::owner_all);
    }

    fs::path root_;
};

}  // namespace tabtrim_testing
