#include "debugfus.h"

#include <gtest/gtest.h>

#include <string>

#include "devsetup.h"
#include "test_support.h"

namespace {

using burnmap_testing::read_device_text;

// Two pins and no nodes: an input and a registered output with a
// programmable polarity, after a PAL array of 8 rows of 8 fuses.
constexpr const char* tiny =
    "\" $Header: tiny.dev,v 1.0 $\"\n\"%%A2\"\n'TINY'\nPAL 128 1 0 63 8 8 P 0 2 0 0\n"
    "I 0 1 N\n"
    "O T 8 A 100 I N 2 Y N T 0 P D 0 -1 0 0 1 -1 S -1 S N 101 R\n";

TEST(debugfus, a_device_without_nodes) {
    device_model m;
    build_model(m, read_device_text(tiny));
    EXPECT_EQ(model_dump_text(m),
              "\nDEBUG INFO Arrays"
              "\nPARR 0: stfuse=0 endfuse=63 numPT=8 andinc=8 artyp=PAL inc=8\n"
              "\n\nDEBUG INFO Signals"
              "\nSIG 1: sigATT=0 nodty=NODEpin pinty=INPUT parent=1\n"
              "   IN->    posoff= 0, negoff= 1\n"
              "\nSIG 2: sigATT=0 nodty=NODEpin pinty=OUTPUT parent=2\n"
              "   OUT->\n"
              "            PT-> ARRidx=0, trmtyp=NORM, pterm0=2, pterm1=0\n"
              "                 altpin0=0, altpin1=0\n"
              "                 stfuse0= (num=8, state=UNPROGRAMMED)\n"
              "                 stfuse1= \n"
              "                 stfuse2= \n"
              "                 stfuse3= \n"
              "                 altfuse0= \n"
              "                 altfuse1= \n"
              "                 altfuse2= \n"
              "                 altfuse3= \n"
              "           REG-> PRGbypass=RCfuse, PRGregtyp=PRGnone, regtyp=D \n"
              "                 in1=2, in2=-1, clk=1\n"
              "                 regtypfus0= \n"
              "                 regtypfus1= \n"
              "                 regcomfus0= (num=101, state=UNPROGRAMMED, PAT=2)\n"
              "                 regcomfus1= \n"
              "           ENA-> enatyp=PAL, enaNum=0, enainv=NORM,\n"
              "                 enafuse= \n"
              "           INV-> poltyp=PINV\n"
              "                 inv_bfr_fuse= \n"
              "                 inv_aft_fuse= (num=100, state=UNPROGRAMMED)\n"
              "            FB-> fbtyp=0-1-Q\n"
              "                 fbfuse0= \n"
              "                 fbfuse1= \n"
              "                 fbfuse2= \n");
}

// A MODE without fuse ends its line with an empty fuse line; names the
// model lacks print as numbers; a poltyp of 25 is "PNMBR,INV".
TEST(debugfus, unnamed_values_and_a_mode_without_fuse) {
    device_model m;
    build_model(m, read_device_text(tiny));
    OUT& out = *m.sig(2)->out;
    REG_mode mode;
    mode.fcnode = 3;
    REG_link reset{4, 1};
    out.reg->MODE = &mode;
    out.reg->RE = &reset;
    out.reg->PRGbypass = 6;
    out.reg->regtyp = 0x8 | 0x1 | 0x10;
    out.pt->trmtyp = 12;
    out.inv->poltyp = 25;
    out.ena->enatyp = 7;
    const std::string dump = model_dump_text(m);
    for (const char* line :
         {"           REG-> PRGbypass=6, PRGregtyp=PRGnone, regtyp=D RS LAT \n",
          "                 MODE-> fcnode=3  fcfuse= \n                 RE-> nod=4, sync=1\n",
          "            PT-> ARRidx=0, trmtyp=12,", "           INV-> poltyp=PNMBR,INV\n",
          "           ENA-> enatyp=7, enaNum=0, enainv=NORM,\n"}) {
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    }
    out.inv->poltyp = 56;
    EXPECT_NE(model_dump_text(m).find("poltyp=56\n"), std::string::npos);
}

}  // namespace
