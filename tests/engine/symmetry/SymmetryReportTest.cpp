// The texts of a symmetry computation on the console and in the session report, worked out by hand
// for small nets: a found group, the trivial transition partition, the identity alone, an order
// beyond the cardinal range, refusal of too large node numbers, and a stop request.
#include <functional>

#include "SymFixture.h"

namespace torv::test {
namespace {

TEST_F(SymTest, TwoCopiesAreSwapped) {
    copies(2);
    EXPECT_TRUE(AutoSYMMETRY(e, false, false));
    EXPECT_EQ(term.out, "Computing symmetries\nGenerators: \n 1 generators for 2 symmetries found!\n");
    // Knotenbreite is 2 (largest number 2); one class of each kind, numbered 1.
    EXPECT_EQ(report(), "Computing symmetries\n"
                        "Classes of equivalent places:\n"
                        "   1: 1, 2,\n"
                        "\n"
                        "Classes of equivalent transitions:\n"
                        "   1: 1, 2,\n");
    const TorvSymm& S = Symm(e);
    EXPECT_EQ(S.GOEND, 'G');
    EXPECT_EQ(S.CardSymmetryGenerators, 1u);
    EXPECT_EQ(S.CardSymm, 2u);
    ASSERT_EQ(S.Lager[0].size(), 1u); // one level, base point the first place, image the second
    EXPECT_EQ(S.Lager[0][0].arg, 1u);
    EXPECT_EQ(S.Lager[0][0].bild[0].wert, 2u);
    EXPECT_TRUE(S.Lager[1].empty());
    EXPECT_TRUE(S.SYMTRIC); // both places hold one token
}

TEST_F(SymTest, DifferentInitialMarkingsAreNotSymmetric) {
    copies(2);
    P(2)->MARK = 0;
    EXPECT_TRUE(AutoSYMMETRY(e, false, false)); // the marking is no attribute...
    EXPECT_FALSE(Symm(e).SYMTRIC);              // ...but the classes are not equally marked
    INITSYMS(e);
    EXPECT_FALSE(AutoSYMMETRY(e, true, false)); // told apart by the marking: nothing is left
    EXPECT_EQ(Symm(e).GOEND, 'T');
}

// Places numbered with a gap: the marking test covers every place, not only the first NUMPL numbers.
TEST_F(SymTest, MarkingTestCoversPlacesBeyondTheirCount) {
    fresh();
    for (uint32_t i : {5u, 9u}) {
        place(i, i == 5 ? 1 : 0);
        trans(i);
        in(i, i);
    }
    EXPECT_TRUE(AutoSYMMETRY(e, false, false));
    EXPECT_FALSE(Symm(e).SYMTRIC);
}

// Copy 2 differs from copy 1 in one attribute the firing rule looks at; with the option that makes
// the attribute count, every transition stands alone.
TEST_F(SymTest, AttributesThatBreakTheSymmetry) {
    struct Case {
        const char* name;
        std::function<void(SymTest&)> change;
        std::function<void(Options&)> option; // nullptr: the attribute always counts
    };
    const std::vector<Case> cases = {
        {"priority", [](SymTest& t) { t.T(2)->PRIO = 2; }, [](Options& o) { o.PRIORS = true; }},
        {"greedy", [](SymTest& t) { t.T(2)->GRDY = true; }, [](Options& o) { o.UseGreedyness = true; }},
        {"multiplicity", [](SymTest& t) { t.in(2, 2, 2); }, nullptr},
        {"clock", [](SymTest& t) { t.P(2)->Clock = 3; }, nullptr},
        {"condition", [](SymTest& t) { t.place(3); t.cond(3, 2); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool on : {false, true}) {
            if (!on && !c.option) continue;
            e.ReleaseNet();
            e.opts = Options{};
            copies(2);
            c.change(*this);
            if (on && c.option) c.option(e.opts);
            term.out.clear();
            const size_t before = report().size();
            const bool found = AutoSYMMETRY(e, false, false);
            if (on || !c.option) {
                EXPECT_FALSE(found);
                EXPECT_EQ(term.out, "Computing symmetries\nTrivial transition partition!\n");
                EXPECT_EQ(report().substr(before), "Computing symmetries\nTrivial transition partition!\n");
                EXPECT_EQ(Symm(e).GOEND, 'T');
            } else {
                EXPECT_TRUE(found);
                EXPECT_EQ(Symm(e).CardSymm, 2u);
            }
        }
    }
}

// The Frucht graph (cubic, 12 vertices, no symmetry but the identity) as a net: a place per vertex,
// a transition per edge taking a token from both ends. Refinement cannot split a regular structure,
// so the search runs and finds nothing.
TEST_F(SymTest, IdentityIsTheOnlySymmetry) {
    fresh();
    const std::vector<std::pair<uint32_t, uint32_t>> edges = {
        {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9},
        {9, 10}, {10, 11}, {11, 0}, {0, 7}, {1, 11}, {2, 10}, {3, 5}, {4, 9}, {6, 8}};
    for (uint32_t v = 1; v <= 12; ++v) place(v, 1);
    for (uint32_t i = 0; i < edges.size(); ++i) {
        trans(i + 1);
        in(edges[i].first + 1, i + 1);
        in(edges[i].second + 1, i + 1);
    }
    EXPECT_FALSE(AutoSYMMETRY(e, false, false));
    EXPECT_EQ(term.out, "Computing symmetries\nGenerators: \nIdentity is the only symmetry!\n"
                        " 0 generators for 1 symmetries found!\n");
    // Every node is a class of its own, the highest number first; Knotenbreite is 3.
    std::string places = "Classes of equivalent places:";
    for (uint32_t k = 1; k <= 12; ++k) places += "\n" + ReadWrite::WrcText(k, 4) + ":" + ReadWrite::CardText(13 - k, 3) + ",";
    std::string transitions = "Classes of equivalent transitions:";
    for (uint32_t k = 1; k <= 18; ++k)
        transitions += "\n" + ReadWrite::WrcText(k, 4) + ":" + ReadWrite::CardText(19 - k, 3) + ",";
    EXPECT_EQ(report(), "Computing symmetries\nIdentity is the only symmetry!\n" + places + "\n\n" + transitions + "\n");
    EXPECT_EQ(Symm(e).GOEND, 'T');
    EXPECT_EQ(Symm(e).CardSymm, 1u);
}

// 13 copies: the full symmetric group, 12 + 11 + ... + 1 = 78 generators and 13! symmetries.
TEST_F(SymTest, GroupOrderBeyondTheCardinalRange) {
    copies(13);
    EXPECT_TRUE(AutoSYMMETRY(e, false, false));
    EXPECT_EQ(term.out, "Computing symmetries\nGenerators: \n 78 generators for more than 4294967295 symmetries found!\n");
    EXPECT_TRUE(Symm(e).CardSymmOverflow);
    EXPECT_EQ(Symm(e).CardSymm, 0xFFFFFFFFu);
    ASSERT_EQ(Symm(e).PZRL.size(), 1u);
    EXPECT_EQ(Symm(e).PZRL[0].CLSS.count(), 13u);
}

TEST_F(SymTest, NodeNumbersBeyondTheTablesAreRefused) {
    for (bool placeTooBig : {true, false}) {
        SCOPED_TRACE(placeTooBig);
        copies(2);
        if (placeTooBig) {
            place(12501);
            in(12501, 1);
        } else {
            trans(12501);
            in(1, 12501);
        }
        term.out.clear();
        EXPECT_FALSE(AutoSYMMETRY(e, false, false));
        EXPECT_EQ(term.out, "Computing symmetries Calculation aborted due to memory overflow.\n");
        EXPECT_EQ(Symm(e).GOEND, 'S');
        EXPECT_TRUE(Symm(e).Lager[0].empty());
    }
    EXPECT_EQ(report(), "Computing symmetries\nComputing symmetries\n");
    copies(2);
    place(12500);
    trans(12500);
    in(12500, 12500);
    EXPECT_TRUE(AutoSYMMETRY(e, false, false)); // the largest number the tables take
}

TEST_F(SymTest, StopRequestEndsTheSearch) {
    copies(3);
    e.io.Notify = [&](NotifyInfoType t) {
        if (t == NotifyInfoType::askStop) e.io.NotifyInfo.bool_ = true;
    };
    EXPECT_FALSE(AutoSYMMETRY(e, false, false));
    EXPECT_EQ(term.out, "Computing symmetries\nGenerators:  Calculation aborted due to user interrupt.\n");
    EXPECT_EQ(report(), "Computing symmetries\n");
    EXPECT_EQ(Symm(e).GOEND, 'Q');
    EXPECT_TRUE(Symm(e).PZRL.empty());
}

// Without a spontaneous transition firing cannot be set up, so neither arc times nor synchronisation
// sets are known: the computation is not started.
TEST_F(SymTest, NoComputationWithoutFiring) {
    copies(2);
    signal(1, 2);
    signal(2, 1);
    EXPECT_FALSE(AutoSYMMETRY(e, false, false));
    EXPECT_EQ(Symm(e).GOEND, '?');
    EXPECT_NE(term.out.find(" No spontaneous transition found!"), std::string::npos);
    EXPECT_EQ(report().substr(report().find("Computing")), "Computing symmetries\n");
}

TEST_F(SymTest, InitsymsForgetsEverything) {
    copies(2);
    ASSERT_TRUE(AutoSYMMETRY(e, false, false));
    INITSYMS(e);
    const TorvSymm& S = Symm(e);
    EXPECT_EQ(S.GOEND, '?');
    EXPECT_TRUE(S.PZRL.empty());
    EXPECT_TRUE(S.TZRL.empty());
    EXPECT_TRUE(S.Lager[0].empty());
    ASSERT_TRUE(AutoSYMMETRY(e, false, false));
    e.ReleaseNet(); // a new net starts without symmetries
    EXPECT_EQ(Symm(e).GOEND, '?');
}

} // namespace
} // namespace torv::test
