// The graph the checker works on: built on the fly and kept between checks, completed by a check
// that computes every state, released by ReleaseCTL; the complete graph of the state-graph
// command; stops, exhausted memory, formula errors, predicates, and paths of 100000 states.
#include <algorithm>

#include "CheckerFixture.h"
#include "engine/firing/StateGraph.h"
#include "engine/files/ReadWrite.h"

namespace torv::test {
namespace {

class Graph : public CheckerTest {
protected:
    bool announced(uint32_t code) const { return std::find(props.begin(), props.end(), code) != props.end(); }
};

TEST_F(Graph, Preconditions) {
    EXPECT_FALSE(InitCTL(e)); // no net
    bench::Pipeline(e, 2, 4);
    EXPECT_FALSE(InitCTL(e)); // no pre-analysis
    bool result = true;
    EXPECT_FALSE(AutoCheckCTL(e, "EF p2", true, true, result));
    EXPECT_FALSE(result);
    e.TORVSTATE.didPreAnalysis = true;
    EXPECT_TRUE(InitCTL(e));
    EXPECT_TRUE(e.TORVSTATE.hasDynGraph);
    EXPECT_EQ(states(), 1u);
}

TEST_F(Graph, ReuseAndCompletion) {
    // Two stages of four places, one token each: 16 states. s1 offers t5 before t1; EF p2 goes
    // down stage 2 (s2 {p1,p6}, s3 {p1,p7}, s4 {p1,p8}), finds s1 again on its path and then
    // {p2,p8} as s5.
    bench::Pipeline(e, 2, 4);
    e.TORVSTATE.didPreAnalysis = true;
    ASSERT_TRUE(InitCTL(e));
    Run r = check("EF p2");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), "Path: witness for top level formula EF p2\n"
                         "s1 =={t5}==> s2\ns2 =={t6}==> s3\ns3 =={t7}==> s4\ns4 =={t1}==> s5\n");
    EXPECT_EQ(states(), 5u);
    EXPECT_TRUE(e.TORVSTATE.hasDynGraph);
    EXPECT_FALSE(e.TORVSTATE.hasGraph);
    EXPECT_EQ(GetProp(e, prop::Bounded), '?');
    // The state-graph command is refused while the checker owns a partial graph.
    EXPECT_FALSE(AutoSTATEGRAPH(e, true));

    // The second check reuses the states of the first.
    r = check("EF p2");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(states(), 5u);

    // A check that computes every state completes the graph.
    props.clear();
    r = check("AG (m(p1)+m(p2)+m(p3)+m(p4)=1 AND m(p5)+m(p6)+m(p7)+m(p8)=1)");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(states(), 16u);
    EXPECT_TRUE(e.TORVSTATE.hasGraph);
    EXPECT_FALSE(e.TORVSTATE.hasDynGraph);
    EXPECT_TRUE(announced(prop::Bounded * 10 + 1)) << ::testing::PrintToString(props);
    EXPECT_TRUE(announced(prop::DeadStates * 10 + 0));
    EXPECT_TRUE(announced(prop::DeadTransitions * 10 + 0));
    EXPECT_EQ(GetProp(e, prop::Bounded), 'Y');
    EXPECT_NE(r.text.find("The net is bounded."), std::string::npos) << r.text;
    EXPECT_TRUE(Space(e).couldSCCs);
    EXPECT_TRUE(Space(e).couldLive);

    // Later checks run on the complete graph; ReleaseCTL leaves it to the state graph.
    r = check("AG EF p1");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(states(), 16u);
    EXPECT_TRUE(ReleaseCTL(e));
    EXPECT_TRUE(e.TORVSTATE.hasGraph);
    EXPECT_EQ(states(), 16u);
    ReleaseSTATEGRAPH(e);
    EXPECT_FALSE(e.TORVSTATE.hasGraph);
    // Without any graph the next check builds one on the fly again.
    r = check("EX p6");
    EXPECT_TRUE(r.result);
    EXPECT_TRUE(e.TORVSTATE.hasDynGraph);
    EXPECT_EQ(states(), 2u);
}

TEST_F(Graph, DeadStatesAndDeadTransitionsOnCompletion) {
    // p1 -> t1 -> p2 (dead); t2 never fires.
    fresh();
    place(1, 1);
    place(2);
    place(3);
    move(1, 1, 2);
    move(2, 3, 1);
    const Run r = check("AG TRUE");
    EXPECT_TRUE(r.result);
    EXPECT_TRUE(e.TORVSTATE.hasGraph);
    EXPECT_TRUE(announced(prop::DeadStates * 10 + 1));
    EXPECT_TRUE(announced(prop::Bounded * 10 + 1));
    EXPECT_TRUE(announced(prop::DeadTransitions * 10 + 1));
    EXPECT_FALSE(announced(prop::DeadStates * 10 + 0));
}

TEST_F(Graph, ReleaseForgetsThePartialGraph) {
    bench::Pipeline(e, 2, 4);
    e.TORVSTATE.didPreAnalysis = true;
    EXPECT_TRUE(check("EF p2").result);
    EXPECT_EQ(states(), 5u);
    EXPECT_TRUE(ReleaseCTL(e));
    EXPECT_FALSE(e.TORVSTATE.hasDynGraph);
    EXPECT_EQ(states(), 0u);
    EXPECT_FALSE(Space(e).fire.Initialized);
    // The state graph may be generated now, and checks then use it.
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    EXPECT_EQ(states(), 16u);
    EXPECT_TRUE(check("EF p2").result);
    EXPECT_EQ(states(), 16u);
}

TEST_F(Graph, StopRequest) {
    bench::Pipeline(e, 3, 4);
    e.TORVSTATE.didPreAnalysis = true;
    stopAfter = 5;
    const Run r = check("AG TRUE");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.result);
    EXPECT_NE(r.text.find("\nSorry, something went wrong.\n"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("The formula is"), std::string::npos);
    EXPECT_TRUE(e.TORVSTATE.hasDynGraph);
    // Without the stop the same checker goes on from the states it has.
    stopAfter = 0;
    EXPECT_TRUE(check("AG TRUE").result);
    EXPECT_EQ(states(), 64u);
}

TEST_F(Graph, MemoryExhausted) {
    bench::Pipeline(e, 8, 4); // 65536 states: the store needs new blocks soon
    e.TORVSTATE.didPreAnalysis = true;
    ASSERT_TRUE(InitCTL(e));
    MemBudget& budget = Space(e).budget;
    budget.setLimit(budget.used() + 1);
    const Run r = check("AG TRUE");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find("\nSorry, memory exhausted.\n"), std::string::npos) << r.text;
    EXPECT_FALSE(e.TORVSTATE.hasGraph);
}

TEST_F(Graph, FormulaWithErrors) {
    bench::Pipeline(e, 2, 4);
    e.TORVSTATE.didPreAnalysis = true;
    const Run r = check("EF (p1");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.result);
    EXPECT_NE(r.text.find("The formula has errors."), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("The formula is"), std::string::npos);
    // The checker was initialised all the same; the next formula is checked.
    EXPECT_TRUE(check("EF p2").ok);
}

TEST_F(Graph, PredicatesAreReadSilently) {
    // p1 -> t1 -> p2 -> t2 -> p1.
    fresh();
    place(1, 1);
    place(2);
    move(1, 1, 2);
    move(2, 2, 1);
    // A predicate by number without a file is asked for at the terminal; none of that dialogue
    // shows, and without a keyboard nothing is read.
    size_t shown = term.out.size();
    Run r = check("AG P7");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find("could not read the predicate"), std::string::npos) << r.text;
    EXPECT_EQ(term.out.substr(shown), "");
    EXPECT_FALSE(e.io.TermSilent);

    writeFile("goal.pdc", "predicate for net:" + ReadWrite::CardText(e.PN.NETNR, 4) + " BN\nConjunction nr: 1\nm + p2." +
                              std::string(16, ' ') + "  low =  1  upp = oo\n@\n");
    shown = term.out.size();
    r = check("EF P\"goal\"");
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), "Path: witness for top level formula EF P\"goal\"\ns1 =={t1}==> s2\n");
    EXPECT_EQ(term.out.substr(shown), "Read file goal.pdc\n");
    EXPECT_FALSE(check("AG P\"goal\"").result);
}

TEST_F(Graph, PathsOfOneHundredThousandStates) {
    // 100000 tokens that t1 moves from p1 to p2 and t2 moves back: the states are the 100001 ways
    // to share them, and a state offers t2 before t1, so the searches go down a path of 100000
    // states, each step moving one more token to p2.
    constexpr uint32_t n = 100000;
    fresh();
    place(1, n);
    place(2);
    move(1, 1, 2);
    move(2, 2, 1);
    const struct {
        const char* formula;
        bool result;
    } cases[] = {
        {"EF m(p1)=0", true},
        {"AG m(p1)+m(p2)=100000", true},
        {"E[m(p1)>0 U m(p2)=100000]", true},
        {"AG EF m(p2)=0", true},
        {"EF AG m(p1)=0", false},
        {"EG m(p1)>0", true},
        {"AF m(p1)=0", false},
        {"NOT EF NOT EF m(p1)=0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const Run r = check(c.formula, false);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.result, c.result);
    }
    EXPECT_EQ(states(), n + 1);
    EXPECT_TRUE(e.TORVSTATE.hasGraph);
}

} // namespace
} // namespace torv::test
