// The analyzer under faults: keystroke files without options, missing and malformed arc-time files,
// outputs that cannot be written, lines that do not fit, FIFOs and a session report in use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/engine/support/TempDir.h"

namespace {

struct RunOut {
    int exitCode = -1;
    std::string out, err;
};

// The real program in the current folder; a watchdog ends a run that hangs (exit code 124).
RunOut torvwinr(const std::string& input, const std::string& args = "", const std::string& prelude = "") {
    torv::test::WriteFile("stdin.txt", input);
    const std::string cmd = prelude + "timeout -s KILL 60 " + std::string(TORVWINR) + " -nowindow " + args +
                            " < stdin.txt > stdout.txt 2> stderr.txt";
    const int status = std::system(("sh -c '" + cmd + "'").c_str());
    RunOut r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = torv::test::ReadFile("stdout.txt");
    r.err = torv::test::ReadFile("stderr.txt");
    return r;
}

void CopyFixture(const std::string& name, const std::string& as) {
    std::filesystem::copy_file(std::string(FIXTURES) + "/" + name, as,
                               std::filesystem::copy_options::overwrite_existing);
}

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

} // namespace

using Faults = InTempDir;

TEST_F(Faults, KeystrokeFileWithoutColonEndsWithItsKeystrokes) {
    writeFile("COMMAND.sna", "C");
    RunOut r = torvwinr("Quit\n", "-cmd");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "debug: Quit\ninfo: Quit\n");
    EXPECT_LT(r.err.size(), 1000u); // no flood of echoed Escapes
    // The options keep their defaults: black tokens (the "C" was no option field).
    EXPECT_TRUE(Contains(readFile("SESSION.sna"), "    token  type: black\r\n"));
}

TEST_F(Faults, EveryReportOpensWithTheRulesInForce) {
    RunOut r = torvwinr("Quit\n", "-timed -priorities -greedy");
    EXPECT_EQ(r.out, "debug: Quit\ninfo: Quit\n");
    EXPECT_EQ(readFile("SESSION.sna"), "Torv session report:\r\n"
                                       "Current net options are:\r\n"
                                       "    token  type: black\r\n"
                                       "    time option: arc timed\r\n"
                                       "    firing rule: arbitrary maximal steps\r\n"
                                       "    synchros   : not to be used\r\n"
                                       "    greediness : to be used\r\n"
                                       "    priorities : not to be used\r\n" // greediness takes precedence
                                       "    reductions : none\r\n"
                                       "    line length: 80\r\n"
                                       "\r\n"
                                       "End of Analyser session.\r\n");

    // A reduction switched on later is written where it starts to hold.
    CopyFixture("net.pnt", "net.pnt");
    r = torvwinr("ReadNet\nnet.pnt\nPreAnalyse\nStubborn\nReleaseStubborn\nQuit\n", "-single");
    EXPECT_TRUE(r.out.ends_with("debug: Stubborn\ndebug: ReleaseStubborn\ndebug: Quit\ninfo: Quit\n")) << r.out;
    const std::string report = readFile("SESSION.sna");
    EXPECT_TRUE(Contains(report, "    firing rule: maximal single spontaneous transition steps\r\n"
                                 "    synchros   : not to be used\r\n"
                                 "    greediness : not to be used\r\n"
                                 "    priorities : not to be used\r\n"
                                 "    reductions : none\r\n"))
        << report;
    const auto on = report.find("    reductions : stubborn\r\n");
    ASSERT_NE(on, std::string::npos);
    EXPECT_NE(report.find("    reductions : none\r\n", on), std::string::npos);
}

TEST_F(Faults, TimedRunsSayWhenArcTimesAreMissingOrMalformed) {
    CopyFixture("net.pnt", "net.pnt");
    // Missing: said on the terminal and in the report; every arc gets [0, oo].
    const std::string pre = "ReadNet\nnet.pnt\nPreAnalyse\n";
    const std::string preOut = "debug: ReadNet\ndebug: net.pnt\ndebug: PreAnalyse\nresult: bound=true\nresult: live=false\n";
    RunOut r = torvwinr(pre + "StateGraph\nQuit\n", "-timed");
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    EXPECT_TRUE(Contains(r.err, "No arc-time file net.tmd\n"));
    EXPECT_TRUE(Contains(readFile("SESSION.sna"), "No arc-time file net.tmd\r\n"
                                                  "Arc times not given: every arc gets [0, oo]\r\n"));

    // Malformed: an error line, and no state graph (nor formula) on intervals the file did not give.
    for (const std::string& tmd : {std::string(), std::string("garbage"), std::string("   1-   1:   5,   2\n"),
                                  std::string("   1-   1:   2,   5\n   1-   2:   0, 99999999999\n")}) {
        SCOPED_TRACE(tmd);
        writeFile("net.tmd", tmd);
        r = torvwinr(pre + "StateGraph\nCheckCTL\nEF p2\nQuit\n", "-timed");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, preOut +
                         "debug: StateGraph\nerror: could not read arc times from net.tmd\n"
                         "error: could not generate state graph\n"
                         "debug: CheckCTL\ndebug: EF p2\nerror: could not read arc times from net.tmd\n"
                         "error: could not check EF p2...\n"
                         "debug: Quit\ninfo: Quit\n");
        EXPECT_TRUE(Contains(readFile("SESSION.sna"), "Arc-time file net.tmd is malformed at the arc from place 1"));
    }

    // A good file still works.
    CopyFixture("net.tmd", "net.tmd");
    r = torvwinr(pre + "StateGraph\nCheckCTL\nEF p2\nQuit\n", "-timed");
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("result: formula EF p2... ="), std::string::npos) << r.out;
}

TEST_F(Faults, WriteErrorsAreSaidAndNamed) {
    // A session report that takes nothing.
    RunOut r = torvwinr("# hello\nQuit\n", "-session /dev/full");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "error: write error on /dev/full\ndebug: # hello\ndebug: Quit\ninfo: Quit\n");
    EXPECT_TRUE(Contains(r.err, " write error /dev/full\n"));

    // A full file system, as a file-size limit makes it: the report is cut where the disk filled up.
    CopyFixture("net.pnt", "net.pnt");
    r = torvwinr("ReadNet\nnet.pnt\nPreAnalyse\nStateGraph\nQuit\n", "", "trap \"\" XFSZ; ulimit -f 1; ");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.out, "error: write error on SESSION.sna\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("debug: Quit\ninfo: Quit\n"));
    EXPECT_TRUE(Contains(r.err, " write error SESSION.sna\n"));
}

TEST_F(Faults, FullFileSystem) {
    // A small tmpfs filled up, mounted in a mount namespace of its own so that it goes with the run.
    if (getuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "needs root";
    CopyFixture("net.pnt", "net.pnt");
    std::filesystem::create_directory("full");
    writeFile("stdin.txt", "ReadNet\n../net.pnt\nPreAnalyse\nQuit\n");
    const std::string cmd = "unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs full && cd full && "
                            "(dd if=/dev/zero of=filler bs=1k count=64 2>/dev/null; true) && " +
                            std::string(TORVWINR) + " -nowindow < ../stdin.txt > ../stdout.txt 2> ../stderr.txt'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = readFile("stdout.txt");
    EXPECT_TRUE(out.starts_with("error: write error on SESSION.sna\n")) << out;
    EXPECT_TRUE(out.ends_with("debug: Quit\ninfo: Quit\n")) << out;
    EXPECT_TRUE(Contains(readFile("stderr.txt"), " write error SESSION.sna\n"));
}

TEST_F(Faults, LinesThatDoNotFitOrHoldNulAreRefused) {
    CopyFixture("net.pnt", "net.pnt");
    const std::string formula = "EF p1" + std::string(995, ' '); // 1,000 characters: what fits
    const std::string comment = "#" + std::string(999, 'x');
    const std::string nul("EF p1\0 AND p99", 14);
    RunOut r = torvwinr("ReadNet\nnet.pnt\nPreAnalyse\n"
                     "CheckCTL\n" + formula + "Quit\n" +       // the rest of a cut argument is no command
                     comment + "Quit\n" +                       // nor the rest of a cut command line
                     "CheckCTL\n" + nul + "\n" +
                     "CheckCTL\n" + formula + "\n" +            // a line that just fits is taken
                     "Quit\n");
    EXPECT_EQ(r.out, "debug: ReadNet\ndebug: net.pnt\ndebug: PreAnalyse\nresult: bound=true\nresult: live=false\n"
                     "debug: CheckCTL\ndebug: " + formula + "\nerror: could not check EF p1          ...\n"
                     "debug: " + comment + "\n"
                     "debug: CheckCTL\ndebug: EF p1^@ AND p99\nerror: could not check EF p1^@ AND p99...\n"
                     "debug: CheckCTL\ndebug: " + formula + "\nresult: formula EF p1          ... =true\n"
                     "debug: Quit\ninfo: Quit\n");
}

TEST_F(Faults, FifoAndSessionInUseNeverBlock) {
    // A FIFO in place of the session report: the run writes a report of its own instead of waiting.
    ASSERT_EQ(mkfifo("SESSION.sna", 0600), 0);
    RunOut r = torvwinr("Quit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "debug: Quit\ninfo: Quit\n");
    EXPECT_TRUE(Contains(r.err, "The session report SESSION.sna is not a regular file; this run writes SESSION-"));
    std::filesystem::remove("SESSION.sna");

    // Another run holds the report: this one writes SESSION-<pid>.sna and leaves the other's alone.
    writeFile("SESSION.sna", "the other run\r\n");
    const int fd = open("SESSION.sna", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    r = torvwinr("Quit\n");
    close(fd);
    EXPECT_EQ(r.out, "debug: Quit\ninfo: Quit\n");
    EXPECT_TRUE(Contains(r.err, "The session report SESSION.sna is in use by another run; this run writes SESSION-"));
    EXPECT_EQ(readFile("SESSION.sna"), "the other run\r\n");
    int own = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("SESSION-") && name.ends_with(".sna")) {
            ++own;
            EXPECT_TRUE(readFile(name).ends_with("End of Analyser session.\r\n"));
        }
    }
    EXPECT_EQ(own, 2); // one from the FIFO run, one from this
}

// The command line: -help shows every option and ends the program before any command is read;
// --version names the program and its version; an unknown argument is still ignored but said once.
TEST_F(Faults, CommandLineHelpVersionAndUnknownArguments) {
    RunOut help = torvwinr("ReadNet\nnosuch.pnt\nQuit\n", "-help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, "");
    EXPECT_TRUE(Contains(help.err, "-nowindow")) << help.err;
    EXPECT_TRUE(Contains(help.err, "-arctimed"));
    EXPECT_TRUE(Contains(help.err, "ProofCTL FORMULA"));

    RunOut version = torvwinr("", "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("torvwinr ", 0), 0u) << version.out;

    RunOut unknown = torvwinr("Quit\n", "-bogus -nosyncro");
    EXPECT_EQ(unknown.exitCode, 0);
    EXPECT_EQ(unknown.out, "debug: Quit\ninfo: Quit\n");
    EXPECT_TRUE(Contains(unknown.err, "torvwinr: ignored unknown arguments: -bogus -nosyncro\n")) << unknown.err;
}

// "could not read net" stays the protocol line; the reason goes to the terminal channel.
TEST_F(Faults, ReadNetSaysWhyNoNetWasRead) {
    torv::test::WriteFile("words.pnt", "this is no net\n");
    std::filesystem::create_directory("folder.pnt");
    RunOut r = torvwinr("ReadNet\nnosuch.pnt\nReadNet\nwords.pnt\nReadNet\nfolder.pnt\nQuit\n");
    EXPECT_EQ(r.out, "debug: ReadNet\ndebug: nosuch.pnt\nerror: could not read net\ndebug: ReadNet\ndebug: words.pnt\n"
                     "error: could not read net\ndebug: ReadNet\ndebug: folder.pnt\nerror: could not read net\n"
                     "debug: Quit\ninfo: Quit\n");
    EXPECT_TRUE(Contains(r.err, "Net file nosuch.pnt not found; no net loaded.")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Wrong file!\nNet file words.pnt is not a net: its first line must begin with \"P\""));
    EXPECT_TRUE(Contains(r.err, "Net file folder.pnt is a folder; no net loaded."));
}
