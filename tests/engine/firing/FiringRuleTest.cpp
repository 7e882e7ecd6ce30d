// The firing rule: candidates, steps in the three modes, priorities, greediness, synchronisation
// sets, forced transitions, diamonds, time and clocks. Expected lists are worked out by hand from
// the rule: single steps are prepended (reverse candidate order); subsets of a maximal step are
// numbered by the bits of k = 1, 2, 3, ... and prepended as they are retained.
#include "Fixture.h"

namespace torv::test {
namespace {

class FiringRule : public FiringTest {
protected:
    // p1 -> t1 -> p4, p2 -> t2 -> p5: two independent transitions with one token each.
    void twoIndependent() {
        fresh();
        place(1, 1);
        place(2, 1);
        place(4);
        place(5);
        trans(1);
        trans(2);
        in(1, 1);
        out(1, 4);
        in(2, 2);
        out(2, 5);
    }
};

TEST_F(FiringRule, TwoIndependentTransitionsPerMode) {
    const struct {
        char mode;
        Steps expected;
    } cases[] = {
        {'S', {{2}, {1}}},
        {'N', {{1, 2}, {2}, {1}}},
        {'D', {{2}, {1}}}, // the pair is a diamond of the two single steps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        twoIndependent();
        e.opts.FMOD = c.mode;
        EXPECT_EQ(initialSteps(), c.expected);
    }
}

TEST_F(FiringRule, SynchronisationSetOfAllSpontaneousTransitions) {
    twoIndependent();
    e.opts.UseSync = true;
    writeFile("net.syn", "Synchro for net 0:\n   1:   1,   2;\n@\n");
    EXPECT_EQ(initialSteps(), (Steps{{1, 2}}));
    EXPECT_TRUE(Space(e).fire.SyncMax);
    EXPECT_EQ(Space(e).fire.GetSyncSetNrForTrs(2), 1u);
    EXPECT_EQ(Space(e).fire.GetSyncSetNrForTrs(7), 0u);
}

TEST_F(FiringRule, SynchronisationSetReducesExplodedSubsets) {
    // Subsets of {1,2,3} prepended: {1,2,3} {2,3} {1,3} {3} {1,2} {2} {1}; the set {1,2} drops every
    // step that meets it in {1} or {2} only.
    fresh();
    for (uint32_t i = 1; i <= 3; ++i) {
        place(i, 1);
        trans(i);
        in(i, i);
    }
    e.opts.UseSync = true;
    writeFile("net.syn", "Synchro for net 0:\n   1:   1,   2;\n@\n");
    EXPECT_EQ(initialSteps(), (Steps{{1, 2, 3}, {3}, {1, 2}}));
    EXPECT_FALSE(Space(e).fire.SyncMax);
}

TEST_F(FiringRule, InconsistentSynchronisationFileIsDroppedInBatchRuns) {
    fresh();
    place(1, 1);
    place(2, 1);
    trans(1);
    trans(2);
    trans(3);
    in(1, 1);
    in(2, 2);
    in(2, 3);
    signal(1, 3); // t3 is forced
    e.opts.FMOD = 'S';
    e.opts.UseSync = true;
    writeFile("net.syn", "Synchro for net 0:\n   1:   1,   3;\n@\n");
    initialSteps();
    EXPECT_NE(term.out.find("forced transition found"), std::string::npos);
    EXPECT_NE(term.out.find("Synchro-list is not consistent"), std::string::npos);
    EXPECT_TRUE(Space(e).fire.Sync.empty());
    EXPECT_TRUE(Space(e).fire.Initialized);
}

TEST_F(FiringRule, SharedInputPlaceGivesOneStepPerTransition) {
    fresh();
    place(1, 1);
    trans(1);
    trans(2);
    in(1, 1);
    in(1, 2);
    e.opts.FMOD = 'N';
    EXPECT_EQ(initialSteps(), (Steps{{2}, {1}}));
    ASSERT_EQ(Space(e).fire.PRPART.size(), 1u);
    EXPECT_EQ(Space(e).fire.PRPART[0].TRA, (std::vector<uint32_t>{1, 2}));
}

TEST_F(FiringRule, PrioritiesAndGreediness) {
    twoIndependent();
    T(1)->PRIO = 1;
    T(2)->PRIO = 2;
    e.opts.PRIORS = true;
    EXPECT_EQ(initialSteps(), (Steps{{2}}));
    EXPECT_TRUE(Space(e).fire.INPRIO);

    // Greediness switches priorities off; only steps with a greedy transition remain.
    twoIndependent();
    T(1)->GRDY = true;
    e.opts.UseGreedyness = true;
    e.opts.FMOD = 'S';
    EXPECT_EQ(initialSteps(), (Steps{{1}}));
    EXPECT_FALSE(Space(e).fire.INPRIO);

    twoIndependent();
    T(1)->GRDY = true;
    e.opts.FMOD = 'N';
    EXPECT_EQ(initialSteps(), (Steps{{1, 2}, {1}}));
}

TEST_F(FiringRule, PrioritiesOfForcedTransitionsAreReset) {
    twoIndependent();
    T(1)->PRIO = 1;
    T(2)->PRIO = 2;
    trans(3)->PRIO = 5;
    signal(1, 3);
    e.opts.PRIORS = true;
    openSession();
    ASSERT_TRUE(Space(e).fire.INITFIRE());
    EXPECT_EQ(T(3)->PRIO, 0u);
    EXPECT_NE(session().find("Priorities of forced transitions will be ignored (set to 0):\n       3,"), std::string::npos);
    EXPECT_NE(term.out.find("       3,"), std::string::npos);
}

TEST_F(FiringRule, ForcedTransitionJoinsWithItsSenders) {
    // t3 receives signals from t1 and t2 and takes its token from p3.
    const struct {
        bool konj;
        Steps expected;
    } cases[] = {
        {true, {{1, 2, 3}, {2}, {1}}},
        {false, {{1, 2, 3}, {2, 3}, {1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.konj);
        twoIndependent();
        place(3, 1);
        trans(3)->KONJ = c.konj;
        in(3, 3);
        signal(1, 3);
        signal(2, 3);
        EXPECT_EQ(initialSteps(), c.expected);
    }
}

TEST_F(FiringRule, ForcedTransitionNeedsTokensLeftByTheStep) {
    for (uint32_t tokens : {1u, 2u}) {
        SCOPED_TRACE(tokens);
        fresh();
        place(1, tokens);
        trans(1);
        trans(3);
        in(1, 1);
        in(1, 3);
        signal(1, 3);
        e.opts.FMOD = 'S';
        EXPECT_EQ(initialSteps(), (tokens == 1 ? Steps{{1}} : Steps{{1, 3}}));
    }
}

TEST_F(FiringRule, ConditionsReadTheStateMarking) {
    // t1 needs a token on p3 as condition; t2 consumes it in the same step.
    fresh();
    place(1, 1);
    place(3, 1);
    trans(1);
    trans(2);
    in(1, 1);
    in(3, 2);
    cond(3, 1);
    e.opts.FMOD = 'N';
    EXPECT_EQ(initialSteps(), (Steps{{1, 2}, {2}, {1}}));

    fresh();
    place(1, 1);
    place(3, 0);
    trans(1);
    in(1, 1);
    cond(3, 1);
    EXPECT_TRUE(initialSteps().empty());
}

TEST_F(FiringRule, DiamondReductionDropsTheUnionOfIndependentSteps) {
    // t1 signals the forced t3 (p3); the pair {1,2} is no diamond of itself (t1 sends), so the
    // list [{1,2,3}, {2}, {1,3}] keeps {2} and {1,3}, whose union is removed.
    twoIndependent();
    place(3, 1);
    trans(3);
    in(3, 3);
    signal(1, 3);
    e.opts.FMOD = 'D';
    EXPECT_EQ(initialSteps(), (Steps{{2}, {1, 3}}));

    // In mode N the union stays.
    twoIndependent();
    place(3, 1);
    trans(3);
    in(3, 3);
    signal(1, 3);
    e.opts.FMOD = 'N';
    EXPECT_EQ(initialSteps(), (Steps{{1, 2, 3}, {2}, {1, 3}}));
}

TEST_F(FiringRule, TimedConcessionAndDelay) {
    const struct {
        uint32_t clock;
        const char* interval;
        uint32_t delay;
        size_t steps;
    } cases[] = {
        {3, "5,   7", 2, 1},
        {3, "0,   2", NotSet, 0},
        {3, "1,  oo", 0, 1},
        {0, "0,   0", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        fresh();
        place(1, 1, c.clock);
        place(2);
        trans(1);
        in(1, 1);
        out(1, 2);
        e.opts.TIMED = true;
        writeFile("net.tmd", std::string("   1-   1:   ") + c.interval + "\n@\n");
        uint32_t delay = 0;
        EXPECT_EQ(initialSteps(&delay).size(), c.steps);
        EXPECT_EQ(delay, c.delay);
    }
}

TEST_F(FiringRule, ClocksAfterFiring) {
    // p1 (2 tokens, clock 4) feeds t1 [0, 9]; p2 (1 token, clock 1) feeds t2 [6, oo]; p3 has no
    // output arc. Delay: t1 needs 0, t2 5 -> 0. Firing t1 touches p1 (clock 0 although it keeps a
    // token) and p3; p2 ages by the delay.
    fresh();
    place(1, 2, 4);
    place(2, 1, 1);
    place(3);
    trans(1);
    trans(2);
    in(1, 1);
    out(1, 3);
    in(2, 2);
    e.opts.TIMED = true;
    e.opts.FMOD = 'S';
    writeFile("net.tmd", "   1-   1:   0,   9\n   2-   2:   6,  oo\n@\n");
    uint32_t delay = 99;
    EXPECT_EQ(initialSteps(&delay), (Steps{{1}}));
    EXPECT_EQ(delay, 0u);
    TorvFire& f = Space(e).fire;
    EXPECT_EQ(f.CST[1], 10u);
    EXPECT_EQ(f.CST[2], 6u);
    EXPECT_EQ(f.CST[3], 0u);
    f.FireStep(std::vector<uint32_t>{1}, 3);
    EXPECT_EQ(f.MARK[1], 1u);
    EXPECT_EQ(f.Clock[1], 0u);
    EXPECT_EQ(f.Clock[2], 4u);
    EXPECT_EQ(f.Clock[3], 0u);
    f.FireStep(std::vector<uint32_t>{1}, 5); // p2 stops at its clock stop time 6
    EXPECT_EQ(f.Clock[2], 6u);
}

TEST_F(FiringRule, ArcWithoutIntervalNeverFires) {
    fresh();
    place(1, 1, 3);
    trans(1);
    in(1, 1);
    e.opts.TIMED = true;
    // An eft of 0FFFFFFFFH is "not set": the arc never becomes ready. (A file that leaves an arc out
    // is refused in a run without keystrokes rather than read as "not set".)
    writeFile("net.tmd", "   1-   1:4294967295,  oo\n@\n");
    uint32_t delay = 0;
    EXPECT_TRUE(initialSteps(&delay).empty());
    EXPECT_EQ(delay, NotSet);
}

TEST_F(FiringRule, NoSpontaneousTransition) {
    fresh();
    place(1, 1);
    trans(1);
    trans(2);
    signal(2, 1);
    signal(1, 2);
    TorvFire& f = Space(e).fire;
    EXPECT_FALSE(f.INITFIRE());
    EXPECT_FALSE(f.Initialized);
    EXPECT_NE(term.out.find(" No spontaneous transition found!"), std::string::npos);
    EXPECT_NE(term.out.find("Warning: There is a signal circuit!"), std::string::npos);
}

TEST_F(FiringRule, StepConcessionAndInitialState) {
    fresh();
    place(1, 1);
    place(2);
    trans(1);
    trans(2);
    in(1, 1);
    in(1, 2);
    out(1, 2);
    TorvFire& f = Space(e).fire;
    ASSERT_TRUE(f.INITFIRE());
    EXPECT_TRUE(f.STEPCONC(std::vector<uint32_t>{1}));
    EXPECT_FALSE(f.STEPCONC(std::vector<uint32_t>{1, 2})); // one token for two
    EXPECT_EQ(f.MARK[1], 1u);                              // restored
    f.FireStep(std::vector<uint32_t>{1}, 0);
    f.LoadIntoNodes();
    EXPECT_EQ(P(2)->MARK, 1u);
    f.RELEASEFIRE();
    EXPECT_EQ(P(1)->MARK, 1u);
    EXPECT_EQ(P(2)->MARK, 0u);
}

TEST_F(FiringRule, InProcessInsensitiveNet) {
    Engine inproc{term, Profile::InProcess};
    bench::NetBuilder b(inproc);
    b.place(1, 1);
    b.place(2, 1);
    b.trans(1);
    b.trans(2);
    b.in(1, 1);
    b.in(2, 2);
    inproc.opts.FMOD = 'D';
    inproc.opts.PRIORS = true;
    TorvFire& f = Space(inproc).fire;
    ASSERT_TRUE(f.INITFIRE());
    EXPECT_TRUE(f.Insensitive);
    EXPECT_NE(term.out.find("Priorities of transitions can be ignored."), std::string::npos);
    EXPECT_NE(term.out.find("The net is not sensitive to simultaneous execution of steps."), std::string::npos);
}

TEST_F(FiringRule, InProcessInfluenceCycle) {
    // t1 and t2 both signal the forced t3: two sources of one forced transition influence each
    // other, so the net is sensitive. Without the second sender it is not.
    for (bool second : {true, false}) {
        SCOPED_TRACE(second);
        term.out.clear();
        Engine inproc{term, Profile::InProcess};
        bench::NetBuilder b(inproc);
        b.place(1, 1);
        b.place(2, 1);
        b.place(3, 1);
        b.trans(1);
        b.trans(2);
        b.trans(3);
        b.in(1, 1);
        b.in(2, 2);
        b.in(3, 3);
        b.signal(1, 3);
        if (second) b.signal(2, 3);
        inproc.opts.FMOD = 'D';
        TorvFire& f = Space(inproc).fire;
        ASSERT_TRUE(f.INITFIRE());
        EXPECT_NE(term.out.find("Initializing diamond reduction...done."), std::string::npos);
        EXPECT_EQ(f.Insensitive, !second);
    }
}

} // namespace
} // namespace torv::test
