// crelo1/abc_test.h: running the programs and Berkeley ABC from the
// minimiser's end-to-end checks. Programs start from an argument vector in
// a working folder; no shell runs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace abc_test {

/// How a program ended and everything it wrote (standard error included).
struct run_result {
    int code = -1;  ///< exit code, or -1 when it did not exit normally
    std::string output;
};

/// Starts `argv` (argv[0] looked up along PATH, or a path) in folder
/// `dir` and waits for it.
inline run_result run(const std::vector<std::string>& argv, const std::string& dir) {
    run_result r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        r.output.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    return r;
}

/// A program of the build.
inline std::string program(const char* name) { return std::string(SUITE_BIN_DIR) + "/" + name; }

/// True when the berkeley-abc command is installed (found along PATH).
inline bool have_abc() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/berkeley-abc").c_str(), X_OK) == 0) return true;
    return false;
}

/// ABC's verdict on two PLA or BLIF files of `dir`: true when cec proves
/// them equivalent. The text ABC wrote goes to `log`.
inline bool abc_equivalent(const std::string& dir, const std::string& a, const std::string& b,
                           std::string& log) {
    run_result r = run({"berkeley-abc", "-q", "cec " + a + " " + b}, dir);
    log = r.output;
    return r.output.find("Networks are equivalent") != std::string::npos;
}

/// A fresh folder under /tmp, removed by the destructor.
class temp_dir {
public:
    temp_dir() {
        char name[] = "/tmp/crelo1-test-XXXXXX";
        if (::mkdtemp(name) != nullptr) path_ = name;
    }
    ~temp_dir() {
        if (!path_.empty()) run({"rm", "-rf", path_}, "/");
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name)) << text;
    }
    [[nodiscard]] std::string read(const std::string& name) const {
        std::ifstream in(file(name));
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_;
};

}  // namespace abc_test
