// Soundness of the symmetric reduction on small instances of the benchmark families: the states of
// the reduced graph, each spread over its orbit by the place permutations of the group, give exactly
// the states of the full graph, and no two reduced states share an orbit (so the orbit sizes add up
// to the full count).
#include <set>

#include "SymFixture.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"

namespace torv::test {
namespace {

using State = std::vector<uint32_t>; // marking over place numbers, then the clocks in timed mode

std::vector<State> GraphStates(Engine& e) {
    const StateStore& st = Space(e).store;
    const size_t n = e.PN.MaxPlaceNr() + 1;
    std::vector<State> out;
    for (uint32_t s = 1; s <= st.NumSt; ++s) {
        std::vector<uint32_t> mark(n, 0), clocks(n, 0);
        st.ReSetState(s, mark, st.timed ? &clocks : nullptr);
        if (st.timed) mark.insert(mark.end(), clocks.begin(), clocks.end());
        out.push_back(mark);
    }
    return out;
}

class Soundness : public SymTest {
protected:
    // Runs the full and the reduced graph of the net in the engine and compares them.
    void Check(const std::vector<bench::ArcInterval>& times = {}) {
        ASSERT_TRUE(bench::WriteNetFiles(e, "net", times));
        e.opts.TIMED = !times.empty();
        ASSERT_TRUE(PreAnalyse(e, false));
        ASSERT_TRUE(AutoSTATEGRAPH(e, false));
        const std::vector<State> fullList = GraphStates(e);
        const std::set<State> full(fullList.begin(), fullList.end());
        ASSERT_EQ(full.size(), fullList.size());
        ReleaseSTATEGRAPH(e);

        e.opts.SymRed = true;
        INITSYMS(e);
        ASSERT_TRUE(AutoSYMMETRY(e, false, false));
        ASSERT_TRUE(AutoSTATEGRAPH(e, false));
        const std::vector<State> reduced = GraphStates(e);
        EXPECT_LT(reduced.size(), full.size());

        const size_t n = e.PN.MaxPlaceNr() + 1;
        std::set<State> covered;
        size_t orbitSum = 0;
        for (const State& r : reduced) {
            std::set<State> orbit;
            ForAllPlaceSymsDo(
                e,
                [&](const std::vector<uint32_t>& perm, uint32_t, uint32_t&) {
                    State img(r.size());
                    for (size_t k = 0; k < n; ++k) {
                        img[k] = r[perm[k]];
                        if (r.size() > n) img[n + k] = r[n + perm[k]];
                    }
                    orbit.insert(img);
                    return false;
                },
                true);
            orbitSum += orbit.size();
            covered.insert(orbit.begin(), orbit.end());
        }
        // Releasing a timed graph built with symmetries forgets them as well.
        ReleaseSTATEGRAPH(e);
        EXPECT_EQ(Symm(e).GOEND, e.opts.TIMED ? '?' : 'G');
        EXPECT_EQ(covered, full);
        EXPECT_EQ(orbitSum, full.size()); // the orbits of the reduced states do not overlap
    }
};

TEST_F(Soundness, UntimedFamiliesInSingleAndMaximalSteps) {
    struct Family {
        const char* name;
        std::function<void(Engine&)> build;
    };
    const std::vector<Family> families = {
        {"philosophers 3", [](Engine& en) { bench::DiningPhilosophers(en, 3); }},
        {"token ring 3", [](Engine& en) { bench::TokenRing(en, 3); }},
        {"pipeline 3x3", [](Engine& en) { bench::Pipeline(en, 3, 3); }},
    };
    for (const Family& f : families)
        for (char mode : {'S', 'N'}) {
            SCOPED_TRACE(std::string(f.name) + " mode " + mode);
            e.ReleaseNet();
            e.opts = Options{};
            e.opts.FMOD = mode;
            f.build(e);
            Check();
        }
}

// Three stages of the timed pipeline whose intervals depend on the position in the stage only, so
// the stages can be permuted and states differ in their clocks as well.
TEST_F(Soundness, TimedStagesPermuted) {
    bench::Pipeline(e, 3, 3);
    std::vector<bench::ArcInterval> times;
    for (uint32_t s = 0; s < 3; ++s)
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t nr = 1 + s * 3 + i;
            times.push_back({nr, nr, i == 2 ? 1 : i, i == 2 ? NotSet : i + 1});
        }
    e.opts.FMOD = 'S';
    Check(times);
}

// The timed family of the benchmarks gives every stage other intervals: there is nothing to reduce.
TEST_F(Soundness, TimedFamilyHasNoSymmetry) {
    const auto times = bench::TimedPipeline(e, 2, 4);
    ASSERT_TRUE(bench::WriteNetFiles(e, "net", times));
    e.opts.TIMED = true;
    EXPECT_FALSE(AutoSYMMETRY(e, false, false));
    EXPECT_EQ(Symm(e).GOEND, 'T');
}

} // namespace
} // namespace torv::test
