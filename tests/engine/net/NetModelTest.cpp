/*
 * Tests the PETRINET node rings, arcs and their removal, along with the arc time table, the
 * transitive signal closure and the origin of a place in a coloured net. ring lists node numbers
 * in forEachNode order, which shows how each ring is ordered. The arc tests check that each change
 * keeps both ends consistent: the counters NUMPRE and NUMSUC and the bags PRED, SUCC and COND.
 */
#include <gtest/gtest.h>

#include "engine/core/FatalError.h"
#include "engine/net/ArcTimes.h"
#include "engine/net/ColouredNet.h"
#include "engine/net/PetriNet.h"
#include "engine/net/Signals.h"

using namespace torv;

namespace {
std::vector<uint32_t> ring(const PETRINET& pn, bool place) {
    std::vector<uint32_t> v;
    pn.forEachNode(place, [&](const NDREC* n) { v.push_back(n->NR); });
    return v;
}
} // namespace

// Nodes are kept sorted by number, and PENTRY points to the smallest; its LISTPRED wraps round to
// the largest.
TEST(NetModel, RingsAreSortedWithTheSmallestAsEntry) {
    PETRINET pn;
    for (uint32_t n : {5u, 2u, 9u}) pn.CREATE(n, true);
    EXPECT_EQ(ring(pn, true), (std::vector<uint32_t>{2, 5, 9}));
    EXPECT_EQ(pn.PENTRY->NR, 2u);
    EXPECT_EQ(pn.PENTRY->LISTPRED->NR, 9u); // circular
    EXPECT_EQ(pn.NUMPL, 3u);
    EXPECT_EQ(pn.SEARCH(5, true)->NR, 5u);
    EXPECT_EQ(pn.SEARCH(5, false), nullptr); // a transition of the same number is another node
    NDREC* t5 = pn.CREATE(5, false);
    EXPECT_NE(t5, pn.SEARCH(5, true));
    // Destroying the entry node makes the next larger place the entry.
    pn.DESTROY(pn.SEARCH(2, true));
    EXPECT_EQ(pn.PENTRY->NR, 5u);
    EXPECT_EQ(ring(pn, true), (std::vector<uint32_t>{5, 9}));
    // Numbers above MaxNodeNr raise FatalError.
    EXPECT_THROW(pn.CREATE(MaxNodeNr + 1, true), FatalError);
}

TEST(NetModel, ConnectReplacesAndRemovesArcs) {
    PETRINET pn;
    NDREC* p = pn.CREATE(1, true);
    NDREC* t = pn.CREATE(1, false);
    // A second CNNCT on the same pair replaces the multiplicity (3 becomes 1) rather than adding
    // to it.
    pn.CNNCT(p, t, 3);
    pn.CNNCT(p, t, 1);
    EXPECT_EQ(pn.GETMULT(p, t), 1u);
    EXPECT_EQ(p->NUMSUC, 1u);
    EXPECT_EQ(t->NUMPRE, 1u);
    EXPECT_EQ(NBagMult(1, t->PRED), 1u);
    // Multiplicity 0 removes the arc and lowers both counters.
    pn.CNNCT(p, t, 0);
    EXPECT_EQ(pn.GETMULT(p, t), 0u);
    EXPECT_EQ(p->NUMSUC, 0u);
    EXPECT_EQ(t->NUMPRE, 0u);
    EXPECT_TRUE(t->PRED.empty());
}

// Replacing or cutting an arc removes it from both ends whatever its multiplicity; a net file with a
// multiplicity in the hundred millions once kept a stale half-arc in the transition.
TEST(NetModel, ArcsOfLargeMultiplicityAreRemovedFromBothEnds) {
    PETRINET pn;
    NDREC* p = pn.CREATE(2, true);
    NDREC* t = pn.CREATE(2, false);
    NDREC* u = pn.CREATE(3, false);
    pn.CNNCT(p, t, 266333333);
    pn.CNNCT(p, t, 1);
    EXPECT_EQ(NBagMult(2, t->PRED), 1u);
    EXPECT_EQ(NBagMult(2, p->SUCC), 1u);
    // A huge multiplicity, together with an arc from transition 3 into p, gives CUTOFF arcs in
    // both directions to remove.
    pn.CNNCT(p, t, 4000000000u);
    pn.CNNCT(u, p, 300000);
    pn.CUTOFF(p);
    EXPECT_TRUE(t->PRED.empty());
    EXPECT_TRUE(u->SUCC.empty());
    // u's COND bag names place 2, and DESTROY must clear it from there too.
    NBagINEXCL(2, 500000, true, u->COND);
    pn.DESTROY(p);
    EXPECT_TRUE(u->COND.empty());
}

TEST(NetModel, CutoffAndDestroyUpdateNeighbours) {
    PETRINET pn;
    NDREC* p = pn.CREATE(1, true);
    NDREC* t1 = pn.CREATE(1, false);
    NDREC* t2 = pn.CREATE(2, false);
    NDREC* t3 = pn.CREATE(3, false);
    pn.CNNCT(p, t1, 2);
    pn.CNNCT(t2, p, 1);
    NBagINEXCL(1, 1, true, t3->COND);
    pn.CUTOFF(p);
    EXPECT_EQ(t1->NUMPRE, 0u);
    EXPECT_EQ(t2->NUMSUC, 0u);
    pn.DESTROY(p);
    EXPECT_TRUE(t3->COND.empty());

    // Conjunctive transitions lose the flag when at most one sender remains.
    StepInsert(1, t3->SIG);
    StepInsert(2, t3->SIG);
    t3->KONJ = true;
    // Destroying t1 removes it from t3's senders, leaving only 2, so KONJ is cleared.
    pn.DESTROY(t1);
    EXPECT_FALSE(t3->KONJ);
    EXPECT_EQ(t3->SIG.Trs, (std::vector<uint32_t>{2}));
}

TEST(NetModel, ArcTimesDefaultToNotSet) {
    PETRINET pn;
    NDREC* p = pn.CREATE(3, true);
    NDREC* t = pn.CREATE(7, false);
    NDREC* u = pn.CREATE(8, false);
    pn.CNNCT(p, t, 1);
    ArcTimes at;
    uint32_t eft, lft;
    // Before InitArcTim there is no table, so both times read NotSet.
    at.GetTime(3, 7, eft, lft);
    EXPECT_EQ(eft, NotSet); // no table yet
    at.InitArcTim(pn);
    // records(3) holds place 3's arcs; index 0 is its only arc, the one to transition 7.
    at.records(3)->at(0).eft = 2;
    at.GetTime(3, 7, eft, lft);
    EXPECT_EQ(eft, 2u);
    EXPECT_EQ(lft, NotSet);
    at.GetTime(3, u->NR, eft, lft); // no arc, no record
    EXPECT_EQ(eft, NotSet);
    EXPECT_EQ(lft, NotSet);
}

TEST(NetModel, SignalClosureIsTransitive) {
    PETRINET pn;
    for (uint32_t n = 1; n <= 4; ++n) pn.CREATE(n, false);
    // 1 -> 2 -> 3, and 4 on a circuit with itself
    StepInsert(1, pn.SEARCH(2, false)->SIG);
    StepInsert(2, pn.SEARCH(3, false)->SIG);
    StepInsert(4, pn.SEARCH(4, false)->SIG);
    // An entry k in a transition's SIG means k signals it. The closure at index 1 therefore lists
    // 2 and then 3, reached through 2, while 4 reaches itself through its own circuit.
    auto c = SigTransitiv(pn);
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)[1].Trs, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ((*c)[2].Trs, (std::vector<uint32_t>{3}));
    EXPECT_TRUE((*c)[3].empty());
    EXPECT_TRUE(StepEl(4, (*c)[4]));
}

TEST(NetModel, OriginOfColours) {
    PETRINET pn;
    COLNET cpn;
    NDREC* a = pn.CREATE(4, true);
    NDREC* b = pn.CREATE(6, true);
    auto cn = COLNET::NEWCND(1, 2);
    cn->SONS = {a, b};
    CNDREC* c = cpn.INCLUDCND(true, std::move(cn));
    a->FATHER = b->FATHER = c;
    // Place 6 is the second son of c, so its colour is 2. Place 5 does not exist and gives colour
    // 0.
    Origin o = ORIGIN(pn, true, 6);
    EXPECT_EQ(o.father, c);
    EXPECT_EQ(o.colour, 2u);
    EXPECT_EQ(ORIGIN(pn, true, 5).colour, 0u);
    EXPECT_EQ(cpn.NUMCPL(), 1u);
}
