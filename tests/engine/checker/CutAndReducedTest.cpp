// Verdicts after a state graph that is cut (maximal depth, a covering that proves the net unbounded,
// a stop) or reduced (stubborn sets, symmetries): the checker never answers from such a graph when
// it may not decide the formula. It checks on its own unreduced graph built on the fly, which stops
// at the maximal depth like a generated one: a check that needs what lies beyond gets no verdict.
#include "CheckerFixture.h"
#include "engine/analyses/Symmetry.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/Stubborn.h"

namespace torv::test {
namespace {

const std::string NotComplete = "Graph not complete: the formula is checked on a graph built on the fly.\n";
const std::string Stubborn = "Stubborn sets keep dead states only: checked on the unreduced graph.\n";
const std::string NotInvariant = "Formula not invariant under the symmetries: checked on the unreduced graph.\n";
const std::string ProofPath = "A proof must be a path of the net: checked on the unreduced graph.\n";
const std::string DepthReached = "No decision because the maximal depth was reached.\n";

class CutAndReduced : public CheckerTest {
protected:
    // p1 -> t1 -> p2 -> ... -> t5 -> p6, one token on p1: states s1 (p1) to s6 (p6), s6 dead.
    void chain() {
        fresh();
        place(1, 1);
        for (uint32_t i = 2; i <= 6; ++i) place(i);
        for (uint32_t i = 1; i <= 5; ++i) move(i, i, i + 1);
    }
    // p1 -> t1 and p2 -> t2, one token on each: four states, p1 and p2 swapped by the symmetry.
    void independent() {
        fresh();
        place(1, 1);
        place(2, 1);
        move(1, 1, 0);
        move(2, 2, 0);
    }
    struct Want {
        std::string formula;
        bool decided, value;
    };
    void expect(const std::vector<Want>& cases, const std::string& line) {
        for (const Want& w : cases) {
            SCOPED_TRACE(w.formula);
            const Run r = check(w.formula);
            EXPECT_EQ(r.ok, w.decided) << r.text;
            EXPECT_EQ(r.result, w.decided && w.value);
            if (!line.empty()) {
                EXPECT_NE(r.text.find(line), std::string::npos) << r.text;
            }
            if (!w.decided) {
                EXPECT_EQ(r.proof(), "") << "no proof without a verdict";
            }
        }
    }
};

TEST_F(CutAndReduced, MaximalDepth) {
    // Depth 3: s1 to s3 are expanded, s4 is created without successors.
    chain();
    e.opts.MXD = 3;
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    ASSERT_EQ(states(), 4u);
    ASSERT_TRUE(InitCTL(e));
    // What lies within s1..s4 is decided; what needs the successors of s4 is not.
    expect({{"EF p4", true, true},
            {"EX EX p3", true, true},
            {"AG NOT p5", false, false},
            {"EF p6", false, false},
            {"AG NOT p6", false, false},
            {"AF p6", false, false},
            {"EG TRUE", false, false}},
           NotComplete);
    const Run r = check("EF p6");
    EXPECT_NE(r.text.find(DepthReached), std::string::npos) << r.text;
    // Without the limit the checker's graph goes on: s6 is dead and loops on itself.
    e.opts.MXD = 4294901760u;
    expect({{"EF p6", true, true}, {"AG NOT p6", true, false}, {"AF p6", true, true}, {"EG TRUE", true, true}}, NotComplete);
}

TEST_F(CutAndReduced, CoveringProvesUnbounded) {
    // t1 only produces into p1: the covering s2 > s1 ends the generation with two states.
    fresh();
    place(1);
    trans(1);
    out(1, 1);
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    ASSERT_EQ(GetProp(e, prop::Bounded), 'N');
    ASSERT_TRUE(InitCTL(e));
    // s1 (0 tokens) -> s2 (1) -> s3 (2) -> ...: m(p1) exceeds 1 in s3, and grows for ever.
    expect({{"AG m(p1)<=1", true, false}, {"EF m(p1)=5", true, true}, {"AX m(p1)=1", true, true}, {"AF m(p1)>=3", true, true}},
           NotComplete);
}

TEST_F(CutAndReduced, StoppedGeneration) {
    chain();
    stopAfter = 2; // the third stop poll of the generation stops it
    ASSERT_TRUE(AutoSTATEGRAPH(e, false));
    ASSERT_LT(states(), 6u);
    stopAfter = 0;
    ASSERT_TRUE(InitCTL(e));
    expect({{"EF p6", true, true}, {"AG NOT p6", true, false}, {"AF p6", true, true}}, NotComplete);
}

TEST_F(CutAndReduced, BadState) {
    // s3 (p3) is bad: the generation stops there, s3 has no successors in the generated graph.
    chain();
    e.opts.MXF = true;
    writeFile("net.pdc", "predicate for net:   0 BN\nConjunction nr: 1\nm + p3.                  low =  1  upp = oo\n@\n");
    ASSERT_TRUE(AutoSTATEGRAPH(e, false));
    ASSERT_EQ(states(), 3u);
    ASSERT_TRUE(InitCTL(e));
    expect({{"EF p6", true, true}, {"AG NOT p4", true, false}, {"EG NOT p6", true, false}}, NotComplete);
}

TEST_F(CutAndReduced, Stubborn) {
    // The stubborn set of s1 holds one of t1, t2: the reduced graph misses the state with p1 alone
    // (or p2 alone). By hand on the four states: both are reachable.
    const std::vector<Want> cases = {{"EF (p1 AND NOT p2)", true, true},
                                     {"EF (NOT p1 AND p2)", true, true},
                                     {"AG (NOT p1 OR p2)", true, false},
                                     {"EX (p1 AND NOT p2)", true, true},
                                     {"AF (NOT p1 AND NOT p2)", true, true}};
    independent();
    SetStubbornRequest(e, true);
    ASSERT_TRUE(StubbornSetsPossible(e));
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    ASSERT_EQ(states(), 3u); // reduced
    ASSERT_TRUE(InitCTL(e));
    expect(cases, Stubborn);

    // Without a generated graph the checker's graph on the fly holds every step as well (once it
    // is complete, it is the unreduced state graph and needs no word).
    ReleaseSTATEGRAPH(e);
    ASSERT_TRUE(InitCTL(e));
    EXPECT_NE(check("EF (p1 AND NOT p2)").text.find(Stubborn), std::string::npos);
    expect(cases, "");
    EXPECT_EQ(states(), 4u);
}

TEST_F(CutAndReduced, Symmetry) {
    independent();
    e.opts.SymRed = true;
    ASSERT_TRUE(AutoSYMMETRY(e, false, false));
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    ASSERT_EQ(states(), 3u); // {p1,p2}, one of {p1}/{p2}, {}
    ASSERT_TRUE(InitCTL(e));
    // Not invariant under the swap of p1 and p2: checked on the unreduced graph.
    expect({{"EF (NOT p1 AND p2)", true, true}, {"EF (p1 AND NOT p2)", true, true}, {"AG (NOT p1 OR p2)", true, false},
            {"E t1 X TRUE", true, true}, {"AG E (t1 OR t2) X TRUE", true, false}, {"(p1 AND p2)", true, true}},
           NotInvariant);
    EXPECT_TRUE(CheckState(e).own);
    // Invariant: decided on the reduced graph, without a word.
    CheckState(e).own.reset();
    for (const Want& w : std::vector<Want>{{"EF m(p1)+m(p2)=1", true, true},
                                           {"AG m(p1)+m(p2)<=2", true, true},
                                           {"AG (m(p1)+m(p2)=2 IMPL EX m(p1)+m(p2)=1)", true, true},
                                           {"EF (m(p1)+m(p2)=0 AND AX FALSE)", true, false},
                                           {"AF m(p2)+m(p1)=0", true, true}}) {
        SCOPED_TRACE(w.formula);
        const Run r = check(w.formula, false);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.result, w.value);
        EXPECT_EQ(r.text.find("unreduced"), std::string::npos) << r.text;
    }
    EXPECT_FALSE(CheckState(e).own);
    // A proof is a path of the net, so it comes from the unreduced graph.
    const Run r = check("EF m(p1)+m(p2)=1");
    EXPECT_TRUE(r.ok && r.result);
    EXPECT_NE(r.text.find(ProofPath), std::string::npos) << r.text;
}

} // namespace
} // namespace torv::test
