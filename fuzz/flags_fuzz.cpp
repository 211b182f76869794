// fuzz/flags_fuzz.cpp: the flag parser with response files.
//
// The input is parts separated by NUL bytes: the first holds the command
// line, one word per line; the others become the response files "r1",
// "r2", ... in the working folder, so the words can name them ("@r1").
// '/' and '\' are made '_', so every file named stays in the working
// folder. The parse uses the compiler's old-style table; afterwards every
// flag is asked for and each word is translated as an old-style option.
#include <vector>

#include "driver.h"
#include "flags.h"
#include "msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start();
    std::string input = fuzz::local_names_only(data, size);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = input.find('\0', from)) != std::string::npos; from = at + 1) {
        parts.push_back(input.substr(from, at - from));
    }
    parts.push_back(input.substr(from));
    std::vector<std::string> words{"fuzz"};
    from = 0;
    for (std::size_t at; from <= parts[0].size(); from = at + 1) {
        at = parts[0].find('\n', from);
        if (at == std::string::npos) at = parts[0].size();
        if (at > from) words.push_back(parts[0].substr(from, at - from));
    }
    fuzz::clear_work_folder();
    for (std::size_t i = 1; i < parts.size(); ++i)
        fuzz::write_file("r" + std::to_string(i), parts[i]);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    fuzz::run([&] {
        fuzz::reset_messages();
        flags_release();
        int code = flags_parse(static_cast<int>(words.size()), argv.data(), "banner\n",
                               flags_old_style::translated);
        for (int id = 0; id < static_cast<int>(flag_id::end); ++id) {
            auto f = static_cast<flag_id>(id);
            (void)flag_given(f);
            (void)flag_is_set(f);
            (void)flag_bare(f);
            (void)flag_value(f);
            (void)flag_values(f);
        }
        for (std::size_t i = 1; i < words.size(); ++i) (void)flags_translate_old(words[i]);
        flags_release();
        msg_close();
        return code;
    });
    fuzz::close_new_descriptors();
    return 0;
}
