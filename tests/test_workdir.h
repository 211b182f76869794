// tests/test_workdir.h: a folder of one test's own under the temporary
// folder, the current directory while it lives, removed with everything in
// it afterwards; and the path of a built program.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class test_workdir {
public:
    explicit test_workdir(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          old_(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~test_workdir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    test_workdir(const test_workdir&) = delete;
    test_workdir& operator=(const test_workdir&) = delete;

    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path old_;
};

inline std::string suite_program(const char* name) {
    return std::string(SUITE_BIN_DIR) + "/" + name;
}
