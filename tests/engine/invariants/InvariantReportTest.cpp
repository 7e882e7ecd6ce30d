// The analysis lines and tables of the invariant commands, with texts worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "InvFixture.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/net/ColouredNet.h"

using namespace torv;
using namespace torv::test;

namespace {

struct InvariantReport : InvFixture {
    // p1 -> t1 -> p2 -> t2 -> p1, all multiplicities 1.
    void cycle() {
        e.PN.NETNAME = PadName("cycle");
        e.PN.NETNR = 1;
        NDREC *p1 = place(1), *p2 = place(2), *t1 = trans(1), *t2 = trans(2);
        arc(p1, t1);
        arc(t1, p2);
        arc(p2, t2);
        arc(t2, p1);
        preAnalysed();
    }
    std::string run(bool place, char format = 'T') {
        EXPECT_TRUE(AutoINVARIANTS(e, place, false, base));
        AutoOutputInv(e, place, format, base);
        return report();
    }
};

const std::string Blank16(16, ' ');

} // namespace

TEST_F(InvariantReport, CycleIsCoveredByPlaceAndTransitionInvariants) {
    cycle();
    EXPECT_EQ(run(true),
              "The net is covered by semipositive P-invariants.\n"
              "The net is structurally bounded.\n"
              "The net is bounded.\n"
              "Covering place-invariant:\n"
              "Nr. | 1 2\n"
              "~~~~~~~~~\n"
              "   0| 1 1\n"
              "\n"
              "Place-invariants of net 1.cycle           :\n"
              "\n"
              "Nr. |  1  2\n"
              "~~~~~~~~~~~\n"
              "   1|  1  1 +\n"
              "\n");
    const std::string before = report();
    AutoOutputInv(e, false, 'T', InvBase{}); // an empty base: the heading line only
    ASSERT_TRUE(AutoINVARIANTS(e, false, false, base));
    AutoOutputInv(e, false, 'T', base);
    EXPECT_EQ(report().substr(before.size()),
              "Transition-invariants of net 1.cycle           :\n"
              "The net is covered by semipositive T-invariants.\n"
              "Covering transition-invariant:\n"
              "Nr. | 1 2\n"
              "~~~~~~~~~\n"
              "   0| 1 1\n"
              "\n"
              "Transition-invariants of net 1.cycle           :\n"
              "\n"
              "Nr. |  1  2\n"
              "~~~~~~~~~~~\n"
              "   1|  1  1 +\n"
              "\n");
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), 'Y');
    EXPECT_EQ(GetProp(e, prop::TInvariantCovered), 'Y');
    EXPECT_EQ(GetProp(e, prop::Bounded), 'Y');
}

TEST_F(InvariantReport, TwoParallelTransitionsAreNotCovered) {
    NDREC *p1 = place(1), *p2 = place(2), *t1 = trans(1), *t2 = trans(2);
    for (NDREC* t : {t1, t2}) {
        arc(p1, t);
        arc(t, p2);
    }
    preAnalysed();
    EXPECT_EQ(run(false),
              "The net is not covered by semipositive T-invariants.\n"
              "Covered transitions:\n"
              "Transition-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |  1  2\n"
              "~~~~~~~~~~~\n"
              "   1|  1 -1\n"
              "\n");
    EXPECT_EQ(GetProp(e, prop::TInvariantCovered), 'N');
}

TEST_F(InvariantReport, NetWithoutPlaceInvariants) {
    NDREC *p1 = place(1), *t1 = trans(1);
    arc(p1, t1);
    preAnalysed();
    EXPECT_EQ(run(true),
              "There are no place-invariants.\n"
              "The net is not covered by semipositive P-invariants.\n"
              "Place-invariants of net 0." + Blank16 + ":\n");
    EXPECT_TRUE(base.empty());
    EXPECT_NE(term.out.find("There are no place-invariants.\n"), std::string::npos);
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), 'N');
}

// A place without arcs, a self-loop of equal multiplicities (no matrix entry) and a transition
// without arcs, which comes last as an invariant of its own.
TEST_F(InvariantReport, IsolatedNodesAndSelfLoops) {
    NDREC *p1 = place(1), *p2 = place(2), *t1 = trans(1);
    trans(2);
    arc(p2, t1, 2);
    arc(t1, p2, 2);
    preAnalysed();
    const std::string places = run(true);
    EXPECT_EQ(places,
              "The net is covered by semipositive P-invariants.\n"
              "The net is structurally bounded.\n"
              "The net is bounded.\n"
              "Covering place-invariant:\n"
              "Nr. | 1 2\n"
              "~~~~~~~~~\n"
              "   0| 1 1\n"
              "\n"
              "Place-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |  1  2\n"
              "~~~~~~~~~~~\n"
              "   1|  1  0 +\n"
              "   2|  0  1 +\n"
              "\n");
    (void)p1;
    // Zero entries as blanks.
    ASSERT_TRUE(AutoINVARIANTS(e, false, false, base));
    AutoOutputInv(e, false, 'Z', base);
    EXPECT_EQ(report().substr(places.size()),
              "The net is covered by semipositive T-invariants.\n"
              "Covering transition-invariant:\n"
              "Nr. | 1 2\n"
              "~~~~~~~~~\n"
              "   0| 1 1\n"
              "\n"
              "Transition-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |  1  2\n"
              "~~~~~~~~~~~\n"
              "   1|  1    +\n"
              "   2|     1 +\n"
              "\n");
    ASSERT_EQ(base.invs.size(), 2u);
    EXPECT_EQ(base.invs[1].INr, 2u);
    EXPECT_EQ(base.invs[1].Vec(2), 1);
}

// Sixteen places numbered from 1000 in one cycle: both tables wrap, with a running count of 9 for
// the base table (15 numbers of width 5 per line) and of w + 6 = 11 for the covering line (14).
TEST_F(InvariantReport, LongRowsWrap) {
    for (uint32_t i = 0; i < 16; ++i) {
        place(1000 + i);
        trans(i + 1);
    }
    for (uint32_t i = 0; i < 16; ++i) {
        arc(e.PN.SEARCH(1000 + i, true), e.PN.SEARCH(i + 1, false));
        arc(e.PN.SEARCH(i + 1, false), e.PN.SEARCH(1000 + (i + 1) % 16, true));
    }
    preAnalysed();
    std::string nr14, nr15, ones14, ones15;
    for (uint32_t i = 0; i < 15; ++i) {
        if (i < 14) nr14 += " " + std::to_string(1000 + i), ones14 += "    1";
        nr15 += " " + std::to_string(1000 + i), ones15 += "    1";
    }
    const std::string rule(78, '~');
    EXPECT_EQ(run(true),
              "The net is covered by semipositive P-invariants.\n"
              "The net is structurally bounded.\n"
              "The net is bounded.\n"
              "Covering place-invariant:\n"
              "Nr. |" + nr14 + "\n"
              "    | 1014 1015\n" +
              rule + "\n"
              "   0|" + ones14 + "\n"
              "    |    1    1\n"
              "\n"
              "Place-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |" + nr15 + "\n"
              "    | 1015\n" +
              rule + "\n"
              "   1|" + ones15 + "\n"
              "    |    1 +\n"
              "\n");
}

TEST_F(InvariantReport, CoveredNodesAreListedWhenTheNetIsNotCovered) {
    // p1 has no arcs (its own invariant); p2 only loses tokens. Names are written on request.
    NDREC *p1 = place(1), *p2 = place(2), *t1 = trans(1);
    p1->NAME = PadName("idle");
    arc(p2, t1);
    e.opts.PNA = true;
    preAnalysed();
    EXPECT_EQ(run(true),
              "The net is not covered by semipositive P-invariants.\n"
              "Covered (bounded) places:\n"
              "        1.idle,\n"
              "Place-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |  1  2\n"
              "~~~~~~~~~~~\n"
              "   1|  1  0 +\n"
              "\n");
}

// In a coloured net the table heads carry the coloured node of each place, and the covered places
// are written as colours.
TEST_F(InvariantReport, ColouredNetShowsColouredNodes) {
    e.opts.TOKTYP = 'C';
    NDREC *p1 = place(1), *p2 = place(2), *t1 = trans(1);
    arc(p2, t1);
    auto cp = COLNET::NEWCND(7, 2);
    cp->SONS = {p1, p2};
    p1->FATHER = p2->FATHER = e.CPN.INCLUDCND(true, std::move(cp));
    auto ct = COLNET::NEWCND(5, 1);
    ct->SONS = {t1};
    t1->FATHER = e.CPN.INCLUDCND(false, std::move(ct));
    preAnalysed();
    EXPECT_EQ(run(true),
              "The net is not covered by semipositive P-invariants.\n"
              "Covered (bounded) places:\n"
              "        7;1,\n"
              "Place-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |  7  7\n"
              "~~~~~~~~~~~\n"
              "   1|  1  0 +\n"
              "\n");
}

TEST_F(InvariantReport, RefusedWithoutPreAnalysis) {
    cycle();
    e.TORVSTATE.didPreAnalysis = false;
    base.invs.resize(1);
    EXPECT_FALSE(AutoINVARIANTS(e, true, false, base));
    EXPECT_TRUE(base.empty());
    EXPECT_EQ(report(), "");
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), '?');
}

// After a real pre-analysis of a net without transitions (which stops early and collects no
// places) every place is still an invariant of its own and the net is covered.
TEST_F(InvariantReport, AfterAnEarlyEndingPreAnalysis) {
    place(1);
    place(3);
    ASSERT_TRUE(PreAnalyse(e, false));
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    ASSERT_EQ(base.invs.size(), 2u);
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), 'Y');
    EXPECT_NE(report().find("Covering place-invariant:\nNr. | 1 3\n~~~~~~~~~\n   0| 1 1\n"), std::string::npos);
}

TEST_F(InvariantReport, ANewComputationReplacesTheBaseAndReturnBaseFreesIt) {
    cycle();
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    ASSERT_EQ(base.invs.size(), 1u);
    EXPECT_EQ(base.invs[0].INr, 1u);
    ReturnBase(base);
    EXPECT_TRUE(base.empty());
}

TEST_F(InvariantReport, StopRequestEndsTheCommand) {
    for (uint32_t i = 1; i <= 20; ++i) place(i);
    preAnalysed();
    e.io.Notify = [this](NotifyInfoType what) {
        if (what == NotifyInfoType::askStop) e.io.NotifyInfo.bool_ = true;
    };
    EXPECT_FALSE(AutoINVARIANTS(e, true, false, base));
    EXPECT_TRUE(base.empty());
    EXPECT_EQ(report(), "Computation of place-invariants stopped.\n");
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), '?');
}

// Transition invariants of three places and five transitions, worked out by hand. C (places by
// transitions) = (0 2 0 -1 -1 / -2 0 0 2 0 / 1 0 -1 0 -1); base (2,1,2,2,0), (0,1,-2,0,2). After
// diagonalisation no line is semipositive and t3, t5 keep negative entries; the simplex finds
// 3/2 (0,1,-2,0,2) + 2 (1,0,2,1,-1) >= 1 there, i.e. the covering invariant (4,3,2,4,2). The
// simplex settles the property without writing a covering invariant.
TEST_F(InvariantReport, SimplexFindsACovering) {
    const char* pre[] = {"00011", "22000", "00101"};
    const char* post[] = {"02000", "02020", "10000"};
    for (uint32_t t = 1; t <= 5; ++t) trans(t);
    for (uint32_t p = 1; p <= 3; ++p) {
        NDREC* pl = place(p);
        for (uint32_t t = 1; t <= 5; ++t) {
            if (pre[p - 1][t - 1] != '0') arc(pl, e.PN.SEARCH(t, false), pre[p - 1][t - 1] - '0');
            if (post[p - 1][t - 1] != '0') arc(e.PN.SEARCH(t, false), pl, post[p - 1][t - 1] - '0');
        }
    }
    preAnalysed();
    EXPECT_EQ(run(false),
              "The net is covered by semipositive T-invariants.\n"
              "Transition-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |  1  2  3  4  5\n"
              "~~~~~~~~~~~~~~~~~~~~\n"
              "   1|  2  1  2  2  0 +\n"
              "   2|  0  1 -2  0  2\n"
              "\n");
}

// Four transitions on three places: C = (0 0 0 0 / 0 0 2 2 / 2 -2 1 -2) (t1 a self-loop on p1).
// Base (1,1,0,0), (3,0,-2,2); after diagonalisation (0,3,2,-2) and (3,0,-2,2) ask for
// 2a - 2b >= 1 and 2b - 2a >= 1 at t3 and t4, which the simplex finds infeasible.
TEST_F(InvariantReport, SimplexFindsNoCovering) {
    NDREC *p1 = place(1), *p2 = place(2), *p3 = place(3);
    NDREC *t1 = trans(1), *t2 = trans(2), *t3 = trans(3), *t4 = trans(4);
    arc(p1, t1, 2), arc(t1, p1, 2);
    arc(t3, p2, 2), arc(t4, p2, 2);
    arc(t1, p3, 2), arc(p3, t2, 2), arc(t3, p3, 1), arc(p3, t4, 2);
    preAnalysed();
    EXPECT_EQ(run(false),
              "The net is not covered by semipositive T-invariants.\n"
              "Covered transitions:\n"
              "        1,   2,\n"
              "Transition-invariants of net 0." + Blank16 + ":\n"
              "\n"
              "Nr. |  1  2  3  4\n"
              "~~~~~~~~~~~~~~~~~\n"
              "   1|  1  1  0  0 +\n"
              "   2|  3  0 -2  2\n"
              "\n");
}

// One transition taking p1 and 2 p4 and giving p2 and p3. Base (1,1,0,0), (1,0,1,0), (2,0,0,-1);
// diagonalised, in reverse order, (0,0,2,1), (0,2,0,1), (2,0,0,-1). Adding them with the common
// divisor taken out after each step gives (2,1,1,0), which is no covering; the covering invariant
// written is their plain sum (2,2,2,1).
TEST_F(InvariantReport, TheCoveringInvariantWrittenIsPositive) {
    NDREC *p1 = place(1), *p2 = place(2), *p3 = place(3), *p4 = place(4), *t = trans(1);
    arc(p1, t), arc(p4, t, 2), arc(t, p2), arc(t, p3);
    preAnalysed();
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    EXPECT_EQ(report(),
              "The net is covered by semipositive P-invariants.\n"
              "The net is structurally bounded.\n"
              "The net is bounded.\n"
              "Covering place-invariant:\n"
              "Nr. | 1 2 3 4\n"
              "~~~~~~~~~~~~~\n"
              "   0| 2 2 2 1\n"
              "\n");
}
