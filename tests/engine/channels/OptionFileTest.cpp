#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/files/OptionFile.h"
#include "tests/engine/support/TempDir.h"

using namespace torv;

using OptionFile = InTempDir;

TEST_F(OptionFile, AllFlagsTrue) {
    writeFile("OPTIONS.sna", "100 50 2 3 options:CST" + std::string(45, 'T') + "\n");
    ScriptTerminal term;
    Engine e(term, Profile::Standalone);
    e.opts.SymRed = true;
    ReSetOptions(e);
    EXPECT_EQ(e.io.ZL, 100u);
    EXPECT_EQ(e.opts.MXD, 50u);
    EXPECT_EQ(e.opts.TOKS, 3u);
    EXPECT_EQ(e.opts.TOKTYP, 'C');
    EXPECT_EQ(e.opts.FMOD, 'S');
    EXPECT_TRUE(e.opts.UseGreedyness && e.opts.UseSync && e.opts.TIMED && e.opts.interaktiv);
    EXPECT_FALSE(e.opts.SymRed); // reading the file clears the reductions
    EXPECT_TRUE(e.io.INFROMTTY); // the input returns to the terminal
}

TEST_F(OptionFile, ShortFileAndMissingFile) {
    writeFile("OPTIONS.sna", "80 :BNTTT");
    ScriptTerminal term;
    Engine e(term, Profile::Standalone);
    ReSetOptions(e);
    EXPECT_EQ(e.opts.MXD, 4294901760u); // missing numbers keep their values
    EXPECT_TRUE(e.opts.TIMED);
    EXPECT_TRUE(e.opts.MXF);
    EXPECT_FALSE(e.opts.AXF); // the end of the file counts as "not T"
    EXPECT_FALSE(e.opts.interaktiv);

    writeFile("OPTIONS.sna", "80 1 2 3 no colon at all");
    ReSetOptions(e);
    EXPECT_TRUE(e.opts.AXF); // without a colon the flags take their defaults
    EXPECT_EQ(e.opts.TOKTYP, 'B');

    std::filesystem::remove("OPTIONS.sna");
    e.opts.TIMED = true;
    ReSetOptions(e);
    EXPECT_FALSE(e.opts.TIMED);
}
