/*
 * Tests the analyzer's command loop in two ways, checking the protocol lines it writes (each
 * prefixed debug, error, info or result). The first way runs the built program at TORVWINR with a
 * scripted standard input in a fresh temporary folder (the InTempDir fixture) and compares its
 * standard output and its SESSION.sna report. The second way drives an Interpreter in process over
 * an Engine and a ScriptWindow, calling Start, then Run, then End. In that mode the window's
 * SpecialReadString feeds command lines and Idle lets a test inject requests while a command
 * polls.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <deque>
#include <sstream>

#include "analyzer/Interpreter.h"
#include "engine/Engine.h"
#include "tests/engine/support/TempDir.h"

using namespace torv;

namespace {

// Runs the real program in the current folder with the given standard input.
struct RunResult {
    // Stays -1 when the program did not end through exit, for example when a signal killed it.
    int exitCode = -1;
    std::string out;
};
// Standard error goes to its own file so that only standard output is compared. std::system
// returns a wait status in the waitpid format on POSIX, which is why the W macros decode it.
RunResult torvwinr(const std::string& input, const std::string& args = "") {
    test::WriteFile("stdin.txt", input);
    // The command passes through the shell and args is spliced in unquoted, so "-session mine.sna
    // model.pnt" reaches the program as three separate arguments.
    const std::string cmd = std::string(TORVWINR) + " -nowindow " + args + " < stdin.txt > stdout.txt 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::ReadFile("stdout.txt");
    return r;
}

// A status window that hands out scripted lines and can press Stop or Exit after some polls.
class ScriptWindow : public StatusWindow {
public:
    // Consumed front to back by SpecialReadString. Once the queue is empty, every further read
    // yields an empty line.
    std::deque<std::string> lines;
    // Called on every Idle poll, which lets a test act after a chosen number of polls.
    std::function<void()> onIdle;
    std::vector<std::string> results, statuses;
    void SetStatus(const std::string& t) override { statuses.push_back(t); }
    void SetCounter(uint32_t n) override { counter = n; }
    void SetCounterLabel(const std::string&) override {}
    void AddResult(const std::string& t) override { results.push_back(t); }
    void SetWindowCaption(const std::string&) override {}
    void SetStopButton() override {}
    void UnSetStopButton() override {}
    void PollMessage() override {}
    void SpecialReadString(std::string& line) override {
        if (lines.empty()) line.clear();
        else { line = lines.front(); lines.pop_front(); }
    }
    void Idle() override {
        if (onIdle) onIdle();
    }
    // Holds the last value passed to SetCounter, so tests can check what ZAEHLER and RESETZAHL
    // did.
    uint32_t counter = 0;
};

} // namespace

using Protocol = InTempDir;

// ReadNet takes the file name from the next input line, so both lines are echoed before the error.
// The report is still opened and closed with CRLF line ends even though the read failed.
TEST_F(Protocol, MissingNetFile) {
    RunResult r = torvwinr("ReadNet\nnope.pnt\nQuit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "debug: ReadNet\ndebug: nope.pnt\nerror: could not read net\ndebug: Quit\ninfo: Quit\n");
    const std::string report = readFile("SESSION.sna");
    EXPECT_TRUE(report.starts_with("Torv session report:\r\n"));
    EXPECT_TRUE(report.ends_with("End of Analyser session.\r\n"));
}

// Matching is exact apart from case: "quit " fails on its trailing space, and "Qui" and "PreAna"
// are too short. The two blank lines produce no output at all. "Timed" is unknown under the
// standalone program. The error for the 40-character formula quotes only its first 15 characters
// followed by "...". Input after QUIT is never read.
TEST_F(Protocol, LinesThatAreNoCommands) {
    const std::string formula = "EF (p1 > 0 and p2 > 0 and p3 = 1 and x)"; // 40 characters
    RunResult r = torvwinr("quit \n# a comment\n\n\nQui\nPreAna\nTimed\nCheckCTL\n" + formula + "\nQUIT\nnever read\n");
    EXPECT_EQ(r.out,
              "debug: quit \nerror: quit \n"
              "debug: # a comment\n"
              "debug: Qui\nerror: Qui\n"
              "debug: PreAna\nerror: PreAna\n"
              "debug: Timed\nerror: Timed\n"
              "debug: CheckCTL\ndebug: " + formula + "\nerror: could not check EF (p1 > 0 and ...\n"
              "debug: QUIT\ninfo: Quit\n");
}

// Without a net, each analysis command prints its own error line. The Release commands print
// nothing beyond their echo.
TEST_F(Protocol, FailureLinesWithoutANet) {
    RunResult r = torvwinr("PreAnalyse\nStateGraph\nLiveness\nSymmetry\nStubborn\nPlaceInvariants\nTransitionInvariants\n"
                     "ComputeSCCs\nInitCTL\nReleaseStateGraph\nReleaseSCCs\nReleaseSymmetry\nReleaseStubborn\n"
                     "ReleasePlaceInvariants\nReleaseTransitionInvariants\nReleasePreAnalyse\nQuit\n");
    EXPECT_EQ(r.out,
              "debug: PreAnalyse\nerror: pre analyse failed\n"
              "debug: StateGraph\nerror: could not generate state graph\n"
              "debug: Liveness\nerror: could not check liveness\n"
              "debug: Symmetry\nerror: symmetric reduction not possible\n"
              "debug: Stubborn\nerror: stubborn reduction not possible\n"
              "debug: PlaceInvariants\nerror: could not compute place invariants\n"
              "debug: TransitionInvariants\nerror: could not compute transition invariants\n"
              "debug: ComputeSCCs\nerror: could not compute sccs\n"
              "debug: InitCTL\nerror: could not initialize model checker\n"
              "debug: ReleaseStateGraph\ndebug: ReleaseSCCs\ndebug: ReleaseSymmetry\ndebug: ReleaseStubborn\n"
              "debug: ReleasePlaceInvariants\ndebug: ReleaseTransitionInvariants\ndebug: ReleasePreAnalyse\n"
              "debug: Quit\ninfo: Quit\n");
}

// The last line has no newline and is still echoed. End of input then produces the same Exit line
// as an explicit exit, followed by Quit, with exit status 0 and a complete report.
TEST_F(Protocol, EndOfInputEndsTheRunAsExitDoes) {
    RunResult r = torvwinr("# no quit");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "debug: # no quit\ninfo: Exit\ninfo: Quit\n");
    EXPECT_TRUE(readFile("SESSION.sna").ends_with("End of Analyser session.\r\n"));
}

TEST_F(Protocol, SessionFileAndNetNameFromArguments) {
    RunResult r = torvwinr("Quit\r\n", "-session mine.sna model.pnt");
    EXPECT_EQ(r.out, "debug: Quit\ninfo: Quit\n"); // a carriage return before the line end is dropped
    EXPECT_TRUE(readFile("mine.sna").starts_with("Torv session report:"));
}

// Wait keeps calling Idle until a stop request arrives. Here the third Idle sends requestStop, so
// Wait ends with "info: Stop" after exactly three polls and then reads the next line. Its first
// status text is "waiting".
TEST_F(Protocol, WaitEndsWithStop) {
    ScriptTerminal term;
    Engine e(term, Profile::Standalone);
    ScriptWindow win;
    std::ostringstream out;
    Interpreter it(e, win, out);
    it.Start();
    int idles = 0;
    win.onIdle = [&] {
        if (++idles == 3) e.io.Notify(NotifyInfoType::requestStop);
    };
    win.lines = {"Wait", "Quit"};
    it.Run();
    it.End();
    EXPECT_EQ(out.str(), "debug: Wait\ninfo: Stop\ndebug: Quit\ninfo: Quit\n");
    EXPECT_EQ(idles, 3);
    EXPECT_EQ(win.statuses.front(), "waiting");
}

// Each setProp notification carries a property number in card and a value in bool_, and it becomes
// a result line both in the output stream and in the window's result list.
TEST_F(Protocol, NotificationsBecomeResultLines) {
    ScriptTerminal term;
    Engine e(term, Profile::Standalone);
    ScriptWindow win;
    std::ostringstream out;
    Interpreter it(e, win, out);
    it.Start();
    for (uint32_t prop : {9u, 10u, 11u, 12u, 14u, 15u, 16u}) {
        e.io.NotifyInfo.card = prop;
        e.io.NotifyInfo.bool_ = prop % 2 == 0;
        e.io.Notify(NotifyInfoType::setProp);
    }
    // Two ZAEHLER(false) calls raise the window counter from 0 to 2, and RESETZAHL(40) then sets
    // it to 40.
    e.io.ZAEHLER(false);
    e.io.ZAEHLER(false);
    EXPECT_EQ(win.counter, 2u);
    e.io.RESETZAHL(40);
    EXPECT_EQ(win.counter, 40u);
    // requestExit writes "info: Exit" and clears running() at once, without Run being called.
    e.io.Notify(NotifyInfoType::requestExit);
    EXPECT_FALSE(it.running());
    EXPECT_EQ(out.str(), "result: bound=false\nresult: revers=false\nresult: dead_states=true\n"
                         "result: dead_trans=true\nresult: conflicts=false\nresult: live=true\ninfo: Exit\n");
    EXPECT_EQ(win.results.front(), "bound=false");
    // The stop check sees a request once.
    e.io.Notify(NotifyInfoType::requestStop);
    EXPECT_TRUE(e.io.QTOEND());
    EXPECT_FALSE(e.io.QTOEND());
}

// Under Profile::InProcess, "Timed" and "ReleaseNet" are accepted with no output beyond their
// echoes, and Timed sets opts.TIMED. The report then lists the current net options with CRLF line
// ends.
TEST_F(Protocol, InProcessKnowsItsExtraCommands) {
    ScriptTerminal term;
    Engine e(term, Profile::InProcess);
    ScriptWindow win;
    std::ostringstream out;
    Interpreter it(e, win, out);
    it.Start();
    win.lines = {"Timed", "ReleaseNet", "Quit"};
    it.Run();
    it.End();
    EXPECT_TRUE(e.opts.TIMED);
    EXPECT_EQ(out.str(), "debug: Timed\ndebug: ReleaseNet\ndebug: Quit\ninfo: Quit\n");
    const std::string report = readFile("SESSION.sna");
    EXPECT_NE(report.find("Current net options are:\r\n    token  type: black\r\n    time option: no times\r\n"
                          "    firing rule: arbitrary maximal steps\r\n"),
              std::string::npos);
}
