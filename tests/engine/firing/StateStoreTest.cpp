// The state store: shared vectors in the diagrams, the step tree, states, clock records and arcs by
// number, equal-state lookup, covering, and failure without damage when memory runs out.
#include <gtest/gtest.h>

#include "engine/firing/StateStore.h"
#include "engine/net/PetriNet.h"

namespace torv {
namespace {

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        st.InitStateHlp(5, false);
        st.places = {1, 2, 3, 5};
    }
    std::vector<uint32_t> vec(std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
        std::vector<uint32_t> v(6, 0);
        for (auto [p, x] : values) v[p] = x;
        return v;
    }
    MemBudget budget;
    StateStore st{budget};
};

TEST_F(Store, ZeroMarkingIsTheRoot) {
    EXPECT_EQ(st.InsertAkt(true, vec({})), Diagram::Root);
    EXPECT_EQ(st.MD.size(), 1u);
}

TEST_F(Store, MarkingsShareTheirCommonBeginning) {
    const uint32_t a = st.InsertAkt(true, vec({{1, 2}, {3, 1}, {5, 4}}));
    const uint32_t nodes = st.MD.size();
    const uint32_t b = st.InsertAkt(true, vec({{1, 2}, {3, 1}, {5, 7}}));
    EXPECT_NE(a, b);
    EXPECT_EQ(st.MD.size(), nodes + 1); // only the node of place 5 is new
    EXPECT_EQ(st.MD.node(a).up, st.MD.node(b).up);
    EXPECT_EQ(st.InsertAkt(true, vec({{1, 2}, {3, 1}, {5, 4}})), a);
    EXPECT_EQ(st.MX[5], 7u);

    std::vector<uint32_t> back(6, 9);
    st.MD.ReSet(b, back, st.places);
    EXPECT_EQ(back, (std::vector<uint32_t>{9, 2, 0, 1, 9, 7})); // places outside the net untouched
    EXPECT_EQ(st.MD.Find(vec({{1, 2}}), st.places), st.MD.node(st.MD.node(a).up).up);
    EXPECT_EQ(st.MD.Find(vec({{2, 1}}), st.places), NoNode);
}

TEST_F(Store, StepTree) {
    const std::vector<uint32_t> s1{2, 7}, s2{3};
    EXPECT_EQ(st.Steps.PutToTree(s1), 1u);
    EXPECT_EQ(st.Steps.PutToTree(s2), 2u);
    EXPECT_EQ(st.Steps.PutToTree(s1), 1u);
    EXPECT_EQ(st.Steps.SNR(), 2u);
    const auto back = st.Steps.Step(1);
    EXPECT_EQ(std::vector<uint32_t>(back.begin(), back.end()), s1);
    EXPECT_TRUE(st.Steps.Step(0).empty());
    EXPECT_TRUE(st.Steps.Step(3).empty());
    PTREC fired = st.Steps.ComputeFired();
    EXPECT_EQ(fired.count(), 3u);
    EXPECT_TRUE(EL(7, st.Steps.GetSupport(1)));
}

TEST_F(Store, StatesAndArcsByNumber) {
    const uint32_t m = st.InsertAkt(true, vec({{1, 1}}));
    st.MD.node(m).Position = ++st.NumM;
    const std::vector<uint32_t> steps{4, 2, 9};
    EXPECT_EQ(st.CreateState(m, 0, steps, 0), 1u);
    EXPECT_EQ(st.CreateState(Diagram::Root, 0, {}, 0), 2u);
    EXPECT_EQ(st.NumArc, 3u);
    EXPECT_EQ(st.ArcNum(1), 3u);
    EXPECT_EQ(st.ArcNum(2), 0u);
    EXPECT_EQ(st.FindFiredArc(1, 2), 2u);
    EXPECT_EQ(st.FindFiredArc(1, 5), 0u);
    EXPECT_EQ(st.Arc(3).StpNr, 9u);
    EXPECT_EQ(st.Arc(3).target, 0u);
    EXPECT_FALSE(st.FindStateByNr(0));
    EXPECT_FALSE(st.FindStateByNr(3));
    EXPECT_FALSE(st.FindArcByNr(4));
    EXPECT_EQ(st.FindStateWith(m, 0), 1u);
    EXPECT_EQ(st.FindDelayByNr(1), NotSet); // no clock records in untimed mode
}

TEST_F(Store, TimedStatesAndDelays) {
    st.InitStateHlp(5, true);
    st.places = {1, 2, 3, 5};
    const uint32_t m = st.InsertAkt(true, vec({{2, 1}}));
    const uint32_t c1 = st.InsertAkt(false, vec({{2, 3}}));
    const uint32_t c2 = st.InsertAkt(false, vec({{2, 4}}));
    // 2000 states, each with its own delay; states 1 and 2 share the marking.
    for (uint32_t n = 1; n <= 2000; ++n) {
        const uint32_t clock = n == 1 ? c1 : n == 2 ? c2 : st.InsertAkt(false, vec({{2, n + 10}}));
        ASSERT_EQ(st.CreateState(m, clock, {}, n * 3), n);
    }
    EXPECT_EQ(st.FindStateWith(m, c1), 1u);
    EXPECT_EQ(st.FindStateWith(m, c2), 2u);
    EXPECT_EQ(st.FindStateWith(Diagram::Root, c1), 0u);
    EXPECT_EQ(st.FindDelayByNr(1500), 4500u);
    EXPECT_EQ(st.FindDelayByNr(2001), NotSet);
}

TEST_F(Store, CoveredLeaf) {
    const uint32_t leaf = st.InsertAkt(true, vec({{1, 1}, {3, 2}}));
    st.MD.node(leaf).Position = 1;
    PTREC more;
    bool error = false;
    EXPECT_TRUE(st.CoveredLeaf(vec({{1, 1}, {3, 3}, {5, 1}}), leaf, more, error));
    EXPECT_EQ(more.count(), 2u);
    EXPECT_TRUE(EL(3, more) && EL(5, more));
    EXPECT_FALSE(st.CoveredLeaf(vec({{1, 1}, {3, 1}, {5, 9}}), leaf, more, error));
    EXPECT_FALSE(error);
    const uint32_t unnumbered = st.InsertAkt(true, vec({{2, 1}}));
    EXPECT_FALSE(st.CoveredLeaf(vec({{2, 5}}), unnumbered, more, error));
    EXPECT_TRUE(error);
}

TEST_F(Store, ExhaustedMemoryStoresNothing) {
    const uint32_t m = st.InsertAkt(true, vec({{1, 1}}));
    budget.setLimit(budget.used()); // nothing more fits
    std::vector<uint32_t> steps(100000, 1);
    EXPECT_EQ(st.CreateState(m, 0, steps, 0), 0u);
    EXPECT_TRUE(st.EndOfMemory);
    EXPECT_EQ(st.NumSt, 0u);
    EXPECT_EQ(st.NumArc, 0u);
    EXPECT_EQ(st.InsertAkt(true, vec({{1, 1}})), m); // what is stored still answers
}

TEST_F(Store, LargeValuesAndFailedInsertionsLeaveTheDiagramIntact) {
    // Values from 32767 on are kept beside the nodes; they must read back, share paths and count in MX.
    const uint32_t a = st.InsertAkt(true, vec({{1, 40000}, {3, 1}, {5, 70000}}));
    const uint32_t b = st.InsertAkt(true, vec({{1, 40000}, {3, 1}, {5, 70001}}));
    EXPECT_NE(a, b);
    EXPECT_EQ(st.MD.node(a).up, st.MD.node(b).up);
    EXPECT_EQ(st.MD.node(a).Mult, 70000u);
    EXPECT_EQ(st.MD.Find(vec({{1, 40000}, {3, 1}, {5, 70000}}), st.places), a);
    std::vector<uint32_t> back(6, 0);
    st.MD.ReSet(b, back, st.places);
    EXPECT_EQ(back, vec({{1, 40000}, {3, 1}, {5, 70001}}));
    EXPECT_EQ(st.MX[5], 70001u);

    // Enough vectors that the index has grown and its probe runs are long.
    std::vector<uint32_t> leaves;
    for (uint32_t i = 1; i <= 3000; ++i) leaves.push_back(st.InsertAkt(true, vec({{1, i}, {2, i % 7 + 1}, {3, i % 5}})));
    const uint32_t nodes = st.MD.size();
    const std::vector<uint32_t> mx = st.MX;

    // Two new nodes, then a large value that does not fit the budget: the two are taken back.
    budget.setLimit(budget.used());
    EXPECT_THROW(st.InsertAkt(true, vec({{1, 5000}, {2, 9}, {5, 50000}})), std::bad_alloc);
    EXPECT_EQ(st.MD.size(), nodes);
    EXPECT_EQ(st.MX, mx);
    EXPECT_EQ(st.MD.Find(vec({{1, 5000}}), st.places), NoNode);
    for (uint32_t i = 1; i <= 3000; ++i)
        ASSERT_EQ(st.MD.Find(vec({{1, i}, {2, i % 7 + 1}, {3, i % 5}}), st.places), leaves[i - 1]) << i;

    budget.setLimit(0);
    const uint32_t c = st.InsertAkt(true, vec({{1, 5000}, {2, 9}, {5, 50000}}));
    EXPECT_EQ(st.MD.size(), nodes + 3);
    st.MD.ReSet(c, back, st.places);
    EXPECT_EQ(back, vec({{1, 5000}, {2, 9}, {5, 50000}}));
    EXPECT_EQ(st.MX[5], 70001u);
    EXPECT_EQ(st.MX[2], 9u); // raised only now that the marking is stored
}

TEST_F(Store, RunningOutWhileTheIndexGrowsKeepsEveryVector) {
    // Insert until a small budget runs out, wherever that happens (node block, index growth, the
    // keys for refilling it): everything entered before stays found, the failed vector is not.
    budget.setLimit(budget.used() + 200000);
    std::vector<uint32_t> leaves;
    uint32_t failed = 0;
    for (uint32_t i = 1; i < 1000000 && failed == 0; ++i) {
        try {
            leaves.push_back(st.InsertAkt(true, vec({{1, i % 97 + 1}, {2, i / 97 + 1}, {5, i % 3}})));
        } catch (const std::bad_alloc&) {
            failed = i;
        }
    }
    ASSERT_NE(failed, 0u);
    const uint32_t nodes = st.MD.size();
    for (uint32_t i = 1; i < failed; ++i)
        ASSERT_EQ(st.MD.Find(vec({{1, i % 97 + 1}, {2, i / 97 + 1}, {5, i % 3}}), st.places), leaves[i - 1]) << i;
    EXPECT_EQ(st.MD.Find(vec({{1, failed % 97 + 1}, {2, failed / 97 + 1}, {5, failed % 3}}), st.places), NoNode);
    budget.setLimit(0);
    const uint32_t leaf = st.InsertAkt(true, vec({{1, failed % 97 + 1}, {2, failed / 97 + 1}, {5, failed % 3}}));
    EXPECT_GT(st.MD.size(), nodes);
    std::vector<uint32_t> back(6, 0);
    st.MD.ReSet(leaf, back, st.places);
    EXPECT_EQ(back, vec({{1, failed % 97 + 1}, {2, failed / 97 + 1}, {5, failed % 3}}));
}

} // namespace
} // namespace torv
