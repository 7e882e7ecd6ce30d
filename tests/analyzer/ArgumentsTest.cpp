/*
 * Tests how InitOptions turns command-line arguments into engine options and side effects. Each
 * Parsed builds a fresh Engine on a scripted terminal, puts a program name in front of the
 * arguments as argv would have it, and keeps the ArgumentEffects that come back. The InTempDir
 * fixture gives each test its own current folder, so OPTIONS.sna, COMMAND.sna and the other files
 * it writes are the ones the parser finds. The cases cover abbreviated option names, options that
 * take a file name, the order in which option files are read, batch mode from a command file, and
 * the help text.
 */
#include <gtest/gtest.h>

#include "analyzer/Arguments.h"
#include "engine/Engine.h"
#include "tests/engine/support/TempDir.h"

using namespace torv;

namespace {
struct Parsed {
    ScriptTerminal term;
    Engine e{term, Profile::Standalone};
    ArgumentEffects fx;
    // The vector is taken by value, so the program name can be inserted at the front without
    // touching the caller's list.
    explicit Parsed(std::vector<std::string> args) {
        args.insert(args.begin(), "torvwinr");
        fx = InitOptions(e, args);
    }
};
} // namespace

using Arguments = InTempDir;

// An abbreviation takes the first table entry it begins: "-s" gives FMOD 'S', while "-r", "-re",
// "-f" and "-fmod=" all give 'D', and "-a" and "-t" both set TIMED.
TEST_F(Arguments, ShortFormsResolveInTableOrder) {
    struct Case {
        std::string arg;
        std::function<bool(const Engine&)> holds;
    } cases[] = {
        {"-t", [](const Engine& e) { return e.opts.TIMED; }},
        {"-time", [](const Engine& e) { return e.opts.TIMED; }},
        {"-a", [](const Engine& e) { return e.opts.TIMED; }},
        {"-n", [](const Engine& e) { return e.opts.PNA && e.opts.TNA && e.opts.PCL && e.opts.TCL; }},
        {"-s", [](const Engine& e) { return e.opts.FMOD == 'S'; }},
        {"-r", [](const Engine& e) { return e.opts.FMOD == 'D'; }},
        {"-re", [](const Engine& e) { return e.opts.FMOD == 'D'; }},
        {"-f", [](const Engine& e) { return e.opts.FMOD == 'D'; }},
        {"-fmod=", [](const Engine& e) { return e.opts.FMOD == 'D'; }},
        {"-m", [](const Engine& e) { return e.opts.FMOD == 'N'; }},
        {"-c", [](const Engine& e) { return e.opts.TOKTYP == 'C'; }},
        {"-COLOUR", [](const Engine& e) { return e.opts.TOKTYP == 'C'; }},
        {"-gr", [](const Engine& e) { return e.opts.UseGreedyness; }},
        {"-sy", [](const Engine& e) { return e.opts.UseSync; }},
        {"-prio", [](const Engine& e) { return e.opts.PRIORS; }},
        {"-nowindow", [](const Engine&) { return true; }},
    };
    for (const auto& c : cases) {
        Parsed p({c.arg});
        EXPECT_TRUE(c.holds(p.e)) << c.arg;
    }
    // Nothing matches these: every option keeps its default.
    for (std::string arg : {"-g", "-no", "-pr", "-cm", "-nosyncro"}) {
        // "-c" is added so that coloured tokens are in force, and the defaults are given TOKTYP
        // 'C' to match; "-cm" must not switch on the command file either.
        Parsed p({arg, "-c"});
        Options defaults;
        defaults.TOKTYP = 'C';
        EXPECT_EQ(p.e.opts.UseGreedyness, defaults.UseGreedyness) << arg;
        EXPECT_EQ(p.e.opts.UseSync, defaults.UseSync) << arg;
        EXPECT_EQ(p.e.opts.PRIORS, defaults.PRIORS) << arg;
        EXPECT_FALSE(p.e.io.CMD) << arg;
    }
    // "-now" is long enough to mean nowindow, but "-no" is not.
    EXPECT_TRUE(Parsed({"-now"}).fx.noWindow);
    EXPECT_FALSE(Parsed({"-no"}).fx.noWindow);
    // Arguments apply in order, so "-nogreedy" after "-greedy" leaves greediness off; "-notime"
    // leaves TIMED off.
    Parsed off({"-greedy", "-nogreedy", "-notime"});
    EXPECT_FALSE(off.e.opts.UseGreedyness);
    EXPECT_FALSE(off.e.opts.TIMED);
}

// "-prefix" always takes the next argument as its value, even a net name, so in b nothing is left
// for the net: DEFAULT stays net00.pnt and AutoPntFile stays off. "-session" followed by another
// option uses SESSION.sna and leaves "-timed" to take effect.
TEST_F(Arguments, FileNamesAndTheirConsumption) {
    Parsed a({"-prefix", "dir/", "model.pnt"});
    EXPECT_EQ(a.e.io.PrefixName, "dir/");
    EXPECT_EQ(a.e.io.DEFAULT, "model.pnt");
    EXPECT_TRUE(a.e.opts.AutoPntFile);

    Parsed b({"-prefix", "model.pnt"});
    EXPECT_EQ(b.e.io.PrefixName, "model.pnt");
    EXPECT_EQ(b.e.io.DEFAULT, "net00.pnt");
    EXPECT_FALSE(b.e.opts.AutoPntFile);

    Parsed c({"-session", "-timed"});
    EXPECT_EQ(c.e.io.SessFileName, "SESSION.sna");
    EXPECT_TRUE(c.e.opts.TIMED);
    Parsed d({"-session"});
    EXPECT_EQ(d.e.io.SessFileName, "SESSION.sna");
    Parsed f({"-se", "my.sna"});
    EXPECT_EQ(f.e.io.SessFileName, "my.sna");
}

// OPTIONS.sna is read unless "-nooptions" is given; a later "-options" reads it again. Options on
// the command line override the file ("-black" gives 'B'), and "-o" reads the named file instead
// and records its name.
TEST_F(Arguments, OptionFileOrder) {
    writeFile("OPTIONS.sna", "80 0 0 1:CST" + std::string(45, 'T'));
    EXPECT_EQ(Parsed({}).e.opts.TOKTYP, 'C');
    EXPECT_EQ(Parsed({"-nooptions"}).e.opts.TOKTYP, 'B');
    EXPECT_EQ(Parsed({"-nooptions", "-options"}).e.opts.TOKTYP, 'C');
    EXPECT_EQ(Parsed({"-d", "-black"}).e.opts.TOKTYP, 'B');
    writeFile("other.sna", "80 0 0 1:BDT");
    Parsed o({"-o", "other.sna"});
    EXPECT_EQ(o.e.opts.FMOD, 'D');
    EXPECT_EQ(o.e.io.OptFileName, "other.sna");
}

TEST_F(Arguments, CommandFileStartsBatchModeAndReadsOptions) {
    // The first keystrokes of the command file are the option dialogue's answers.
    writeFile("COMMAND.sna", "72 0 0 1:BST" + std::string(45, 'F') + "y");
    // After "-cmd", the option fields from the first line of COMMAND.sna take effect: a line
    // length of 72 and FMOD 'S'.
    Parsed p({"-cmd"});
    EXPECT_TRUE(p.e.io.CMD);
    EXPECT_EQ(p.e.io.ZL, 72u);
    EXPECT_EQ(p.e.opts.FMOD, 'S');
    EXPECT_FALSE(p.e.opts.TIMED);
    EXPECT_TRUE(p.e.io.ACKN("rest")); // the next keystroke of the buffer
    EXPECT_NE(p.term.out.find("Reading command file"), std::string::npos);
    EXPECT_NE(p.term.out.find("To leave batch mode, type <H> !"), std::string::npos);

    writeFile("keys.sna", "");
    EXPECT_FALSE(Parsed({"-cmd", "keys.sna"}).e.io.CMD); // an empty file gives no batch mode
}

// "-h" prints each OptionSummary line with a newline, then a blank line, then the longer text;
// only "-h" sets fx.help.
TEST_F(Arguments, Help) {
    Parsed p({"-h"});
    std::string expected;
    for (const char* l : OptionSummary) expected += std::string(l) + "\n";
    // The summary, then every option with its meaning and the commands; the program then ends.
    EXPECT_EQ(p.term.out.substr(0, expected.size() + 1), expected + "\n");
    for (const char* part : {"-nowindow", "-timed", "ReadNet FILE", "CheckCTL FORMULA", "Quit"})
        EXPECT_NE(p.term.out.find(part), std::string::npos) << part;
    EXPECT_TRUE(p.fx.help);
    EXPECT_FALSE(Parsed({"-timed"}).fx.help);
    EXPECT_EQ(std::string(OptionSummary[0]), " -black   -colour");
    EXPECT_EQ(std::string(OptionSummary[12]), " <filename>");
}
