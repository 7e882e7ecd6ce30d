// The terminal components and the liveness verdict of small instances of the benchmark families,
// checked against a brute-force computation over the whole graph: the reachability set of every
// state, a state being in a terminal component exactly when every state it reaches reaches it back,
// and a transition being live exactly when from every state some reachable state fires it.
#include <functional>
#include <set>

#include "ComponentsFixture.h"
#include "tests/engine/support/SmallFamilies.h"

namespace torv::test {
namespace {

using Reach = std::vector<std::vector<bool>>; // [v][w]: w is reachable from v (v itself included)

Reach ReachSets(const StateStore& st) {
    const uint32_t N = st.NumSt;
    Reach r(N + 1, std::vector<bool>(N + 1, false));
    for (uint32_t v = 1; v <= N; ++v) {
        std::vector<uint32_t> todo{v};
        r[v][v] = true;
        while (!todo.empty()) {
            const uint32_t x = todo.back();
            todo.pop_back();
            for (uint32_t k = st.FirstA(x); k < st.FirstA(x) + st.ArcNum(x); ++k) {
                const uint32_t w = st.Arc(k).target;
                if (!r[v][w]) {
                    r[v][w] = true;
                    todo.push_back(w);
                }
            }
        }
    }
    return r;
}

std::set<std::set<uint32_t>> TerminalComponents(const Reach& r) {
    const uint32_t N = static_cast<uint32_t>(r.size()) - 1;
    std::set<std::set<uint32_t>> out;
    for (uint32_t v = 1; v <= N; ++v) {
        bool terminal = true;
        std::set<uint32_t> c;
        for (uint32_t w = 1; w <= N && terminal; ++w)
            if (r[v][w]) {
                terminal = r[w][v];
                c.insert(w);
            }
        if (terminal) out.insert(c);
    }
    return out;
}

class BruteForce : public ComponentsFixture {
protected:
    void check(const std::function<void(Engine&)>& make, char mode) {
        make(e);
        e.opts.FMOD = mode;
        graph();
        const StateStore& st = Space(e).store;
        ASSERT_GT(st.NumSt, 1u);
        ASSERT_LE(st.NumSt, 2000u);
        ASSERT_TRUE(AutoComputeSZK(e, true, true));
        const Reach r = ReachSets(st);
        std::set<std::set<uint32_t>> got;
        for (const scc& c : list()) {
            std::set<uint32_t> s;
            for (uint32_t n = c.Min; n <= c.Max; ++n) s.insert(n);
            got.insert(s);
        }
        const auto expected = TerminalComponents(r);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(got.size(), list().size());
        EXPECT_EQ(GetProp(e, prop::Reversible), expected.size() == 1 && expected.begin()->count(1) ? 'Y' : 'N');

        // Time deadlocks: the terminal components without a dead state in which no state waits.
        if (st.timed) {
            bool anyDeadlock = false;
            for (const auto& c : expected) {
                bool still = !EL(*c.begin(), st.DeadSt);
                for (uint32_t n : c) still = still && st.FindDelayByNr(n) == 0;
                anyDeadlock = anyDeadlock || still;
            }
            EXPECT_NE(report().find(anyDeadlock ? "There are time deadlocks.\n" : "There are no time deadlocks.\n"), std::string::npos);
        }

        if (!st.DeadSt.empty()) {
            EXPECT_FALSE(AutoLiveness(e));
            return;
        }
        ASSERT_TRUE(AutoLiveness(e));
        bool allLive = true;
        e.PN.forEachTrans([&](const NDREC* t) {
            for (uint32_t v = 1; v <= st.NumSt && allLive; ++v) {
                bool fires = false;
                for (uint32_t w = 1; w <= st.NumSt && !fires; ++w) {
                    if (!r[v][w]) continue;
                    for (uint32_t k = st.FirstA(w); k < st.FirstA(w) + st.ArcNum(w) && !fires; ++k)
                        fires = EL(t->NR, st.Steps.GetSupport(st.Arc(k).StpNr));
                }
                allLive = fires;
            }
        });
        EXPECT_EQ(GetProp(e, prop::Live), allLive ? 'Y' : 'N');
    }
};

TEST_F(BruteForce, Families) {
    const NamedNet nets[] = {
        {"philosophers 3", [](Engine& x) { bench::DiningPhilosophers(x, 3); }},
        {"philosophers 4", [](Engine& x) { bench::DiningPhilosophers(x, 4); }},
        {"token ring 3", [](Engine& x) { bench::TokenRing(x, 3); }},
        {"pipeline 3x3", [](Engine& x) { bench::Pipeline(x, 3, 3); }},
        {"pipeline 2x4", [](Engine& x) { bench::Pipeline(x, 2, 4); }},
    };
    for (const auto& n : nets)
        for (char mode : {'S', 'N'}) {
            SCOPED_TRACE(std::string(n.name) + " mode " + mode);
            check(n.make, mode);
        }
}

TEST_F(BruteForce, TimedPipelines) {
    for (auto [k, len] : {std::pair{2u, 3u}, std::pair{3u, 2u}}) {
        SCOPED_TRACE(k * 10 + len);
        check(
            [&](Engine& x) {
                const auto times = bench::TimedPipeline(x, k, len);
                ASSERT_TRUE(bench::WriteNetFiles(x, "net", times));
                x.opts.TIMED = true;
            },
            'S');
        e.opts.TIMED = false;
    }
}

TEST_F(BruteForce, BranchesIntoAbsorbingCycles) {
    // Several terminal components of different sizes, entered at different depths.
    check(
        [](Engine& x) {
            bench::NetBuilder b(x);
            b.place(1, 1);
            for (uint32_t p = 2; p <= 9; ++p) b.place(p);
            const std::vector<std::array<uint32_t, 3>> trs = {
                {1, 1, 2}, {2, 2, 3}, {3, 3, 2},            // a two-state cycle
                {4, 1, 4}, {5, 4, 5}, {6, 5, 6}, {7, 6, 4}, // a three-state cycle
                {8, 1, 7}, {9, 7, 8}, {10, 8, 7}, {11, 8, 9}, {12, 9, 9}, // a cycle left for a self-loop
                {13, 4, 1}, // back from the three-state cycle's entry to the start
            };
            for (const auto& [t, from, to] : trs) {
                b.trans(t);
                b.in(from, t);
                b.out(t, to);
            }
        },
        'S');
}

TEST_F(BruteForce, ArcsIntoFinishedComponents) {
    // From p1 either straight into an absorbing place, or through a detour into the same place: the
    // detour state is a component of its own that only an arc into a finished component shows to be
    // not terminal. The second gadget is numbered the other way round, so that one of them has the
    // detour searched after the absorbing state, whichever order the steps come in.
    for (char mode : {'S', 'N'}) {
        SCOPED_TRACE(mode);
        check(
            [](Engine& x) {
                bench::NetBuilder b(x);
                b.place(1, 1);
                for (uint32_t p = 2; p <= 5; ++p) b.place(p);
                const std::vector<std::array<uint32_t, 3>> trs = {
                    {1, 1, 2}, {2, 1, 3}, {3, 3, 2}, {4, 2, 2}, // straight, detour, absorbing p2
                    {5, 1, 5}, {6, 1, 4}, {7, 5, 4}, {8, 4, 4}, // detour first, then straight into p4
                };
                for (const auto& [t, from, to] : trs) {
                    b.trans(t);
                    b.in(from, t);
                    b.out(t, to);
                }
            },
            mode);
    }
}

} // namespace
} // namespace torv::test
