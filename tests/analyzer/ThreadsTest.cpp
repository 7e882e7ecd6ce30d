// The state graph generated on several threads must be the one-thread graph byte for byte: the same
// result lines of "StateGraph", "ComputeSCCs", "Liveness" and "CheckCTL", the same session report
// and the same arcs file, for 1, 2 and 3 threads, on the benchmark families and on random nets with
// signals, conditions, priorities and clocks in the single, maximal-step and diamond modes, among
// them growing nets whose unboundedness test looks at the generation path.
// Runs stop after a fixed number of the window's polls, which both ways make alike, so the outcome
// never depends on how the threads were scheduled.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "analyzer/Arguments.h"
#include "analyzer/Interpreter.h"
#include "engine/Engine.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "tests/engine/support/RandomNets.h"
#include "tests/engine/support/TempDir.h"

using namespace torv;

namespace {

// Hands out the script's lines; presses Stop after `stopAfter` polls of one command.
class ScriptWindow : public StatusWindow {
public:
    std::deque<std::string> lines;
    std::function<void()> stop;
    uint32_t polls = 0, stopAfter = 0;
    void SetStatus(const std::string&) override {}
    void SetCounter(uint32_t) override {}
    void SetCounterLabel(const std::string&) override {}
    void AddResult(const std::string&) override {}
    void SetWindowCaption(const std::string&) override {}
    void SetStopButton() override { polls = 0; }
    void UnSetStopButton() override {}
    void PollMessage() override {
        if (++polls == stopAfter && stop) stop();
    }
    void SpecialReadString(std::string& line) override {
        if (lines.empty()) line.clear();
        else { line = lines.front(); lines.pop_front(); }
    }
    void Idle() override {}
};

struct Outputs {
    std::string lines, report, arcs, terminal;
};

class Threads : public InTempDir {
protected:
    // Writes the net that `make` builds as "net.pnt".
    void writeNet(const std::function<void(Engine&)>& make) {
        ScriptTerminal term;
        Engine gen(term, Profile::Standalone);
        gen.io.AutoFile = true;
        make(gen);
        ASSERT_TRUE(bench::WriteNetFiles(gen, "net", times));
        gen.io.CloseAll();
    }

    // The analyzer's commands on net.pnt with the given threads, in the fixture's mode.
    Outputs run(uint32_t threads, const std::vector<std::string>& formulas) {
        std::filesystem::remove("SESSION.sna");
        std::filesystem::remove("net.arc");
        ScriptTerminal term;
        Engine e(term, Profile::Standalone);
        e.opts.Threads = threads;
        e.opts.ThreadsGiven = true;
        ScriptWindow win;
        win.stopAfter = stopAfter;
        win.stop = [&] { e.io.Notify(NotifyInfoType::requestStop); };
        std::ostringstream out;
        Interpreter it(e, win, out);
        it.Start();
        e.opts.FMOD = mode;
        e.opts.TIMED = timed;
        e.opts.PRIORS = priorities;
        if (depth != 0) e.opts.MXD = depth;
        // A command at a time, its argument from the window; the arcs file of "StateGraph" is
        // written before "CheckCTL" builds a graph of its own.
        auto execute = [&](const std::string& command, const std::string& argument = {}) {
            if (!argument.empty()) win.lines.push_back(argument);
            it.Execute(command);
        };
        execute("ReadNet", "net.pnt");
        execute("PreAnalyse");
        if (memory != 0) Space(e).budget.setLimit(Space(e).budget.used() + memory);
        execute("StateGraph");
        execute("ComputeSCCs");
        execute("Liveness");
        Outputs o;
        if (e.TORVSTATE.hasGraph) {
            EXPECT_TRUE(torv::WriteArcs(e));
            o.arcs = test::ReadFile("net.arc");
        }
        for (const std::string& f : formulas) execute("CheckCTL", f);
        it.End();
        e.io.CloseAll();
        o.lines = out.str();
        o.report = test::ReadFile("SESSION.sna");
        o.terminal = term.out;
        return o;
    }

    uint32_t stopAfter = 3000;
    char mode = 'S';
    bool timed = false, priorities = false;
    std::vector<bench::ArcInterval> times; // of a timed net, written beside it
    uint32_t depth = 0;                    // a depth limit (0: none)
    size_t memory = 0; // bytes the generation may take beyond what is in use (0: no limit)

    // The same outputs for 1, 2 and 3 threads; returns the one-thread outputs. Counts the nets
    // generated on several threads.
    Outputs same(const std::vector<std::string>& formulas) {
        const Outputs one = run(1, formulas);
        for (uint32_t n : {2u, 3u}) {
            SCOPED_TRACE(n);
            const Outputs more = run(n, formulas);
            EXPECT_EQ(more.lines, one.lines);
            EXPECT_EQ(more.report, one.report);
            EXPECT_EQ(more.arcs, one.arcs);
            if (n == 2) parallel += more.terminal.find("Generation on one thread") == std::string::npos;
        }
        return one;
    }
    int parallel = 0;
};

TEST_F(Threads, FamiliesGiveTheSameResults) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> make;
    };
    const std::vector<Case> cases = {
        {"philosophers 5", [](Engine& x) { bench::DiningPhilosophers(x, 5); }},
        {"token ring 5", [](Engine& x) { bench::TokenRing(x, 5); }},
        {"pipeline 4x4", [](Engine& x) { bench::Pipeline(x, 4, 4); }},
        {"contest philosophers 5", [](Engine& x) { bench::ContestPhilosophers(x, 5); }},
        {"swimming pool 1", [](Engine& x) { bench::SwimmingPool(x, 1); }},
        {"clients and servers 6", [](Engine& x) { bench::ClientsAndServers(x, 6); }},
        {"guarded philosophers 3", [](Engine& x) { bench::GuardedPhilosophers(x, 3); }},
    };
    stopAfter = 200000; // none is stopped
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeNet(c.make);
        const Outputs o = same({"EF (m(p1) = 0 AND m(p2) = 0)", "AG EF p1"});
        // Each family generates its whole graph and checks both formulas.
        EXPECT_EQ(o.report.find("The computed graph is not complete."), std::string::npos) << o.report;
        EXPECT_NE(o.lines.find("result: formula AG EF p1... ="), std::string::npos) << o.lines;
    }
    EXPECT_EQ(parallel, 7);
}

TEST_F(Threads, StopAndCountsBeyondAByteGiveTheSameResults) {
    // Stopped after 500 polls: the walk that numbers the states polls as the one-thread walk does.
    stopAfter = 500;
    writeNet([](Engine& x) { bench::DiningPhilosophers(x, 8); });
    const Outputs stopped = same({});
    EXPECT_NE(stopped.lines.find("info: Stop"), std::string::npos) << stopped.lines;
    EXPECT_EQ(parallel, 1);
    // Stopped early in a graph of about 3^20 states: the walk soon reaches markings that an
    // exploration in an order of its own would leave for last; the explorers must keep to the walk's
    // order, or the walk waits for them to finish the whole graph before it sees Stop.
    stopAfter = 2000;
    writeNet([](Engine& x) { bench::DiningPhilosophers(x, 20); });
    const Outputs early = same({});
    EXPECT_NE(early.lines.find("info: Stop"), std::string::npos) << early.lines;
    EXPECT_NE(early.report.find("The computed graph is not complete."), std::string::npos) << early.report;
    EXPECT_EQ(parallel, 2);
    // 250 tokens that a transition moves on one at a time from a place of 10: counts above 255 are
    // met only after a part of the graph is numbered; this thread goes on alone from where it is.
    stopAfter = 200000;
    writeNet([](Engine& x) {
        bench::NetBuilder b(x);
        b.place(1, 250), b.place(2, 10), b.place(3, 1), b.place(4);
        b.trans(1), b.trans(2), b.trans(3);
        b.in(2, 1), b.out(1, 1), b.in(3, 2), b.out(2, 4), b.in(4, 3), b.out(3, 3);
    });
    const Outputs big = same({"EF m(p1) = 260"});
    EXPECT_NE(big.lines.find("result: formula EF m(p1) = 260... =true"), std::string::npos) << big.lines;
    EXPECT_NE(run(2, {}).terminal.find("Generation on one thread: the markings do not fit the parallel exploration.\n"),
              std::string::npos);
}

TEST_F(Threads, RandomNetsGiveTheSameResults) {
    std::mt19937 rng(20261214);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    int complete = 0, covered = 0, timedParallel = 0, timedMoving = 0;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        // Single steps, maximal steps with their subsets, and the diamond mode; a third of the nets
        // with priorities, a fifth with clocks, half of them with signals.
        mode = "SND"[i % 3];
        priorities = i % 6 < 2;
        timed = i % 5 == 0;
        SCOPED_TRACE(mode);
        SCOPED_TRACE(timed ? "timed" : "untimed");
        times.clear();
        writeNet([&](Engine& x) {
            test::RandomNet(x, rng, i % 2 == 0);
            if (priorities) x.PN.forEachTrans([&](NDREC* t) { t->PRIO = pick(0, 2); });
            // Every input arc of a timed net gets an interval from 0..2 to 0..4 or on.
            if (timed)
                x.PN.forEachTrans([&](NDREC* t) {
                    for (const BagEntry& a : t->PRED) {
                        const uint32_t eft = pick(0, 2), wide = pick(0, 3);
                        times.push_back({a.PL, t->NR, eft, wide == 3 ? NotSet : eft + wide});
                    }
                });
        });
        const int before = parallel;
        const Outputs o = same({"EF m(p1) = 0", "AG EF p2"});
        timedParallel += timed && parallel > before;
        timedMoving += timed && o.report.find("The initial state is dead!") == std::string::npos;
        complete += o.report.find("The computed graph is not complete.") == std::string::npos;
        covered += o.report.find(" covers state nr.") != std::string::npos;
        if (HasFailure()) break;
    }
    times.clear();
    timed = false;
    EXPECT_GT(complete, 60);
    EXPECT_GT(covered, 0);
    EXPECT_GT(parallel, 150);
    EXPECT_GT(timedParallel, 30);
    EXPECT_GT(timedMoving, 30); // the intervals were read: transitions fire
}

TEST_F(Threads, ExplorationBeyondItsMemoryGoesOnOneThread) {
    // 8 MB for the generation: the explorers may take half of it, less than their first pages and
    // arc chunk, and give up; the graph is then generated on one thread within the same limit, as if
    // it had started that way. Philosophers 0 and 2 share no fork and may eat at once.
    memory = size_t(8) << 20;
    stopAfter = 200000;
    writeNet([](Engine& x) { bench::DiningPhilosophers(x, 7); });
    const Outputs o = same({"EF (m(p3) = 1 AND m(p15) = 1)"});
    EXPECT_EQ(o.report.find("The computed graph is not complete."), std::string::npos) << o.report;
    EXPECT_NE(o.lines.find("result: formula EF (m(p3) = 1 A... =true"), std::string::npos) << o.lines;
    EXPECT_NE(run(2, {}).terminal.find("Generation on one thread: the markings do not fit the parallel exploration.\n"),
              std::string::npos);
}

TEST_F(Threads, OneThreadModesSaySoWhenThreadsWereAsked) {
    // A net with a signal and a depth limit: the limit keeps it to one thread; without it the net
    // takes several.
    writeNet([](Engine& x) {
        bench::NetBuilder b(x);
        b.place(1, 1), b.place(2), b.trans(1), b.trans(2);
        b.in(1, 1), b.out(1, 2), b.in(2, 2), b.out(2, 1), b.signal(1, 2);
    });
    depth = 10;
    const Outputs given = run(2, {});
    EXPECT_NE(given.terminal.find("Generation on one thread: a depth limit.\n"), std::string::npos) << given.terminal;
    EXPECT_EQ(given.report.find("Generation on one thread"), std::string::npos);
    depth = 0;
    EXPECT_EQ(run(2, {}).terminal.find("one thread"), std::string::npos);
    // Without signals nothing is said.
    writeNet([](Engine& x) { bench::DiningPhilosophers(x, 3); });
    EXPECT_EQ(run(2, {}).terminal.find("one thread"), std::string::npos);
}

TEST(ThreadsArgument, CountsAndBadValues) {
    ScriptTerminal term;
    struct Case {
        std::vector<std::string> args;
        uint32_t threads;
        bool given;
        std::vector<std::string> ignored;
        std::string net;
    };
    const std::vector<Case> cases = {
        {{"torvwinr", "-threads", "2", "net.pnt"}, 2, true, {}, "net.pnt"},
        {{"torvwinr", "-thr", "1"}, 1, true, {}, ""},
        {{"torvwinr", "-threads", "0", "net.pnt"}, 0, false, {"-threads", "0"}, "net.pnt"},
        {{"torvwinr", "-threads", "net.pnt"}, 0, false, {"-threads"}, "net.pnt"},
        {{"torvwinr", "-threads", "99999"}, 0, false, {"-threads"}, "99999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        Engine e(term, Profile::Standalone);
        const ArgumentEffects fx = GetOptionsFromArguments(e, c.args);
        EXPECT_EQ(e.opts.Threads, c.threads);
        EXPECT_EQ(e.opts.ThreadsGiven, c.given);
        EXPECT_EQ(fx.ignored, c.ignored);
        EXPECT_EQ(e.opts.AutoPntFile, !c.net.empty());
    }
    // The option file's defaults keep the count.
    Engine e(term, Profile::Standalone);
    GetOptionsFromArguments(e, {"torvwinr", "-threads", "3", "-reset"});
    EXPECT_EQ(e.opts.Threads, 3u);
}

} // namespace
