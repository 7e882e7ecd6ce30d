// The state graph: generation, the report in its order, property settlements, the weak
// unboundedness test, depth limits, bad states, stops, memory exhaustion, release and the arcs
// file. Expected texts follow the report's words; counts are worked out by hand for each fixture.
#include "Fixture.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"
#include "engine/firing/StateGraph.h"
#include "engine/logic/CtlCheck.h"

namespace torv::test {
namespace {

class StateGraph : public FiringTest {
protected:
    void SetUp() override {
        FiringTest::SetUp();
        // Each setProp announcement is stored as property number times ten plus its value, so 140
        // is property 14 with value false and 91 is property 9 with value true. An askStop is
        // answered with a stop only when stopAfter is nonzero and the ask count exceeds it: with
        // stopAfter 5, the sixth ask stops.
        e.io.Notify = [this](NotifyInfoType w) {
            if (w == NotifyInfoType::setProp) props.push_back(e.io.NotifyInfo.card * 10 + (e.io.NotifyInfo.bool_ ? 1 : 0));
            if (w == NotifyInfoType::askStop && stopAfter && ++asks > stopAfter) e.io.NotifyInfo.bool_ = true;
        };
        // The session is opened here so that run() can take the report's current length as its
        // starting mark.
        openSession();
    }
    // Pre-analysis is a precondition; the session report is read from the point after it.
    bool run(bool test = true) {
        // Setting the flag stands in for a real pre-analysis; Refusals shows AutoSTATEGRAPH
        // refuses without it.
        e.TORVSTATE.didPreAnalysis = true;
        // The mark and the cleared list make report() and props cover only this run, so a test may
        // run twice and compare each run alone.
        mark_ = session().size();
        props.clear();
        // The flag is passed through unchanged; TokenCountsNeverWrap is the only caller that
        // passes false.
        return AutoSTATEGRAPH(e, test);
    }
    std::string report() { return session().substr(mark_); }
    // A chain p1 -> t1 -> p2 -> ... -> t(n-1) -> pn with one token in p1.
    void chain(uint32_t n) {
        fresh();
        // Only p1 is marked, so chain(n) reaches exactly n states, one per place holding the
        // token, and the last of them is dead.
        for (uint32_t i = 1; i <= n; ++i) place(i, i == 1 ? 1 : 0);
        for (uint32_t i = 1; i < n; ++i) {
            trans(i);
            in(i, i);
            out(i, i + 1);
        }
    }
    std::vector<uint32_t> props; // property * 10 + value, in announcement order
    int stopAfter = 0, asks = 0;

private:
    size_t mark_ = 0;
};

TEST_F(StateGraph, CycleWithOneToken) {
    fresh();
    place(1, 1);
    place(2);
    trans(1);
    trans(2);
    in(1, 1);
    out(1, 2);
    in(2, 2);
    out(2, 1);
    ASSERT_TRUE(run());
    EXPECT_EQ(report(), "Computation of a reachability graph\n"
                        "States generated:        2\n"
                        "Arcs generated:          2\n"
                        "Steps generated:         2\n"
                        "Capacities needed:\n"
                        "Place  1  2\n"
                        " Cap   1  1\n"
                        "The net has no dead transitions at the initial marking.\n"
                        "The net has no dead reachable states.\n"
                        "The net is bounded.\n"
                        "The net is safe.\n");
    // Four announcements in order: properties 14 and 12 set false, 9 and 27 set true.
    EXPECT_EQ(props, (std::vector<uint32_t>{140, 120, 91, 271}));
    EXPECT_TRUE(e.TORVSTATE.hasGraph);
    EXPECT_TRUE(Space(e).couldLive);
    // The state count is also written to the terminal, not only to the session report.
    EXPECT_NE(term.out.find("States generated: "), std::string::npos);
}

TEST_F(StateGraph, InitialStateDead) {
    fresh();
    place(1);
    trans(1);
    in(1, 1);
    ASSERT_TRUE(run());
    EXPECT_EQ(report(), "Computation of a reachability graph\n"
                        "The initial state is dead!\n"
                        "The net has dead reachable states.\n"
                        "The net is not live.\n"
                        "The net is not live and bounded at the same state.\n"
                        "The net is not reversible (resetable).\n"
                        "The net is bounded.\n"
                        "The net is safe.\n"
                        "The following transitions are dead at the initial marking:\n"
                        "       1,\n"
                        "The net has dead transitions at the initial marking.\n");
    // Only the initial state is stored, because no transition has concession there.
    EXPECT_EQ(Space(e).store.NumSt, 1u);
    EXPECT_FALSE(Space(e).couldLive);
}

TEST_F(StateGraph, DeadStatesAndUnfiredTransitions) {
    chain(3);
    trans(7);
    in(3, 7);
    // The arc weight is 2, but p1 never holds more than the one token of the chain, so t7 never
    // gets concession.
    in(1, 7, 2); // t7 needs two tokens in p1 and one in p3: never
    ASSERT_TRUE(run());
    const std::string r = report();
    // State 3 is the one with the token on p3, where neither t1 nor t2 can fire.
    EXPECT_NE(r.find("Dead states:\n      3,\nNumber of dead states found: 1\nThe net has dead reachable states.\n"), std::string::npos) << r;
    EXPECT_NE(r.find("The following transitions are dead at the initial marking:\n       7,\n"), std::string::npos) << r;
    EXPECT_EQ(Props(e).PROP[prop::DeadTransitions], 'Y');
}

TEST_F(StateGraph, WeakUnboundednessTest) {
    // t1 puts its token back on p1 and one more on p2.
    fresh();
    place(1, 1);
    place(2);
    trans(1);
    in(1, 1);
    out(1, 1);
    out(1, 2);
    // State 1 has p1=1, p2=0 and state 2 has p1=1, p2=1; state 2 covers state 1 with more tokens
    // on p2 only, so p2 is named and the graph is left incomplete.
    ASSERT_TRUE(run());
    const std::string r = report();
    EXPECT_NE(r.find("Capacities needed so far:\nPlace  1  2\n Cap   1  1\n"
                     "State nr. 2 covers state nr. 1\n"
                     "At least the following places are unbounded:\n       2,\n"
                     "The net is not bounded.\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("The computed graph is not complete.\n"), std::string::npos);
    EXPECT_EQ(Props(e).PROP[prop::Bounded], 'N');
}

TEST_F(StateGraph, CoveringThroughAForcedTransitionIsNoProof) {
    // t2 is forced by t1 and takes from p2: the first covering (p2 grows) proves nothing; the next
    // one (p3 grows) does.
    fresh();
    place(1, 1);
    place(2);
    place(3);
    trans(1);
    trans(2);
    in(1, 1);
    out(1, 1);
    out(1, 2);
    in(2, 2);
    out(2, 3);
    signal(1, 2);
    ASSERT_TRUE(run());
    const std::string r = report();
    EXPECT_NE(r.find("State nr. 3 covers state nr. 2\nAt least the following places are unbounded:\n       3,\n"), std::string::npos) << r;
}

TEST_F(StateGraph, DepthLimit) {
    chain(5);
    // MXD of 3 keeps states up to depth 3: chain(5) has five states, but only four states and
    // three arcs are generated, and the fourth is written without outgoing arcs.
    e.opts.MXD = 3;
    ASSERT_TRUE(run());
    const std::string r = report();
    EXPECT_NE(r.find("States generated:        4\nArcs generated:          3\n"), std::string::npos) << r;
    EXPECT_NE(r.find("Capacities needed so far:"), std::string::npos);
    EXPECT_EQ(r.find("covers"), std::string::npos);
    EXPECT_NE(r.find("The computed graph is not complete.\n"), std::string::npos);
    ASSERT_TRUE(WriteArcs(e));
    EXPECT_EQ(readText("net.arc"), "State nr.    1\n=={t1}=> s2\n"
                                   "State nr.    2\n=={t2}=> s3\n"
                                   "State nr.    3\n=={t3}=> s4\n"
                                   "State nr.    4\nno outgoing arcs found.\n");
}

TEST_F(StateGraph, BadStates) {
    chain(3);
    e.opts.MXF = true;
    // Conjunction 1 holds when p2 has at least one token, which first happens in state 2; the arcs
    // file shows generation stopping there.
    writeFile("net.pdc", "predicate for net:   0 BN\nConjunction nr: 1\nm + p2.                  low =  1  upp = oo\n@\n");
    ASSERT_TRUE(run());
    const std::string r = report();
    EXPECT_NE(r.find("Bad state found.\nBad states:\n      2,\nNumber of bad states found: 1\n"), std::string::npos) << r;
    EXPECT_NE(r.find("The computed graph is not complete.\n"), std::string::npos);
    EXPECT_EQ(Props(e).PROP[prop::BadStates], 'Y');
    ASSERT_TRUE(WriteArcs(e));
    EXPECT_EQ(readText("net.arc"), "State nr.    1\n=={t1}=> s2\nState nr.    2\nbad state\n");

    // Releasing the graph resets the bad-state property to unknown, so a later WriteArcs has no
    // graph to write.
    ReleaseSTATEGRAPH(e);
    EXPECT_EQ(Props(e).PROP[prop::BadStates], '?');
    EXPECT_FALSE(e.TORVSTATE.hasGraph);
    EXPECT_FALSE(WriteArcs(e));

    // No bad state reachable: announced once the graph is complete.
    writeFile("net.pdc", "predicate for net:   0 BN\nConjunction nr: 1\nm + p3.                  low =  2  upp = oo\n@\n");
    ASSERT_TRUE(run());
    EXPECT_NE(report().find("No bad states found.\n"), std::string::npos);
    EXPECT_EQ(Props(e).PROP[prop::BadStates], 'N');
}

TEST_F(StateGraph, InitialStateBad) {
    chain(2);
    e.opts.MXF = true;
    // The initial marking puts one token on p1, inside [1, 1], so the run fails before any graph
    // exists or firing is initialised.
    writeFile("net.pdc", "predicate for net:   0 BN\nConjunction nr: 4\nm + p1.                  low =  1  upp =  1\n@\n");
    EXPECT_FALSE(run());
    EXPECT_NE(report().find("The initial state is bad: Conjunction nr. 4 is true.\n"), std::string::npos);
    EXPECT_FALSE(e.TORVSTATE.hasGraph);
    EXPECT_FALSE(Space(e).fire.Initialized);
}

TEST_F(StateGraph, MissingPredicateSwitchesTheOptionOff) {
    chain(2);
    e.opts.MXF = true;
    // No predicate file is written, so the run turns MXF off and reports nothing about bad states.
    ASSERT_TRUE(run());
    EXPECT_FALSE(e.opts.MXF);
    EXPECT_EQ(report().find("bad states"), std::string::npos);
}

TEST_F(StateGraph, TimedMarkingInSeveralStates) {
    // p1 -> t1 [1,1] -> p2; t3 [3,3] puts its token back on p3. After t1 the marking stays, the clock
    // of p3 runs 1, then 0 after every t3: two states share the second marking.
    fresh();
    place(1, 1);
    place(2);
    place(3, 1);
    trans(1);
    trans(3);
    in(1, 1);
    out(1, 2);
    in(3, 3);
    out(3, 3);
    e.opts.TIMED = true;
    writeFile("net.tmd", "   1-   1:   1,   1\n   3-   3:   3,   3\n@\n");
    ASSERT_TRUE(run());
    const std::string r = report();
    // The expected stop times are 2 for p1 (its arc is [1, 1]), 0 for p2, which feeds no
    // transition, and 4 for p3 (its arc is [3, 3]).
    EXPECT_NE(r.find("Clock stop times\n PL:  1  2  3\nCST   2  0  4\n"), std::string::npos) << r;
    // Three states but two markings: states 2 and 3 share the marking after t1 and differ only in
    // p3's clock.
    EXPECT_NE(r.find("States generated:        3\nMarkings:        2     Clock positions:        2\n"
                     "Arcs generated:          3\nSteps generated:         2\n"),
              std::string::npos)
        << r;
    ASSERT_TRUE(WriteArcs(e));
    // Each arc carries the delay before its step; state 3 loops to itself on t3 because firing t3
    // resets p3's clock to the same position.
    EXPECT_EQ(readText("net.arc"),
              "State nr.    1     Marking nr.    1     Clocks nr.    1     Delay =    1\n==1:{t1}=> s2\n"
              "State nr.    2     Marking nr.    2     Clocks nr.    2     Delay =    2\n==2:{t3}=> s3\n"
              "State nr.    3     Marking nr.    2     Clocks nr.    1     Delay =    3\n==3:{t3}=> s3\n");
    // The nodes hold the initial state again.
    EXPECT_EQ(P(1)->MARK, 1u);
    EXPECT_EQ(P(2)->MARK, 0u);
}

TEST_F(StateGraph, UntimedStateNumberIsMarkingNumber) {
    bench::DiningPhilosophers(e, 3);
    ASSERT_TRUE(run());
    const StateStore& st = Space(e).store;
    ASSERT_GT(st.NumSt, 10u);
    // Without time, every state has its own marking, and its state number equals that marking's
    // position in the marking store.
    EXPECT_EQ(st.NumM, st.NumSt);
    for (uint32_t n = 1; n <= st.NumSt; ++n) ASSERT_EQ(st.MD.node(st.MAR(n)).Position, n);
}

TEST_F(StateGraph, StopRequest) {
    bench::Pipeline(e, 3, 3);
    // Pipeline(e, 3, 3) has 27 states; stopping at the sixth ask leaves fewer, yet the partial
    // graph stays available and no component analysis is enabled.
    stopAfter = 5;
    ASSERT_TRUE(run());
    const std::string r = report();
    EXPECT_NE(r.find("The computed graph is not complete.\n"), std::string::npos) << r;
    EXPECT_LT(Space(e).store.NumSt, 27u);
    EXPECT_TRUE(e.TORVSTATE.hasGraph);
    EXPECT_FALSE(Space(e).couldSCCs);
}

TEST_F(StateGraph, MemoryExhaustedLeavesAUsableGraph) {
    bench::Pipeline(e, 5, 8); // 32768 states: more than the first blocks hold
    // With the budget limited, the header is 36 characters long, so the expected position puts the
    // exhaustion message directly after it.
    Space(e).budget.setLimit(1200 * 1024);
    ASSERT_TRUE(run());
    const std::string r = report();
    EXPECT_EQ(r.find("Memory exhausted!\n"), r.find("Computation of a reachability graph\n") + 36) << r;
    EXPECT_NE(r.find("The computed graph is not complete.\n"), std::string::npos);
    const StateStore& st = Space(e).store;
    EXPECT_GT(st.NumSt, 1000u);
    EXPECT_LT(st.NumSt, 32768u);
    // Every stored arc must point to a stored state, even though generation was cut off.
    for (uint32_t k = 1; k <= st.NumArc; ++k) ASSERT_LE(st.Arc(k).target, st.NumSt);
    EXPECT_TRUE(WriteArcs(e));
    EXPECT_NE(readText("net.arc").find("not computed"), std::string::npos);
}

TEST_F(StateGraph, Refusals) {
    chain(2);
    // Refused first without the pre-analysis flag, then with the flag set but hasDynGraph also
    // set.
    EXPECT_FALSE(AutoSTATEGRAPH(e, true)); // no pre-analysis
    e.TORVSTATE.didPreAnalysis = true;
    e.TORVSTATE.hasDynGraph = true;
    EXPECT_FALSE(AutoSTATEGRAPH(e, true));
}

TEST_F(StateGraph, RunAfterPreAnalysisAndAgain) {
    chain(3);
    // A real pre-analysis here, instead of the flag that run() sets.
    ASSERT_TRUE(PreAnalyse(e, false));
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    EXPECT_EQ(Space(e).store.NumSt, 3u);
    // A second run over an existing graph yields the same three states.
    ASSERT_TRUE(AutoSTATEGRAPH(e, true)); // releases the first graph
    EXPECT_EQ(Space(e).store.NumSt, 3u);
    ReleaseSTATEGRAPH(e);
    EXPECT_EQ(Space(e).store.NumSt, 0u);
    // Releasing the graph restores the initial marking in the nodes.
    EXPECT_EQ(P(1)->MARK, 1u);
}

TEST_F(StateGraph, TokenCountsNeverWrap) {
    // p1 holds 4294967294 tokens and t1 only adds one: state 2 holds the largest count, and firing
    // t1 again would wrap to 0. The generation ends there, the graph incomplete.
    auto net = [&] {
        fresh();
        // 4294967294 is one below the 32-bit maximum: state 2 holds 4294967295, and a further
        // firing of t1 is reported as a token overflow rather than stored.
        place(1, 4294967294u);
        trans(1);
        out(1, 1);
    };
    net();
    ASSERT_TRUE(run(false));
    const std::string r = report();
    EXPECT_NE(r.find("Token overflow: place 1 would hold more than 4294967295 tokens.\n"
                     "States generated:        2\nArcs generated:          2\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("Capacities needed so far:"), std::string::npos) << r;
    EXPECT_NE(r.find("4294967295"), std::string::npos) << r;
    EXPECT_NE(r.find("The computed graph is not complete.\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("Memory exhausted!"), std::string::npos) << r;
    EXPECT_NE(GetProp(e, prop::Bounded), 'Y');
    ASSERT_TRUE(WriteArcs(e));
    // The arc from state 2 is listed as not computed, because its target would overflow.
    EXPECT_EQ(readText("net.arc"), "State nr.    1\n=={t1}=> s2\nState nr.    2\n=={t1}=> not computed\n");
    ReleaseSTATEGRAPH(e);

    // The checker builds the same states on the fly: EF m(p1) = 0 must not become true through a
    // count that wrapped.
    net();
    e.TORVSTATE.didPreAnalysis = true;
    ASSERT_TRUE(InitCTL(e));
    bool result = true;
    // The result starts true, so only an evaluation that ran leaves it false.
    AutoCheckCTL(e, "EF m(p1) = 0", true, false, result);
    EXPECT_FALSE(result);
    EXPECT_NE(session().find("Token overflow: place 1"), std::string::npos);
    // Every stored state is read back: p1 is never below 4294967294, so no wrapped count entered
    // the store.
    for (uint32_t n = 1; n <= Space(e).store.NumSt; ++n) {
        std::vector<uint32_t> m(2, 0);
        Space(e).store.ReSetState(n, m, nullptr);
        EXPECT_GE(m[1], 4294967294u) << n;
    }
}

} // namespace
} // namespace torv::test
