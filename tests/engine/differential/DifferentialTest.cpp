// The checker against the independent reference of Reference.h on random small nets, untimed and
// with arc time intervals (formulas without time windows): on the fly, on
// a complete generated graph, after a graph cut by the maximal depth or by a stop (simulated by a
// stop request after a number of generated states), after the stubborn reduction (generated and on
// the fly) and after the symmetric reduction (on nets made of two copies of a random net, with
// formulas invariant under the swap and formulas that are not). Wherever the engine gives a verdict
// it must be the reference's; only the maximal depth may leave a formula undecided, and then with
// its failure line. With proofs, every witness and counterexample path is replayed in the
// reference: each step fires, the states on it satisfy what the operator asks of them.
//
// TORV_DIFF_SEED (default 20261213) and TORV_DIFF_COUNT (default 100 nets of each kind) choose the
// nets, for longer runs: TORV_DIFF_COUNT=5000 ctest -R Differential.
#include <cstdlib>
#include <regex>
#include <sstream>

#include "bench/engine/stategraph/Families.h"
#include "engine/Engine.h"
#include "engine/analyses/Symmetry.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/Stubborn.h"
#include "engine/logic/CtlCheck.h"
#include "tests/engine/differential/Reference.h"
#include "tests/engine/support/TempDir.h"

namespace torv::test {
namespace {

using diff::F;
using diff::Formula;

uint64_t Knob(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return std::strtoull(v, nullptr, 10);
}

const std::string DepthLine = "No decision because the maximal depth was reached.";

// One engine on one net, with its session report in the current folder.
class Session {
public:
    explicit Session(const diff::Net& n) {
        e.io.AutoFile = true;
        e.io.SetDefault("net.pnt");
        e.opts.FMOD = 'S';
        e.opts.TIMED = n.timed;
        e.io.Notify = [this](NotifyInfoType w) {
            if (w == NotifyInfoType::askStop && stopAfter && ++asks > stopAfter) e.io.NotifyInfo.bool_ = true;
        };
        e.io.StartSESSION();
        bench::NetBuilder b(e);
        for (uint32_t p = 0; p < n.places; ++p) b.place(p + 1, n.initial[p]);
        for (uint32_t t = 0; t < n.transitions; ++t) {
            b.trans(t + 1);
            for (uint32_t p = 0; p < n.places; ++p) {
                if (n.pre[t][p]) b.in(p + 1, t + 1, n.pre[t][p]);
                if (n.post[t][p]) b.out(t + 1, p + 1, n.post[t][p]);
                if (n.cond[t][p]) b.cond(p + 1, t + 1, n.cond[t][p]);
            }
        }
        e.TORVSTATE.didPreAnalysis = true;
        if (n.timed) {
            // The firing rule reads the arc times from the ".tmd" file beside the net.
            std::vector<bench::ArcInterval> times;
            for (uint32_t t = 0; t < n.transitions; ++t)
                for (uint32_t p = 0; p < n.places; ++p)
                    if (n.pre[t][p]) times.push_back({p + 1, t + 1, n.eft[t][p], n.lft[t][p]});
            written = bench::WriteNetFiles(e, "net", times);
        }
    }
    ~Session() { e.io.CloseAll(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    struct Verdict {
        bool ok = false, value = false;
        std::string text;
    };
    Verdict check(const std::string& formula, bool proof) {
        const size_t before = ReadText("SESSION.sna").size();
        Verdict v;
        v.ok = AutoCheckCTL(e, formula, true, proof, v.value);
        v.text = ReadText("SESSION.sna").substr(before);
        return v;
    }

    ScriptTerminal term;
    Engine e{term, Profile::Standalone};
    int stopAfter = 0, asks = 0;
    bool written = true; // the net's files, when it needs them
};

// Replays the proof in a check's text on the reference graph; empty when it holds, else what failed.
std::string Replay(const std::string& text, const diff::Net& net, const diff::Graph& g, const F& f, bool verdict) {
    const size_t at = text.find("Path: ");
    if (at == std::string::npos) return "";
    std::istringstream in(text.substr(at));
    std::string head, line;
    std::getline(in, head);
    const bool infinite = head.find("infinite ") != std::string::npos;
    const bool witness = head.find(" witness for ") != std::string::npos;
    if (witness != verdict) return "a " + std::string(witness ? "witness" : "counterexample") + " for the verdict " + (verdict ? "TRUE" : "FALSE");
    if (witness != f->existential()) return "proof of the wrong kind: " + head;

    const auto phi1 = diff::Evaluate(g, f->a);
    const auto phi2 = f->b ? diff::Evaluate(g, f->b) : phi1; // the goal: Operand2, or Operand1 alone
    const auto whole = diff::Evaluate(g, f);
    std::map<uint32_t, uint32_t> of; // the engine's state number -> reference state
    of[1] = 0;
    std::vector<uint32_t> path{0};
    std::string rest;
    const std::regex arcLine(R"(^s(\d+)(?: ==(?:\d+:)?\{t(\d+)\}==> s(\d+))?(.*)$)");
    while (std::getline(in, line) && !line.empty()) {
        std::smatch m;
        if (!std::regex_match(line, m, arcLine)) return "unreadable proof line: " + line;
        const uint32_t from = static_cast<uint32_t>(std::stoul(m[1]));
        if (!of.count(from) || of[from] != path.back()) return "the path does not go on from s" + std::to_string(from);
        rest = m[4];
        if (!m[2].matched) continue;
        const uint32_t t = static_cast<uint32_t>(std::stoul(m[2])), to = static_cast<uint32_t>(std::stoul(m[3]));
        const diff::Marking& here = g.states[path.back()];
        if (t == 0 || t > net.transitions || !net.enabled(here, t - 1)) return "t" + std::to_string(t) + " cannot fire";
        if (!diff::Allows(f->tau, t)) return "t" + std::to_string(t) + " is excluded by the transition formula";
        const uint32_t x = g.find(net.fire(here, t - 1));
        if (of.count(to) && of[to] != x) return "s" + std::to_string(to) + " stands for two markings";
        of[to] = x;
        path.push_back(x);
    }
    const uint32_t end = path.back();
    // Whether the path ends in a loop: a self-loop of a state without allowed successors, or a
    // state met before on the path.
    bool noSucc = true;
    for (const auto& [t, x] : g.arcs[end]) noSucc = noSucc && !diff::Allows(f->tau, t + 1);
    const bool revisits = std::find(path.begin(), path.end() - 1, end) != path.end() - 1;
    if (infinite && !noSucc && !revisits) return "an infinite proof without a loop";
    if (infinite && rest.find("terminal state") != std::string::npos && !g.arcs[end].empty()) return "a terminal state with arcs";

    const auto allBefore = [&](auto pred) {
        for (size_t i = 0; i + 1 < path.size(); ++i)
            if (!pred(path[i])) return false;
        return true;
    };
    bool holds = true;
    switch (f->k) {
    // A successor proof: one arc, or the self-loop of a state without arcs.
    case Formula::EX: holds = phi1[end] && (path.size() == 2 || g.arcs[end].empty()); break;
    case Formula::AX: holds = !phi1[end] && (path.size() == 2 || g.arcs[end].empty()); break;
    case Formula::EF: holds = phi1[end] || whole[end]; break;
    case Formula::EU: holds = allBefore([&](uint32_t s) { return phi1[s] != 0; }) && (phi2[end] || whole[end]); break;
    case Formula::EG:
        holds = allBefore([&](uint32_t s) { return phi1[s] != 0; }) && phi1[end] && (infinite || whole[end]);
        break;
    case Formula::AF:
        holds = allBefore([&](uint32_t s) { return !phi1[s]; }) && !phi1[end] && (infinite || !whole[end]);
        break;
    case Formula::AG: holds = !phi1[end] || !whole[end]; break;
    case Formula::AU:
        holds = allBefore([&](uint32_t s) { return phi1[s] && !phi2[s]; }) && !phi2[end] &&
                (infinite ? phi1[end] != 0 : (!phi1[end] || !whole[end]));
        break;
    default: break; // E[ B ] and A[ B ]: the path fires; the verdict is compared elsewhere
    }
    if (!holds) return "the states of the path do not show the verdict";
    return "";
}

class Differential : public ::testing::Test {
protected:
    void SetUp() override { folder_.enter("torv-diff-"); }
    void TearDown() override { folder_.leave(); }

    // Compares one verdict; undecided is allowed only where `cut` says so (and then with the line).
    void compare(const Session::Verdict& v, bool expected, const std::string& where, bool mayCut = false) {
        if (!v.ok) {
            if (mayCut && v.text.find(DepthLine) != std::string::npos) return;
            ADD_FAILURE() << where << ": no verdict\n" << v.text;
            return;
        }
        if (v.value != expected) ADD_FAILURE() << where << ": " << (v.value ? "TRUE" : "FALSE") << " for the reference's " << (expected ? "TRUE" : "FALSE") << "\n" << v.text;
    }

    struct Case {
        diff::Net net;
        diff::Graph graph;
        std::vector<F> formulas;
        std::vector<char> expected;
    };

    // A bounded random net (up to `cap` states) with its formulas; partner pairs symmetric places.
    bool make(diff::Rng& r, Case& c, bool doubled, size_t cap, bool timed = false) {
        const auto random = [&](uint32_t places, uint32_t trans) {
            return timed ? diff::RandomTimedNet(r, places, trans) : diff::RandomNet(r, places, trans);
        };
        c.net = doubled ? diff::Doubled(random(3, 2)) : random(5, 4);
        c.graph = diff::Explore(c.net, cap);
        if (!c.graph.complete) return false;
        std::vector<uint32_t> partner;
        if (doubled) {
            const uint32_t k = c.net.places / 2;
            for (uint32_t p = 0; p < c.net.places; ++p) partner.push_back(p < k ? p + k : p - k);
        }
        c.formulas.clear();
        c.expected.clear();
        for (int i = 0; i < 6; ++i) {
            c.formulas.push_back(diff::RandomFormula(r, c.net, 1 + r.below(3), true, partner));
            c.expected.push_back(diff::Evaluate(c.graph, c.formulas.back())[0]);
        }
        return true;
    }

    // Checks every formula of the case in the session; with proofs, replays them.
    void checkAll(Session& s, const Case& c, const std::string& where, bool proof, bool mayCut = false) {
        for (size_t i = 0; i < c.formulas.size(); ++i) {
            const std::string text = diff::Text(c.formulas[i]);
            const Session::Verdict v = s.check(text, proof);
            const std::string at = where + " " + text + "\n" + c.net.describe();
            compare(v, c.expected[i] != 0, at, mayCut);
            if (proof && v.ok) {
                const std::string bad = Replay(v.text, c.net, c.graph, c.formulas[i], v.value);
                if (!bad.empty()) ADD_FAILURE() << at << ": " << bad << "\n" << v.text;
            }
        }
    }

    bool tooMany() { return ::testing::Test::HasFailure() && ++failures_ > 10; }

    uint64_t seed = Knob("TORV_DIFF_SEED", 20261213);
    uint64_t count = Knob("TORV_DIFF_COUNT", 100);

private:
    TempFolder folder_;
    int failures_ = 0;
};

TEST_F(Differential, UnreducedGraphs) {
    diff::Rng r(seed);
    uint64_t used = 0;
    for (uint64_t k = 0; k < count && !tooMany(); ++k) {
        Case c;
        if (!make(r, c, false, 120)) continue;
        ++used;
        {   // On the fly, with proofs.
            Session s(c.net);
            checkAll(s, c, "on the fly", true);
        }
        {   // On the complete graph.
            Session s(c.net);
            ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
            checkAll(s, c, "complete graph", r.chance(50));
        }
        {   // Cut by the maximal depth: right or undecided.
            Session s(c.net);
            s.e.opts.MXD = 1 + r.below(4);
            ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
            checkAll(s, c, "maximal depth " + std::to_string(s.e.opts.MXD), r.chance(50), true);
        }
        {   // Stopped after a few states: the checker's own graph decides.
            Session s(c.net);
            s.stopAfter = 1 + static_cast<int>(r.below(static_cast<uint32_t>(c.graph.states.size())));
            ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
            s.stopAfter = 0;
            checkAll(s, c, "stopped graph", r.chance(50));
        }
    }
    EXPECT_GE(used * 4, count) << "too few bounded nets to compare";
}

TEST_F(Differential, StubbornReduction) {
    diff::Rng r(seed + 1);
    for (uint64_t k = 0; k < count && !tooMany(); ++k) {
        Case c;
        if (!make(r, c, false, 120)) continue;
        for (bool generated : {true, false}) {
            Session s(c.net);
            SetStubbornRequest(s.e, true);
            ASSERT_TRUE(StubbornSetsPossible(s.e));
            if (generated) {
                ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
            }
            checkAll(s, c, generated ? "stubborn graph" : "stubborn on the fly", r.chance(50));
        }
    }
}

TEST_F(Differential, SymmetricReduction) {
    diff::Rng r(seed + 2);
    uint64_t reduced = 0;
    for (uint64_t k = 0; k < count && !tooMany(); ++k) {
        Case c;
        if (!make(r, c, true, 150)) continue;
        Session s(c.net);
        s.e.opts.SymRed = true;
        if (!AutoSYMMETRY(s.e, false, false)) continue;
        ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
        if (Space(s.e).store.NumSt < c.graph.states.size()) ++reduced;
        checkAll(s, c, "symmetric graph", r.chance(30));
    }
    EXPECT_GT(reduced, 0u) << "no net was reduced";
}

TEST_F(Differential, TimedNets) {
    diff::Rng r(seed + 3);
    uint64_t used = 0, reduced = 0;
    for (uint64_t k = 0; k < count && !tooMany(); ++k) {
        Case c;
        if (!make(r, c, false, 120, true)) continue;
        ++used;
        {
            Session s(c.net);
            ASSERT_TRUE(s.written);
            checkAll(s, c, "timed, on the fly", true);
        }
        {
            Session s(c.net);
            ASSERT_TRUE(s.written);
            ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
            checkAll(s, c, "timed, complete graph", false);
        }
        {
            Session s(c.net);
            ASSERT_TRUE(s.written);
            s.e.opts.MXD = 1 + r.below(4);
            ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
            checkAll(s, c, "timed, maximal depth " + std::to_string(s.e.opts.MXD), r.chance(50), true);
        }
        if (k % 3 == 0) {
            Case d;
            if (!make(r, d, true, 150, true)) continue;
            Session s(d.net);
            ASSERT_TRUE(s.written);
            s.e.opts.SymRed = true;
            if (!AutoSYMMETRY(s.e, false, false)) continue;
            ASSERT_TRUE(AutoSTATEGRAPH(s.e, true));
            if (Space(s.e).store.NumSt < d.graph.states.size()) ++reduced;
            checkAll(s, d, "timed, symmetric graph", r.chance(30));
        }
    }
    EXPECT_GE(used * 4, count) << "too few bounded nets to compare";
    EXPECT_GT(reduced, 0u) << "no timed net was reduced";
}

} // namespace
} // namespace torv::test
