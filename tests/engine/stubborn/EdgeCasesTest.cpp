// The reduced step list of single states, worked out by hand from the construction: dead states,
// single enabled steps, independent transitions, left-out forced transitions, signal circuits; when
// the reduction may be used; memory failures and too large nets with their texts and the question
// about continuing.
#include "StubFixture.h"

namespace torv::test {
namespace {

using Steps = std::vector<Step>;

TEST_F(StubTest, DeadStateAndSingleStepNeedNoGraph) {
    fresh();
    place(1);
    trans(1);
    in(1, 1);
    EXPECT_EQ(reducedInitialSteps(), Steps{});

    // One spontaneous transition whose forced partner joins it: the one step, no vertex built.
    fresh();
    place(1, 1);
    place(2);
    place(3, 1);
    place(4);
    place(5); // t3 waits for p5
    trans(1);
    trans(2);
    trans(3);
    in(1, 1);
    out(1, 2);
    in(3, 2);
    out(2, 4);
    signal(1, 2);
    in(5, 3);
    EXPECT_EQ(reducedInitialSteps(), (Steps{{1, 2}}));
    EXPECT_EQ(Stub(*e).VertexCount(), 0u);
}

TEST_F(StubTest, IndependentTransitionsGiveOneStep) {
    fresh();
    for (uint32_t p = 1; p <= 4; ++p)
        place(p, p <= 2 ? 1 : 0);
    trans(1);
    trans(2);
    in(1, 1);
    out(1, 3);
    in(2, 2);
    out(2, 4);
    // The search starts at the first enabled step {t1}; nothing it does touches p2 or p4, so its
    // component holds {t1} alone.
    EXPECT_EQ(reducedInitialSteps(), (Steps{{1}}));
}

TEST_F(StubTest, StepThatLeavesOutAnEnabledForcedTransitionIsNotFired) {
    // t1 signals t2, which is enabled: {t1} alone is not maximal. {t1} is reached as a vertex (it
    // does not commute with {t1, t2}: both take from p1) but never enters the list; t3 is
    // independent and is left for later.
    fresh();
    for (uint32_t p = 1; p <= 6; ++p)
        place(p, p % 2 == 1 ? 1 : 0);
    trans(1);
    trans(2);
    trans(3);
    in(1, 1);
    out(1, 2);
    in(3, 2);
    out(2, 4);
    signal(1, 2);
    in(5, 3);
    out(3, 6);
    EXPECT_EQ(reducedInitialSteps(), (Steps{{1, 2}}));
}

TEST_F(StubTest, WhenTheReductionMayBeUsed) {
    const struct {
        const char *name;
        Profile profile;
        char mode;
        bool timed, prios, greedy, sync;
        uint32_t largestNode;
        bool possible;
    } rows[] = {
        {"single steps", Profile::Standalone, 'S', false, false, false, false, 4, true},
        {"maximal steps", Profile::Standalone, 'N', false, false, false, false, 4, false},
        {"diamonds", Profile::Standalone, 'D', false, false, false, false, 4, false},
        {"timed", Profile::Standalone, 'S', true, false, false, false, 4, false},
        {"priorities", Profile::Standalone, 'S', false, true, false, false, 4, false},
        {"greediness", Profile::Standalone, 'S', false, false, true, false, 4, false},
        {"synchronisation sets", Profile::Standalone, 'S', false, false, false, true, 4, false},
        {"node 12500", Profile::Standalone, 'S', false, false, false, false, 12500, true},
        {"node 12501", Profile::Standalone, 'S', false, false, false, false, 12501, false},
        {"in-process maximal steps", Profile::InProcess, 'N', false, false, false, false, 4, true},
        {"in-process diamonds", Profile::InProcess, 'D', false, false, false, false, 4, true},
        {"in-process timed", Profile::InProcess, 'N', true, false, false, false, 4, false},
        {"in-process priorities", Profile::InProcess, 'D', false, true, false, false, 4, false},
        {"in-process greediness", Profile::InProcess, 'N', false, false, true, false, 4, false},
        {"in-process synchronisation", Profile::InProcess, 'S', false, false, false, true, 4, false},
        {"in-process node 12501", Profile::InProcess, 'N', false, false, false, false, 12501, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        make(r.profile);
        fresh();
        place(1, 1);
        trans(1);
        in(1, 1);
        place(r.largestNode);
        e->opts.FMOD = r.mode;
        e->opts.TIMED = r.timed;
        e->opts.PRIORS = r.prios;
        e->opts.UseGreedyness = r.greedy;
        e->opts.UseSync = r.sync;
        EXPECT_EQ(StubbornSetsPossible(*e), r.possible);
    }
    // A transition number beyond the tables is refused as well.
    make(Profile::Standalone);
    fresh();
    place(1, 1);
    trans(12501);
    in(1, 12501);
    EXPECT_FALSE(StubbornSetsPossible(*e));
}

TEST_F(StubTest, SignalCircuitsEndAndGiveTheirSources) {
    // t1 spontaneous signals t2; t2 and t3 signal each other; t4 and t5 signal only each other.
    fresh();
    for (uint32_t p = 1; p <= 10; ++p)
        place(p, p % 2 == 1 ? 1 : 0);
    for (uint32_t t = 1; t <= 5; ++t) {
        trans(t);
        in(2 * t - 1, t);
        out(t, 2 * t);
    }
    signal(1, 2);
    signal(3, 2);
    signal(2, 3);
    signal(5, 4);
    signal(4, 5);
    TorvFire &f = Space(*e).fire;
    ASSERT_TRUE(f.INITFIRE());
    StubbornModule &m = Stub(*e);
    m.InitStubborn();
    ASSERT_TRUE(m.StubbornInitialized);
    EXPECT_EQ(m.SpontanSet, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m.Trs[2].SpontanSigSource, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m.Trs[3].SpontanSigSource, (std::vector<uint32_t>{1}));
    EXPECT_TRUE(m.Trs[4].SpontanSigSource.empty());
    EXPECT_TRUE(m.Trs[5].SpontanSigSource.empty());
    EXPECT_EQ(m.Trs[1].ForcedSet, (std::vector<uint32_t>{2, 3}));
    // The graph of such a net is generated under the reduction as well: {t1, t2, t3} once.
    const Graph g = graph(true);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.states, 2u);
    EXPECT_EQ(g.dead.size(), 1u);
}

TEST_F(StubTest, ArcMultiplicitiesByBinarySearch) {
    fresh();
    for (uint32_t p : {2u, 5u, 7u, 11u})
        place(p, 3);
    trans(1);
    in(2, 1, 2);
    in(7, 1, 3);
    in(11, 1, 1);
    out(1, 5, 4);
    cond(5, 1, 2);
    ASSERT_TRUE(Space(*e).fire.INITFIRE());
    StubbornModule &m = Stub(*e);
    m.InitStubborn();
    const struct {
        uint32_t place;
        ArcTyp kind;
        uint32_t mult;
    } rows[] = {{2, Pre, 2},  {7, Pre, 3},  {11, Pre, 1}, {5, Pre, 0},  {1, Pre, 0},
                {12, Pre, 0}, {5, Post, 4}, {2, Post, 0}, {5, Cond, 2}, {7, Cond, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(m.GetArcMult(1, r.place, r.kind), r.mult) << r.place << " " << r.kind;
    EXPECT_EQ(m.GetArcMult(9, 2, Pre), 0u); // no such transition
}

// Two independent cycles of two places each: four states without reduction, two with it (only the
// first cycle moves).
class StubbornFailure : public StubTest {
  protected:
    void cycles() { bench::Pipeline(*e, 2, 2); }
};

TEST_F(StubbornFailure, OutOfMemoryInTheSearchAsksAndGoesOnUnreduced) {
    make(Profile::Standalone, "Y");
    cycles();
    const Graph full = graph(false);
    ASSERT_EQ(full.states, 4u);
    Stub(*e).WorkLimit = 2; // the first state's search runs out while it computes edges
    term->out.clear();
    const Graph g = graph(true);
    ASSERT_TRUE(g.ok);
    EXPECT_NE(term->out.find("\nStubborn-Module out of memory: no place for vertex\n"
                             "......Stubborn reduction aborted, continue without? Y/N Y\n"
                             "States generated: "),
              std::string::npos)
        << term->out;
    EXPECT_EQ(g.markings, full.markings); // every state got the ordinary list
    EXPECT_TRUE(g.complete);
    EXPECT_FALSE(e->UseStubbornSets);
    EXPECT_FALSE(e->opts.StubRed);
    EXPECT_FALSE(Stub(*e).StubbornInitialized);
}

TEST_F(StubbornFailure, DecliningToContinueEndsTheGeneration) {
    make(Profile::Standalone, "N");
    cycles();
    SetStubbornRequest(*e, true);
    Stub(*e).WorkLimit = 2;
    const Graph g = graph(true);
    ASSERT_TRUE(g.ok);
    EXPECT_NE(
        term->out.find("no place for vertex\n......Stubborn reduction aborted, continue without? Y/N N\n"),
        std::string::npos)
        << term->out;
    EXPECT_FALSE(g.complete);
    EXPECT_FALSE(e->UseStubbornSets);
}

TEST_F(StubbornFailure, NetTooLargeForTheTablesAfterTheRequest) {
    make(Profile::Standalone, "Y");
    SetStubbornRequest(*e, true);
    cycles();
    place(12501); // read after the request
    const Graph g = graph(true);
    ASSERT_TRUE(g.ok);
    EXPECT_NE(term->out.find("\nstubborn reduction not possible\n"
                             "......Stubborn reduction aborted, continue without? Y/N Y\n"),
              std::string::npos)
        << term->out;
    EXPECT_EQ(g.states, 4u);
}

TEST_F(StubTest, RequestStaysInForceForANetReadLater) {
    SetStubbornRequest(*e, true);
    bench::Pipeline(*e, 3, 3);
    e->io.StartSESSION();
    e->TORVSTATE.didPreAnalysis = true;
    ASSERT_TRUE(AutoSTATEGRAPH(*e, false));
    // Three independent cycles of three: the reduction follows the first cycle only.
    EXPECT_EQ(Space(*e).store.NumSt, 3u);
    e->io.EndSESSION();
    const std::string report = readFile("SESSION.sna");
    EXPECT_NE(report.find("Computation of a reachability graph\r\nusing stubborn reduction.\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("have not been fired:"), std::string::npos);

    // Released: the full graph again, and the module's tables are gone.
    SetStubbornRequest(*e, false);
    ASSERT_TRUE(AutoSTATEGRAPH(*e, false));
    EXPECT_EQ(Space(*e).store.NumSt, 27u);
    EXPECT_FALSE(Stub(*e).StubbornInitialized);
    EXPECT_TRUE(Stub(*e).Trs.empty());
}

} // namespace
} // namespace torv::test
