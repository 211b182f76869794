/*
 * Sets up one module by hand, runs the writers of the catalogue, batch and partition files, and
 * compares the files' whole text. Output goes through the run's output records: a test opens them,
 * calls the writer, commits the finished files and then reads them back. The working folder is
 * changed for each test and restored after it, because names such as "mod1.prt" are relative to
 * it.
 */
#include "catalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "logic_fixture.h"
#include "ofile.h"
#include "pla_testing.h"

namespace {

// Runs each test in a folder of its own: the module's files are written
// under their plain names.
class catalog_test : public logic_test {
protected:
    std::string folder;
    std::string home;

    void SetUp() override {
        logic_test::SetUp();
        char buf[] = "/tmp/catalog-XXXXXX";
        ASSERT_NE(mkdtemp(buf), nullptr);
        folder = buf;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home = cwd;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        module_record& m = module();
        m.name = "Mod1";
        m.base = "mod1";
        m.pla.name = "mod1.tt1";
        m.aux_pla.name = "mod1.tt0";
        m.extra_pla.name = "mod1.ttx";
        m.partition_file.name = "mod1.prt";
        m.fuses.name = "mod1.fus";
        m.vectors.name = "mod1.tmv";
    }
    void TearDown() override {
        // The home folder is still empty when SetUp stopped before it was read; there is nothing
        // to return to then.
        if (!home.empty()) {
            EXPECT_EQ(chdir(home.c_str()), 0);
        }
        // rmdir removes only an empty folder, so a test that leaves a file of another name must
        // add it here.
        for (const char* name : {"mod1.prt", "mod1.tt1", "mod1.fus", "t.dmc", "t.bat"}) {
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
        logic_test::TearDown();
    }
    static std::string file_text(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& name) { return std::ifstream(name).good(); }
    // The equation mark is what makes a signal count as an output; symbols from declare alone,
    // like z on pin 16, stay out of the OUTPUTS lines.
    symbol* output(const char* name, int pin) {
        symbol* s = declare(name, pin);
        s->attributes->equation_mark = 1;
        return s;
    }
    // The batch file is opened only on request, since write_module_files takes an open batch file
    // as the sign of -batch.
    void open_catalogue(bool batch) {
        run.driver.catalogue.name = "t.dmc";
        output_open(run, run.driver.catalogue);
        if (batch) {
            run.driver.batch.name = "t.bat";
            output_open(run, run.driver.batch);
        }
    }
    void close_catalogue() {
        output_close(run, run.driver.catalogue);
        output_close(run, run.driver.batch);
    }
};

TEST_F(catalog_test, partition_file) {
    module_record& m = module();
    m.device_name = "P22V10";
    symbol* a = declare("a", 1);
    declare("b", 2);
    output("x", 14);
    symbol* y = output("y", 15);
    output("w", 0);
    declare("z", 16);
    // The signals stand in the order of declaration: a 0, b 1, x 2, y 3. The mark takes y off the
    // UNPLACED line, and its own entry in p1, not marked as placed, puts it on that partition's
    // line.
    module().signals[3].placed = 1;  // y is placed in p1

    auto p1 = std::make_unique<partition_record>();
    p1->sym = symbol_find_or_create(run, "p1");
    p1->device_name = "P16L8";
    p1->place.push_back({15, y, 0});
    p1->place_input.push_back({1, a, 0});
    auto p2 = std::make_unique<partition_record>();
    p2->sym = symbol_find_or_create(run, "p2");
    // Empty rather than absent, to reach the NONE of a partition without a device.
    p2->device_name = "";
    p2->vectors.written = true;
    m.partitions.push_back(std::move(p1));
    m.partitions.push_back(std::move(p2));

    symbol* g1 = symbol_find_or_create(run, "g1");
    g1->members = {a, symbol_lookup(run, "b")};
    m.groups.push_back({g1});
    // A group without members: it counts in "$GROUPS 2" but has no line of its own.
    m.groups.push_back({symbol_find_or_create(run, "g2")});

    write_partition_file(run);
    // The writer only finishes the file; the commit must come before the text is read.
    outputs_commit_finished(run);
    EXPECT_EQ(file_text("mod1.prt"),
              "$DESIGN Mod1\n"
              "$PLAFILES 1 mod1.tt2\n"
              "$PARTITIONS 3\n"
              "    UNPLACED P22V10 NEW EQSPLIT TV\n"
              "        OUTPUTS 2 x:14 w\n"
              "    p1 P16L8 NEW EQSPLIT NOTV\n"
              "        OUTPUTS 1 y:15\n"
              "        FIXEDIN 1 a:1\n"
              "    p2 NONE NEW EQSPLIT TV\n"
              "        OUTPUTS 0\n"
              "$GROUPS 2\n"
              "    g1 USERFIXED 2 a b\n");
    EXPECT_EQ(screen_text(), "Creating MORV-PRT file mod1.prt...\n");
}

TEST_F(catalog_test, partition_file_of_a_module_with_its_own_vectors) {
    // The mark brings the $VECTORFILE line and turns TV into NOTV on the UNPLACED line.
    module().vectors.written = true;
    output("x", 0);
    write_partition_file(run);
    outputs_commit_finished(run);
    EXPECT_EQ(file_text("mod1.prt"),
              "$DESIGN Mod1\n"
              "$VECTORFILE mod1.tmv\n"
              "$PLAFILES 1 mod1.tt2\n"
              "$PARTITIONS 1\n"
              "    UNPLACED NONE NEW EQSPLIT NOTV\n"
              "        OUTPUTS 1 x\n");
}

TEST_F(catalog_test, module_records_and_batch_line) {
    module_record& m = module();
    m.device_name = "P22V10";
    m.jedec_base = "chip";
    m.options = "-r3";
    open_catalogue(true);
    // Opened with no fuses written, so write_module_files must delete it again.
    output_open(run, m.fuses);
    write_module_files(run, m.base);
    outputs_commit_finished(run);
    close_catalogue();
    EXPECT_EQ(file_text("t.dmc"),
              "#$ MODULE mod1\n#$ FLAGS '-r3'\n#$ DEVICE 'P22V10' ASSIGNED\n"
              "#$ PLAFILE mod1.tt1\n#$ JEDECFILE chip\n");
    EXPECT_EQ(file_text("t.bat"), "command /c morvbat2 mod1 chip -r3 %1 %2 %3 \n");
    EXPECT_FALSE(exists("mod1.fus"));  // no FUSES section
    EXPECT_TRUE(exists("mod1.tt1"));
    EXPECT_EQ(run.warning_count, 1);  // 1095: no equations
    EXPECT_NE(screen_text().find("Creating MORV-PLA file mod1.tt1...\n"), std::string::npos);
}

// Each refused text leaves the batch file empty and no PLAFILE record, as the error stops the
// module's files. A separator still lets the FLAGS record through, while a line end drops that as
// well: "-a\ndel x" leaves only the MODULE line.
TEST_F(catalog_test, option_texts_cannot_add_commands_or_records) {
    struct {
        const char* options;
        bool batch;
        const char* catalogue;
        // Null where no batch file is opened, and so none is compared.
        const char* batch_file;
    } cases[] = {
        {"-a & del x", true, "#$ MODULE mod1\n#$ FLAGS '-a & del x'\n", ""},
        {"-a | x", true, "#$ MODULE mod1\n#$ FLAGS '-a | x'\n", ""},
        {"<in", true, "#$ MODULE mod1\n#$ FLAGS '<in'\n", ""},
        {"-x >out", true, "#$ MODULE mod1\n#$ FLAGS '-x >out'\n", ""},
        {"-a\ndel x", true, "#$ MODULE mod1\n", ""},
        {"-a\r#$ PLAFILE x", false, "#$ MODULE mod1\n", nullptr},
        // Without a batch file the separators are plain characters.
        {"-a & b", false, "#$ MODULE mod1\n#$ FLAGS '-a & b'\n#$ PLAFILE mod1.tt1\n", nullptr},
    };
    for (const auto& c : cases) {
        module().options = c.options;
        open_catalogue(c.batch);
        write_module_files(run, "mod1");
        outputs_commit_finished(run);
        close_catalogue();
        EXPECT_EQ(file_text("t.dmc"), c.catalogue) << c.options;
        if (c.batch_file != nullptr) {
            EXPECT_EQ(file_text("t.bat"), c.batch_file) << c.options;
        }
        // Each case with a batch file in the table is a refused one; of the others only the text
        // with '\r' is.
        const bool refused =
            c.batch_file != nullptr || std::string(c.options).find('\r') != std::string::npos;
        EXPECT_EQ(run.error_count, refused ? 1 : 0) << c.options;
        if (refused) {
            EXPECT_NE(screen_text().find("Logical Error 1145: Option text of module 'Mod1' holds a "
                                         "line end or one of & | < > - refused.\n"),
                      std::string::npos);
        }
        // These files go before the next case, so that it can't read what this one left.
        std::remove("t.bat");
        std::remove("mod1.tt1");
        restart();
    }
}

}  // namespace
