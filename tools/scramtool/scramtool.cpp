// tools/scramtool/scramtool.cpp: the scrambling helper of the tests.
#include "scramtool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "crypt.h"
#include "mem.h"
#include "platform.h"

namespace {

int usage() {
    std::fputs(
        "usage: scramtool -d|-s|-D|-S <input> <output>\n"
        "  -d  descramble a PLA file      -s  scramble text as a PLA file\n"
        "  -D  descramble device text     -S  scramble device text\n"
        "  \"-\" is standard input or output\n",
        stderr);
    return 2;
}

// Prints errno's text for the file and returns 1, so a caller can report and leave in one
// statement.
int fail(const std::string& name, const char* what) {
    std::fprintf(stderr, "scramtool: %s '%s': %s\n", what, name.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace

int scramtool_main(int argc, char** argv) {
    mem_start();
    if (argc != 4) return usage();
    std::string mode = argv[1];
    if (mode != "-d" && mode != "-s" && mode != "-D" && mode != "-S") return usage();
    std::string in_name = argv[2];
    std::string out_name = argv[3];

    std::FILE* in = stdin;
    if (in_name != "-") {
        in = std::fopen(platform_native_path(in_name).c_str(), "rb");
        if (in == nullptr) return fail(in_name, "cannot open");
    }
    // Stays unopened when the output is "-"; the end of the function relies on that to choose
    // between commit and flush.
    output_file out_file;
    std::FILE* out = stdout;
    if (out_name != "-") {
        // Must come before the output is opened; "-" is exempt since it names no path.
        if (in_name != "-" && platform_same_file(in_name, out_name)) {
            std::fprintf(stderr, "scramtool: '%s' is both input and output\n", in_name.c_str());
            return 1;
        }
        if (!out_file.open(out_name)) return fail(out_name, "cannot create");
        out = out_file.stream();
    }

    bool device = mode == "-D" || mode == "-S";
    bool scramble = mode == "-s" || mode == "-S";
    // Runs before any text passes: with -d the header is consumed here, so the loop below starts
    // at the text behind it.
    if (device) crypt_set_device_key();
    else if (!scramble) crypt_read_header(in, 0);
    else crypt_write_header(out, 0);

    // An int keeps byte 0xFF (255) apart from the negative EOF.
    int c;
    if (scramble) {
        while ((c = std::getc(in)) != EOF) crypt_putc(c, out);
    } else {
        while ((c = crypt_getc(in)) != EOF) std::putc(c, out);
    }
    // EOF can mean the end or a read error, and ferror must be asked before fclose ends the
    // stream.
    bool read_ok = !std::ferror(in);
    if (in != stdin) std::fclose(in);
    if (!read_ok) return fail(in_name, "cannot read");
    // Reached only after a good read, so a failed one returns without a commit. Standard output is
    // flushed so that an error in the last buffered bytes still gives exit code 1.
    if (out_file.is_open()) {
        if (!out_file.commit()) return fail(out_name, "cannot write");
    } else if (std::fflush(out) != 0) {
        return fail(out_name, "cannot write");
    }
    return 0;
}
