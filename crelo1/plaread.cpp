// crelo1/plaread.cpp: the minimiser's PLA record and its reader.
//
// The reader goes through the text character by character: white space
// and line ends between lines, "#$" records, other comment lines, dot lines
// and cube lines. Before the size lines have set up the cube description a
// line that is neither is kept as a comment. Cube lines may span several
// lines (with one warning per file).
#include "plaread.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "compl.h"
#include "contain.h"
#include "crelo1.h"
#include "crypt.h"
#include "cube.h"
#include "cubelist.h"
#include "options.h"
#include "outcof.h"
#include "platform.h"
#include "plawrite.h"
#include "runstat.h"

namespace {

constexpr std::size_t word_limit = 255;          // "#$" records and dot lines
constexpr std::size_t statebit_name_limit = 63;  // names of a STATEBITS record

bool is_white(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

const char* const span_text = "span more than one line (warning only)";

// A whole word that is a decimal integer of int range.
bool parse_number(const std::string& word, int& n) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) return false;
    n = static_cast<int>(value);
    return true;
}

class reader {
public:
    // `second`: the PLA is read under the description of another one.
    reader(std::FILE* in, const pla_sink& out, minimiser_pla& pla, bool second)
        : in_(in), out_(out), pla_(pla), second_(second) {}
    ~reader() {
        set_free(written_phase_);
        set_free(work_f_);
        set_free(work_d_);
        set_free(work_r_);
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // Reads lines to the end of the stream or a ".e"/".end" line.
    void parse_pla_lines();
    // Ends the program when ".p" named another number of cube lines than
    // the file holds (a cut or damaged file).
    void check_term_count() const;
    /// A PLA whose sizes were read and whose ".p" says it has no product
    /// term (a constant function, as this program may write one) gets its
    /// empty covers.
    void take_declared_empty_covers() {
        if (pla_.F != nullptr || !cube_exists() || declared_terms_ != 0) return;
        const std::int32_t size = cube_desc_state().size;
        pla_.F = sf_create(0, size);
        pla_.D = sf_create(0, size);
        pla_.R = sf_create(0, size);
    }
    /// The "#.phase" line: the phase in which the covers were written.
    set take_written_phase() { return std::exchange(written_phase_, nullptr); }

private:
    int get() { return crypt_getc(in_); }
    void unget(int c) { crypt_ungetc(c, in_); }
    static bool cube_exists() { return cube_desc_state().full_cube != nullptr; }

    // Skips white space and line ends, reads up to the next white space and
    // consumes that one character (remembered in last_delimiter_). False at
    // the end of the stream before any character.
    bool read_word(std::string& word, std::size_t limit = word_limit) {
        word.clear();
        int c;
        while ((c = get()) != EOF && is_white(c))
            if (c == '\n') ++line_;
        if (c == EOF) {
            last_delimiter_ = EOF;
            return false;
        }
        while (c != EOF && !is_white(c)) {
            if (word.size() < limit) word.push_back(static_cast<char>(c));
            c = get();
        }
        if (c == '\n') ++line_;
        last_delimiter_ = c;
        return true;
    }

    // A number word: false at the end of the stream; a word that is no
    // decimal integer ends the program, naming the line it stands on.
    bool read_number(int& n, const char* what) {
        std::string word;
        if (!read_word(word)) return false;
        if (!parse_number(word, n))
            minimiser_fatal(std::string("error reading ") + what + ": \"" + word +
                            "\" is not a number");
        return true;
    }

    // The words left on the current line, its line end consumed.
    std::vector<std::string> line_words(std::size_t limit = word_limit) {
        std::vector<std::string> words;
        if (last_delimiter_ == '\n' || last_delimiter_ == EOF) return words;
        std::string word;
        for (int c = get();; c = get()) {
            if (c == EOF || is_white(c)) {
                if (!word.empty()) words.push_back(std::move(word));
                word.clear();
                if (c == '\n') ++line_;
                if (c == EOF || c == '\n') break;
                continue;
            }
            if (word.size() < limit) word.push_back(static_cast<char>(c));
        }
        last_delimiter_ = '\n';
        return words;
    }

    // Reads up to and including the line end; with echo writes the line and
    // one line end to the output. CR characters are dropped.
    void copy_rest_of_line(bool echo) {
        for (int c; (c = get()) != EOF && c != '\n';)
            if (echo && c != '\r') sink_putc(out_, c);
        if (echo) sink_putc(out_, '\n');
        ++line_;
    }
    // The rest of a dot line: nothing when its keyword ended the line.
    void skip_dot_rest() {
        if (last_delimiter_ != '\n' && last_delimiter_ != EOF) copy_rest_of_line(false);
    }
    // The same, read into a text.
    std::string dot_rest() {
        std::string text;
        if (last_delimiter_ == '\n' || last_delimiter_ == EOF) return text;
        for (int c; (c = get()) != EOF && c != '\n';) text.push_back(static_cast<char>(c));
        ++line_;
        return text;
    }
    // A size line of a PLA read under another one's description: ignored
    // with a warning, but what it declares is kept for comparison.
    void ignored_size_line(const std::string& keyword);

    void hash_dollar_line();
    void hash_line();
    bool dot_line();
    void read_mask(const char* keyword, set& mask);
    void read_names(const char* keyword, std::int32_t first, std::int32_t count);
    void read_cube_line();
    static bool lacks_an_input(const_set f);
    int next_cube_char(int region);
    [[noreturn]] void refuse_cube_line(int c, const char* where);
    void expect_line_end();
    std::int32_t symbolic_part(std::int32_t var, const std::string& word);
    bool read_symbolic(std::int32_t var, set f);

    std::FILE* in_;
    const pla_sink& out_;
    minimiser_pla& pla_;
    bool second_;
    int line_ = 1;
    bool span_warned_ = false;
    bool sizes_declared_ = false;
    int last_delimiter_ = EOF;
    std::optional<int> declared_terms_;  // ".p"
    int cube_lines_ = 0;
    int cube_start_line_ = 0;   // where the cube being read began
    bool other_sizes_ = false;  // a second PLA declared sizes of its own
    set work_f_ = nullptr;
    set work_d_ = nullptr;
    set work_r_ = nullptr;
    set written_phase_ = nullptr;
};

[[noreturn]] void silly_size() { minimiser_fatal("cube size is silly, error in .i/.o or .mv"); }

// A part count that keeps the cube within a set's reach.
bool sensible_count(int n) { return n >= 0 && n <= set_max_elements / 2; }

// Refuses a cube of more parts than pla_max_parts, before the description
// is built.
void check_part_limit(std::int64_t parts) {
    if (parts > pla_max_parts)
        minimiser_fatal("PLA too large: more than " + std::to_string(pla_max_parts) +
                        " parts in a cube (.i/.o or .mv)");
}

// The numbers of a text, as far as they read as decimal integers.
std::vector<std::int32_t> numbers_of(const std::string& text) {
    std::vector<std::int32_t> out;
    const char* p = text.c_str();
    for (;;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p) break;
        out.push_back(static_cast<std::int32_t>(n));
        p = end;
    }
    return out;
}

void reader::parse_pla_lines() {
    const minimiser_options& o = crelo1_options();
    for (;;) {
        int c = get();
        if (c == EOF) return;
        if (c == '\n') {
            ++line_;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\f' || c == '\r') continue;
        if (c == '#') {
            int d = get();
            if (d == '$') {
                hash_dollar_line();
                continue;
            }
            if (d != EOF) unget(d);
            hash_line();
            continue;
        }
        if (c == '.') {
            if (!dot_line()) return;
            if (other_sizes_) {
                if (pla_.F == nullptr) {
                    const std::int32_t size = cube_desc_state().size;
                    pla_.F = sf_create(0, size);
                    pla_.D = sf_create(0, size);
                    pla_.R = sf_create(0, size);
                }
                return;
            }
            continue;
        }
        unget(c);
        if (!cube_exists()) {
            // A line before the sizes are known is kept as a comment.
            if (o.copy_comments) sink_putc(out_, '#');
            copy_rest_of_line(o.copy_comments != 0);
            continue;
        }
        if (pla_.F == nullptr) {
            const std::int32_t size = cube_desc_state().size;
            pla_.F = sf_create(10, size);
            pla_.D = sf_create(10, size);
            pla_.R = sf_create(10, size);
        }
        read_cube_line();
        ++cube_lines_;
    }
}

void reader::check_term_count() const {
    if (!declared_terms_ || other_sizes_ || pla_.F == nullptr || *declared_terms_ == cube_lines_)
        return;
    minimiser_fatal(".p gives " + std::to_string(*declared_terms_) +
                    " product terms, the file holds " + std::to_string(cube_lines_) +
                    " (a cut or damaged file)");
}

// A comment line. "#.phase", which this program writes after the size and
// name lines, tells the phase in which the covers stand; it is read, not
// copied, so a result read again keeps its meaning and carries one phase.
void reader::hash_line() {
    const minimiser_options& o = crelo1_options();
    std::string text;
    for (int c; (c = get()) != EOF && c != '\n';)
        if (c != '\r') text.push_back(static_cast<char>(c));
    ++line_;
    const bool phase_line = text.compare(0, 6, ".phase") == 0 &&
                            (text.size() == 6 || text[6] == ' ' || text[6] == '\t');
    if (phase_line && cube_exists()) {
        const cube_desc& cd = cube_desc_state();
        if (written_phase_ != nullptr) minimiser_fatal("a second #.phase line");
        written_phase_ = set_assign(new_cube(), cd.full_cube);
        std::size_t at = 6;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (cd.output_var >= 0) {
            const auto ov = static_cast<std::size_t>(cd.output_var);
            for (std::int32_t i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i, ++at) {
                const char c = at < text.size() ? text[at] : '\0';
                if (c == '0') set_remove(written_phase_, i);
                else if (c != '1') minimiser_fatal("only 0 or 1 allowed in phase description");
            }
        }
        if (text.find_first_not_of(" \t", at) != std::string::npos)
            minimiser_fatal("#.phase gives more characters than the PLA has outputs");
        return;
    }
    if (o.copy_comments) {
        sink_putc(out_, '#');
        sink_puts(out_, text);
        sink_putc(out_, '\n');
    }
}

void reader::hash_dollar_line() {
    const minimiser_options& o = crelo1_options();
    std::string keyword;
    if (!read_word(keyword)) return;
    if (keyword == "PINS" || keyword == "NODES" || keyword == "STATEBITS") {
        // A count, then that many names on the record's line.
        const std::string what = "error reading MORV #$ " + keyword;
        std::vector<std::string> words =
            line_words(keyword == "STATEBITS" ? statebit_name_limit : word_limit);
        int count = 0;
        if (words.empty() || !parse_number(words.front(), count) || count < 0 ||
            static_cast<std::size_t>(count) != words.size() - 1) {
            minimiser_fatal(words.empty() ? what
                                          : what + ": line " + std::to_string(line_ - 1) +
                                                " does not hold a count and that many names");
        }
        words.erase(words.begin());
        if (keyword == "STATEBITS") {
            pla_.statebits.insert(pla_.statebits.begin(), statebits_group{std::move(words)});
            return;
        }
        const bool pins = keyword == "PINS";
        (pins ? pla_.pin_count : pla_.node_count) = static_cast<std::int32_t>(words.size());
        (pins ? pla_.pin_names : pla_.node_names) = std::move(words);
    } else if (keyword == "DEVICE") {
        std::vector<std::string> words = line_words();
        if (!words.empty()) pla_.device = words.front();
    } else {
        // Kept for the output: "#$ ", the keyword, one blank, the rest.
        if (o.copy_comments) sink_printf(out_, "#$ %s ", keyword.c_str());
        copy_rest_of_line(o.copy_comments != 0);
    }
}

void reader::read_mask(const char* keyword, set& mask) {
    const cube_desc& cd = cube_desc_state();
    if (!cube_exists())
        minimiser_fatal(std::string("PLA size must be declared before .") + keyword);
    if (mask != nullptr) {
        std::fprintf(stderr, "extra .%s ignored\n", keyword);
        skip_dot_rest();
        return;
    }
    const bool line_ended = last_delimiter_ == '\n' || last_delimiter_ == EOF;
    int c = 0;
    if (!line_ended) {
        c = get();
        while (c == ' ' || c == '\t') c = get();
        unget(c);
    }
    mask = set_assign(new_cube(), cd.full_cube);
    if (cd.output_var < 0) return;
    if (line_ended) minimiser_fatal("only 0 or 1 allowed in phase description");
    const auto ov = static_cast<std::size_t>(cd.output_var);
    for (std::int32_t i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i) {
        c = get();
        if (c == '0') {
            set_remove(mask, i);
        } else if (c != '1') {
            minimiser_fatal("only 0 or 1 allowed in phase description");
        }
    }
    last_delimiter_ = 0;
    if (!line_words().empty())
        minimiser_fatal(std::string(".") + keyword +
                        " gives more characters than the PLA has outputs");
}

// The names of ".ilb" or ".ob": one per variable (part), all on the line.
void reader::read_names(const char* keyword, std::int32_t first, std::int32_t count) {
    std::vector<std::string> words = line_words();
    if (static_cast<std::int32_t>(words.size()) != count) {
        minimiser_fatal(std::string(".") + keyword + " gives " + std::to_string(words.size()) +
                        " names for " + std::to_string(count) +
                        (keyword[0] == 'i' ? " inputs" : " outputs"));
    }
    const cube_desc& cd = cube_desc_state();
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t part =
            keyword[0] == 'i' ? cd.var_first[static_cast<std::size_t>(k)] + 1 : first + k;
        pla_.part_names[static_cast<std::size_t>(part)] =
            std::move(words[static_cast<std::size_t>(k)]);
    }
}

void reader::ignored_size_line(const std::string& keyword) {
    std::fprintf(stderr, "extra .%s ignored\n", keyword.c_str());
    const std::vector<std::int32_t> n = numbers_of(dot_rest());
    declared_sizes& declared = pla_.declared;
    if (keyword == "i") {
        if (!n.empty()) declared.inputs = n[0];
    } else if (keyword == "o") {
        if (!n.empty()) declared.mv_sizes = std::vector<std::int32_t>{n[0]};
    } else if (n.size() >= 2) {
        declared.inputs = n[1];
        std::vector<std::int32_t> sizes;
        for (std::size_t k = 2; k < n.size(); ++k) sizes.push_back(std::abs(n[k]));
        declared.mv_sizes = sizes;
    }
    // Lines of other sizes cannot be read under this description: the PLA
    // is read no further, and the comparison then fails on the sizes.
    if (!second_) return;
    const cube_desc& cd = cube_desc_state();
    std::vector<std::int32_t> sizes;
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v)
        sizes.push_back(std::abs(cd.var_size[static_cast<std::size_t>(v)]));
    if ((declared.inputs && *declared.inputs != cd.num_binary_vars) ||
        (declared.mv_sizes && *declared.mv_sizes != sizes)) {
        other_sizes_ = true;
    }
}

bool reader::dot_line() {
    minimiser_options& o = crelo1_options();
    cube_desc& cd = cube_desc_state();
    std::string keyword;
    if (!read_word(keyword)) return false;
    if ((keyword == "i" || keyword == "o" || keyword == "mv") && cube_exists()) {
        ignored_size_line(keyword);
        return true;
    }
    if (keyword == "i") {
        int n = 0;
        if (!read_number(n, ".i")) minimiser_fatal("error reading .i");
        if (!sensible_count(n)) silly_size();
        check_part_limit(2 * static_cast<std::int64_t>(n));
        cd.num_binary_vars = n;
        cd.num_vars = n + 1;
        cd.var_size.assign(static_cast<std::size_t>(n) + 1, 0);
        sizes_declared_ = true;
        pla_.declared.inputs = n;
    } else if (keyword == "o") {
        if (!sizes_declared_) minimiser_fatal(".o cannot appear before .i");
        int n = 0;
        if (!read_number(n, ".o")) minimiser_fatal("error reading .o");
        if (!sensible_count(n)) silly_size();
        check_part_limit(2 * static_cast<std::int64_t>(cd.num_binary_vars) + n);
        cd.var_size[static_cast<std::size_t>(cd.num_vars - 1)] = n;
        pla_.declared.mv_sizes = std::vector<std::int32_t>{n};
        cube_desc_setup();
        alloc_part_names(pla_);
    } else if (keyword == "mv") {
        if (sizes_declared_) minimiser_fatal("cannot mix .i and .mv");
        int vars = 0;
        int binary = 0;
        if (!read_number(vars, ".mv") || !read_number(binary, ".mv"))
            minimiser_fatal("error reading .mv");
        if (binary < 0) minimiser_fatal("num_binary_vars (second field of .mv) cannot be negative");
        if (vars < binary)
            minimiser_fatal(
                "num_vars (1st field of .mv) must exceed num_binary_vars (2nd field of .mv)");
        if (!sensible_count(vars)) silly_size();
        check_part_limit(2 * static_cast<std::int64_t>(binary));
        cd.num_vars = vars;
        cd.num_binary_vars = binary;
        cd.var_size.assign(static_cast<std::size_t>(vars), 0);
        std::int64_t parts = 2 * static_cast<std::int64_t>(binary);
        std::vector<std::int32_t> sizes;
        for (int v = binary; v < vars; ++v) {
            int size = 0;
            if (!read_number(size, ".mv")) minimiser_fatal("error reading .mv");
            if (size == 0)
                minimiser_fatal("variable " + std::to_string(v) +
                                " (counting from variable 0) of .mv has no parts");
            parts += std::abs(static_cast<std::int64_t>(size));
            if (parts > set_max_elements) silly_size();
            check_part_limit(parts);
            cd.var_size[static_cast<std::size_t>(v)] = size;
            sizes.push_back(std::abs(size));
        }
        sizes_declared_ = true;
        pla_.declared.inputs = binary;
        pla_.declared.mv_sizes = sizes;
        cube_desc_setup();
        alloc_part_names(pla_);
    } else if (keyword == "p") {
        // The covers grow as needed; the count is checked at the end.
        int terms = 0;
        if (!read_number(terms, ".p") || terms < 0) minimiser_fatal("error reading .p");
        declared_terms_ = terms;
    } else if (keyword == "e" || keyword == "end") {
        return false;
    } else if (keyword == "kiss") {
        o.kiss = 1;
    } else if (keyword == "type") {
        std::string word;
        int type = read_word(word) ? find_output_type(word) : 0;
        if (type == 0) minimiser_fatal("unknown type in .type command");
        pla_.type_bits = type;
    } else if (keyword == "ilb" || keyword == "ob") {
        if (!cube_exists()) minimiser_fatal("PLA size must be declared before .ilb or .ob");
        alloc_part_names(pla_);
        if (keyword == "ilb") {
            read_names("ilb", 0, cd.num_binary_vars);
            pla_.input_name_count = cd.num_binary_vars;
        } else if (cd.output_var >= 0) {
            const auto ov = static_cast<std::size_t>(cd.output_var);
            const std::int32_t outputs = cd.var_last[ov] - cd.var_first[ov] + 1;
            read_names("ob", cd.var_first[ov], outputs);
            pla_.output_name_count = outputs;
        } else {
            read_names("ob", 0, 0);
        }
    } else if (keyword == "label") {
        if (!cube_exists()) minimiser_fatal("PLA size must be declared before .label");
        alloc_part_names(pla_);
        std::string word;
        if (!read_word(word) || word.compare(0, 4, "var=") != 0 || word.size() == 4)
            minimiser_fatal("Error reading labels");
        char* end = nullptr;
        long var = std::strtol(word.c_str() + 4, &end, 10);
        if (*end != '\0' || var < 0 || var >= cd.num_vars) minimiser_fatal("Error reading labels");
        const auto vi = static_cast<std::size_t>(var);
        for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi] && read_word(word); ++i)
            pla_.part_names[static_cast<std::size_t>(i)] = word;
    } else if (keyword == "sor") {
        read_mask("sor", pla_.sor_mask);
    } else if (keyword == "sof") {
        read_mask("sof", pla_.sof_mask);
    } else if (keyword == "phase") {
        read_mask("phase", pla_.phase);
    } else if (o.copy_unknown_dot_lines) {
        // Shown to the user, as a line of its own on standard output.
        std::printf(".%s ", keyword.c_str());
        if (last_delimiter_ != '\n' && last_delimiter_ != EOF) {
            for (int c; (c = get()) != EOF && c != '\n';)
                if (c != '\r') std::putchar(c);
            ++line_;
        }
        std::putchar('\n');
    } else {
        skip_dot_rest();
    }
    return true;
}

// The next character of a cube: blanks, '|' and tabs are skipped; a line end
// inside a cube continues it on the next line (warned once per file).
int reader::next_cube_char(int region) {
    for (;;) {
        int c = get();
        if (c == ' ' || c == '|' || c == '\t' || c == '\r') continue;
        if (c == '\n') {
            ++line_;
            if (!span_warned_) {
                span_warned_ = true;
                std::fprintf(stderr, "(%d) product term(s) %s\n", region, span_text);
            }
            continue;
        }
        return c;
    }
}

// A cube line that cannot be read ends the run: the file is damaged.
void reader::refuse_cube_line(int c, const char* where) {
    std::string text = "input line #" + std::to_string(cube_start_line_) + ": ";
    if (c == EOF) {
        text += "the file ends inside a product term";
    } else if (line_ != cube_start_line_) {
        // The term went on to the next line and met what is no term.
        text += "the product term is shorter than the PLA's variables (it runs on into line #" +
                std::to_string(line_) + ")";
    } else {
        const bool printable = c > ' ' && c < 127;
        text += printable ? "'" + std::string(1, static_cast<char>(c)) + "'"
                          : "character " + std::to_string(c);
        text += " is not a value of " + std::string(where);
    }
    minimiser_fatal(text);
}

// After a product term only blanks may stand on its line: more characters
// mean a term wider than the PLA's sizes.
void reader::expect_line_end() {
    for (int c = get();; c = get()) {
        if (c == EOF) return;
        if (c == '\n') {
            unget(c);
            return;
        }
        if (c == ' ' || c == '\t' || c == '|' || c == '\r') continue;
        if (line_ != cube_start_line_) {
            minimiser_fatal("input line #" + std::to_string(cube_start_line_) +
                            ": the product term is shorter than the PLA's variables (it runs on "
                            "into line #" +
                            std::to_string(line_) + ")");
        }
        minimiser_fatal("input line #" + std::to_string(line_) +
                        ": the product term is longer than the PLA's variables");
    }
}

std::int32_t reader::symbolic_part(std::int32_t var, const std::string& word) {
    const cube_desc& cd = cube_desc_state();
    const auto vi = static_cast<std::size_t>(var);
    for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i)
        if (pla_.part_names[static_cast<std::size_t>(i)] == word) return i;
    for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
        std::string& slot = pla_.part_names[static_cast<std::size_t>(i)];
        if (slot.empty()) {
            slot = word;
            return i;
        }
    }
    std::fflush(stdout);
    std::fprintf(stderr, "declared size of variable %d (counting from variable 0) is too small\n",
                 var);
    platform_exit(255);
}

// One word naming a part of a symbolic variable; false on a bad character.
bool reader::read_symbolic(std::int32_t var, set f) {
    const cube_desc& cd = cube_desc_state();
    const auto vi = static_cast<std::size_t>(var);
    int c = next_cube_char(2);
    if (c == EOF) refuse_cube_line(c, "a variable");
    std::string word;
    while (c != EOF && !is_white(c) && c != '|') {
        if (word.size() < word_limit) word.push_back(static_cast<char>(c));
        c = get();
    }
    if (c != EOF) unget(c);
    const bool next_state = crelo1_options().kiss && var == cd.num_vars - 2 && var >= 1;
    if (word == "-" || word == "ANY") {
        if (!next_state)
            for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) set_insert(f, i);
        return true;
    }
    if (word == "~") return true;
    if (next_state) {
        // The next state is named by the present state's part names.
        const auto pv = static_cast<std::size_t>(var - 1);
        std::int32_t part = symbolic_part(var - 1, word) - cd.var_first[pv];
        if (part < cd.var_last[vi] - cd.var_first[vi] + 1) set_insert(f, cd.var_first[vi] + part);
        return true;
    }
    set_insert(f, symbolic_part(var, word));
    return true;
}

void reader::read_cube_line() {
    const cube_desc& cd = cube_desc_state();
    const minimiser_options& o = crelo1_options();
    cube_start_line_ = line_;
    if (work_f_ == nullptr) {
        work_f_ = new_cube();
        work_d_ = new_cube();
        work_r_ = new_cube();
    }
    // A PLA whose variables have no parts has no cube to read.
    if (cd.size == 0) refuse_cube_line(get(), "a variable");
    set f = set_zero(work_f_, cd.size);
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v) {
        int c = next_cube_char(1);
        switch (c) {
        case '0': set_insert(f, 2 * v); break;
        case '1': set_insert(f, 2 * v + 1); break;
        case '2':
        case '-':
            set_insert(f, 2 * v);
            set_insert(f, 2 * v + 1);
            break;
        case '?': break;
        default: refuse_cube_line(c, "an input");
        }
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        if (v == cd.output_var) break;
        const auto vi = static_cast<std::size_t>(v);
        if (cd.var_size[vi] < 0) {
            if (!read_symbolic(v, f)) return;
            continue;
        }
        for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
            int c = next_cube_char(2);
            if (c == '1') {
                set_insert(f, i);
            } else if (c != '0') {
                refuse_cube_line(c, "a variable");
            }
        }
    }
    if (cd.output_var < 0) {
        expect_line_end();
        return;
    }
    set d = set_assign(work_d_, f);
    set r = set_assign(work_r_, f);
    bool mark_f = false;
    bool mark_d = false;
    bool mark_r = false;
    if (o.kiss && cd.num_vars >= 3) {
        set_symdiff(r, r, cd.var_part_sets[static_cast<std::size_t>(cd.num_vars - 2)]);
        mark_f = mark_r = true;
    }
    const int type = pla_.type_bits;
    const auto ov = static_cast<std::size_t>(cd.output_var);
    for (std::int32_t i = cd.var_first[ov]; i <= cd.var_last[ov]; ++i) {
        int c = next_cube_char(3);
        switch (c) {
        case '1':
        case '4':
            if (type & output_f) {
                set_insert(f, i);
                mark_f = true;
            }
            break;
        case '0':
        case '3':
            if (type & output_r) {
                set_insert(r, i);
                mark_r = true;
            }
            break;
        case '2':
        case '-':
            if (type & output_d) {
                set_insert(d, i);
                mark_d = true;
            }
            break;
        case '~': break;
        default: refuse_cube_line(c, "an output");
        }
    }
    expect_line_end();
    // A cube without a part in some input ('?', or a multiple-valued
    // variable with none) covers no minterm; in a cover it would expand to
    // any size, since it meets no OFF-set cube.
    if (lacks_an_input(f)) return;
    if (mark_f) sf_add(pla_.F, f);
    if (mark_d) sf_add(pla_.D, d);
    if (mark_r) sf_add(pla_.R, r);
}

bool reader::lacks_an_input(const_set f) {
    const cube_desc& cd = cube_desc_state();
    const bool kiss = crelo1_options().kiss != 0;
    for (std::int32_t v = 0; v < cd.num_vars; ++v) {
        if (v == cd.output_var || (kiss && v == cd.num_vars - 2 && v >= cd.num_binary_vars))
            continue;
        if (sets_disjoint(f, cd.var_part_sets[static_cast<std::size_t>(v)])) return true;
    }
    return false;
}

// KISS: next state and outputs become one output variable. False when the
// two state variables differ in size.
bool join_kiss_outputs(minimiser_pla& pla) {
    cube_desc& cd = cube_desc_state();
    if (cd.num_vars < 3) return true;
    const auto ps = static_cast<std::size_t>(cd.num_vars - 3);
    const auto ns = static_cast<std::size_t>(cd.num_vars - 2);
    const auto out = static_cast<std::size_t>(cd.num_vars - 1);
    if (cd.var_size[ps] != cd.var_size[ns]) {
        std::fprintf(stderr, " with .kiss option, third to last and second\n");
        std::fprintf(stderr, "to last variables must be the same size.\n");
        return false;
    }
    alloc_part_names(pla);
    for (std::int32_t i = 0; i < cd.var_size[ns]; ++i) {
        const std::string& name = pla.part_names[static_cast<std::size_t>(cd.var_first[ps] + i)];
        if (name.empty()) std::fprintf(stderr, "No %dth state value\n", i);
        pla.part_names[static_cast<std::size_t>(cd.var_first[ns] + i)] = name;
    }
    cd.var_size[ns] += cd.var_size[out];
    cd.num_vars -= 1;
    cube_desc_release();
    cube_desc_setup();
    return true;
}

}  // namespace

minimiser_pla::~minimiser_pla() { minimiser_pla_free(*this); }

minimiser_pla_ptr new_minimiser_pla() { return std::make_unique<minimiser_pla>(); }

void minimiser_pla_free(minimiser_pla& pla) {
    sf_release(pla.F);
    sf_release(pla.D);
    sf_release(pla.R);
    pla.F = pla.D = pla.R = nullptr;
    set_free(pla.phase);
    set_free(pla.sof_mask);
    set_free(pla.sor_mask);
    pla.phase = pla.sof_mask = pla.sor_mask = nullptr;
    pla.node_names.clear();
    pla.pin_names.clear();
    pla.part_names.clear();
    pla.statebits.clear();
    pla.pin_count = pla.node_count = 0;
}

void alloc_part_names(minimiser_pla& pla) {
    if (pla.part_names.empty())
        pla.part_names.assign(static_cast<std::size_t>(cube_desc_state().size), std::string());
}

int read_minimiser_pla(std::FILE* in, const pla_sink& copy_to, bool needs_dc, bool needs_off,
                       int input_type, minimiser_pla_ptr& pla_out) {
    pla_out = new_minimiser_pla();
    minimiser_pla& pla = *pla_out;
    const minimiser_options& o = crelo1_options();
    pla.type_bits = input_type;
    // A second PLA is read under the description of the first one.
    const bool own_description = cube_desc_state().full_cube == nullptr;
    std::int64_t t = clock_ms();
    set written = nullptr;
    {
        reader r(in, copy_to, pla, !own_description);
        r.parse_pla_lines();
        r.check_term_count();
        r.take_declared_empty_covers();
        written = r.take_written_phase();
    }
    if (pla.F == nullptr) {
        set_free(written);
        return -1;
    }
    cube_desc& cd = cube_desc_state();
    if (o.kiss) {
        // Next state and outputs can only be joined once, and the next
        // state is read by the names of the present state's parts.
        if (!own_description) minimiser_fatal("a KISS state table must be the only PLA of a run");
        const std::size_t nv = cd.var_size.size();
        const bool symbolic_states = cd.num_vars >= 3 && cd.num_vars - 3 >= cd.num_binary_vars &&
                                     cd.var_size[nv - 3] < 0 && cd.var_size[nv - 2] < 0;
        if (!symbolic_states)
            minimiser_fatal(
                "a KISS state table needs symbolic present and next states: the third-"
                " and second-last variables of .mv, with negative sizes");
    }
    for (std::int32_t& size : cd.var_size) size = std::abs(size);
    if (o.kiss && !join_kiss_outputs(pla)) return -1;
    cover_cost cost;
    if (o.trace) account_step(t, stat_read, pla.F, cost);
    t = clock_ms();

    // The covers of a file with "#.phase" stand in that phase (W); a
    // ".phase" asks for them in its own (Q). What is applied turns the one
    // into the other, and the PLA's phase is the one the covers then stand
    // in. Under -e pos the covers are exchanged instead, and Q is not read.
    const_set outputs =
        cd.output_var >= 0 ? cd.var_part_sets[static_cast<std::size_t>(cd.output_var)] : nullptr;
    set W = set_assign(new_cube(), written != nullptr ? written : cd.full_cube);
    set_free(written);
    set apply = nullptr;
    if (o.pos) {
        set_free(pla.phase);
        pla.phase = set_assign(new_cube(), cd.full_cube);
        if (outputs != nullptr) {
            set_minus(pla.phase, pla.phase, outputs);
            set flipped = set_minus(set_create(cd.size), outputs, W);
            set_unite(pla.phase, pla.phase, flipped);
            set_free(flipped);
        }
    } else {
        if (pla.phase != nullptr) {
            // Parts where W and Q agree stay; the others change phase.
            apply = set_assign(new_cube(), cd.full_cube);
            if (outputs != nullptr) {
                for (std::int32_t i = cd.var_first[static_cast<std::size_t>(cd.output_var)];
                     i <= cd.var_last[static_cast<std::size_t>(cd.output_var)]; ++i) {
                    if (set_contains(W, i) != set_contains(pla.phase, i)) set_remove(apply, i);
                }
            }
        } else if (!set_equal(W, cd.full_cube)) {
            pla.phase = set_assign(new_cube(), W);
        }
    }
    set_free(W);
    // An output in negative phase needs its OFF-set, which is then its
    // ON-set or stands beside it.
    const bool has_phase = (apply != nullptr && !set_equal(apply, cd.full_cube)) ||
                           (pla.phase != nullptr && !set_equal(pla.phase, cd.full_cube));
    needs_off = needs_off || o.pos || has_phase;
    const int type = pla.type_bits;
    if (needs_off && (type == output_f || type == (output_f | output_d))) {
        sf_release(pla.R);
        pla.R = complement(list_of_covers2(pla.F, pla.D));
    } else if (needs_dc && type == (output_f | output_r)) {
        set_family* X = sf_join(pla.F, pla.R);
        if (cd.output_var >= 0) X = merge_var(X, cd.output_var);
        sf_release(pla.D);
        pla.D = complement(list_of_cover(X));
        sf_release(X);
    } else if (type == output_r || type == (output_d | output_r)) {
        sf_release(pla.F);
        pla.F = complement(list_of_covers2(pla.D, pla.R));
    }
    if (o.trace) account_step(t, stat_compl, pla.R, cost);

    if (o.pos) {
        std::swap(pla.F, pla.R);
    } else if (apply != nullptr && cd.output_var >= 0) {
        apply_phase(pla.F, pla.R, apply);
    }
    set_free(apply);
    return 1;
}
