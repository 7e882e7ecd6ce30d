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
#include "engine/files/Terminal.h"
#include "../explorer/helpers.h"

namespace quvo::bridge {
namespace {

namespace fs = std::filesystem;
using explorer::TEvolution;
using explorer::TStateInfo;
using explorer::TStateList;
using Marking = std::vector<std::uint32_t>;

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

// Runs `torvwinr` in the net's folder on one formula with proofs; returns the session report's name.
std::string AnalyzerProof(const std::string& pnt, bool timed, const std::string& formula) {
    const fs::path dir = fs::path(pnt).parent_path();
    const std::string script = "ReadNet\n" + fs::path(pnt).filename().string() +
                               "\nPreAnalyse\nStateGraph\nInitCTL\nProofCTL\n" + formula + "\nReleaseCTL\nQuit\n";
    std::ofstream(dir / "proof.in", std::ios::binary | std::ios::trunc) << script;
    fs::remove(dir / "proof.sna");
    const std::string cmd = "cd '" + dir.string() + "' && '" + TORVWINR + "' -nowindow -single -priorities -nogreedy -nosync " +
                            (timed ? "-timed" : "-notimes") +
                            " -session proof.sna < proof.in > proof.out 2> proof.err";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return (dir / "proof.sna").string();
}

// Every arc of the read path is a step that the native explorer takes from the arc's source, with the
// source's marking and clocks, and it reaches the target's marking. The path runs from the initial state
// to its last state.
void ExpectRealPath(TEvolution& gen, TStateList& path, const ReadBackResult& r, bool timed, const std::string& what) {
    EXPECT_EQ(r.Unmarked, 0u) << what;
    std::unique_ptr<explorer::SmallListLong> chain;
    path.PathBuild(1, r.LastState, chain);
    if (r.LastState != 1) EXPECT_TRUE(chain) << what << ": the last state is not reached from the initial state";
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
            if (scratch.Head->Links)
                for (const auto& n : *scratch.Head->Links)
                    if (n->TrList.Equiv(a->TrList)) same = n.get();
            ASSERT_TRUE(same) << what << ": step " << a->TrList.Line() << " from store state " << s->ID
                              << " is not a step of the explorer";
            EXPECT_EQ(same->Dest->M, a->Dest->M) << what << ": step " << a->TrList.Line() << " from store state " << s->ID;
            ++replayed;
        }
    }
    if (r.LastState > 1) EXPECT_GT(replayed, 0u) << what;
}

struct ProofCase {
    std::string formula;
    bool expectPath;
};

void ReplayProofs(explorer::test::Explored& x, bool timed, const std::vector<ProofCase>& cases, const std::string& model) {
    ASSERT_TRUE(x.built) << model;
    TEvolution& gen = *x.ex.Generator();
    for (const auto& c : cases) {
        const std::string what = model + (timed ? " timed, " : " untimed, ") + c.formula;
        const std::string report = AnalyzerProof(x.project.PntFile, timed, c.formula);
        auto r = ReadWitnessPaths(gen, 1, timed, report, {});
        ASSERT_TRUE(r.Complete) << what << ": " << r.Error;
        EXPECT_EQ(r.PathRead, c.expectPath) << what;
        if (r.PathRead) ExpectRealPath(gen, *gen.RG, r, timed, what);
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
    ReplayProofs(x, false,
                 {{"EF p3", true}, {"AG NOT p3", true}, {"EG p1 OR p2", true}, {"AX p2", true}, {"EX p3", true},
                  {"EF (p2 AND p3)", false}},
                 "fixture");
}

TEST(ReadBackEngine, WitnessesOfBundledModels) {
    for (bool timed : {false, true}) {
        explorer::test::Explored pp("pickplace", "pickplace.xml", timed);
        ReplayProofs(pp, timed, {{"EF p22", true}, {"AG NOT p20", true}, {"EG TRUE", true}}, "pickplace");
        explorer::test::Explored ft("features", "features.xml", timed);
        ReplayProofs(ft, timed, {{"EF p3", true}, {"AG NOT p9", true}}, "features");
    }
}

}  // namespace
}  // namespace quvo::bridge
