// The weak unboundedness test leaves out the ancestors that a place weighting proves uncoverable.
// Its outcome must be the one of the plain walk down the generation path: the same first covered
// ancestor, the same rejection, the same recorded pair, so the same report and arcs file byte for
// byte. The plain walk is kept here as the reference and replaces the generator's test through its
// test seam. Every stored state's steps are checked against the step list computed afresh. Also the
// weightings themselves, worked out by hand for small nets.
#include <filesystem>
#include <random>

#include "Fixture.h"
#include "engine/analyses/Properties.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/Weighting.h"
#include "tests/engine/support/RandomNets.h"

namespace torv::test {
namespace {

// The covering test as the generator states it: from the top of the path, the first state whose
// marking the new one covers; the covering proves nothing when a place with more tokens is an input
// or condition place of a forced transition.
bool PlainWalk(Engine& e, const std::vector<uint32_t>& path, uint32_t newState) {
    StateSpace& S = Space(e);
    const std::vector<uint32_t>& now = S.fire.MARK;
    std::vector<uint32_t> old(now.size(), 0);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        S.store.ReSetState(*it, old, nullptr);
        bool covers = true;
        PTREC more;
        for (uint32_t p : S.fire.Places()) {
            if (now[p] < old[p]) covers = false;
            else if (now[p] > old[p]) INEXCL(more, p, true);
        }
        if (!covers) continue;
        bool rejected = more.empty();
        e.PN.forEachTrans([&](const NDREC* t) {
            if (t->SIG.empty()) return;
            for (const BagEntry& a : t->PRED) rejected = rejected || EL(a.PL, more);
            for (const BagEntry& c : t->COND) rejected = rejected || EL(c.PL, more);
        });
        if (rejected) return false;
        S.coverNew = newState;
        S.coverOld = *it;
        S.coverPlaces = more;
        return true;
    }
    return false;
}

struct Outcome {
    std::string report, arcs;
    bool covered = false, complete = false;
};

class Covering : public FiringTest {
protected:
    void SetUp() override {
        FiringTest::SetUp();
        // Nets whose coverings are all rejected may grow for ever; both runs stop at the same round.
        e.io.Notify = [this](NotifyInfoType w) {
            if (w == NotifyInfoType::askStop && ++asks_ > 600) e.io.NotifyInfo.bool_ = true;
        };
        openSession();
    }
    // Generates the graph of the net that `make` builds, with the generator's test or the plain walk.
    Outcome run(const std::function<void()>& make, bool plain, char mode = 'S') {
        e.io.EndSESSION(); // a report of its own for each run
        std::filesystem::remove("SESSION.sna");
        openSession();
        make();
        e.opts.FMOD = mode;
        e.TORVSTATE.didPreAnalysis = true;
        Props(e).Reset();
        asks_ = 0;
        Space(e).hooks.WeakBoundReference = plain ? PlainWalk : nullptr;
        const size_t mark = session().size();
        Outcome o;
        EXPECT_TRUE(AutoSTATEGRAPH(e, true));
        o.report = session().substr(mark);
        EXPECT_TRUE(WriteArcs(e));
        o.arcs = readText("net.arc");
        o.covered = Space(e).covered;
        if (!plain) stepListsAsComputedAfresh();
        o.complete = o.report.find("The computed graph is not complete.") == std::string::npos;
        Space(e).hooks.WeakBoundReference = nullptr;
        return o;
    }
    // The generator derives a state's steps from its predecessor's where it can: every stored state
    // must have the arcs, in order, of the step list computed afresh from its marking.
    void stepListsAsComputedAfresh() {
        StateSpace& S = Space(e);
        std::vector<uint32_t> steps;
        for (uint32_t n = 1; n <= S.store.NumSt; ++n) {
            S.store.ReSetState(n, S.fire.MARK, nullptr);
            S.fire.SetConditions();
            S.fire.FireList(steps);
            std::vector<uint32_t> stored;
            for (uint32_t a = 0; a < S.store.ArcNum(n); ++a) stored.push_back(S.store.Arc(S.store.FirstA(n) + a).StpNr);
            ASSERT_EQ(stored, steps) << "state " << n;
        }
        S.fire.ResetIniState();
    }
    // The same net under both tests; returns the outcome.
    Outcome same(const std::function<void()>& make, char mode = 'S') {
        const Outcome plain = run(make, true, mode), fast = run(make, false, mode);
        EXPECT_EQ(fast.report, plain.report);
        EXPECT_EQ(fast.arcs, plain.arcs);
        return fast;
    }
    int asks_ = 0;
};

TEST_F(Covering, EdgeCasesGiveTheSameReports) {
    // t1 puts its token back on p1 and one more on p2: state 2 covers state 1, p2 unbounded.
    const Outcome grow = same([&] {
        fresh();
        place(1, 1), place(2), trans(1), in(1, 1), out(1, 1), out(1, 2);
    });
    EXPECT_NE(grow.report.find("State nr. 2 covers state nr. 1\nAt least the following places are unbounded:\n       2,\n"),
              std::string::npos)
        << grow.report;
    // t2 is forced by t1 and takes from p2: the covering in which p2 grows is rejected, the next one
    // (p3 grows) is the proof.
    const Outcome forced = same([&] {
        fresh();
        place(1, 1), place(2), place(3), trans(1), trans(2);
        in(1, 1), out(1, 1), out(1, 2), in(2, 2), out(2, 3), signal(1, 2);
    });
    EXPECT_NE(forced.report.find("State nr. 3 covers state nr. 2\nAt least the following places are unbounded:\n       3,\n"),
              std::string::npos)
        << forced.report;
    // The growing place is only read by a forced transition: every covering is rejected, and the
    // generation runs until it is stopped.
    const Outcome read = same([&] {
        fresh();
        place(1, 1), place(2), place(3, 1), trans(1), trans(2);
        in(1, 1), out(1, 1), out(1, 2), in(3, 2), out(2, 3), cond(2, 2), signal(1, 2);
    });
    EXPECT_FALSE(read.covered);
    EXPECT_FALSE(read.complete);
    // A bounded net in which no weighting gives the counters weight (the guarded philosophers) and
    // one that needs unequal weights (clients and servers): complete, nothing covered.
    for (const auto& make : {std::function<void()>([&] { bench::GuardedPhilosophers(e, 3); }),
                             std::function<void()>([&] { bench::ClientsAndServers(e, 3); }),
                             std::function<void()>([&] { bench::ContestPhilosophers(e, 3); })}) {
        const Outcome o = same(make);
        EXPECT_FALSE(o.covered);
        EXPECT_TRUE(o.complete) << o.report;
    }
}

TEST_F(Covering, RandomNetsGiveTheSameReports) {
    std::mt19937 rng(20261213);
    int covered = 0, complete = 0, stopped = 0;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const std::mt19937 start = rng;
        auto make = [&] {
            std::mt19937 r = start;
            RandomNet(e, r);
        };
        const Outcome o = same(make, i % 3 == 0 ? 'N' : 'S');
        RandomNet(e, rng); // advance past this net
        covered += o.covered;
        complete += o.complete;
        stopped += !o.covered && !o.complete;
        if (HasFailure()) break;
    }
    // The nets reach every outcome: a proof of unboundedness, a complete graph, a stopped one.
    EXPECT_GT(covered, 0);
    EXPECT_GT(complete, 0);
    EXPECT_GT(stopped, 0);
}

TEST(Weighting, LargestSupport) {
    using E = std::vector<Effect>;
    struct Case {
        const char* name;
        std::vector<uint32_t> places;
        E effects;
        std::vector<uint32_t> support;
    };
    const std::vector<Case> cases = {
        // p1 -> t1 -> p2 -> t2 -> p1: the token count is constant.
        {"cycle", {1, 2}, E{{}, {{1, -1}, {2, 1}}, {{1, 1}, {2, -1}}}, {1, 2}},
        // t1 keeps p1 and adds to p2: p2 can only grow; p1 never changes.
        {"growing", {1, 2}, E{{}, {{2, 1}}}, {1}},
        // A source feeding p1 and a transition moving p2 to p3: p1 is out, p2 and p3 are in.
        {"source", {1, 2, 3}, E{{}, {{1, 1}}, {{2, -1}, {3, 1}}}, {2, 3}},
        // Clients and servers: request idle -> waiting + queue, accept queue + free -> busy, serve
        // busy -> free + reply, receive reply + waiting -> idle. Weights 2,1,1,1,2,1 keep the sum;
        // a weight of 1 everywhere does not (requests make two tokens of one).
        {"clients",
         {1, 2, 3, 4, 5, 6},
         E{{}, {{1, -1}, {2, 1}, {3, 1}}, {{3, -1}, {4, -1}, {5, 1}}, {{4, 1}, {5, -1}, {6, 1}}, {{1, 1}, {2, -1}, {6, -1}}},
         {1, 2, 3, 4, 5, 6}},
        // t1 makes two tokens of one, t2 one of two, on the same places: y1 >= 2 y2 and 2 y2 >= ...
        // 2 y2 - y1 <= 0 and y1 - 2 y2 <= 0 hold with y = (2, 1).
        {"doubling", {1, 2}, E{{}, {{1, -1}, {2, 2}}, {{1, 1}, {2, -2}}}, {1, 2}},
        // Two transitions that each only add: nothing changed by them is bounded.
        {"sources", {1, 2, 3}, E{{}, {{1, 1}}, {{1, -1}, {2, 1}}}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> s = NonIncreasingSupport(c.places, c.places.back(), c.effects);
        std::vector<uint32_t> got;
        for (uint32_t p : c.places)
            if (s[p]) got.push_back(p);
        EXPECT_EQ(got, c.support);
    }
}

} // namespace
} // namespace torv::test
