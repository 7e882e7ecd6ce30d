// State and arc counts of small instances of every benchmark family against an independent
// brute-force exploration written here from the firing rule's definition: plain interleaving for
// mode "S", every non-empty set of jointly enabled transitions for mode "N", and the clock rules for
// the timed pipeline. The same instances must agree on dead states in every mode.
#include <map>
#include <set>

#include "Fixture.h"
#include "engine/firing/StateGraph.h"
#include "tests/engine/support/SmallFamilies.h"

namespace torv::test {
namespace {

// Counts for one exploration: states, arcs (one per step taken, repeats included) and states with
// no outgoing step.
struct Counts {
    uint64_t states = 0, arcs = 0, dead = 0;
};

// Arcs are stored as (place, weight) pairs. The interval list stays empty until timed() fills in
// one interval for each pre arc.
struct Tr {
    std::vector<std::pair<uint32_t, uint32_t>> pre, post;
    std::vector<std::pair<uint32_t, uint32_t>> time; // (eft, lft) per pre arc
};

class BruteForce {
public:
    // Takes a snapshot of the net when it is built. Markings are vectors indexed by place number,
    // so their length is the largest place number plus one.
    explicit BruteForce(const Engine& e) {
        e.PN.forEachPlace([&](const NDREC* p) { places.push_back(p->NR); });
        size = e.PN.MaxPlaceNr() + 1;
        e.PN.forEachTrans([&](const NDREC* t) {
            Tr x;
            for (const auto& a : t->PRED) x.pre.push_back({a.PL, a.MLT});
            for (const auto& a : t->SUCC) x.post.push_back({a.PL, a.MLT});
            trs.push_back(x);
        });
        init.assign(size, 0);
        e.PN.forEachPlace([&](const NDREC* p) { init[p->NR] = p->MARK; });
    }

    // Untimed: single steps (maximal = false) or all jointly enabled non-empty sets.
    Counts untimed(bool sets) const {
        // Depth-first search over markings. A marking is counted the first time it is reached and
        // expanded exactly once.
        std::map<std::vector<uint32_t>, bool> seen{{init, true}};
        std::vector<std::vector<uint32_t>> todo{init};
        Counts c;
        while (!todo.empty()) {
            const auto m = todo.back();
            todo.pop_back();
            ++c.states;
            std::vector<size_t> en;
            for (size_t i = 0; i < trs.size(); ++i)
                if (enabled(m, trs[i])) en.push_back(i);
            if (en.empty()) ++c.dead;
            // In set mode k runs through every non-empty subset as a bit mask (3 enabled
            // transitions give k = 1..7). In single mode k = 1..n selects just en[k-1].
            const uint64_t limit = sets ? (uint64_t(1) << en.size()) : en.size() + 1;
            for (uint64_t k = 1; k < limit; ++k) {
                std::vector<uint32_t> n = m;
                bool ok = true;
                // All inputs of the chosen set are taken first, so transitions that share a place
                // are only jointly enabled if it holds enough for all of them. For example, two
                // transitions each needing one token from a place holding one can fire alone but
                // not together.
                for (size_t b = 0; b < en.size() && ok; ++b) {
                    if (sets ? !(k >> b & 1) : b + 1 != k) continue;
                    for (auto [p, w] : trs[en[b]].pre) {
                        if (n[p] < w) ok = false;
                        else n[p] -= w;
                    }
                }
                if (!ok) continue;
                // Outputs are added only after every input has been taken, so a token produced in
                // a step cannot enable another member of the same step.
                for (size_t b = 0; b < en.size(); ++b)
                    if (sets ? (k >> b & 1) : b + 1 == k)
                        for (auto [p, w] : trs[en[b]].post) n[p] += w;
                ++c.arcs;
                // An arc to a marking already seen is still counted in the arc total but is not
                // explored again.
                if (seen.emplace(n, true).second) todo.push_back(n);
            }
        }
        return c;
    }

    // Timed single steps: the delay is the least wait of an enabled transition, the steps are the
    // transitions whose every input clock plus the delay lies in its interval.
    Counts timed(const std::vector<bench::ArcInterval>& times) {
        for (size_t i = 0; i < trs.size(); ++i)
            for (auto [p, w] : trs[i].pre) {
                (void)w;
                // Both bounds are NotSet when the interval list has no entry for this arc.
                std::pair<uint32_t, uint32_t> iv{NotSet, NotSet};
                for (const auto& a : times)
                    if (a.place == p && a.trans == i + 1) iv = {a.eft, a.lft};
                trs[i].time.push_back(iv);
            }
        std::vector<uint64_t> cst(size, 0);
        // Each place gets a clock cap: lft+1 if an interval on it has a latest time, eft if it has
        // none, and the maximum over all its intervals. For example, [2,5] gives 6 and [3,unset]
        // gives 3. Places without intervals keep a cap of 0, so their clocks stay 0.
        for (const auto& a : times) cst[a.place] = std::max<uint64_t>(cst[a.place], a.lft == NotSet ? a.eft : uint64_t(a.lft) + 1);
        using State = std::pair<std::vector<uint32_t>, std::vector<uint64_t>>;
        State s0{init, std::vector<uint64_t>(size, 0)};
        std::set<State> seen{s0};
        std::vector<State> todo{s0};
        Counts c;
        while (!todo.empty()) {
            const State s = todo.back();
            todo.pop_back();
            ++c.states;
            const auto& [m, clk] = s;
            // For each enabled transition, the wait is the largest amount any input clock is still
            // short of its eft. If some input would then pass its lft, the transition can never
            // fire and is left out. For example, clocks 0 and 3 with efts 2 and 1 give a wait of
            // 2; an lft of 4 on the second arc rules the transition out, since 3+2 > 4. The delay
            // is the smallest remaining wait.
            uint64_t delay = UINT64_MAX;
            for (const Tr& t : trs) {
                if (!enabled(m, t)) continue;
                uint64_t w = 0;
                bool never = false;
                for (size_t k = 0; k < t.pre.size(); ++k) w = std::max<uint64_t>(w, t.time[k].first > clk[t.pre[k].first] ? t.time[k].first - clk[t.pre[k].first] : 0);
                for (size_t k = 0; k < t.pre.size(); ++k)
                    if (t.time[k].second != NotSet && clk[t.pre[k].first] + w > t.time[k].second) never = true;
                if (!never) delay = std::min(delay, w);
            }
            size_t out = 0;
            for (const Tr& t : trs) {
                // If no transition can ever fire, the delay stays at UINT64_MAX and the state gets
                // no arcs.
                if (delay == UINT64_MAX || !enabled(m, t)) continue;
                bool inTime = true;
                for (size_t k = 0; k < t.pre.size(); ++k) {
                    const uint64_t x = clk[t.pre[k].first] + delay;
                    if (x < t.time[k].first || (t.time[k].second != NotSet && x > t.time[k].second)) inTime = false;
                }
                if (!inTime) continue;
                State n = s;
                std::set<uint32_t> touched;
                for (auto [p, w] : t.pre) n.first[p] -= w, touched.insert(p);
                for (auto [p, w] : t.post) n.first[p] += w, touched.insert(p);
                // After firing, a place that is empty or was touched by the transition resets its
                // clock to 0. Every other place's clock advances by the delay, up to its cap,
                // which keeps the clock vectors bounded.
                for (uint32_t p : places)
                    n.second[p] = n.first[p] == 0 || touched.count(p) ? 0 : std::min(n.second[p] + delay, cst[p]);
                ++out;
                ++c.arcs;
                if (seen.insert(n).second) todo.push_back(n);
            }
            // Dead here means no step is taken from the state, which can be true even while
            // transitions are enabled.
            if (out == 0) ++c.dead;
        }
        return c;
    }

private:
    // Checks token weights only; timing is checked separately in timed().
    static bool enabled(const std::vector<uint32_t>& m, const Tr& t) {
        for (auto [p, w] : t.pre)
            if (m[p] < w) return false;
        return true;
    }
    std::vector<uint32_t> places, init;
    // Index i holds transition i+1, which is how timed() matches a.trans.
    std::vector<Tr> trs; // transitions are numbered 1..n in every family
    size_t size = 0;
};

class Families : public FiringTest {
protected:
    // The pre-analysis is marked done before running the generator. The counts are then read from
    // the state store the generator filled.
    Counts graph(char mode) {
        e.opts.FMOD = mode;
        e.TORVSTATE.didPreAnalysis = true;
        EXPECT_TRUE(AutoSTATEGRAPH(e, true));
        const StateStore& st = Space(e).store;
        return Counts{st.NumSt, st.NumArc, st.DeadSt.count()};
    }
};

TEST_F(Families, UntimedAgainstBruteForce) {
    for (const NamedNet& n : SmallFamilies()) {
        SCOPED_TRACE(n.name);
        n.make(e);
        const BruteForce bf(e);
        const Counts single = bf.untimed(false), sets = bf.untimed(true);
        const Counts s = graph('S');
        EXPECT_EQ(s.states, single.states);
        EXPECT_EQ(s.arcs, single.arcs);
        EXPECT_EQ(s.dead, single.dead);
        const Counts nn = graph('N');
        EXPECT_EQ(nn.states, sets.states);
        EXPECT_EQ(nn.arcs, sets.arcs);
        EXPECT_EQ(nn.dead, sets.dead);
        // Without signals and conditions every step of two or more transitions is a diamond.
        const Counts d = graph('D');
        EXPECT_EQ(d.states, single.states);
        EXPECT_EQ(d.arcs, single.arcs);
        EXPECT_EQ(d.dead, single.dead);
    }
}

TEST_F(Families, KnownSizes) {
    bench::Pipeline(e, 3, 4);
    EXPECT_EQ(graph('S').states, 64u);
    bench::DiningPhilosophers(e, 3);
    const Counts c = graph('S');
    EXPECT_EQ(c.dead, 1u); // the one deadlock: every philosopher holds the left fork
}

TEST_F(Families, TimedPipelineAgainstBruteForce) {
    for (auto [k, len] : {std::pair{2u, 3u}, std::pair{3u, 3u}, std::pair{2u, 4u}}) {
        // The trace label joins the two sizes, so (2,3) appears as 23.
        SCOPED_TRACE(k * 10 + len);
        const auto times = bench::TimedPipeline(e, k, len);
        // The timed net and its intervals are written as files before both explorations run.
        ASSERT_TRUE(bench::WriteNetFiles(e, "timed", times));
        BruteForce bf(e);
        const Counts expected = bf.timed(times);
        e.opts.TIMED = true;
        const Counts got = graph('S');
        EXPECT_EQ(got.states, expected.states);
        EXPECT_EQ(got.arcs, expected.arcs);
        EXPECT_EQ(got.dead, expected.dead);
        // TIMED is switched off again after each instance so every loop pass sets it itself.
        e.opts.TIMED = false;
    }
}

} // namespace
} // namespace torv::test
