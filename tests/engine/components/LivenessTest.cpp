// Liveness on the terminal components: step-liveness, live steps and transitions, the property
// settlements, the coloured weak and collective liveness, the symmetric class report, and the
// in-process engine that decides again at each call. Expected texts are worked out by hand.
#include <memory>

#include "ComponentsFixture.h"
#include "engine/analyses/Symmetry.h"

namespace torv::test {
namespace {

class Liveness : public ComponentsFixture {
protected:
    explicit Liveness(Profile profile = Profile::Standalone) : ComponentsFixture(profile) {}
    // Components of the graph; the report starts empty afterwards.
    void components() {
        graph();
        ASSERT_TRUE(AutoComputeSZK(e, false, false));
        mark();
    }
    // Coloured transition nr with the given unfolded transitions as its colours 1, 2, ...
    void colouredTrans(uint32_t nr, std::initializer_list<uint32_t> colours) {
        e.opts.TOKTYP = 'C';
        auto ct = COLNET::NEWCND(nr, static_cast<uint32_t>(colours.size()));
        uint32_t i = 0;
        for (uint32_t t : colours) ct->SONS[i++] = e.PN.SEARCH(t, false);
        CNDREC* c = e.CPN.INCLUDCND(false, std::move(ct));
        for (NDREC* son : c->SONS) son->FATHER = c;
    }
    // A strongly connected cycle p1 <-> p2 and t3, forced by t1, that never has a token to take.
    void cycleWithDeadForcedTransition() {
        bench::NetBuilder b(e);
        b.place(1, 1);
        b.place(2);
        b.place(3);
        arcs(b, {{{1, 1, 2}}, {{2, 2, 1}}, {{3, 3, 3}}});
        b.signal(1, 3);
    }
};

class InProcessLiveness : public Liveness {
protected:
    InProcessLiveness() : Liveness(Profile::InProcess) {}
};

// The transient net: state 1 = {a} is left for good through t1 (step 1 or 2, with t4's self-loop
// the other); the terminal component {b, c} has the steps 3 = {t2} and 4 = {t3}.
const char* const TransientNotLive = "The net is not step-live.\n"
                                     "There are live steps:\n"
                                     "\n"
                                     "   3:     2,\n"
                                     "   4:     3,\n"
                                     "The net is not live.\n"
                                     "The net is not live and bounded at the same state.\n"
                                     "The net is not live, if dead transitions are ignored.\n"
                                     "There are live transitions.\n"
                                     "          2,     3,\n";

TEST_F(Liveness, TransitionsThatFireOnlyOutsideTheTerminalComponent) {
    transient();
    components();
    ASSERT_TRUE(AutoLiveness(e));
    EXPECT_EQ(report(), TransientNotLive);
    EXPECT_EQ(console(), "The net is not step-live.\n"
                         "There are live steps.\n"
                         "The net is not live.\n"
                         "The net is not live and bounded at the same state.\n"
                         "The net is not live, if dead transitions are ignored.\n"
                         "There are live transitions.\n");
    EXPECT_EQ(announced, (std::vector<std::pair<uint32_t, char>>{
                             {prop::Live, 'N'}, {prop::LiveAndBounded, 'N'}, {prop::LiveIgnoringDead, 'N'}}));
    // Decided once: the second call writes nothing.
    mark();
    EXPECT_TRUE(AutoLiveness(e));
    EXPECT_EQ(report(), "");
    EXPECT_EQ(console(), "");
}

TEST_F(InProcessLiveness, DecidesAgainAtEachCall) {
    transient();
    components();
    ASSERT_TRUE(AutoLiveness(e));
    EXPECT_EQ(report(), TransientNotLive);
    mark();
    ASSERT_TRUE(AutoLiveness(e));
    // The same verdict; the properties are settled already, so their sentences are not repeated.
    EXPECT_EQ(report(), "The net is not step-live.\n"
                        "There are live steps:\n"
                        "\n"
                        "   3:     2,\n"
                        "   4:     3,\n"
                        "There are live transitions.\n"
                        "          2,     3,\n");
    EXPECT_TRUE(announced.empty());
}

TEST_F(InProcessLiveness, StronglyConnected) {
    // One state with a self-loop: reversible and without dead transitions, hence live already; the
    // in-process engine still concludes step-liveness at every call.
    bench::NetBuilder b(e);
    b.place(1, 1);
    arcs(b, {{{1, 1, 1}}});
    components();
    EXPECT_EQ(GetProp(e, prop::Live), 'Y');
    for (int i = 0; i < 2; ++i) {
        mark();
        ASSERT_TRUE(AutoLiveness(e));
        EXPECT_EQ(report(), "The net is step-live.\n");
    }
}

TEST_F(InProcessLiveness, StepLiveWithADeadForcedTransition) {
    cycleWithDeadForcedTransition();
    components();
    EXPECT_EQ(GetProp(e, prop::Reversible), 'Y');
    EXPECT_EQ(GetProp(e, prop::DeadTransitions), 'Y');
    ASSERT_TRUE(AutoLiveness(e));
    // Only the forced transition is dead, so every spontaneous one is live.
    EXPECT_EQ(report(), "The net is step-live.\n"
                        "All spontaneous transitions are live.\n"
                        "The net is live, if dead transitions are ignored.\n");
}

TEST_F(Liveness, StepLiveWithADeadForcedTransitionIsKnownNotLive) {
    // The dead transition made the net not live already: nothing to decide.
    cycleWithDeadForcedTransition();
    components();
    ASSERT_EQ(GetProp(e, prop::Live), 'N');
    EXPECT_TRUE(AutoLiveness(e));
    EXPECT_EQ(report(), "");
}

TEST_F(Liveness, StepLiveWithoutDeadTransitions) {
    // Two conflicting transitions from p1 and back through t3: the graph is strongly connected,
    // nothing is dead, so the rules make the net live before the liveness test.
    bench::NetBuilder b(e);
    b.place(1, 1);
    b.place(2);
    arcs(b, {{{1, 1, 2}}, {{2, 1, 2}}, {{3, 2, 1}}});
    components();
    EXPECT_EQ(GetProp(e, prop::Live), 'Y');
    EXPECT_TRUE(AutoLiveness(e));
    EXPECT_EQ(report(), "");
}

TEST_F(Liveness, ColouredEveryTransitionHasALiveColour) {
    transient();
    colouredTrans(7, {1, 2});
    colouredTrans(8, {3, 4});
    components();
    ASSERT_TRUE(AutoLiveness(e));
    EXPECT_EQ(report(), "The net is not step-live.\n"
                        "There are live steps:\n"
                        "\n"
                        "   3:     7;2,\n"
                        "   4:     8;1,\n"
                        "The net is not live.\n"
                        "The net is not live and bounded at the same state.\n"
                        "The net is not live, if dead transitions are ignored.\n"
                        "There are live transitions.\n"
                        "          7;2,     8;1,\n"
                        ">>> A transition is weakly live IFF it has a live colour.\n"
                        "The net is weakly live.\n"
                        "The net is collectively live.\n");
}

const char* const CollectiveDefinition = "\n"
                                         ">>> A net is collectively live IFF\n"
                                         ">>> every transition is collectively live at the initial state.\n"
                                         ">>> A transition t is collectively live IFF\n"
                                         ">>> for every reachable state m there exists a colour c of t and a state m'\n"
                                         ">>> reachable from m such that t has concession in colour c at m'.\n";

TEST_F(Liveness, ColouredTransitionWithoutALiveColour) {
    transient();
    colouredTrans(7, {1, 4});
    colouredTrans(8, {2});
    colouredTrans(9, {3});
    components();
    ASSERT_TRUE(AutoLiveness(e));
    const std::string r = report();
    const std::string tail = std::string("There are live transitions.\n"
                                         "          8;1,     9;1,\n"
                                         ">>> A transition is weakly live IFF it has a live colour.\n"
                                         "The net is not weakly live.\n"
                                         "The following transitions are not weakly live:\n"
                                         "       7,\n") +
                             CollectiveDefinition +
                             "The net is not collectively live.\n"
                             "The set of collectively live transitions is\n"
                             "       8,  9,\n";
    ASSERT_GE(r.size(), tail.size());
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
    EXPECT_EQ(GetProp(e, prop::WeaklyLive), 'N');
    EXPECT_EQ(GetProp(e, prop::CollectivelyLive), 'N');
}

TEST_F(InProcessLiveness, ColouredTransitionThatNeverFiresIsNotCollectivelyLive) {
    // T9's only colour t5 never fires; T7 and T8 fire in the terminal component. Measured against
    // the coloured transitions that fired, the net would pass as collectively live.
    bench::NetBuilder b(e);
    b.place(1, 1);
    b.place(2);
    b.place(3);
    b.place(4);
    arcs(b, {{{1, 1, 2}}, {{2, 2, 3}}, {{3, 3, 2}}, {{4, 1, 1}}, {{5, 4, 4}}});
    colouredTrans(7, {1, 2});
    colouredTrans(8, {3, 4});
    colouredTrans(9, {5});
    components();
    ASSERT_TRUE(AutoLiveness(e));
    const std::string r = report();
    const std::string tail = std::string(">>> A transition is weakly live IFF it has a live colour.\n"
                                         "The net is not weakly live.\n"
                                         "The following transitions are not weakly live:\n"
                                         "       9,\n") +
                             CollectiveDefinition +
                             "The net is not collectively live.\n"
                             "The set of collectively live transitions is\n"
                             "       7,  8,\n";
    ASSERT_GE(r.size(), tail.size());
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
    EXPECT_EQ(GetProp(e, prop::CollectivelyLive), 'N');
}

TEST_F(Liveness, SymmetricClasses) {
    const struct {
        std::vector<std::vector<uint32_t>> classes;
        const char* expected;
    } cases[] = {
        // {3, 4} shares t3 with the component, so t4 counts as firing there too.
        {{{1}, {3, 4}}, "There are collectively live transition classes:\n\n   2:     3,     4,\n"},
        {{{2, 3}}, "All transition classes are collectively live.\n"},
        {{{1}, {4}}, "There is no collectively live transition class.\n"},
    };
    for (const auto& c : cases) {
        transient();
        components();
        e.opts.SymRed = true;
        e.symm = std::make_unique<TorvSymm>();
        for (size_t i = 0; i < c.classes.size(); ++i) {
            PART p;
            p.NMB = static_cast<uint32_t>(i + 1);
            for (uint32_t t : c.classes[i]) INEXCL(p.CLSS, t, true);
            e.symm->TZRL.push_back(p);
        }
        // No property is settled, so every call decides again.
        for (int run = 0; run < 2; ++run) {
            mark();
            ASSERT_TRUE(AutoLiveness(e));
            EXPECT_EQ(report(), c.expected);
            EXPECT_TRUE(announced.empty());
        }
        e.opts.SymRed = false;
    }
}

} // namespace
} // namespace torv::test
