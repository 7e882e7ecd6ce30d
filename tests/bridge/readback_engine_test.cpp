// What the analyzer engine writes, read back: the arcs file of the in-process engine ("WriteArcs")
// against the native explorer's own graph of the same net, and the witness and counterexample paths
// that the standalone analyzer `torvwinr` writes into its session report, replayed step by step with the
// native explorer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "analyzer/Interpreter.h"
#include "bridge/readback.h"
#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/Terminal.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "../explorer/helpers.h"

namespace quvo::bridge {
namespace {

namespace fs = std::filesystem;
using explorer::TEvolution;
using explorer::TStateInfo;
using explorer::TStateList;
using Marking = std::vector<std::uint32_t>;

std::string Slurp(const std::string& file);

// A status window for the in-process interpreter that hands out the command lines of a script.
class ScriptWindow : public torv::StatusWindow {
public:
    std::deque<std::string> lines;
    void SetStatus(const std::string&) override {}
    void SetCounter(std::uint32_t) override {}
    void SetCounterLabel(const std::string&) override {}
    void AddResult(const std::string&) override {}
    void SetWindowCaption(const std::string&) override {}
    void SetStopButton() override {}
    void UnSetStopButton() override {}
    void PollMessage() override {}
    void SpecialReadString(std::string& line) override {
        if (lines.empty()) {
            line.clear();
        } else {
            line = lines.front();
            lines.pop_front();
        }
    }
    void Idle() override {}
};

// The in-process engine writes the arcs file of the net's state graph (single steps, priorities, no
// greediness); returns its name.
std::string EngineArcsFile(const std::string& pnt, bool timed) {
    const fs::path old = fs::current_path();
    fs::current_path(fs::path(pnt).parent_path());
    const std::string net = fs::path(pnt).filename().string();
    {
        torv::ScriptTerminal term;
        torv::Engine e(term, torv::Profile::InProcess);
        e.opts.FMOD = 'S';
        e.opts.TIMED = timed;
        e.opts.PRIORS = true;
        e.opts.UseGreedyness = false;
        ScriptWindow win;
        std::ostringstream out;
        torv::Interpreter it(e, win, out);
        it.Start();
        win.lines = {"ReadNet", net, "PreAnalyse", "StateGraph", "WriteArcs", "Quit"};
        it.Run();
        it.End();
    }
    fs::current_path(old);
    return (fs::path(pnt).parent_path() / fs::path(net).replace_extension(".arc")).string();
}

// The graph as (marking, step, marking) triples, its state count and its dead markings.
struct Graph {
    std::set<std::tuple<Marking, std::string, Marking>> arcs;
    std::set<Marking> dead;
    std::size_t states = 0;
};

std::string SortedStep(const explorer::SmallList& l) {
    std::vector<std::uint16_t> v(l.begin(), l.end());
    std::sort(v.begin(), v.end());
    std::string s;
    for (auto t : v) s += "t" + std::to_string(t) + " ";
    return s;
}

Graph Collect(const TStateList& g) {
    Graph out;
    out.states = g.Count();
    for (const auto& s : g.States) {
        if (s->ArcCount() == 0) out.dead.insert(s->M);
        if (s->Links)
            for (const auto& a : *s->Links) out.arcs.insert({s->M, SortedStep(a->TrList), a->Dest ? a->Dest->M : Marking{}});
    }
    return out;
}

// Generates the native graph (store 1) and reads the engine's arcs file of the same net into store 2.
void ExpectSameGraph(explorer::test::Explored& x, const std::string& what) {
    ASSERT_TRUE(x.built) << what;
    explorer::ExploreOptions o;
    o.ModelTimed = false;
    Graph native = Collect(x.Generate(o));
    const std::string arc = EngineArcsFile(x.project.PntFile, false);
    TEvolution& gen = *x.ex.Generator();
    TStateList& store = gen.NewStore(2);
    gen.Init(false);
    auto r = ReadArcsFile(gen, store, arc, {});
    ASSERT_TRUE(r.Complete) << what << ": " << r.Error;
    EXPECT_EQ(r.Unmarked, 0u) << what;
    Graph read = Collect(store);
    EXPECT_EQ(read.states, native.states) << what;
    EXPECT_EQ(read.arcs, native.arcs) << what;
    EXPECT_EQ(read.dead, native.dead) << what;
}

TEST(ReadBackEngine, ArcsFileOfBundledPickAndPlace) {
    explorer::test::Explored x("pickplace", "pickplace.xml", false);
    ExpectSameGraph(x, "pickplace");
}

// A random module net: tokens move along flow arcs, some condition arcs and an event arc between two
// transitions (no circuit).
std::string RandomNet(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    explorer::test::Net net;
    const int places = pick(2, 5), trans = pick(2, 5);
    std::vector<int> mark(places, 0);
    for (int k = pick(1, 3); k > 0; --k) ++mark[pick(0, places - 1)];
    for (int i = 0; i < places; ++i) net.P("q" + std::to_string(i + 1), static_cast<unsigned>(mark[i]));
    for (int i = 0; i < trans; ++i) net.T("u" + std::to_string(i + 1), pick(0, 1) ? "Type=\"OR\"" : "");
    auto q = [&] { return "q" + std::to_string(pick(1, places)); };
    for (int i = 1; i <= trans; ++i) {
        const std::string t = "u" + std::to_string(i);
        std::set<std::string> ins{q()};
        if (pick(0, 2) == 0) ins.insert(q());
        for (const auto& p : ins) net.Arc(p, t);
        for (std::size_t k = 0; k < ins.size(); ++k) net.Arc(t, q());
        if (pick(0, 3) == 0) net.Cond(q(), t);
    }
    if (trans >= 2 && pick(0, 2) == 0) {
        int a = pick(1, trans - 1), b = pick(a + 1, trans);
        net.Ev("u" + std::to_string(a), "u" + std::to_string(b));
    }
    return net.Xml();
}

TEST(ReadBackEngine, ArcsFilesOfRandomNets) {
    // READBACK_SEED and READBACK_COUNT choose another seed and more nets for a longer run.
    auto knob = [](const char* name, unsigned long dflt) {
        const char* v = std::getenv(name);
        return v && *v ? std::strtoul(v, nullptr, 10) : dflt;
    };
    std::mt19937 rng(static_cast<std::uint32_t>(knob("READBACK_SEED", 5)));
    const int count = static_cast<int>(knob("READBACK_COUNT", 30));
    for (int n = 0; n < count; ++n) {
        const std::string xml = RandomNet(rng);
        explorer::test::Explored x(xml, false);
        ExpectSameGraph(x, "net " + std::to_string(n));
        if (HasFailure()) {
            ADD_FAILURE() << xml;
            return;
        }
    }
}


// ---- Witness and counterexample paths of the standalone analyzer ----

std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `torvwinr` in the net's folder on one formula with proofs; returns the session report's name.
std::string AnalyzerProof(const std::string& pnt, bool timed, const std::string& formula) {
    const fs::path dir = fs::path(pnt).parent_path();
    const std::string script = "ReadNet\n" + fs::path(pnt).filename().string() +
                               "\nPreAnalyse\nStateGraph\nInitCTL\nProofCTL\n" + formula + "\nReleaseCTL\nQuit\n";
    std::ofstream(dir / "proof.in", std::ios::binary | std::ios::trunc) << script;
    fs::remove(dir / "proof.sna");
    const std::string cmd = "cd '" + dir.string() + "' && '" + TORVWINR + "' -nowindow -priorities -nogreedy -nosync " +
                            (timed ? "-timed" : "-notimes") +
                            " -single -session proof.sna < proof.in > proof.out 2> proof.err";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return (dir / "proof.sna").string();
}

// Two clocked places, worked out by hand: a (marked) -t-> b with the time [2;2] on a's arc, x (marked)
// -u-> y with [5;5]. The engine waits 2 units in s1 and fires t; in s2 it waits 3 more, until x's clock
// reaches 5, and fires u; s3 is dead. Its arcs file gives each state the time spent in it: s1 Delay 2,
// s2 Delay 3. A state of the store carries the time of the arc into it (TimeInc) and the clocks after
// that time: s2 has TimeInc 2, a's clock reset by t and x's clock at 2; s3 has TimeInc 3 and both clocks
// at 0 (x reset by u, a unmarked). The native explorer's graph of the net holds the same.
TEST(ReadBackEngine, TimedArcsFileGivesTheExplorersDelaysAndClocks) {
    explorer::test::Explored x(explorer::test::Net()
                                   .P("a", 1).P("b").P("x", 1).P("y")
                                   .T("t").T("u")
                                   .Arc("a", "t", 1, "[2;2]").Arc("t", "b")
                                   .Arc("x", "u", 1, "[5;5]").Arc("u", "y")
                                   .Xml(),
                               true);
    ASSERT_TRUE(x.built);
    TEvolution& gen = *x.ex.Generator();
    ASSERT_EQ(gen.NumWithTimer, 2u);
    const std::string arc = EngineArcsFile(x.project.PntFile, true);
    const std::string text = Slurp(arc);
    EXPECT_NE(text.find("Delay =    2\r\n==2:{t1}=> s2"), std::string::npos) << text;
    EXPECT_NE(text.find("Delay =    3\r\n==3:{t2}=> s3"), std::string::npos) << text;
    TStateList& store = gen.NewStore(2);
    gen.Init(true);
    auto r = ReadArcsFile(gen, store, arc, {});
    ASSERT_TRUE(r.Complete) << r.Error;
    ASSERT_EQ(store.Count(), 3u);
    struct Expected {
        Marking m;
        std::uint32_t timeInc;
        std::vector<std::uint32_t> clocks;  // a, x
    };
    const Expected want[] = {{{1, 0, 1, 0}, 0, {0, 0}}, {{0, 1, 1, 0}, 2, {0, 2}}, {{0, 1, 0, 1}, 3, {0, 0}}};
    auto clocks = [&](const TStateInfo& s) {
        std::vector<std::uint32_t> c;
        for (std::uint16_t k = 1; k <= gen.NumWithTimer; ++k) c.push_back(s.Ages[k]);
        return c;
    };
    for (std::uint32_t n = 1; n <= 3; ++n) {
        const TStateInfo& s = *store.State(n);
        EXPECT_EQ(s.M, want[n - 1].m) << "s" << n;
        EXPECT_EQ(s.TimeInc, want[n - 1].timeInc) << "s" << n;
        EXPECT_EQ(clocks(s), want[n - 1].clocks) << "s" << n;
    }
    explorer::ExploreOptions o;
    o.ModelTimed = true;
    TStateList& native = x.Generate(o);
    ASSERT_EQ(native.Count(), 3u);
    for (std::uint32_t n = 1; n <= 3; ++n) {
        const TStateInfo& s = *native.State(n);
        EXPECT_EQ(s.M, want[n - 1].m) << "native s" << n;
        EXPECT_EQ(s.TimeInc, want[n - 1].timeInc) << "native s" << n;
        EXPECT_EQ(clocks(s), want[n - 1].clocks) << "native s" << n;
    }
}

// The engine's marking of every state of its graph (index = state number; places 1..places), built with
// the options the analyzer runs with above.
std::vector<Marking> EngineMarkings(const std::string& pnt, std::size_t places, bool timed) {
    std::vector<Marking> out(1);
    const fs::path old = fs::current_path();
    fs::current_path(fs::path(pnt).parent_path());
    {
        torv::ScriptTerminal term;
        torv::Engine e(term, torv::Profile::Standalone);
        e.io.AutoFile = true;
        e.opts.FMOD = 'S';
        e.opts.TIMED = timed;
        e.opts.PRIORS = true;
        e.opts.UseGreedyness = false;
        const std::string net = fs::path(pnt).filename().string();
        e.io.SetDefault(net);
        e.io.StartSESSION();
        if (torv::AutoREADNET(e, net, 9)) {
            e.TORVSTATE.didPreAnalysis = true;
            if (torv::AutoSTATEGRAPH(e, false)) {
                torv::StateStore& st = torv::Space(e).store;
                std::vector<std::uint32_t> mark(places + 2, 0);
                for (std::uint32_t n = 1; n <= st.NumSt; ++n) {
                    std::fill(mark.begin(), mark.end(), 0);
                    st.ReSetState(n, mark, nullptr);
                    out.emplace_back(mark.begin() + 1, mark.begin() + 1 + static_cast<std::ptrdiff_t>(places));
                }
            }
        }
        e.io.CloseAll();
    }
    fs::current_path(old);
    return out;
}

// The read path is a real path. Every state's marking, computed by the native explorer firing the
// path's steps from the initial state with each previous state's marking and clocks, is the engine's
// marking of that state; the path runs from the initial state to its last state. Where the two firing
// rules agree (`sameRule`), every step is also one that the native explorer takes from the step's source
// with the source's marking and clocks.
void ExpectRealPath(TEvolution& gen, TStateList& path, const ReadBackResult& r, bool timed, bool sameRule,
                    const std::vector<Marking>& engine, const std::string& what, const std::string& report) {
    EXPECT_EQ(r.Unmarked, 0u) << what;
    std::unique_ptr<explorer::SmallListLong> chain;
    path.PathBuild(1, r.LastState, chain);
    if (r.LastState != 1) {
        EXPECT_TRUE(chain) << what << ": the last state is not reached from the initial state";
    }
    ASSERT_EQ(r.AnalyzerNumbers.size(), path.Count()) << what;
    for (const auto& s : path.States) {
        const std::uint32_t n = r.AnalyzerNumbers[s->ID - 1];
        ASSERT_LT(n, engine.size()) << what;
        EXPECT_EQ(s->M, engine[n]) << what << ": the marking of s" << n << "\n" << report;
    }
    if (!sameRule) return;
    std::size_t replayed = 0;
    for (const auto& s : path.States) {
        if (!s->Links) continue;
        for (const auto& a : *s->Links) {
            ASSERT_TRUE(a->Dest) << what;
            TStateList scratch(&gen);
            scratch.Init(*s, timed);
            TStateList* active = gen.RG;
            gen.RG = &scratch;
            gen.Step(scratch, scratch.Head);
            gen.RG = active;
            gen.NewNewSt.clear();
            const explorer::TRGLinkInfo* same = nullptr;
            std::string steps;
            if (scratch.Head->Links)
                for (const auto& x : *scratch.Head->Links) {
                    if (x->TrList.Equiv(a->TrList)) same = x.get();
                    steps += x->TrList.Line() + " ";
                }
            ASSERT_TRUE(same) << what << ": step " << a->TrList.Line() << " from s" << r.AnalyzerNumbers[s->ID - 1]
                              << " is not one of the explorer's steps " << steps << "\n" << report;
            EXPECT_EQ(same->Dest->M, a->Dest->M) << what << ": step " << a->TrList.Line();
            ++replayed;
        }
    }
    if (r.LastState > 1) {
        EXPECT_GT(replayed, 0u) << what;
    }
}

void ReplayProofs(explorer::test::Explored& x, bool timed, bool sameRule, const std::vector<std::string>& formulas,
                  const std::string& model) {
    ASSERT_TRUE(x.built) << model;
    TEvolution& gen = *x.ex.Generator();
    const std::vector<Marking> engine = EngineMarkings(x.project.PntFile, gen.PlaceCount(), timed);
    ASSERT_GT(engine.size(), 1u) << model;
    for (const auto& f : formulas) {
        const std::string what = model + (timed ? " timed, " : " untimed, ") + f;
        const std::string report = AnalyzerProof(x.project.PntFile, timed, f);
        auto r = ReadWitnessPaths(gen, 1, timed, report, {});
        ASSERT_TRUE(r.Complete) << what << ": " << r.Error;
        // Each formula is chosen so that the analyzer writes a proof.
        EXPECT_TRUE(r.PathRead) << what << "\n" << Slurp(report);
        if (r.PathRead) ExpectRealPath(gen, *gen.RG, r, timed, sameRule, engine, what, Slurp(report));
    }
}

TEST(ReadBackEngine, WitnessesOfTheFixtureNet) {
    // The fixture of the edge tests: s1 = p1 -t1-> p2 -t2-> p1 (a cycle), t3: p1 -> p3, t4: p2 -> p3.
    explorer::test::Explored x(explorer::test::Net()
                                   .P("p1", 1).P("p2").P("p3")
                                   .T("a").T("b").T("c").T("d")
                                   .Arc("p1", "a").Arc("a", "p2").Arc("p2", "b").Arc("b", "p1")
                                   .Arc("p1", "c").Arc("c", "p3").Arc("p2", "d").Arc("d", "p3")
                                   .Xml(),
                               false);
    ReplayProofs(x, false, true, {"EF p3", "AG NOT p3", "EG (p1 OR p2)", "AX p2", "EX p3"}, "fixture");
}

TEST(ReadBackEngine, WitnessesOfBundledModels) {
    // Pick-and-place has no event arcs between spontaneous transitions: the two firing rules agree. The
    // features model's forced transitions fire differently (the engine's single steps fire a sender
    // without its receivers), so its paths are checked against the engine's markings only.
    {
        explorer::test::Explored x("pickplace", "pickplace.xml", false);
        ReplayProofs(x, false, true, {"EG TRUE", "AG NOT p13"}, "pickplace");
    }
    {
        explorer::test::Explored x("pickplace", "pickplace.xml", true);
        // EF[0,40] p22: a time-bounded witness, its steps written with the times at which they fire.
        ReplayProofs(x, true, true, {"EF p22", "EF[0,40] p22", "AG NOT p20", "EG TRUE"}, "pickplace");
    }
    {
        explorer::test::Explored x("features", "features.xml", false);
        ReplayProofs(x, false, false, {"EF p3", "AG NOT p9", "EG TRUE"}, "features");
    }
    {
        explorer::test::Explored x("features", "features.xml", true);
        ReplayProofs(x, true, false, {"EF p9", "AG NOT p8", "EG TRUE"}, "features");
    }
}

}  // namespace
}  // namespace quvo::bridge
